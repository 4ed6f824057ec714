#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "questions/file_loader.h"

namespace {

constexpr std::size_t ReadChunkBytes = 64 * 1024;

std::string notAFile(mode_t mode) {
  const char* kind = S_ISDIR(mode)                    ? "a directory"
                     : S_ISFIFO(mode)                 ? "a named pipe"
                     : S_ISSOCK(mode)                 ? "a socket"
                     : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                      : "not a regular file";
  return std::string(kind) + ", not a file of questions";
}

std::string tooLarge(std::uint64_t largestBytes) {
  constexpr std::uint64_t Megabyte = 1024 * 1024;
  const std::string limit = largestBytes % Megabyte == 0
                                ? std::to_string(largestBytes / Megabyte) + " MB"
                                : std::to_string(largestBytes) + " bytes";
  return "larger than the " + limit + " a question file may have";
}

LoadedFile refused(std::string why) { return {{}, nullptr, std::move(why)}; }

// Bytes left as they are until read into: zeroing them first would touch every page once more.
std::unique_ptr<char[]> uninitialisedBytes(std::size_t size) {
  return std::make_unique_for_overwrite<char[]>(size);
}

// Closes the descriptor however the reading ends.
struct OpenFile {
  explicit OpenFile(int descriptor) : fd(descriptor) {}
  ~OpenFile() {
    if (fd >= 0) close(fd);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd;
};

}  // namespace

LoadedFile loadFile(const std::string& path, std::uint64_t largestBytes) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return refused(std::strerror(errno));
  if (!S_ISREG(status.st_mode)) return refused(notAFile(status.st_mode));
  if (static_cast<std::uint64_t>(status.st_size) > largestBytes)
    return refused(tooLarge(largestBytes));
  // Non-blocking, in case the name was made something else since: then the check of the
  // opened file refuses it without waiting.
  const OpenFile file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.fd < 0) return refused(std::strerror(errno));
  if (fstat(file.fd, &status) != 0) return refused(std::strerror(errno));
  if (!S_ISREG(status.st_mode)) return refused(notAFile(status.st_mode));
  // Read straight into the storage the questions keep, a chunk more than the file's size so that
  // the end of the file is seen in the same call; a file that grows meanwhile gets more room.
  std::size_t capacity = static_cast<std::size_t>(status.st_size) + ReadChunkBytes;
  std::unique_ptr<char[]> bytes = uninitialisedBytes(capacity);
  std::size_t filled = 0;
  for (;;) {
    if (capacity - filled < ReadChunkBytes) {
      std::unique_ptr<char[]> larger = uninitialisedBytes(capacity + ReadChunkBytes);
      std::memcpy(larger.get(), bytes.get(), filled);
      bytes = std::move(larger);
      capacity += ReadChunkBytes;
    }
    const ssize_t count = read(file.fd, bytes.get() + filled, capacity - filled);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      return refused(std::strerror(errno));
    }
    filled += static_cast<std::size_t>(count);
    // A file that grows while it is read is held to the same limit.
    if (filled > largestBytes) return refused(tooLarge(largestBytes));
  }
  LoadedFile loaded;
  loaded.bytes = std::string_view(bytes.get(), filled);
  loaded.storage = std::shared_ptr<const char[]>(std::move(bytes));
  return loaded;
}
