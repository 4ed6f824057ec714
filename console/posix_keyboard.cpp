#include "console/posix_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace {

// An escape key on its own must act at once, yet not split the sequences that cursor and
// function keys send.
constexpr int EscapeDelayMs = 25;
constexpr std::size_t ReadChunkBytes = 256;

}  // namespace

termios gameModes(termios modes) {
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

int PosixKeyboard::escapeWaitMs() const { return pending_.empty() ? -1 : EscapeDelayMs; }

bool PosixKeyboard::await(int wakeDescriptor, bool watchKeyboard, int timeoutMs) {
  std::array<pollfd, 2> watch{
      {{wakeDescriptor, POLLIN, 0}, {watchKeyboard ? STDIN_FILENO : -1, POLLIN, 0}}};
  const int ready = poll(watch.data(), watch.size(), timeoutMs);
  if (ready == 0) return false;
  if (ready < 0) {
    if (errno != EINTR && errno != EAGAIN) closed_ = true;
    return true;
  }
  if ((watch[1].revents & POLLIN) != 0) {
    std::array<char, ReadChunkBytes> bytes{};
    const ssize_t count = read(STDIN_FILENO, bytes.data(), bytes.size());
    if (count > 0) {
      pending_.append(bytes.data(), static_cast<std::size_t>(count));
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
      closed_ = true;  // end of file, or the terminal hung up (EIO)
    }
  } else if ((watch[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    closed_ = true;
  }
  return true;
}

std::optional<Key> PosixKeyboard::nextKey(bool paused) {
  if (pending_.empty()) return std::nullopt;
  const DecodedKey decoded = decodeKey(pending_, sequences_, paused || closed_);
  if (decoded.length == 0) return std::nullopt;
  pending_.erase(0, decoded.length);
  return decoded.key;
}

bool PosixKeyboard::readAvailable() {
  pollfd watch{STDIN_FILENO, POLLIN, 0};
  if (poll(&watch, 1, 0) <= 0 || (watch.revents & POLLIN) == 0) return false;
  std::array<char, ReadChunkBytes> bytes{};
  const ssize_t count = read(STDIN_FILENO, bytes.data(), bytes.size());
  if (count <= 0) return false;  // an end of input is for waitKey to find
  pending_.append(bytes.data(), static_cast<std::size_t>(count));
  return true;
}
