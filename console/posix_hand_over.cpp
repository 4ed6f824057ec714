#include "console/posix_hand_over.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

namespace {

// How long a hand-over write may wait for the terminal to take it: long
// enough for a frame in flight, short enough that a stop request ends the
// run within a second even when the terminal takes nothing.
constexpr long UrgentWriteMs = 300;
constexpr int PollStepMs = 20;
constexpr long MillisecondNs = 1'000'000;
constexpr char CancelSequence = '\x18';  // CAN: ends a control sequence in progress
constexpr std::size_t HandOverBytes = 256;

// What the urgent paths read: prepared by beginHandOver.
struct HandOver {
  std::array<char, HandOverBytes> leave{};  // CAN, then rmkx, sgr0, cnorm, rmcup (or clear)
  std::size_t leaveLength = 0;
  std::array<char, HandOverBytes> enter{};  // CAN, then smcup, smkx, civis
  std::size_t enterLength = 0;
  termios found{};  // the modes the program found
  termios game{};   // the modes it plays in
  bool haveModes = false;
  int descriptor =
      -1;  // the terminal again, non-blocking; standard output when it cannot be opened
  volatile std::sig_atomic_t active = 0;  // between beginHandOver and endHandOver
};
HandOver handOver;  // the one instance the signal handlers read

// The handlers that were there before ours; the crash goes on to them.
CrashHandlers formerHandlers;

long millisecondsSince(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / MillisecondNs;
}

// All of it within UrgentWriteMs, or false.
bool writeUrgently(const char* data, std::size_t length) {
  const int fd = handOver.descriptor >= 0 ? handOver.descriptor : STDOUT_FILENO;
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  while (length > 0) {
    const ssize_t written = write(fd, data, length);
    if (written > 0) {
      data += written;
      length -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (millisecondsSince(start) >= UrgentWriteMs) return false;
    pollfd watch{fd, POLLOUT, 0};
    if (poll(&watch, 1, PollStepMs) > 0) {
      if ((watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return false;
      // Room, but another write() holds the terminal: let it finish.
      const timespec pause{0, MillisecondNs};
      nanosleep(&pause, nullptr);
    }
  }
  return true;
}

template <std::size_t Size>
std::size_t prepare(std::array<char, Size>& buffer, std::string_view bytes) {
  buffer[0] = CancelSequence;
  const std::size_t length = std::min(bytes.size(), buffer.size() - 1);
  std::memcpy(buffer.data() + 1, bytes.data(), length);
  return length + 1;
}

extern "C" void giveBackOnCrash(int signal) {
  const int savedErrno = errno;
  if (handOver.active != 0) giveTerminalBackUrgently();
  handOver.active = 0;
  restoreCrashHandlers(formerHandlers, signal);
  errno = savedErrno;
  // A fault comes again as the handler returns, an abort is raised again:
  // either way the former handler, or the default action, takes it now.
  raise(signal);
}

}  // namespace

void beginHandOver(std::string_view leave, std::string_view enter, const termios* found,
                   const termios* game) {
  handOver.leaveLength = prepare(handOver.leave, leave);
  handOver.enterLength = prepare(handOver.enter, enter);
  handOver.haveModes = found != nullptr && game != nullptr;
  if (handOver.haveModes) {
    handOver.found = *found;
    handOver.game = *game;
  }
  std::array<char, 256> name{};
  if (ttyname_r(STDOUT_FILENO, name.data(), name.size()) == 0) {
    handOver.descriptor = open(name.data(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  }
  handOver.active = 1;
  installCrashHandlers(formerHandlers, giveBackOnCrash);
}

void endHandOver() {
  if (handOver.active == 0) return;
  handOver.active = 0;
  restoreCrashHandlers(formerHandlers);
  // The descriptor stays open: a signal path may be using it this moment.
}

bool handOverActive() { return handOver.active != 0; }

void giveTerminalBackUrgently() {
  writeUrgently(handOver.leave.data(), handOver.leaveLength);
  // Keys typed for the game are not the shell's to run.
  tcflush(STDIN_FILENO, TCIFLUSH);
  if (handOver.haveModes) tcsetattr(STDIN_FILENO, TCSANOW, &handOver.found);
}

void takeTerminalAgainUrgently() {
  if (handOver.haveModes) tcsetattr(STDIN_FILENO, TCSANOW, &handOver.game);
  writeUrgently(handOver.enter.data(), handOver.enterLength);
}
