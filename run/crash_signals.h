#pragma once

#include <array>
#include <csignal>

// The faults a thread causes itself, and aborts. The kernel delivers a fault to the thread that
// met it, and kills the process outright when that thread blocks it: so no thread may block
// these, or a crash there would leave the terminal as the game set it.
inline constexpr std::array CrashSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
