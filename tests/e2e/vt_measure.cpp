// Measures a full-screen program in a pseudo-terminal and prints figures:
// the time from exec until a text is on screen and the bytes written by
// then, the bytes written for the echo of one typed key, and the CPU the
// program uses while it waits at a prompt. Not a test: it asserts nothing.
//
//   vt_measure [options] [-- command ...]
//     --text TEXT         the text that ends the start-up (default: the title
//                         screen's last row for the game, "STAND-IN READY" for
//                         the stand-in)
//     --key K             the key typed at the prompt (default "5")
//     --runs N            start-ups measured (default 5)
//     --idle-seconds S    CPU measured over S seconds at the prompt (default 10; 0: skip)
//     --quiet-ms M        the pause that counts as "output finished" (default 200)
//     --rows R --columns C
//     --term TERM         (default xterm-256color)
//     --fixed-time WHEN   libfaketime start time (default "@2026-01-01 12:00:00";
//                         "" for the real clock)
//     --stand-in          measure the harness's stand-in instead of the game
// The program's audio goes to SDL's dummy driver.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "tests/e2e/vt_session.h"

namespace {

using namespace std::chrono_literals;
using e2e::Clock;

constexpr std::string_view GameStartupText = "Talverin is made and owned by";
constexpr std::string_view StandInStartupText = "STAND-IN READY";
// A slow machine and a start-up tune before the prompt fit in this.
constexpr std::chrono::milliseconds PromptTimeout{30000};

struct Settings {
  std::vector<std::string> command;
  std::string text;
  std::string key = "5";
  int runs = 5;
  int idleSeconds = 10;
  int settleSeconds = 0;  // waited at the prompt before the idle window, e.g. for music to end
  int quietMs = 200;
  int rows = 25;
  int columns = 80;
  std::string term = "xterm-256color";
  std::string fixedTime = "@2026-01-01 12:00:00";
  std::string audioDriver = "dummy";  // SDL_AUDIODRIVER for the program
};

struct StartupFigures {
  double textMs = 0;
  std::size_t textBytes = 0;
  double lastByteMs = 0;
  std::size_t quietBytes = 0;
};

[[noreturn]] void usage(const char* problem) {
  std::cerr << "vt_measure: " << problem
            << "\nusage: vt_measure [--text T] [--key K] [--runs N] [--idle-seconds S] "
               "[--settle-seconds S]"
               " [--quiet-ms M] [--rows R] [--columns C] [--term TERM] [--fixed-time WHEN]"
               " [--stand-in] [--audio dummy|disk|none] [-- command ...]\n";
  std::exit(2);
}

Settings parse(int argc, char** argv) {
  Settings settings;
  bool standIn = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        usage(("missing value after " + option).c_str());
      }
      return argv[++i];
    };
    if (option == "--") {
      settings.command.assign(argv + i + 1, argv + argc);
      break;
    }
    if (option == "--text") {
      settings.text = value();
    } else if (option == "--key") {
      settings.key = value();
    } else if (option == "--runs") {
      settings.runs = std::max(1, std::atoi(value().c_str()));
    } else if (option == "--idle-seconds") {
      settings.idleSeconds = std::max(0, std::atoi(value().c_str()));
    } else if (option == "--settle-seconds") {
      settings.settleSeconds = std::max(0, std::atoi(value().c_str()));
    } else if (option == "--quiet-ms") {
      settings.quietMs = std::max(1, std::atoi(value().c_str()));
    } else if (option == "--rows") {
      settings.rows = std::atoi(value().c_str());
    } else if (option == "--columns") {
      settings.columns = std::atoi(value().c_str());
    } else if (option == "--term") {
      settings.term = value();
    } else if (option == "--fixed-time") {
      settings.fixedTime = value();
    } else if (option == "--stand-in") {
      standIn = true;
    } else if (option == "--audio") {
      settings.audioDriver = value();
    } else {
      usage(("unknown option " + option).c_str());
    }
  }
  if (settings.command.empty()) {
#ifdef TALVERIN_PATH
    if (!standIn && access(TALVERIN_PATH, X_OK) == 0) {
      settings.command = {TALVERIN_PATH};
    }
#endif
    if (settings.command.empty()) {
      standIn = true;
      settings.command = {VT_STAND_IN_PATH};
    }
  }
  if (settings.text.empty()) {
    settings.text = std::string(standIn ? StandInStartupText : GameStartupText);
  }
  return settings;
}

