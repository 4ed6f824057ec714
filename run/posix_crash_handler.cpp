#include "run/posix_crash_handler.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>

#include "run/crash_signals.h"
#include "run/posix_hand_over.h"
#include "run/posix_stray_output.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// How long a crash waits for the terminal to take the bytes that give it back.
constexpr long CrashWriteMs = 300;
// The handler's own stack: a stack overflow leaves none to run it on.
constexpr std::size_t CrashStackBytes = 64 * 1024;
alignas(16) std::array<char, CrashStackBytes> crashStack;

// The dispositions found, put back for the crash to go on to them, and at the end.
std::array<struct sigaction, CrashSignals.size()> former{};

const char* crashName(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "a memory fault (SIGSEGV)";
    case SIGBUS:
      return "a bus error (SIGBUS)";
    case SIGFPE:
      return "an arithmetic fault (SIGFPE)";
    case SIGILL:
      return "an illegal instruction (SIGILL)";
    case SIGABRT:
      return "an abort (SIGABRT)";
    case SIGTRAP:
      return "a trap (SIGTRAP)";
    default:
      return "a bad system call (SIGSYS)";
  }
}

void writeError(const char* text) {
  [[maybe_unused]] const auto written = write(STDERR_FILENO, text, std::strlen(text));
}

// The terminal and the captured output back where they belong.
void handBackAfterCrash() {
  if (handOverActive()) giveTerminalBack(CrashWriteMs);
  endHandOver();
  endCaptureAfterCrash();
}

extern "C" void onCrash(int signal, siginfo_t* info, void*) {
  const int savedErrno = errno;
  handBackAfterCrash();
  if (info == nullptr || info->si_code > 0 || info->si_pid == getpid()) {
    writeError("talverin: the game crashed: ");
    writeError(crashName(signal));
    writeError("\n");
  }
  for (std::size_t i = 0; i < CrashSignals.size(); ++i) {
    if (CrashSignals[i] == signal) sigaction(signal, &former[i], nullptr);
  }
  errno = savedErrno;
  // A fault comes again as the handler returns, an abort is raised again: either way the former
  // handler, or the default action, takes it now.
  raise(signal);
}

#if defined(__SANITIZE_ADDRESS__)
// A sanitizer's report ends the run without a signal; it went to the capture.
extern "C" void onSanitizerDeath() { handBackAfterCrash(); }
#endif

}  // namespace

CrashHandler::CrashHandler() {
  stack_t stack{};
  stack.ss_sp = crashStack.data();
  stack.ss_size = crashStack.size();
  sigaltstack(&stack, nullptr);
  for (std::size_t i = 0; i < CrashSignals.size(); ++i) {
    struct sigaction action {};
    action.sa_sigaction = onCrash;
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_ONSTACK | SA_SIGINFO);
    sigemptyset(&action.sa_mask);
    sigaction(CrashSignals[i], &action, &former[i]);
  }
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_death_callback(onSanitizerDeath);
#endif
}

CrashHandler::~CrashHandler() {
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_death_callback(nullptr);
#endif
  for (std::size_t i = 0; i < CrashSignals.size(); ++i) {
    sigaction(CrashSignals[i], &former[i], nullptr);
  }
}
