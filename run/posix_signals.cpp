#include "run/posix_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <vector>

#include "sound/game_clock.h"

namespace {

// The signals whose default action ends the process, but for the faults a thread causes itself:
// each ends the run at once. SIGPIPE is not among them: a sound device that goes away must not
// end the game, so it is ignored.
constexpr std::array FatalSignals{SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,  SIGVTALRM,
                                  SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,  SIGSTKFLT};

// What the handlers note, for the one instance of the run.
std::atomic<int> breaks{0};
std::atomic<bool> suspendAsked{false};
std::atomic<bool> resized{false};
std::atomic<bool> continued{false};
std::atomic<int> fatalSignal{0};
int wakeRead = -1;
int wakeWrite = -1;
std::atomic<void (*)(void*, std::int64_t)> continueNote{nullptr};
std::atomic<void*> continueContext{nullptr};

// The dispositions found, put back at the end.
struct Former {
  int signal;
  struct sigaction action;
};
std::vector<Former> former;

void wake() {
  const char byte = 1;
  [[maybe_unused]] const auto written = write(wakeWrite, &byte, 1);
}

extern "C" void noteSignal(int signal) {
  const int savedErrno = errno;
  switch (signal) {
    case SIGINT:
      ++breaks;
      break;
    case SIGTSTP:
      suspendAsked = true;
      break;
    case SIGWINCH:
      resized = true;
      break;
    case SIGCONT: {
      continued = true;
      if (auto* note = continueNote.load()) {
        note(continueContext.load(), GameClock::monotonicNs());
      }
      break;
    }
    default: {
      int none = 0;
      fatalSignal.compare_exchange_strong(none, signal);
      break;
    }
  }
  wake();
  errno = savedErrno;
}

bool startedIgnored(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

struct sigaction noting() {
  struct sigaction action {};
  action.sa_handler = noteSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  return action;
}

void handle(int signal) {
  const struct sigaction action = noting();
  Former found{signal, {}};
  if (sigaction(signal, &action, &found.action) == 0) former.push_back(found);
}

// Whether `signal` ends the run (not a break, a stop, a resize or a continue).
bool endsTheRun(int signal) {
  return signal != SIGINT && signal != SIGTSTP && signal != SIGWINCH && signal != SIGCONT;
}

}  // namespace

void dieOfSignal(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  // Not reached for a signal that ends the process; the status says which.
  _exit(128 + signal);
}

RunSignals::RunSignals() {
  std::array<int, 2> fds{};
  if (pipe2(fds.data(), O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead = fds[0];
    wakeWrite = fds[1];
  }
  for (int signal : {SIGINT, SIGTSTP}) {
    if (!startedIgnored(signal)) handle(signal);
  }
  handle(SIGWINCH);
  handle(SIGCONT);
  for (int signal : FatalSignals) {
    if (!startedIgnored(signal)) handle(signal);
  }
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    if (!startedIgnored(signal)) handle(signal);
  }
  // The game's thread takes them all; threads started later block them (see the audio device).
  sigset_t none;
  sigemptyset(&none);
  for (const Former& f : former) sigaddset(&none, f.signal);
  pthread_sigmask(SIG_UNBLOCK, &none, nullptr);
}

RunSignals::~RunSignals() {
  continueNote = nullptr;
  for (const Former& f : former) sigaction(f.signal, &f.action, nullptr);
  former.clear();
  // The pipe stays open: a signal that came during the put-back may still write to it.
}

int RunSignals::wakeDescriptor() const { return wakeRead; }

RunSignals::Pending RunSignals::take() {
  std::array<char, 64> sink{};
  while (read(wakeRead, sink.data(), sink.size()) > 0) {
  }
  Pending pending;
  pending.breaks = breaks.exchange(0);
  pending.suspend = suspendAsked.exchange(false);
  pending.resize = resized.exchange(false);
  pending.continued = continued.exchange(false);
  pending.fatal = fatalSignal.load();
  return pending;
}

bool RunSignals::continuePending() const { return continued.load(); }

int RunSignals::drainForFatal() {
  std::array<char, 64> sink{};
  while (read(wakeRead, sink.data(), sink.size()) > 0) {
  }
  return fatalSignal.load();
}

void RunSignals::stopUntilContinued(int stop) {
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  for (const Former& f : former) {
    if (endsTheRun(f.signal) || f.signal == stop) sigaction(f.signal, &defaults, nullptr);
  }
  // From here on such a signal ends the running process itself; one that came before is acted
  // on by the game's thread instead of a stop.
  if (fatalSignal.load() == 0) {
    if (stop == SIGTSTP) {
      raise(stop);  // the rest of the job was stopped by the terminal's own Ctrl+Z
    } else {
      kill(0, stop);  // the whole job, as the kernel stops it
    }
  }
  const struct sigaction ours = noting();
  for (const Former& f : former) {
    if (endsTheRun(f.signal) || f.signal == stop) sigaction(f.signal, &ours, nullptr);
  }
}

void RunSignals::onContinue(void (*note)(void*, std::int64_t), void* context) {
  continueContext = context;
  continueNote = note;
}
