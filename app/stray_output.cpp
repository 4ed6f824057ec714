#include "app/stray_output.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <csignal>

#include "console/posix_hand_over.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

constexpr std::size_t CopyChunkBytes = 4096;

// The capture's descriptors, for the crash path; the one capture of the run.
volatile int crashSavedError = -1;
volatile int crashCapture = -1;
CrashHandlers formerHandlers;  // put back when the capture ends

// Async-signal-safe: what was captured, to the real standard error.
void copyCaptureToError() {
  const int capture = crashCapture;
  const int error = crashSavedError;
  if (capture < 0 || error < 0) return;
  std::array<char, CopyChunkBytes> chunk{};
  off_t at = 0;
  for (ssize_t got; (got = pread(capture, chunk.data(), chunk.size(), at)) > 0; at += got) {
    for (ssize_t sent = 0; sent < got;) {
      const ssize_t written =
          write(error, chunk.data() + sent, static_cast<std::size_t>(got - sent));
      if (written <= 0) return;
      sent += written;
    }
  }
}

extern "C" void reportCapturedOnCrash(int signal, siginfo_t*, void*) {
  copyCaptureToError();
  crashCapture = -1;  // once
  std::signal(signal, SIG_DFL);
  raise(signal);
}

#if defined(__SANITIZE_ADDRESS__)
// A sanitizer report ends the run without a signal: the terminal back, then
// the report (which went to the capture) where it can be read.
extern "C" void reportCapturedOnSanitizerDeath() {
  if (handOverActive()) giveTerminalBack(300);
  copyCaptureToError();
}
#endif

}  // namespace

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
  installCrashHandlers(formerHandlers, reportCapturedOnCrash);
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_death_callback(reportCapturedOnSanitizerDeath);
#endif
}

StrayOutputCapture::~StrayOutputCapture() { release(); }

std::string StrayOutputCapture::release() {
  std::string captured;
  if (capture_ < 0) return captured;
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_death_callback(nullptr);
#endif
  restoreCrashHandlers(formerHandlers);
  crashCapture = -1;
  crashSavedError = -1;
  dup2(savedError_, STDERR_FILENO);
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
