#pragma once
// A private sound server for one test: PulseAudio, or PipeWire with its
// session manager and its pulse server under a dbus session of their own.
// Each has its own home, runtime folder and socket in a fresh folder under
// /tmp, so nothing else on the machine plays into it, and one null sink
// "cap" (48 kHz, mono, float: the game's own format, so that nothing is
// resampled) whose monitor a recording reads. The destructor stops every
// process of the server and removes the folder.
//
//   e2e::AudioServer server(e2e::SoundServer::PulseAudio);
//   e2e::SessionOptions options = gameOptions();
//   server.addClientEnvironment(options.environment, "pulseaudio");
//   e2e::ServerRecording recording(server);

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/background_process.h"
#include "tests/e2e/pty_process.h"

namespace e2e {

enum class SoundServer { PulseAudio, PipeWire };

// The null sink every server plays into, and the rate it runs at.
inline constexpr std::string_view CaptureSink = "cap";
inline constexpr double CaptureRateHz = 48000;

struct AudioServerOptions {
  // PulseAudio only: log at debug level, which names every underrun.
  bool debugLog = false;
};

class AudioServer {
 public:
  // Starts the server and waits, with a bound, until its sink is there;
  // throws std::runtime_error (with the server's log) when it is not.
  explicit AudioServer(SoundServer kind, AudioServerOptions options = {});
  ~AudioServer();
  AudioServer(const AudioServer&) = delete;
  AudioServer& operator=(const AudioServer&) = delete;

  SoundServer kind() const { return kind_; }
  // Ends every process of the server, as a crash would; its folder stays.
  void stop();
  // Starts it again on the same socket and waits until it is ready, as the constructor does.
  void start();
  // The folder holding the server's home, runtime folder, socket and log.
  const std::string& directory() const { return directory_; }
  // The pulse protocol address: "unix:<folder>/...".
  std::string pulseAddress() const;
  // Points a client at this server: its own HOME and XDG_RUNTIME_DIR (so
  // that SDL's PipeWire driver finds the server too) and PULSE_SERVER.
  // `sdlDriver`, when not empty, becomes SDL_AUDIODRIVER; "alsa" also gets an
  // ALSA configuration in that home routing the default device to the pulse
  // server.
  void addClientEnvironment(Environment& environment, std::string_view sdlDriver = {}) const;
  // The environment pactl and parec run with.
  Environment toolEnvironment() const;
  // Every process of the server (its whole process group), for CPU counts.
  std::vector<pid_t> processes() const;
  // Everything the server has logged so far.
  std::string log() const;
  // pactl with this server's address; the output, or throws when it fails.
  std::string pactl(const std::vector<std::string>& arguments) const;

 private:
  SoundServer kind_;
  std::string directory_;
  std::string home_;
  std::string runtime_;
  std::string socket_;
  std::string logPath_;
  std::unique_ptr<BackgroundProcess> process_;
  bool debugLog_ = false;

  void waitUntilReady();
};

// A folder to hand a client as its HOME: empty but for a pulse client
// configuration that never starts a server of its own. Removed with the
// object.
class PrivateHome {
 public:
  PrivateHome();
  ~PrivateHome();
  PrivateHome(const PrivateHome&) = delete;
  PrivateHome& operator=(const PrivateHome&) = delete;
  const std::string& path() const { return path_; }
  // HOME and an empty XDG_RUNTIME_DIR of its own: a client that searches
  // for a sound server finds none.
  void addClientEnvironment(Environment& environment) const;

 private:
  std::string path_;
};

// CPU time used so far by `pids` together, all their threads, read from /proc;
// processes and threads that have ended count 0.
double cpuSecondsOf(const std::vector<pid_t>& pids);

}  // namespace e2e
