#include "audio/sdl_audio_device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/stream_timing.h"
#include "sound/game_clock.h"
#include "sound/tone_queue.h"
#include "tests/support/sleeping_sound_clock.h"

// The SDL device with a stand-in that does what SDL does: the device's own thread calls back
// once per buffer while unpaused, holding the device lock (which the device thread may hold to
// park it), reports its status, joins its thread on close; and it can open late or never, stall
// and come back, or say the device is gone. The game's timing runs on the real clock throughout.

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One fake SDL for the test that runs; SDL's entry points are plain functions.
struct FakeSdl {
  std::chrono::milliseconds openDelay{0};
  bool openHangs = false;
  std::atomic<int> failOpens{0};     // opens that fail before one succeeds
  std::atomic<bool> stalled{false};  // the server takes nothing: no callbacks
  std::atomic<bool> gone{false};     // SDL reports the device stopped
  std::atomic<int> opens{0};
  std::atomic<int> callbacks{0};
  std::atomic<int> audibleBuffers{0};  // buffers with any sound in them
  // As SDL's PipeWire driver: the thread takes the device lock before it looks at the pause, and
  // the close frees that lock before it stops the thread. A close while the thread waits on the
  // lock leaves it asleep on freed memory, and the close waiting for it, for good.
  bool locksWhilePaused = false;
  std::atomic<bool> closedOverASleeper{false};
  std::atomic<int> closes{0};

  std::recursive_mutex deviceLock;
  std::atomic<bool> paused{true};
  std::atomic<bool> closing{false};
  std::thread audioThread;
  SDL_AudioSpec spec{};

  void run() {
    std::vector<float> buffer(spec.samples);
    const auto period = std::chrono::microseconds(1'000'000LL * spec.samples / spec.freq);
    while (!closing) {
      std::this_thread::sleep_for(period);
      if (stalled || (paused && !locksWhilePaused)) continue;
      const bool closingBefore = closing;
      std::lock_guard<std::recursive_mutex> hold(deviceLock);
      if (!closingBefore && closing) closedOverASleeper = true;
      if (paused || closing) continue;
      spec.callback(spec.userdata, reinterpret_cast<Uint8*>(buffer.data()),
                    static_cast<int>(buffer.size() * sizeof(float)));
      ++callbacks;
      if (std::any_of(buffer.begin(), buffer.end(), [](float x) { return x != 0.0F; })) {
        ++audibleBuffers;
      }
    }
  }
};
std::atomic<FakeSdl*> fake{nullptr};  // atomic: a thread stuck in a fake open outlives its test

const char* noError() { return "no server"; }
SDL_bool acceptHint(const char*, const char*) { return SDL_TRUE; }
void ignoreLog(SDL_LogOutputFunction, void*) {}
int initFine(Uint32) { return 0; }
void quitFine(Uint32) {}
SDL_AudioDeviceID openDevice(const char*, int, const SDL_AudioSpec* wanted, SDL_AudioSpec* got,
                             int) {
  if (fake.load()->openHangs) {
    for (;;) pause();
  }
  std::this_thread::sleep_for(fake.load()->openDelay);
  if (fake.load()->failOpens > 0) {
    --fake.load()->failOpens;
    return 0;
  }
  fake.load()->spec = *wanted;
  *got = *wanted;
  fake.load()->paused = true;
  fake.load()->closing = false;
  fake.load()->gone = false;
  ++fake.load()->opens;
  fake.load()->audioThread = std::thread([] { fake.load()->run(); });
  return 1;
}
void closeDevice(SDL_AudioDeviceID) {
  fake.load()->closing = true;
  fake.load()->audioThread.join();  // as SDL does: a thread stuck in its callback holds the close
  ++fake.load()->closes;
}
void pauseDevice(SDL_AudioDeviceID, int on) { fake.load()->paused = on != 0; }
void lockDevice(SDL_AudioDeviceID) { fake.load()->deviceLock.lock(); }
void unlockDevice(SDL_AudioDeviceID) { fake.load()->deviceLock.unlock(); }
SDL_AudioStatus deviceStatus(SDL_AudioDeviceID) {
  if (fake.load()->gone) return SDL_AUDIO_STOPPED;
  return fake.load()->paused ? SDL_AUDIO_PAUSED : SDL_AUDIO_PLAYING;
}

