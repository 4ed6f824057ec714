#include "run/posix_hand_over.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include "sound/game_clock.h"

namespace {

constexpr int PollStepMs = 20;
constexpr std::int64_t MillisecondNs = 1'000'000;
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

long millisecondsSince(std::int64_t startNs) {
  return static_cast<long>((GameClock::monotonicNs() - startNs) / MillisecondNs);
}

template <std::size_t Size>
std::size_t prepare(std::array<char, Size>& buffer, std::string_view bytes) {
  // A terminal given nothing but lines of text (the plain game) is given no control byte.
  if (bytes.empty()) return 0;
  buffer[0] = CancelSequence;
  const std::size_t length = std::min(bytes.size(), buffer.size() - 1);
  std::memcpy(buffer.data() + 1, bytes.data(), length);
  return length + 1;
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
}

void setHandOverModes(const termios& found, const termios& game) {
  handOver.found = found;
  handOver.game = game;
  handOver.haveModes = true;
}

void endHandOver() {
  // The descriptor stays open: a signal path may be using it this moment.
  handOver.active = 0;
}

bool handOverActive() { return handOver.active != 0; }

int terminalOutput() { return handOver.descriptor >= 0 ? handOver.descriptor : STDOUT_FILENO; }

bool inForeground() {
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  return foreground < 0 || foreground == getpgrp();
}

std::size_t writeToTerminal(const char* data, std::size_t length, long waitMs) {
  const int fd = terminalOutput();
  const std::int64_t start = GameClock::monotonicNs();
  std::size_t sent = 0;
  while (sent < length) {
    const ssize_t written = write(fd, data + sent, length - sent);
    if (written > 0) {
      sent += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return sent;
    const long left = waitMs - millisecondsSince(start);
    if (left <= 0) return sent;
    pollfd watch{fd, POLLOUT, 0};
    if (poll(&watch, 1, static_cast<int>(std::min<long>(left, PollStepMs))) > 0 &&
        (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      return sent;
    }
  }
  return sent;
}

void giveTerminalBack(long waitMs) {
  const std::size_t sent = writeToTerminal(handOver.leave.data(), handOver.leaveLength, waitMs);
  if (!inForeground()) return;
  if (sent < handOver.leaveLength) {
    // Output held (Ctrl+S) takes no byte at all, however much room the terminal has. The hold
    // was put on the game's output and ends with it, or the shell would go on behind the
    // game's screen: the line discipline lets held output go when flow control is turned off,
    // and the modes set below turn it on again. A terminal that takes nothing even then has
    // hung: nothing is waited for.
    termios now{};
    if (tcgetattr(STDIN_FILENO, &now) == 0 && (now.c_iflag & IXON) != 0) {
      now.c_iflag &= ~static_cast<tcflag_t>(IXON);
      tcsetattr(STDIN_FILENO, TCSANOW, &now);
    }
    writeToTerminal(handOver.leave.data() + sent, handOver.leaveLength - sent, 0);
  }
  // Keys typed for the game are not the shell's to run.
  tcflush(STDIN_FILENO, TCIFLUSH);
  if (handOver.haveModes) tcsetattr(STDIN_FILENO, TCSANOW, &handOver.found);
}

bool takeTerminalAgain(long waitMs) {
  if (!inForeground()) return false;
  if (handOver.haveModes) tcsetattr(STDIN_FILENO, TCSANOW, &handOver.game);
  writeToTerminal(handOver.enter.data(), handOver.enterLength, waitMs);
  return true;
}
