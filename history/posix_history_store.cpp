/*
 * Keeps the history in one file, written through descriptor_ and read through a descriptor of
 * load's own. The first append makes the folders and opens the file; later ones reuse the
 * descriptor until the destructor closes it. Reading creates nothing. problem_ keeps its text
 * after a later success, so it has meaning only right after a failure.
 */
#include "history/posix_history_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace {

constexpr mode_t FolderMode = 0700;
constexpr mode_t FileMode = 0600;
constexpr std::size_t ReadChunkBytes = 65536;

// Makes `folder` and the missing folders above it; false with errno set when it cannot.
bool makeFolders(const std::string& folder) {
  // Starts at 1 so that the root's slash does not give an empty name: "/a/b" makes "/a", then
  // "/a/b".
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), FolderMode) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat found {};
  // mkdir also reports EEXIST for a plain file, so the last part is checked to be a folder.
  if (stat(folder.c_str(), &found) != 0) return false;
  if (!S_ISDIR(found.st_mode)) {
    // stat succeeded and set no error, but open() builds its message from errno.
    errno = ENOTDIR;
    return false;
  }
  return true;
}

}  // namespace

// folder_ is declared before path_, so it already holds the text that path_ is built from.
PosixHistoryStore::PosixHistoryStore(std::string folder)
    : folder_(std::move(folder)), path_(folder_ + "/history") {}

PosixHistoryStore::~PosixHistoryStore() {
  if (descriptor_ >= 0) close(descriptor_);
}

bool PosixHistoryStore::open() {
  if (descriptor_ >= 0) return true;
  if (!makeFolders(folder_)) {
    problem_ = folder_ + ": " + std::strerror(errno);
    return false;
  }
  // O_NOFOLLOW makes the open fail when "history" itself is a symbolic link.
  descriptor_ =
      ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, FileMode);
  if (descriptor_ < 0) {
    problem_ = path_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool PosixHistoryStore::append(std::string_view line) {
  if (!open()) return false;
  // One write: a line is in the file whole or not at all, never between another game's.
  ssize_t written = -1;
  do {
    // An interrupted write that returns -1 has written nothing, so trying again cannot double the
    // line.
    written = write(descriptor_, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  if (written == static_cast<ssize_t>(line.size())) return true;
  problem_ = path_ + ": " + (written < 0 ? std::strerror(errno) : "written only in part");
  return false;
}

std::optional<std::string> PosixHistoryStore::load() {
  const int file = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::string();  // no history yet
    problem_ = path_ + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  std::array<char, ReadChunkBytes> chunk{};
  for (;;) {
    const ssize_t got = read(file, chunk.data(), chunk.size());
    if (got > 0) {
      text.append(chunk.data(), static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      // The message is built before close, which may change errno.
      problem_ = path_ + ": " + std::strerror(errno);
      close(file);
      return std::nullopt;
    }
  }
  close(file);
  return text;
}