e2e::SessionOptions sessionOptions(const Settings& settings) {
  e2e::SessionOptions options;
  options.command = settings.command;
  options.rows = settings.rows;
  options.columns = settings.columns;
  options.environment["TERM"] = settings.term;
  e2e::useSilentAudio(options.environment);
  // "none" names no driver at all: the game then runs on its silent clock.
  options.environment["SDL_AUDIODRIVER"] = settings.audioDriver;
  if (!settings.fixedTime.empty()) {
    e2e::useFixedTime(options.environment, settings.fixedTime);
  }
  return options;
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

void check(const ::testing::AssertionResult& result) {
  if (!result) {
    std::cerr << "vt_measure: " << result.message() << "\n";
    std::exit(1);
  }
}

StartupFigures measureStartup(e2e::VtSession& session, const Settings& settings) {
  StartupFigures figures;
  check(session.waitForText(settings.text, PromptTimeout));
  figures.textMs = millisecondsBetween(session.startTime(), session.lastOutputTime());
  figures.textBytes = session.bytesWritten();
  check(session.waitForQuiet(std::chrono::milliseconds(settings.quietMs), PromptTimeout));
  figures.lastByteMs = millisecondsBetween(session.startTime(), session.lastOutputTime());
  figures.quietBytes = session.bytesWritten();
  return figures;
}

template <typename T>
void printSpread(std::vector<T> values, const char* unit) {
  std::sort(values.begin(), values.end());
  std::cout << "min " << values.front() << unit << ", median " << values[values.size() / 2] << unit
            << ", max " << values.back() << unit;
}

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = parse(argc, argv);
  std::cout << std::fixed << std::setprecision(1);
  std::cout << "program: " << settings.command[0] << " (terminal " << settings.rows << "x"
            << settings.columns << ", TERM=" << settings.term << ")\n";

  std::vector<double> textMs;
  std::vector<std::size_t> textBytes;
  std::vector<double> lastByteMs;
  std::vector<std::size_t> quietBytes;
  const auto measure = [&](e2e::VtSession& session) {
    const StartupFigures figures = measureStartup(session, settings);
    textMs.push_back(figures.textMs);
    textBytes.push_back(figures.textBytes);
    lastByteMs.push_back(figures.lastByteMs);
    quietBytes.push_back(figures.quietBytes);
  };
  for (int run = 1; run < settings.runs; ++run) {
    e2e::VtSession session(sessionOptions(settings));
    measure(session);
  }
  // The last run goes on to the prompt.
  e2e::VtSession session(sessionOptions(settings));
  measure(session);

  std::cout << "start-up, " << settings.runs << " runs: \"" << settings.text
            << "\" on screen after ";
  printSpread(textMs, " ms");
  std::cout << "\n  bytes written by then: ";
  printSpread(textBytes, "");
  std::cout << "\n  last byte before a " << settings.quietMs << " ms pause at ";
  printSpread(lastByteMs, " ms");
  std::cout << "; bytes by then: ";
  printSpread(quietBytes, "");
  std::cout << "\n";

  check(session.waitForCursorVisible(true, PromptTimeout));
  check(session.waitForQuiet(std::chrono::milliseconds(settings.quietMs), PromptTimeout));
  const e2e::CursorState before = session.cursor();
  const std::size_t bytesBefore = session.bytesWritten();
  session.type(settings.key);
  check(session.waitFor(
      [&](const e2e::VtSession& s) {
        return s.cell(before.row, before.column).text == settings.key && !(s.cursor() == before);
      },
      PromptTimeout, "the echo of the key"));
  const std::size_t echoBytes = session.bytesWritten() - bytesBefore;
  check(session.waitForQuiet(std::chrono::milliseconds(settings.quietMs), PromptTimeout));
  std::cout << "echo of one key \"" << settings.key << "\": " << echoBytes
            << " bytes until it and the cursor moved on screen, "
            << session.bytesWritten() - bytesBefore << " bytes before a " << settings.quietMs
            << " ms pause\n  bytes: ";
  for (std::size_t i = bytesBefore; i < session.bytesWritten(); ++i) {
    const auto byte = static_cast<unsigned char>(session.output()[i]);
    if (byte >= 32 && byte < 127) {
      std::cout << static_cast<char>(byte);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      std::cout << escaped;
    }
  }
  std::cout << "\n";

  if (settings.idleSeconds > 0) {
    session.pumpFor(std::chrono::seconds(settings.settleSeconds));
    const auto cpuBefore = session.cpuTime();
    const Clock::time_point wallBefore = Clock::now();
    session.pumpFor(std::chrono::seconds(settings.idleSeconds));
    const double cpuMs =
        std::chrono::duration<double, std::milli>(session.cpuTime() - cpuBefore).count();
    const double wallMs = millisecondsBetween(wallBefore, Clock::now());
    std::cout << "waiting at the prompt: " << cpuMs << " ms CPU over " << wallMs / 1000.0
              << " s = " << std::setprecision(3) << 100.0 * cpuMs / wallMs << " % of one core"
              << (session.running() ? "" : " (the program ended meanwhile)") << "\n";
  }
  session.press(e2e::Key::CtrlC);
  std::cout << "after Ctrl+C: " << session.waitForExit() << "\n";
  return 0;
}
