#include "tests/e2e/silent_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace e2e {
namespace {

// Room for every connection a client may try while it waits in vain.
constexpr int Backlog = 64;

}  // namespace

SilentSocket::SilentSocket() {
  folder_ = "/tmp/talverin-silent-XXXXXX";
  if (mkdtemp(folder_.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = folder_ + "/native";
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
  if (fd_ < 0 || bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd_, Backlog) != 0) {
    if (fd_ >= 0) close(fd_);
    std::filesystem::remove_all(folder_);
    throw std::runtime_error("cannot listen on " + path_);
  }
}

SilentSocket::~SilentSocket() {
  close(fd_);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace e2e
