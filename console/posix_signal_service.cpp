/*
 * Turns what RunSignals has gathered into break counts, and lets the game's thread sleep or write
 * while still waking for a signal. Both waits poll the wake descriptor without reading it, so the
 * callbacks must empty it, or the next poll returns at once.
 */
#include "console/posix_signal_service.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

#include "sound/game_clock.h"

namespace {

constexpr std::int64_t MillisecondNs = 1'000'000;

}  // namespace

bool takeBreak(BreakRequests& breaks) {
  const bool pending = breaks.pending;
  breaks.pending = false;
  return pending;
}

RunSignals::Pending takeSignals(RunSignals& signals, BreakRequests& breaks,
                                const std::function<void(int requestsSoFar)>& onBreak) {
  const RunSignals::Pending pending = signals.take();
  if (pending.fatal != 0) return pending;
  // Two requests taken together after a count of 1 are told as 2 and 3, yet leave one pending
  // flag, so takeBreak answers true once.
  for (int i = 0; i < pending.breaks; ++i) {
    breaks.pending = true;
    ++breaks.count;
    if (onBreak) onBreak(breaks.count);
  }
  return pending;
}

void waitForDeadline(const RunSignals& signals, std::int64_t deadlineNs,
                     const std::function<void()>& serve) {
  serve();
  // Read after serve, so that time spent there is not slept again.
  const std::int64_t left = deadlineNs - GameClock::monotonicNs();
  if (left <= 0) return;
  pollfd watch{signals.wakeDescriptor(), POLLIN, 0};
  // Rounded up: a wait cut short of its deadline would only be waited again.
  const std::int64_t timeoutMs = (left + MillisecondNs - 1) / MillisecondNs;
  // With 1,500,000 ns left this waits 2 ms; the cap keeps a far deadline within poll's int.
  poll(&watch, 1, static_cast<int>(std::min<std::int64_t>(timeoutMs, INT32_MAX)));
  serve();
}

SendEnd sendWatchingSignals(int fd, std::string_view bytes, const RunSignals& signals,
                            const std::function<bool()>& onSignal) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t written = write(fd, bytes.data() + sent, bytes.size() - sent);
    if (written > 0) {
      sent += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return SendEnd::Closed;
    std::array<pollfd, 2> watch{{{fd, POLLOUT, 0}, {signals.wakeDescriptor(), POLLIN, 0}}};
    if (poll(watch.data(), watch.size(), -1) < 0) continue;
    // Tested before the signal: a lost terminal ends the write without calling onSignal.
    if ((watch[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return SendEnd::Closed;
    if ((watch[1].revents & POLLIN) != 0 && !onSignal()) return SendEnd::CutShort;
  }
  return SendEnd::Sent;
}
