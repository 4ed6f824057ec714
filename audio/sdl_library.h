#pragma once

#include <SDL.h>

#include <optional>
#include <string>

// The few functions of SDL's audio subsystem the game uses, found at run time. The game is not
// linked against SDL: linking alone loads some fifty shared libraries (display servers, GPU
// drivers) before main and slows every start, sound or not. SDL's headers still give the types
// and constants; what is called goes through these pointers, so tests can put a fake in SDL's
// place. Checked against SDL 2.26.5.
struct SdlAudioApi {
  decltype(&SDL_GetError) getError = nullptr;
  decltype(&SDL_SetHint) setHint = nullptr;
  decltype(&SDL_LogSetOutputFunction) logSetOutputFunction = nullptr;
  decltype(&SDL_InitSubSystem) initSubSystem = nullptr;
  decltype(&SDL_QuitSubSystem) quitSubSystem = nullptr;
  decltype(&SDL_OpenAudioDevice) openAudioDevice = nullptr;
  decltype(&SDL_CloseAudioDevice) closeAudioDevice = nullptr;
  decltype(&SDL_PauseAudioDevice) pauseAudioDevice = nullptr;
  decltype(&SDL_LockAudioDevice) lockAudioDevice = nullptr;
  decltype(&SDL_UnlockAudioDevice) unlockAudioDevice = nullptr;
  decltype(&SDL_GetAudioDeviceStatus) getAudioDeviceStatus = nullptr;
  decltype(&SDL_GetCurrentAudioDriver) getCurrentAudioDriver = nullptr;  // null: not known
};

// The shared library loaded, by its ABI name (the one the runtime package installs).
constexpr const char* SdlLibraryName = "libSDL2-2.0.so.0";

// Loads SDL and finds every function above. The library is never unloaded: its threads may run
// until the process ends. On failure, `why` says what was missing, in one line.
std::optional<SdlAudioApi> loadSdlAudio(std::string& why);
