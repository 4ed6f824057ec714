// A stand-in for SDL's shared library (installed as libSDL2-2.0.so.0 in a directory of its own,
// found through LD_LIBRARY_PATH) whose audio faults as a broken driver would: with
// TALVERIN_STAND_IN_FAULT=open the open of the device meets a memory fault on the thread that
// opens it; with =callback its own audio thread calls the game back a few times and then meets
// one. Both are real faults (a write to a page that allows none), never a raised signal, which
// a blocked mask would only hold.
#include <SDL.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr SDL_AudioDeviceID DeviceId = 2;
constexpr int CallbacksBeforeTheFault = 5;

std::mutex deviceLock;
std::atomic<bool> paused{true};
std::thread audioThread;

std::string_view faultAsked() {
  const char* value = std::getenv("TALVERIN_STAND_IN_FAULT");
  return value != nullptr ? value : "";
}

// A write to a page mapped without access: SIGSEGV from the processor, on this thread.
[[noreturn]] void meetAMemoryFault() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile int*>(page) = 1;
  std::abort();  // not reached
}

void runAudio(SDL_AudioSpec spec) {
  std::vector<Uint8> buffer(spec.size != 0 ? spec.size : spec.samples * 4u);
  const auto period = std::chrono::microseconds(1'000'000LL * spec.samples / spec.freq);
  for (int calls = 0;;) {
    std::this_thread::sleep_for(period);
    if (paused) continue;
    {
      std::lock_guard<std::mutex> hold(deviceLock);
      spec.callback(spec.userdata, buffer.data(), static_cast<int>(buffer.size()));
    }
    if (++calls == CallbacksBeforeTheFault) meetAMemoryFault();
  }
}

}  // namespace

extern "C" {

const char* SDL_GetError(void) { return "the stand-in has no error"; }
SDL_bool SDL_SetHint(const char*, const char*) { return SDL_TRUE; }
void SDL_LogSetOutputFunction(SDL_LogOutputFunction, void*) {}
int SDL_InitSubSystem(Uint32) { return 0; }
void SDL_QuitSubSystem(Uint32) {}

SDL_AudioDeviceID SDL_OpenAudioDevice(const char*, int, const SDL_AudioSpec* desired,
                                      SDL_AudioSpec* obtained, int) {
  if (faultAsked() == "open") meetAMemoryFault();
  SDL_AudioSpec spec = *desired;
  spec.size =
      static_cast<Uint32>(spec.samples) * spec.channels * (SDL_AUDIO_BITSIZE(spec.format) / 8);
  if (obtained != nullptr) *obtained = spec;
  if (faultAsked() == "callback") {
    audioThread = std::thread(runAudio, spec);
    audioThread.detach();
  }
  return DeviceId;
}

void SDL_CloseAudioDevice(SDL_AudioDeviceID) { paused = true; }
void SDL_PauseAudioDevice(SDL_AudioDeviceID, int pauseOn) { paused = pauseOn != 0; }
void SDL_LockAudioDevice(SDL_AudioDeviceID) { deviceLock.lock(); }
void SDL_UnlockAudioDevice(SDL_AudioDeviceID) { deviceLock.unlock(); }
const char* SDL_GetCurrentAudioDriver(void) { return "stand-in"; }
SDL_AudioStatus SDL_GetAudioDeviceStatus(SDL_AudioDeviceID) {
  return paused ? SDL_AUDIO_PAUSED : SDL_AUDIO_PLAYING;
}

}  // extern "C"
