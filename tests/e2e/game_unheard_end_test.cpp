#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/game_session.h"

// A sound device that is not there: when nothing can be heard, the end of the game does not
// wait for the closing tune, and a server that is down is tried again no more than once a
// second, however fast the keys come.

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
                      // The game's own libraries map about 45 MB: the limit leaves it room to start, little more.
                      Absence{"TooLittleMemory", "pulseaudio", "", 55000}),
    [](const ::testing::TestParamInfo<Absence>& param) { return std::string(param.param.name); });

// A sound server that refuses every client: each connection is taken, counted with its time,
// and closed at once, as a server that is down fails every open.
class RefusingServer {
 public:
  explicit RefusingServer(const std::string& path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd_, 64) != 0) {
      return;
    }
    taker_ = std::thread([this] {
      while (!done_) {
        pollfd ready{fd_, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0) continue;
        const int client = accept(fd_, nullptr, nullptr);
        if (client < 0) continue;
        close(client);
        const std::lock_guard<std::mutex> hold(lock_);
        times_.push_back(Clock::now());
      }
    });
  }
  ~RefusingServer() {
    done_ = true;
    if (taker_.joinable()) taker_.join();
    if (fd_ >= 0) close(fd_);
  }
  RefusingServer(const RefusingServer&) = delete;
  RefusingServer& operator=(const RefusingServer&) = delete;
  bool listening() const { return taker_.joinable(); }
  // The connections taken from `from` on.
  int connectionsSince(Clock::time_point from) const {
    const std::lock_guard<std::mutex> hold(lock_);
    int count = 0;
    for (const Clock::time_point at : times_) count += at >= from ? 1 : 0;
    return count;
  }

 private:
  int fd_ = -1;
  std::atomic<bool> done_{false};
  mutable std::mutex lock_;
  std::vector<Clock::time_point> times_;
  std::thread taker_;
};

// The server down all along; at the question, long after the opening, a key every 0.25 s for
// 2.5 s, each of which would have a closed device get ready for the sound its Enter brings: the
// server is asked at most once a second (each try is a connection or two), not once a key.
TEST(GameSound, AServerThatIsDownIsTriedAtMostOnceASecondWhateverTheKeys) {
  ScratchFolder scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string socketPath = scratch.path + "/native";
  const RefusingServer server(socketPath);
  ASSERT_TRUE(server.listening());
  SessionOptions options = gameOptions();
  options.environment["HOME"] = scratch.path;
  options.environment["XDG_RUNTIME_DIR"] = scratch.path;
  options.environment["SDL_AUDIODRIVER"] = "pulseaudio";
  options.environment["PULSE_SERVER"] = "unix:" + socketPath;
  VtSession game(options);
  ASSERT_TRUE(game.waitForText("How many do you want to be asked? ", StepTimeout));
  ASSERT_TRUE(game.waitForCursorVisible(true, StepTimeout));
  const auto firstOpen = Clock::now();
  game.type("1\r");
  ASSERT_TRUE(game.waitForText("Question # 1", StepTimeout));
  ASSERT_TRUE(game.waitForCursorVisible(true, StepTimeout));
  game.pumpFor(7s);  // the opening tune is over, and with it every try it made
  const auto keysFrom = Clock::now();
  for (int key = 0; key < 10; ++key) {
    game.type(key % 2 == 0 ? "x" : "\x7f");
    game.pumpFor(250ms);
  }
  const int tries = server.connectionsSince(keysFrom);
  // 2.5 s of keys: a try at the first key and one a second after each failure, each one
  // connection (SDL's start of its pulse driver, which fails there). Once a key: 5 and more.
  EXPECT_LE(tries, 3) << tries << " connections in 2.5 s of keys";
  EXPECT_GT(server.connectionsSince(firstOpen), 0) << "the game never asked the server";
  pressCtrlCTwice(game);
  EXPECT_EQ(game.waitForExit(10s), exitedWith(0));
}

}  // namespace
}  // namespace e2e
