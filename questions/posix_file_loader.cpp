#include <fcntl.h>
#include <sys/mman.h>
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

LoadedFile refused(std::string why) { return {{}, nullptr, std::move(why)}; }

#if defined(MAP_POPULATE)
constexpr int PopulatedAtOnce = MAP_POPULATE;
#else
constexpr int PopulatedAtOnce = 0;
#endif

// Memory for a file's bytes, its pages made present in one call rather than one fault at a time
// as the reading fills them: for a large file the faults cost more than the reading itself.
class FileBytes {
 public:
  explicit FileBytes(std::size_t size) : size_(size) {
    void* const mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | PopulatedAtOnce, -1, 0);
    if (mapped != MAP_FAILED) data_ = static_cast<char*>(mapped);
  }
  ~FileBytes() {
    if (data_ != nullptr) munmap(data_, size_);
  }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  std::size_t size_;
};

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
    return refused(tooLargeReason(largestBytes));
  // Non-blocking, in case the name was made something else since: then the check of the
  // opened file refuses it without waiting.
  const OpenFile file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.fd < 0) return refused(std::strerror(errno));
  if (fstat(file.fd, &status) != 0) return refused(std::strerror(errno));
  if (!S_ISREG(status.st_mode)) return refused(notAFile(status.st_mode));
  // Read straight into the storage the questions keep, a chunk more than the file's size so that
  // the end of the file is seen in the same call; a file that grows meanwhile gets more room.
  auto bytes =
      std::make_unique<FileBytes>(static_cast<std::size_t>(status.st_size) + ReadChunkBytes);
  if (bytes->data() == nullptr) return refused(std::strerror(errno));
  std::size_t filled = 0;
  for (;;) {
    if (bytes->size() - filled < ReadChunkBytes) {
      // Twice the room, so that a file that keeps growing is not copied over and over.
      auto larger = std::make_unique<FileBytes>(2 * bytes->size());
      if (larger->data() == nullptr) return refused(std::strerror(errno));
      std::memcpy(larger->data(), bytes->data(), filled);
      bytes = std::move(larger);
    }
    const ssize_t count = read(file.fd, bytes->data() + filled, bytes->size() - filled);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      return refused(std::strerror(errno));
    }
    filled += static_cast<std::size_t>(count);
    // A file that grows while it is read is held to the same limit.
    if (filled > largestBytes) return refused(tooLargeReason(largestBytes));
  }
  LoadedFile loaded;
  loaded.bytes = std::string_view(bytes->data(), filled);
  loaded.storage = std::shared_ptr<const FileBytes>(std::move(bytes));
  return loaded;
}