SdlAudioApi fakeApi() {
  SdlAudioApi api;
  api.getError = &noError;
  api.setHint = &acceptHint;
  api.logSetOutputFunction = &ignoreLog;
  api.initSubSystem = &initFine;
  api.quitSubSystem = &quitFine;
  api.openAudioDevice = &openDevice;
  api.closeAudioDevice = &closeDevice;
  api.pauseAudioDevice = &pauseDevice;
  api.lockAudioDevice = &lockDevice;
  api.unlockAudioDevice = &unlockDevice;
  api.getAudioDeviceStatus = &deviceStatus;
  return api;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A tone of about `seconds`.
ToneEvent toneOf(double seconds) {
  return ToneEvent{2000, static_cast<std::uint32_t>(seconds * 582.608), 0};
}

class SdlAudioDeviceTest : public ::testing::Test {
 protected:
  SdlAudioDeviceTest() { fake = &sdl; }
  ~SdlAudioDeviceTest() override {
    device.reset();
    // A device thread left behind in a hanging open keeps the fake for the rest of the process;
    // the others are gone by now.
    if (sdl.openHangs) {
      static_cast<void>(owned.release());
    } else {
      fake = nullptr;
    }
  }
  void open(SdlAudioDevice::Loader load = [](std::string&) { return fakeApi(); }) {
    device = std::make_unique<SdlAudioDevice>(queue.schedule(), clock, std::move(load));
    queue.connect(device.get());
  }
  // Waits until `condition` holds, for at most `bound`.
  template <typename Condition>
  bool eventually(Condition condition, std::chrono::milliseconds bound = 3000ms) {
    const auto end = Clock::now() + bound;
    while (!condition()) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  std::unique_ptr<FakeSdl> owned = std::make_unique<FakeSdl>();
  FakeSdl& sdl = *owned;
  GameClock clock;
  SleepingSoundClock sleeping{clock};
  ToneQueue queue{sleeping};
  std::unique_ptr<SdlAudioDevice> device;
};

// An open that never returns holds the music not at all, and the end no longer than an open
// may take (LateOpenHold): until then the device may still come and play what is left.
TEST_F(SdlAudioDeviceTest, AnOpenThatNeverReturnsHoldsNeitherTheMusicNorTheEnd) {
  sdl.openHangs = true;
  open();
  const Clock::time_point start = Clock::now();
  queue.enqueue(toneOf(0.2));
  queue.enqueue(toneOf(0.2));
  queue.shutdown();
  EXPECT_NEAR(secondsSince(start), 0.4, 0.1);  // the music's own length, device or not
  EXPECT_TRUE(device->audible()) << "a device still opening is taken as absent";
  std::this_thread::sleep_until(start + LateOpenHold + 100ms);
  EXPECT_FALSE(device->audible());
  EXPECT_EQ(device->statusMessage(), "sound was off: the audio device did not answer");
  const Clock::time_point end = Clock::now();
  device.reset();
  EXPECT_LT(secondsSince(end), 0.1) << "the end waited for the stuck device thread";
}

TEST_F(SdlAudioDeviceTest, ALibraryThatCannotBeLoadedLeavesTheRunSilentWithTheSameTiming) {
  open([](std::string& why) {
    why = "libSDL2-2.0.so.0: cannot open shared object file";
    return std::optional<SdlAudioApi>();
  });
  const Clock::time_point start = Clock::now();
  queue.enqueue(toneOf(0.3));
  queue.shutdown();
  EXPECT_NEAR(secondsSince(start), 0.3, 0.1);
  EXPECT_EQ(device->statusMessage(),
            "sound was off: no audio output could be started (libSDL2-2.0.so.0: cannot open "
            "shared object file)");
}

// A server that answers late: within LateOpenHold the sound that opened it is heard whole, late
// by the open, and the end waits for it (nothing was lost: the player is told nothing); later
// than that, it joins the music where the clock is, and the player is told what was not heard.
// The game's timing never waited for it.
TEST_F(SdlAudioDeviceTest, ADeviceThatOpensLateWithinTheBoundIsHeardWhole) {
  sdl.openDelay = 1200ms;
  open();
  const Clock::time_point start = Clock::now();
  queue.enqueue(toneOf(2.0));
  queue.shutdown();
  EXPECT_NEAR(secondsSince(start), 2.0, 0.15);
  EXPECT_TRUE(device->audible());
  EXPECT_EQ(device->statusMessage(), "");
  device.reset();
  EXPECT_EQ(sdl.opens, 1);
  // All 2 s of the tone: 47 buffers, and one more where it begins or ends within one.
  EXPECT_GE(sdl.audibleBuffers, 46);
  EXPECT_LE(sdl.audibleBuffers, 49);
}

TEST_F(SdlAudioDeviceTest, ADeviceThatOpensPastTheBoundJoinsTheMusicWhereTheClockIs) {
  // Half a second past LateOpenHold, so that a slow run (a sanitizer's) cannot bring it within.
  sdl.openDelay = 3000ms;
  open();
  const Clock::time_point start = Clock::now();
  queue.enqueue(toneOf(4.0));
  queue.shutdown();
  EXPECT_NEAR(secondsSince(start), 4.0, 0.15);
  const std::string note = device->statusMessage();
  EXPECT_EQ(note.rfind("sound began 3.", 0), 0U) << note;
  EXPECT_NE(note.find(" late: the audio device was slow to open"), std::string::npos) << note;
  device.reset();
  // About 1 s of the tone came after the open: some 23 buffers, less the render delay.
  EXPECT_GE(sdl.audibleBuffers, 17);
  EXPECT_LE(sdl.audibleBuffers, 25);
}

// A stream stalled for a while (a sound server stopped) that comes back is no loss: the game
// keeps its time and nothing is reported.
TEST_F(SdlAudioDeviceTest, AStallTheDeviceComesBackFromIsNoLoss) {
  open();
  const Clock::time_point start = Clock::now();
  queue.enqueue(toneOf(2.0));
  ASSERT_TRUE(eventually([&] { return sdl.audibleBuffers > 3; }));
  sdl.stalled = true;
  std::this_thread::sleep_for(1200ms);
  const int beforeComingBack = sdl.audibleBuffers;
  sdl.stalled = false;
  queue.shutdown();
  EXPECT_NEAR(secondsSince(start), 2.0, 0.15);
  EXPECT_GT(sdl.audibleBuffers, beforeComingBack);
  EXPECT_EQ(sdl.opens, 1);
  EXPECT_EQ(device->statusMessage(), "");
}

// Between sounds the stream is parked: no callbacks at all (no CPU at an idle prompt), and the
// next sound gets the same open device at once.
TEST_F(SdlAudioDeviceTest, BetweenSoundsTheStreamParksAndTheNextSoundFindsItOpen) {
  open();
  queue.enqueue(toneOf(0.2));
  queue.shutdown();
  ASSERT_TRUE(eventually([&] { return sdl.audibleBuffers > 0; }));
  std::this_thread::sleep_for(SdlAudioDevice::ParkAfter + 200ms);
  const int parkedAt = sdl.callbacks;
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(sdl.callbacks, parkedAt) << "a parked stream called back";
  const int heardBefore = sdl.audibleBuffers;
  const Clock::time_point buzz = Clock::now();
  queue.enqueue(toneOf(0.3));
  ASSERT_TRUE(eventually([&] { return sdl.audibleBuffers > heardBefore; }));
  EXPECT_LT(secondsSince(buzz), 0.25);
  EXPECT_EQ(sdl.opens, 1);
  EXPECT_TRUE(device->audible());
}

// A driver whose own thread waits on the device lock while the stream is parked (SDL's
// PipeWire driver): the close for the silence comes only once that thread is past the lock.
TEST_F(SdlAudioDeviceTest, ADriverThatWaitsOnTheLockWhileParkedIsClosedWithNoneWaiting) {
  sdl.locksWhilePaused = true;
  open();
  queue.enqueue(toneOf(0.2));
  queue.shutdown();
  ASSERT_TRUE(eventually([&] { return sdl.audibleBuffers > 0; }));
  ASSERT_TRUE(eventually([&] { return sdl.closes > 0; }, SdlAudioDevice::IdleCloseAfter + 2000ms))
      << "the device stayed open in the silence";
  EXPECT_FALSE(sdl.closedOverASleeper) << "closed while its thread slept on the device lock";
}

// A player thinking over a question for 14 s, with a server that takes half a second to accept
// a new stream: the device closed in the silence, the keys of the answer open it again, and the
// buzz after the Enter is heard whole from its start.
TEST_F(SdlAudioDeviceTest, TheKeysOfAnAnswerReopenTheDeviceAheadOfTheBuzz) {
  open();
  queue.enqueue(toneOf(0.2));
  queue.shutdown();
  ASSERT_TRUE(eventually([&] { return sdl.audibleBuffers > 0; }));
  sdl.openDelay = 500ms;  // from now on, a new stream takes this long
  ASSERT_TRUE(
      eventually([&] { return !device->audible(); }, SdlAudioDevice::IdleCloseAfter + 2000ms))
      << "the device stayed open in the silence";
  device->soundExpected();             // the first key of the answer...
  std::this_thread::sleep_for(700ms);  // ...and the rest of it
  const int heardBefore = sdl.audibleBuffers;
  const Clock::time_point buzz = Clock::now();
  queue.enqueue(ToneEvent{5965, 640, 0});  // the buzz, 1.1 s
  ASSERT_TRUE(eventually([&] { return sdl.audibleBuffers > heardBefore; }));
  EXPECT_LT(secondsSince(buzz), 0.2);
  queue.shutdown();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(sdl.opens, 2);
  // 1.1 s of buffers of 42.7 ms, and one more where it begins or ends within one.
  EXPECT_GE(sdl.audibleBuffers - heardBefore, 25);
}

// When SDL says the device is gone, that is a loss; it is opened again while sound is wanted.
TEST_F(SdlAudioDeviceTest, ADeviceTheLibraryReportsGoneIsOpenedAgainWhileSoundIsWanted) {
  open();
  queue.enqueue(toneOf(1.5));
  ASSERT_TRUE(eventually([&] { return sdl.audibleBuffers > 2; }));
  sdl.gone = true;
  ASSERT_TRUE(eventually([&] { return sdl.opens == 2; }));
  const int heardBefore = sdl.audibleBuffers;
  ASSERT_TRUE(eventually([&] { return sdl.audibleBuffers > heardBefore; }));
  queue.shutdown();
  const std::string note = device->statusMessage();
  EXPECT_EQ(note.rfind("sound went off ", 0), 0U) << note;
  EXPECT_NE(note.find("into the game: the audio device was lost, and came back "),
            std::string::npos)
      << note;
}

// An open that failed (a server down at the time) is no failure for good: a sound scheduled
// later tries again, and the player is told when sound began and why not before. The later
// sound comes past what a late open may still play of the first (half a second past, for a
// sanitizer's slow run), so the first tone is never heard.
TEST_F(SdlAudioDeviceTest, AFailedOpenIsTriedAgainForALaterSound) {
  sdl.failOpens = 1;
  open();
  queue.enqueue(toneOf(0.3));
  queue.shutdown();
  EXPECT_FALSE(device->audible());
  std::this_thread::sleep_for(LateOpenHold + 500ms);
  queue.enqueue(toneOf(0.5));
  ASSERT_TRUE(eventually([&] { return sdl.audibleBuffers > 0; }));
  queue.shutdown();
  const std::string note = device->statusMessage();
  EXPECT_EQ(note.rfind("sound began ", 0), 0U) << note;
  EXPECT_NE(note.find(" late: until then no audio device could be opened ("), std::string::npos)
      << note;
  device.reset();
  EXPECT_EQ(sdl.opens, 1);
  EXPECT_GE(sdl.audibleBuffers, 11);  // the second tone whole
}

}  // namespace
