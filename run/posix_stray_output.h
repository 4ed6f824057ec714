#pragma once

#include <string>

// Keeps whatever libraries write to standard error off the game's screen: while it is active,
// file descriptor 2 goes to an anonymous file. A run that crashes still tells why: the crash
// handler (run/posix_crash_handler.h) copies what was captured to the real standard error.
//
// The one instance of the run.
class StrayOutputCapture {
 public:
  StrayOutputCapture();
  ~StrayOutputCapture();
  StrayOutputCapture(const StrayOutputCapture&) = delete;
  StrayOutputCapture& operator=(const StrayOutputCapture&) = delete;

  // Puts standard error back and returns what was captured.
  std::string release();

 private:
  int savedError_ = -1;  // the original standard error
  int capture_ = -1;     // the anonymous file that stands in for it
};

// For the crash handler, async-signal-safe: copies what was captured to the real standard error
// and puts that back on descriptor 2, so that what the crash writes next is seen too; once.
void endCaptureAfterCrash();
