#include "audio/sdl_audio_backend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "sound/tone_queue.h"

// The SDL backend with a fake in SDL's place: what the game does when the sound library or its
// server never answers. Real time carries the music; nothing waits for the stuck call, neither
// the sound nor the end of the run.

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* noError() { return ""; }
SDL_bool acceptHint(const char*, const char*) { return SDL_TRUE; }
void ignoreLog(SDL_LogOutputFunction, void*) {}
int initFine(Uint32) { return 0; }
void quitFine(Uint32) {}
// A server that accepts the connection and never answers.
SDL_AudioDeviceID openNeverReturns(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int) {
  for (;;) pause();
}

SdlAudioApi hangingApi() {
  SdlAudioApi api;
  api.getError = &noError;
  api.setHint = &acceptHint;
  api.logSetOutputFunction = &ignoreLog;
  api.initSubSystem = &initFine;
  api.quitSubSystem = &quitFine;
  api.openAudioDevice = &openNeverReturns;
  return api;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(SdlAudioBackendTest, AnOpenThatNeverReturnsHoldsNeitherTheMusicNorTheEnd) {
  auto backend = std::make_unique<SdlAudioBackend>([](std::string&) { return hangingApi(); });
  {
    ToneQueue queue(*backend);
    const Clock::time_point start = Clock::now();
    queue.enqueue(ToneEvent{1000, 100, 0});  // 0.17 s
    queue.enqueue(ToneEvent{1100, 100, 0});
    queue.shutdown();
    // The device gets its late bound before real time takes over: bounds only, to catch a hang.
    EXPECT_GT(secondsSince(start), 0.3);
    EXPECT_LT(secondsSince(start), 5.0);
  }
  EXPECT_EQ(backend->statusMessage(), "sound was off: the audio device did not answer");
  const Clock::time_point end = Clock::now();
  backend.reset();
  EXPECT_LT(secondsSince(end), 5.0) << "the end waited for the stuck device thread";
}

TEST(SdlAudioBackendTest, ALibraryThatCannotBeLoadedLeavesTheRunSilentWithTheSameTiming) {
  SdlAudioBackend backend([](std::string& why) {
    why = "libSDL2-2.0.so.0: cannot open shared object file";
    return std::optional<SdlAudioApi>();
  });
  ToneQueue queue(backend);
  const Clock::time_point start = Clock::now();
  queue.enqueue(ToneEvent{1000, 291, 0});  // 0.5 s
  queue.shutdown();
  EXPECT_GT(secondsSince(start), 0.45);
  EXPECT_LT(secondsSince(start), 5.0);
  EXPECT_EQ(backend.statusMessage(),
            "sound was off: no audio output could be started (libSDL2-2.0.so.0: cannot open "
            "shared object file)");
}

}  // namespace
