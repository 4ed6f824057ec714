#include "audio/sdl_library.h"

#include <dlfcn.h>

namespace {

template <typename Function>
bool find(void* library, const char* name, Function& to, std::string& why) {
  void* found = dlsym(library, name);
  if (found == nullptr) {
    why = std::string(SdlLibraryName) + " has no " + name;
    return false;
  }
  to = reinterpret_cast<Function>(found);
  return true;
}

}  // namespace

std::optional<SdlAudioApi> loadSdlAudio(std::string& why) {
  void* library = dlopen(SdlLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = dlerror();
    why = error != nullptr ? error : std::string(SdlLibraryName) + " could not be loaded";
    return std::nullopt;
  }
  SdlAudioApi api;
  const bool all = find(library, "SDL_GetError", api.getError, why) &&
                   find(library, "SDL_SetHint", api.setHint, why) &&
                   find(library, "SDL_LogSetOutputFunction", api.logSetOutputFunction, why) &&
                   find(library, "SDL_InitSubSystem", api.initSubSystem, why) &&
                   find(library, "SDL_QuitSubSystem", api.quitSubSystem, why) &&
                   find(library, "SDL_OpenAudioDevice", api.openAudioDevice, why) &&
                   find(library, "SDL_CloseAudioDevice", api.closeAudioDevice, why) &&
                   find(library, "SDL_PauseAudioDevice", api.pauseAudioDevice, why) &&
                   find(library, "SDL_LockAudioDevice", api.lockAudioDevice, why) &&
                   find(library, "SDL_UnlockAudioDevice", api.unlockAudioDevice, why) &&
                   find(library, "SDL_GetAudioDeviceStatus", api.getAudioDeviceStatus, why) &&
                   find(library, "SDL_GetCurrentAudioDriver", api.getCurrentAudioDriver, why);
  if (!all) return std::nullopt;
  return api;
}
