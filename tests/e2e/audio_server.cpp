/*
 * Runs a private sound server in a throwaway folder and lets tests reach it, question it and
 * measure its CPU time. The constructor lays out the folder and calls start(), which picks a
 * command and socket path by server kind, launches it as a background process and polls through
 * pactl() until the capture sink is listed. After stop(), start() brings the server back in the
 * same folder. A second, smaller class offers a home folder with no server behind it, and a free
 * function adds up thread run times from /proc.
 */
#include "tests/e2e/audio_server.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {
namespace {

using namespace std::chrono_literals;

// A server that is not up by then will not come up; a slow CI machine
// starts one in well under a second.
constexpr std::chrono::milliseconds ReadyTimeout{15000};
// How often readiness is asked again.
constexpr std::chrono::milliseconds ReadyPollInterval{20};
// One pactl call never takes longer.
constexpr std::chrono::milliseconds PactlTimeout{5000};

// mkdtemp writes the chosen name over the X's in place, so it needs a writable copy of the
// pattern, and that changed copy is returned. The pattern must end in XXXXXX.
std::string makeFolder(const char* pattern) {
  std::string path = pattern;
  if (mkdtemp(path.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return path;
}

void writeFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
}

// A file that cannot be opened reads as an empty string, not an error. statFields() and
// cpuSecondsOf() rely on this, as a process can vanish between listing and reading.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A pulse client configuration that never starts a server of its own.
void writeClientConfig(const std::string& home) {
  writeFile(home + "/.config/pulse/client.conf", "autospawn = no\n");
}

std::string nullSinkArguments() {
  return "sink_name=" + std::string(CaptureSink) + " rate=48000 channels=1 format=float32le";
}

std::string environmentOr(const char* name, const char* otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : otherwise;
}

// Fields of /proc/PID/stat after the command name, which may hold spaces.
std::vector<std::string> statFields(pid_t pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  // The name stands in parentheses and may itself hold a ')', so the last one marks its end: for
  // "7 (a) b) S 1 7" the fields are S, 1 and 7.
  const auto close = stat.rfind(')');
  std::vector<std::string> fields;
  if (close == std::string::npos) return fields;
  std::istringstream rest(stat.substr(close + 1));
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

}  // namespace

AudioServer::AudioServer(SoundServer kind, AudioServerOptions options)
    : kind_(kind), directory_(makeFolder("/tmp/talverin-server-XXXXXX")) {
  home_ = directory_ + "/home";
  runtime_ = directory_ + "/run";
  logPath_ = directory_ + "/server.log";
  std::filesystem::create_directories(home_);
  std::filesystem::create_directories(runtime_);
  std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
  writeClientConfig(home_);
  debugLog_ = options.debugLog;
  // The destructor does not run for an object whose constructor throws, so the folder has to be
  // removed here.
  try {
    start();
  } catch (...) {
    std::filesystem::remove_all(directory_);
    throw;
  }
}

void AudioServer::stop() { process_.reset(); }

void AudioServer::start() {
  const SoundServer kind = kind_;
  Environment environment = toolEnvironment();
  std::vector<std::string> command;
  if (kind == SoundServer::PulseAudio) {
    socket_ = directory_ + "/native";
    command = {"pulseaudio",
               "-n",
               "--daemonize=no",
               "--use-pid-file=no",
               "--exit-idle-time=-1",
               "--disable-shm=yes",
               "--log-target=stderr",
               debugLog_ ? "--log-level=debug" : "--log-level=info",
               "--load=module-null-sink " + nullSinkArguments(),
               "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_};
  } else {
    // The pulse server makes its socket at this path under XDG_RUNTIME_DIR, so unlike the branch
    // above no argument sets it.
    socket_ = runtime_ + "/pulse/native";
    // The session manager and the pulse server both need the core's socket.
    command = {"dbus-run-session", "--", "sh", "-c",
               "pipewire & "
               "while [ ! -S \"$XDG_RUNTIME_DIR/pipewire-0\" ]; do sleep 0.02; done; "
               "wireplumber & pipewire-pulse & wait"};
  }
  try {
    process_ = std::make_unique<BackgroundProcess>(command, environment, logPath_);
    waitUntilReady();
  } catch (...) {
    // Ends a server that was launched but never became ready, so that a failed start() leaves no
    // process held.
    process_.reset();
    throw;
  }
}

AudioServer::~AudioServer() {
  // The server goes first, so that it is not still writing in the folder while that is removed.
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  process_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

std::string AudioServer::pulseAddress() const { return "unix:" + socket_; }

Environment AudioServer::toolEnvironment() const {
  return {
      {"PATH", environmentOr("PATH", "/usr/local/bin:/usr/bin:/bin")},
      {"HOME", home_},
      {"XDG_RUNTIME_DIR", runtime_},
      {"XDG_CONFIG_HOME", home_ + "/.config"},
      {"LANG", "C.UTF-8"},
  };
}

void AudioServer::addClientEnvironment(Environment& environment, std::string_view sdlDriver) const {
  environment["HOME"] = home_;
  environment["XDG_RUNTIME_DIR"] = runtime_;
  environment["PULSE_SERVER"] = pulseAddress();
  environment.erase("SDL_DISKAUDIOFILE");
  if (sdlDriver.empty()) {
    environment.erase("SDL_AUDIODRIVER");
    return;
  }
  environment["SDL_AUDIODRIVER"] = std::string(sdlDriver);
  if (sdlDriver == "alsa") {
    const std::string server = "server \"" + pulseAddress() + "\"";
    writeFile(home_ + "/.asoundrc", "pcm.!default { type pulse " + server + " }\n" +
                                        "ctl.!default { type pulse " + server + " }\n");
  }
}

std::string AudioServer::pactl(const std::vector<std::string>& arguments) const {
  std::vector<std::string> command = {"pactl", "-s", pulseAddress()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  bool ok = false;
  std::string out = runToEnd(command, toolEnvironment(), PactlTimeout, &ok);
  // The message uses the first argument, so the list must not be empty.
  if (!ok) throw std::runtime_error("pactl " + arguments.front() + " failed");
  return out;
}

void AudioServer::waitUntilReady() {
  const auto deadline = Clock::now() + ReadyTimeout;
  const auto failed = [&](const std::string& what) {
    return std::runtime_error("the private sound server " + what + "; its log:\n" + log());
  };
  // Repeats a pactl call until it succeeds. pactl() throws on failure, and each failure checks
  // first whether the server has ended, then whether the deadline has passed. What failed() builds
  // is thrown from inside the handler, so it leaves the loop instead of being caught by it. The
  // deadline is shared by the steps below, not renewed for each.
  const auto retry = [&](const std::vector<std::string>& arguments) {
    for (;;) {
      try {
        return pactl(arguments);
      } catch (const std::runtime_error&) {
        if (!process_->running()) throw failed("ended");
        if (Clock::now() >= deadline) throw failed("did not answer in time");
        std::this_thread::sleep_for(ReadyPollInterval);
      }
    }
  };
  // The server must answer before modules are loaded into it. PulseAudio got its null sink on the
  // command line, whereas PipeWire gets it here.
  retry({"info"});
  if (kind_ == SoundServer::PipeWire) {
    retry({"load-module", "module-null-sink", nullSinkArguments()});
    retry({"set-default-sink", std::string(CaptureSink)});
  }
  while (retry({"list", "short", "sinks"}).find(CaptureSink) == std::string::npos) {
    if (Clock::now() >= deadline) throw failed("has no capture sink");
    std::this_thread::sleep_for(ReadyPollInterval);
  }
}

std::vector<pid_t> AudioServer::processes() const {
  std::vector<pid_t> found;
  if (!process_) return found;
  // BackgroundProcess makes the program leader of its own group, so its pid is also the group id
  // to compare with.
  const std::string group = std::to_string(process_->pid());
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = readdir(proc)) {
    // atoi gives 0 for names such as "self" or "meminfo", which leaves just the numbered process
    // folders.
    const pid_t pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    const std::vector<std::string> fields = statFields(pid);
    // After the name: state, parent, process group.
    if (fields.size() > 2 && fields[2] == group) found.push_back(pid);
  }
  closedir(proc);
  return found;
}

std::string AudioServer::log() const { return readFile(logPath_); }

PrivateHome::PrivateHome() : path_(makeFolder("/tmp/talverin-home-XXXXXX")) {
  writeClientConfig(path_);
  std::filesystem::create_directories(path_ + "/run");
  std::filesystem::permissions(path_ + "/run", std::filesystem::perms::owner_all);
}

PrivateHome::~PrivateHome() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void PrivateHome::addClientEnvironment(Environment& environment) const {
  environment["HOME"] = path_;
  environment["XDG_RUNTIME_DIR"] = path_ + "/run";
}

double cpuSecondsOf(const std::vector<pid_t>& pids) {
  // Each thread's run time in nanoseconds (the first field of its
  // schedstat): finer than the clock ticks of /proc/PID/stat, which an idle
  // window of seconds would round away.
  double nanoseconds = 0;
  for (const pid_t pid : pids) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (folder == nullptr) continue;
    while (const dirent* entry = readdir(folder)) {
      // Skips "." and ".."; the other entries are thread ids.
      if (entry->d_name[0] == '.') continue;
      std::istringstream fields(readFile(tasks + "/" + entry->d_name + "/schedstat"));
      double runNs = 0;
      if (fields >> runNs) nanoseconds += runNs;
    }
    closedir(folder);
  }
  return nanoseconds / 1e9;
}

}  // namespace e2e
