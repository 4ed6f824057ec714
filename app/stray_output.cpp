#include "app/stray_output.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>

StrayOutputCapture::StrayOutputCapture() {
  capture_ = memfd_create("talverin-stderr", MFD_CLOEXEC);
  if (capture_ < 0) return;
  savedError_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (savedError_ < 0 || dup2(capture_, STDERR_FILENO) < 0) {
    close(capture_);
    capture_ = -1;
  }
}

StrayOutputCapture::~StrayOutputCapture() { release(); }

std::string StrayOutputCapture::release() {
  std::string captured;
  if (capture_ < 0) return captured;
  dup2(savedError_, STDERR_FILENO);
  close(savedError_);
  std::array<char, 4096> chunk{};
  lseek(capture_, 0, SEEK_SET);
  for (ssize_t got; (got = read(capture_, chunk.data(), chunk.size())) > 0;) {
    captured.append(chunk.data(), static_cast<std::size_t>(got));
  }
  close(capture_);
  capture_ = -1;
  savedError_ = -1;
  return captured;
}
