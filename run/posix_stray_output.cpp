#include "run/posix_stray_output.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <atomic>

namespace {

constexpr std::size_t CopyChunkBytes = 4096;

// The capture's descriptors, for the crash path; the one capture of the run. Whoever takes
// crashCapture with an exchange owns both descriptors from then on: the crash path, which copies
// and puts standard error back, or release(), which closes them. So a crash on another thread
// never copies from, or writes to, a descriptor that release() has closed (and that an open
// meanwhile may have given to another file).
std::atomic<int> crashSavedError{-1};
std::atomic<int> crashCapture{-1};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void endCaptureAfterCrash() {
  const int capture = crashCapture.exchange(-1);
  const int error = crashSavedError.load();
  if (capture < 0 || error < 0) return;
  std::array<char, CopyChunkBytes> chunk{};
  off_t at = 0;
  for (ssize_t got; (got = pread(capture, chunk.data(), chunk.size(), at)) > 0; at += got) {
    for (ssize_t sent = 0; sent < got;) {
      const ssize_t written =
          write(error, chunk.data() + sent, static_cast<std::size_t>(got - sent));
      if (written <= 0) break;
      sent += written;
    }
  }
  dup2(error, STDERR_FILENO);
}

StrayOutputCapture::StrayOutputCapture() {
  capture_ = memfd_create("talverin-stderr", MFD_CLOEXEC);
  if (capture_ < 0) return;
  savedError_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (savedError_ < 0 || dup2(capture_, STDERR_FILENO) < 0) {
    close(capture_);
    capture_ = -1;
    return;
  }
  crashSavedError = savedError_;
  crashCapture = capture_;
}

StrayOutputCapture::~StrayOutputCapture() { release(); }

std::string StrayOutputCapture::release() {
  std::string captured;
  if (capture_ < 0) return captured;
  // Standard error back first, so that a crash from now on is heard whoever owns the capture.
  dup2(savedError_, STDERR_FILENO);
  if (crashCapture.exchange(-1) != capture_) {
    // A crash on another thread took the capture: it copies what was captured and ends the
    // process; its descriptors are left to it.
    capture_ = -1;
    savedError_ = -1;
    return captured;
  }
  crashSavedError = -1;
  close(savedError_);
  std::array<char, CopyChunkBytes> chunk{};
  lseek(capture_, 0, SEEK_SET);
  for (ssize_t got; (got = read(capture_, chunk.data(), chunk.size())) > 0;) {
    captured.append(chunk.data(), static_cast<std::size_t>(got));
  }
  close(capture_);
  capture_ = -1;
  savedError_ = -1;
  return captured;
}
