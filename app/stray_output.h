#pragma once

#include <string>

// Keeps whatever libraries write to standard error off the game's screen:
// while it is active, file descriptor 2 goes to an anonymous file. A run
// that crashes still tells why: the crash handlers that give the terminal
// back pass the crash on to this capture's, which copies what was captured
// to the real standard error before the crash takes its course.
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
