#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

// The speaker driver's side of the sound tick: the tone queue's tick handler.
class SoundTickHandler {
 public:
  // One sound tick. Called by the backend with its driver lock held.
  virtual void onSoundTick() = 0;

 protected:
  ~SoundTickHandler() = default;
};

// What the speaker driver needs of the platform: a speaker and a periodic sound tick of 2048
// reference-clock cycles. One implementation per file: ManualSoundClock (tests drive the tick by
// hand), SilentSoundClock (real time, no audio device), SdlAudioBackend (the sound card).
//
// Locking: driverLock() guards the driver's state and whatever the backend keeps for its speaker
// and its tick. The driver holds it around every call of the operations below; the backend holds
// it around every run of the tick handler, so an append, a halt and a tick never interleave. An
// implementation therefore never blocks inside these operations on anything that its own tick
// source may hold while it waits for the lock.
class SoundBackend {
 public:
  SoundBackend() = default;
  SoundBackend(const SoundBackend&) = delete;
  SoundBackend& operator=(const SoundBackend&) = delete;
  virtual ~SoundBackend() = default;

  // The speaker. It starts silent when switched on; a period of 36 or less is silence.
  virtual void switchSpeakerOn() = 0;
  virtual void setPeriod(std::uint16_t period) = 0;
  virtual void switchSpeakerOff() = 0;

  // The sound tick: once started, the tick handler runs once per sound tick until stopped. The
  // first tick comes one tick period after the start.
  virtual void startSoundTick() = 0;
  virtual void stopSoundTick() = 0;

  // How a wait of the driver lets time pass. Called with driverLock() held through `held` while
  // the tick runs; returns after `changed` was notified (clocks with a thread of their own) or
  // after the next tick has been run (the hand-driven clock, which has no other thread). Callers
  // loop on their condition, so a spurious return is harmless.
  virtual void awaitChange(std::unique_lock<std::mutex>& held, std::condition_variable& changed) {
    changed.wait(held);
  }

  // One line for the player once the game is over, saying that sound was off and why; empty
  // when sound worked throughout.
  virtual std::string statusMessage() const { return {}; }

  std::mutex& driverLock() const { return driverLock_; }

  // Connects the driver whose handler the tick runs (nullptr disconnects). Takes the lock, so
  // after it returns no tick is running the old handler.
  void attach(SoundTickHandler* handler) {
    std::lock_guard<std::mutex> hold(driverLock_);
    handler_ = handler;
  }

 protected:
  // Runs the attached tick handler once; the caller holds driverLock().
  void runTick() {
    if (handler_ != nullptr) handler_->onSoundTick();
  }

 private:
  mutable std::mutex driverLock_;        // see Locking above
  SoundTickHandler* handler_ = nullptr;  // the driver the tick runs, or none
};
