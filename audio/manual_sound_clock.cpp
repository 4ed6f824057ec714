#include "audio/manual_sound_clock.h"

#include <stdexcept>
#include <thread>

namespace {
using Hold = std::lock_guard<std::mutex>;
}

void ManualSoundClock::advance(std::uint64_t ticks) {
  Hold hold(driverLock());
  for (std::uint64_t i = 0; i < ticks; ++i) passTick();
}

std::uint64_t ManualSoundClock::ticksElapsed() const {
  Hold hold(driverLock());
  return elapsed_;
}

std::vector<ManualSoundClock::Call> ManualSoundClock::calls() const {
  Hold hold(driverLock());
  return calls_;
}

void ManualSoundClock::clearCalls() {
  Hold hold(driverLock());
  calls_.clear();
}

bool ManualSoundClock::speakerOn() const {
  Hold hold(driverLock());
  return speakerOn_;
}

bool ManualSoundClock::tickStarted() const {
  Hold hold(driverLock());
  return tickStarted_;
}

std::uint16_t ManualSoundClock::period() const {
  Hold hold(driverLock());
  return period_;
}

void ManualSoundClock::switchSpeakerOn() {
  speakerOn_ = true;
  record(Action::SwitchOn);
}

void ManualSoundClock::setPeriod(std::uint16_t period) {
  period_ = period;
  record(Action::SetPeriod, period);
}

void ManualSoundClock::switchSpeakerOff() {
  speakerOn_ = false;
  record(Action::SwitchOff);
}

void ManualSoundClock::startSoundTick() {
  tickStarted_ = true;
  record(Action::StartTick);
}

void ManualSoundClock::stopSoundTick() {
  tickStarted_ = false;
  record(Action::StopTick);
}

void ManualSoundClock::awaitChange(std::unique_lock<std::mutex>& held, std::condition_variable&) {
  if (!tickStarted_) {
    throw std::logic_error("a wait on a stopped manual sound clock would never end");
  }
  passTick();
  held.unlock();
  std::this_thread::yield();
  held.lock();
}

void ManualSoundClock::passTick() {
  ++elapsed_;
  if (tickStarted_) runTick();
}

void ManualSoundClock::record(Action action, std::uint16_t period) {
  calls_.push_back(Call{elapsed_, action, period});
}
