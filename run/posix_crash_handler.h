#pragma once

// The one handler of a crash (a fault a thread meets, an abort, or a sanitizer's report), on
// whatever thread it happens. Only calls a signal handler may make, in this order:
// - gives the terminal back, if the game holds it (run/posix_hand_over.h), so that the player is
//   not left in the game's modes and screen;
// - copies what the libraries wrote to the captured standard error out to the real one and puts
//   it back (run/posix_stray_output.h), since what they said may tell why;
// - says the game crashed, for a fault of the program's own: the same signal sent from outside
//   (kill) is a request like any other, and ends the run quietly;
// - lets the handler found before it, or the default action, have the signal, so that the
//   process dies of it and its parent sees why.
//
// The one instance of the run; its handlers run on a stack of their own, so that even a stack
// overflow of the game's thread is reported.
class CrashHandler {
 public:
  CrashHandler();
  ~CrashHandler();
  CrashHandler(const CrashHandler&) = delete;
  CrashHandler& operator=(const CrashHandler&) = delete;
};
