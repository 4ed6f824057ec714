#include "tests/e2e/slow_link.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <filesystem>
#include <stdexcept>

namespace e2e {
namespace {

using SteadyClock = std::chrono::steady_clock;

int connectTo(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = send(fd, data, size, MSG_NOSIGNAL);
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

SlowLink::SlowLink(const std::string& upstream, std::chrono::milliseconds eachWay)
    : upstreamPath_(upstream.rfind("unix:", 0) == 0 ? upstream.substr(5) : upstream),
      eachWay_(eachWay) {
  std::string folder = "/tmp/talverin-link-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = folder;
  path_ = folder_ + "/native";
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
  if (listener_ < 0 ||
      bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 8) != 0 || pipe2(stopPipe_, O_CLOEXEC) != 0) {
    throw std::runtime_error("the slow link's socket could not be made");
  }
  acceptor_ = std::thread([this] { acceptUntilStopped(); });
}

SlowLink::~SlowLink() {
  stopping_ = true;
  const char byte = 1;
  [[maybe_unused]] const auto written = write(stopPipe_[1], &byte, 1);
  acceptor_.join();
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (int fd : fds_) shutdown(fd, SHUT_RDWR);
  }
  for (std::thread& pump : pumps_) pump.join();
  for (int fd : fds_) close(fd);
  close(listener_);
  close(stopPipe_[0]);
  close(stopPipe_[1]);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void SlowLink::acceptUntilStopped() {
  while (!stopping_) {
    std::array<pollfd, 2> watch{{{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}}};
    if (poll(watch.data(), watch.size(), -1) < 0) continue;
    if (watch[1].revents != 0) return;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    const int server = connectTo(upstreamPath_);
    if (server < 0) {
      close(client);
      continue;
    }
    const std::chrono::milliseconds wait = answerAfter_;
    const std::chrono::milliseconds eachWay = eachWay_;
    std::lock_guard<std::mutex> hold(lock_);
    fds_.push_back(client);
    fds_.push_back(server);
    pumps_.emplace_back(
        [this, client, server, wait, eachWay] { pump(client, server, wait, eachWay); });
    pumps_.emplace_back(
        [this, client, server, wait, eachWay] { pump(server, client, wait, eachWay); });
  }
}

// Reads what comes on `from` and writes each piece to `to` once it has been held `eachWay`; the
// first `startAfter` nothing is read (it waits in the socket).
void SlowLink::pump(int from, int to, std::chrono::milliseconds startAfter,
                    std::chrono::milliseconds eachWay) {
  {
    std::array<pollfd, 1> stop{{{stopPipe_[0], POLLIN, 0}}};
    if (startAfter.count() > 0 &&
        poll(stop.data(), stop.size(), static_cast<int>(startAfter.count())) > 0) {
      return;
    }
  }
  struct Piece {
    SteadyClock::time_point due;
    std::string bytes;
  };
  std::deque<Piece> held;
  bool open = true;
  while (!stopping_ && (open || !held.empty())) {
    int timeoutMs = -1;
    if (!held.empty()) {
      const auto left = held.front().due - SteadyClock::now();
      timeoutMs = static_cast<int>(
          std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    }
    std::array<pollfd, 2> watch{{{open ? from : -1, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}}};
    if (poll(watch.data(), watch.size(), timeoutMs) < 0) continue;
    if (watch[1].revents != 0) return;
    if (open && watch[0].revents != 0) {
      char buffer[65536];
      const ssize_t got = read(from, buffer, sizeof buffer);
      if (got <= 0) {
        open = false;
      } else {
        held.push_back({SteadyClock::now() + eachWay, std::string(buffer, buffer + got)});
      }
    }
    while (!held.empty() && held.front().due <= SteadyClock::now()) {
      if (!writeAll(to, held.front().bytes.data(), held.front().bytes.size())) return;
      held.pop_front();
    }
  }
  shutdown(to, SHUT_WR);
}

}  // namespace e2e
