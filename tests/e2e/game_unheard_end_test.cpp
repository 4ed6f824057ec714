#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/e2e/game_session.h"

// When nothing can be heard, the end of the game does not wait for the closing tune: whichever
// way the device is absent (a driver that plays nowhere, a server never reached, a socket nobody
// listens on, too little memory for the sound library), the game ends after the last answer as
// soon as with --silent, not once the tune would have played out.

namespace e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// With --silent the last answer's "n" is some 3.3 s from the shell (the rating and its pause);
// the closing tune that a heard device plays out takes some 14 s more. Halfway between.
constexpr auto UnheardEndWithin = 9s;
constexpr auto StepTimeout = 30s;

// A folder of the test's own, for the private runtime folders and the stale socket.
struct ScratchFolder {
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "talverin-unheard-XXXXXX").string();
    path = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
  std::string path;
};

// A socket file whose server is gone: connecting to it is refused.
std::string staleSocket(const std::string& folder) {
  const std::string path = folder + "/stale-native";
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  if (fd >= 0) {
    (void)bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    close(fd);
  }
  return "unix:" + path;
}

struct Absence {
  const char* name;
  const char* driver;     // SDL_AUDIODRIVER
  const char* server;     // PULSE_SERVER: "stale" for a stale socket file, empty for none
  rlim_t addressSpaceKb;  // ulimit -v, 0 for none
};

void PrintTo(const Absence& absence, std::ostream* out) { *out << absence.name; }

class UnheardDevice : public ::testing::TestWithParam<Absence> {};

TEST_P(UnheardDevice, TheEndDoesNotWaitForTheMusic) {
  const Absence& absence = GetParam();
  ScratchFolder scratch;
  ASSERT_FALSE(scratch.path.empty());
  SessionOptions options = gameOptions();
  // Private: no sound server of this machine's is found, and none is started for the game.
  options.environment["HOME"] = scratch.path;
  options.environment["XDG_RUNTIME_DIR"] = scratch.path;
  options.environment["PULSE_RUNTIME_PATH"] = scratch.path;
  options.environment["PIPEWIRE_RUNTIME_DIR"] = scratch.path;
  options.environment["SDL_AUDIODRIVER"] = absence.driver;
  const std::string server = std::string(absence.server) == "stale" ? staleSocket(scratch.path)
                                                                    : std::string(absence.server);
  if (!server.empty()) options.environment["PULSE_SERVER"] = server;
  if (absence.addressSpaceKb > 0) options.addressSpaceBytes = absence.addressSpaceKb * 1024;
  VtSession game(options);
  ASSERT_TRUE(game.waitForText("How many do you want to be asked? ", StepTimeout));
  ASSERT_TRUE(game.waitForCursorVisible(true, StepTimeout));
  game.type("1\r");
  ASSERT_TRUE(game.waitForText("Question # 1", StepTimeout));
  ASSERT_TRUE(game.waitForCursorVisible(true, StepTimeout));
  game.type("certainly wrong\r");
  ASSERT_TRUE(game.waitForText("Would you like to play again (y/n)? ", StepTimeout));
  const auto declined = Clock::now();
  game.type("n\r");
  ASSERT_EQ(game.waitForExit(60s), exitedWith(0));
  const double seconds = std::chrono::duration<double>(Clock::now() - declined).count();
  EXPECT_LT(seconds, std::chrono::duration<double>(UnheardEndWithin).count())
      << "the end waited for a closing tune nobody heard";
}

INSTANTIATE_TEST_SUITE_P(
    GameSound, UnheardDevice,
    ::testing::Values(Absence{"DummyDriver", "dummy", "", 0},
                      Absence{"PulseServerNeverReached", "pulseaudio", "unix:/nonexistent", 0},
                      Absence{"PulseServerStaleSocket", "pulseaudio", "stale", 0},
                      Absence{"NoPipeWire", "pipewire", "", 0},
                      Absence{"TooLittleMemory", "pulseaudio", "", 30000}),
    [](const ::testing::TestParamInfo<Absence>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace e2e
