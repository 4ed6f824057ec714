// Measures the game on private sound servers and prints figures. Not a
// test: it asserts nothing.
//
//   server_measure startup [--runs N]
//       exec to the title fully drawn against the stand-in's first screen,
//       interleaved in the same run, medians and their ratio: with no sound
//       server, with a private PulseAudio, and with a server that never
//       answers.
//   server_measure dropouts [--seconds S] [--load] [--server pulseaudio|pipewire] [--driver D]
//       one-question games played until S seconds of notes (default 30) were
//       checked: holes, notes not at their place, and the server's underruns.
//   server_measure latency [--runs N]
//       on PulseAudio, from the Enter of a wrong answer at a silent prompt to
//       the buzz's onset in the recording.
//   server_measure idle [--seconds S] [--settle S] [--server pulseaudio|pipewire] [--driver D]
//       CPU of the game and of the whole server at a silent prompt, over S
//       seconds (default 10) from --settle seconds (default 1.5) after the
//       opening's last note; the server alone first; and the game's CPU while the opening
//       plays, from the title to the count prompt.
//   server_measure wakeups [--seconds S] [--settle S] [--route pulseaudio|pipewire|alsa]
//       wakeups per second of every thread of the game (context switches, from /proc) at a
//       silent prompt, over S seconds (default 5) from --settle seconds (default 3.5, past the
//       device's close for silence) after the opening's last note, on each route: PulseAudio,
//       PipeWire through SDL's own driver, and no sound server at all (SDL falls back to ALSA),
//       or only the --route named. The goal is 0.
//   server_measure slowlink [--runs N] [--seconds MS]
//       the one-question game on PulseAudio through a link that holds every byte MS
//       milliseconds (default 10) each way: how much of the notes' sounding time was heard, and
//       in how many pieces.
//   server_measure exit [--runs N] [--server pulseaudio|pipewire] [--driver D]
//       from the last key, the music over, to the end of the process: with sound and with
//       --silent, medians.
// The game is started as a player starts it: real clock, the default
// terminal environment.
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/audio_server.h"
#include "tests/e2e/busy_load.h"
#include "tests/e2e/game_passages.h"
#include "tests/e2e/one_question_game.h"
#include "tests/e2e/recorded_game.h"
#include "tests/e2e/recorded_notes.h"
#include "tests/e2e/server_recording.h"
#include "tests/e2e/silent_socket.h"
#include "tests/e2e/slow_link.h"
#include "tests/e2e/thread_wakeups.h"

namespace {

using namespace std::chrono_literals;
using e2e::Clock;

constexpr std::string_view StandInReadyText = "STAND-IN READY";
// A start-up that hangs on its sound server gets this long to show.
constexpr std::chrono::milliseconds StartupTimeout{40000};
// A recording's tail this long must be silent before a tone from silence.
constexpr double SilenceBeforeSeconds = 0.5;

struct Settings {
  std::string mode;
  int runs = 5;
  double seconds = 0;          // the mode's own default when 0
  double settleSeconds = 1.5;  // idle: waited after the opening's end before measuring
  bool load = false;
  e2e::SoundServer server = e2e::SoundServer::PulseAudio;
  std::string driver = "pulseaudio";
  std::string route;  // wakeups: only this route (pulseaudio, pipewire or alsa) when set
};

[[noreturn]] void usage(const std::string& problem) {
  std::cerr << "server_measure: " << problem
            << "\nusage: server_measure startup|dropouts|latency|idle|wakeups|exit [--runs N] "
               "[--seconds S]"
               " [--settle S] [--load] [--server pulseaudio|pipewire] [--driver "
               "pulseaudio|pipewire|alsa] [--route pulseaudio|pipewire|alsa]\n";
  std::exit(2);
}

Settings parse(int argc, char** argv) {
  if (argc < 2) usage("which measurement?");
  Settings settings;
  settings.mode = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage("missing value after " + option);
      return argv[++i];
    };
    if (option == "--runs") {
      settings.runs = std::max(1, std::atoi(value().c_str()));
    } else if (option == "--seconds") {
      settings.seconds = std::atof(value().c_str());
    } else if (option == "--settle") {
      settings.settleSeconds = std::atof(value().c_str());
    } else if (option == "--load") {
      settings.load = true;
    } else if (option == "--server") {
      const std::string name = value();
      if (name != "pulseaudio" && name != "pipewire") usage("unknown server " + name);
      settings.server =
          name == "pipewire" ? e2e::SoundServer::PipeWire : e2e::SoundServer::PulseAudio;
    } else if (option == "--driver") {
      settings.driver = value();
    } else if (option == "--route") {
      settings.route = value();
      if (settings.route != "pulseaudio" && settings.route != "pipewire" &&
          settings.route != "alsa") {
        usage("unknown route " + settings.route);
      }
    } else {
      usage("unknown option " + option);
    }
  }
  return settings;
}

double milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

const char* serverName(e2e::SoundServer server) {
  return server == e2e::SoundServer::PipeWire ? "PipeWire" : "PulseAudio";
}

void fail(const std::string& what) {
  std::cerr << "server_measure: " << what << "\n";
  std::exit(1);
}

// ---- startup ---------------------------------------------------------------

// Milliseconds from exec until `text` is on screen, or the timeout.
double msUntil(const e2e::SessionOptions& options, std::string_view text) {
  e2e::VtSession session(options);
  if (!session.waitForText(text, StartupTimeout)) {
    return milliseconds(StartupTimeout);
  }
  return milliseconds(session.lastOutputTime() - session.startTime());
}

void measureStartup(const Settings& settings) {
  struct Case {
    const char* name;
    std::function<void(e2e::Environment&)> environment;
  };
  const e2e::PrivateHome home;
  const e2e::AudioServer pulse(e2e::SoundServer::PulseAudio);
  const e2e::SilentSocket hung;
  const Case cases[] = {
      {"no sound server (SDL's own search)",
       [&](e2e::Environment& environment) { home.addClientEnvironment(environment); }},
      {"private PulseAudio (SDL's own search)",
       [&](e2e::Environment& environment) { pulse.addClientEnvironment(environment); }},
      {"a server that never answers",
       [&](e2e::Environment& environment) {
         home.addClientEnvironment(environment);
         environment["PULSE_SERVER"] = hung.address();
       }},
  };
  std::cout << std::fixed << std::setprecision(1);
  for (const Case& c : cases) {
    e2e::SessionOptions game = e2e::plainGameOptions(TALVERIN_PATH);
    c.environment(game.environment);
    e2e::SessionOptions standIn = e2e::plainGameOptions(VT_STAND_IN_PATH);
    c.environment(standIn.environment);
    std::vector<double> gameMs;
    std::vector<double> standInMs;
    for (int run = 0; run < settings.runs; ++run) {
      gameMs.push_back(msUntil(game, e2e::TitleLastRowText));
      standInMs.push_back(msUntil(standIn, StandInReadyText));
    }
    const double ratio = median(gameMs) / median(standInMs);
    std::cout << c.name << ", " << settings.runs << " runs each: game to its title "
              << median(gameMs) << " ms (min " << *std::min_element(gameMs.begin(), gameMs.end())
              << ", max " << *std::max_element(gameMs.begin(), gameMs.end())
              << "), stand-in to its first screen " << median(standInMs) << " ms: ratio "
              << std::setprecision(2) << ratio << std::setprecision(1) << " (goal <= 1.5)"
              << (median(gameMs) >= milliseconds(StartupTimeout) ? "; the title never came" : "")
              << "\n";
  }
}

// ---- dropouts --------------------------------------------------------------

std::size_t countMatches(const std::string& text, const std::string& pattern) {
  const std::regex re(pattern);
  return static_cast<std::size_t>(
      std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

void measureDropouts(const Settings& settings) {
  const double wanted = settings.seconds > 0 ? settings.seconds : 30.0;
  const e2e::AudioServer server(settings.server, {.debugLog = true});
  std::optional<e2e::BusyLoad> load;
  if (settings.load) load.emplace();
  const std::vector<e2e::Passage> passages = e2e::oneWrongAnswerGame();
  std::cout << std::fixed << std::setprecision(2) << serverName(settings.server) << ", SDL driver "
            << settings.driver << ", "
            << (load ? std::to_string(load->size()) + " busy processes" : std::string("unloaded"))
            << "\n";
  double sound = 0;
  std::size_t holes = 0;
  std::size_t misplaced = 0;
  std::size_t notes = 0;
  std::size_t longest = 0;
  for (int run = 1; sound < wanted; ++run) {
    e2e::ServerRecording recording(server);
    const e2e::RecordedGame game = e2e::playAndRecord(e2e::plainGameOptions(TALVERIN_PATH), server,
                                                      settings.driver, recording);
    if (!game.game.failure.empty()) fail(game.game.failure + "\n" + game.screen);
    const e2e::RecordingCheck check =
        e2e::checkRecording(game.samples, e2e::CaptureRateHz, passages);
    std::size_t runMisplaced = 0;
    std::size_t runLongest = 0;
    for (const e2e::NoteFinding& note : check.notes) {
      if (!note.placed) ++runMisplaced;
      runLongest = std::max(runLongest, note.longestHoleSamples);
    }
    std::cout << "game " << run << ": " << check.soundSeconds << " s of notes checked, "
              << check.holes() << " holes (longest "
              << static_cast<double>(runLongest) * 1000.0 / e2e::CaptureRateHz << " ms), "
              << runMisplaced << " of " << check.notes.size() << " notes not at their place\n";
    if (check.soundSeconds <= 0) fail("nothing was heard");
    sound += check.soundSeconds;
    holes += check.holes();
    misplaced += runMisplaced;
    notes += check.notes.size();
    longest = std::max(longest, runLongest);
  }
  const std::string log = server.log();
  std::cout << "dropouts: " << holes << " holes longer than 0.5 ms in " << sound
            << " s of notes = " << static_cast<double>(holes) * 30.0 / sound
            << " per 30 s (goal 0); longest "
            << static_cast<double>(longest) * 1000.0 / e2e::CaptureRateHz << " ms; " << misplaced
            << " of " << notes << " notes not at their place\n";
  if (settings.server == e2e::SoundServer::PulseAudio) {
    std::cout << "server log: " << countMatches(log, "Found underrun") << " underruns found, "
              << countMatches(log, "end of underrun") << " ends of underrun\n";
  }
}

// ---- latency ---------------------------------------------------------------

// Pumps the game until the recording has been silent for a while after the
// whole opening tune, or gives up after `bound`.
void waitForSilentPrompt(e2e::VtSession& game, const e2e::ServerRecording& recording,
                         double openingSeconds, std::chrono::seconds bound) {
  const auto deadline = Clock::now() + bound;
  const auto quietSamples = static_cast<std::size_t>(SilenceBeforeSeconds * e2e::CaptureRateHz);
  while (Clock::now() < deadline) {
    game.pumpFor(100ms);
    const std::vector<float> samples = recording.samples();
    const std::optional<std::size_t> onset = e2e::firstOnset(samples, 0, samples.size(), 0.05, 0);
    if (!onset) continue;
    const auto openingEnd =
        *onset +
        static_cast<std::size_t>((openingSeconds + SilenceBeforeSeconds) * e2e::CaptureRateHz);
    if (samples.size() < openingEnd) continue;
    if (!e2e::firstOnset(samples, samples.size() - quietSamples, samples.size(), 0.05, 0)) return;
  }
  fail("the prompt did not fall silent");
}

// How far the capture sink mixes ahead of its own clock, in milliseconds:
// what a sample mixed now waits before the sink plays it.
double sinkLatencyMs(const e2e::AudioServer& server) {
  const std::string sinks = server.pactl({"list", "sinks"});
  std::smatch match;
  if (!std::regex_search(sinks, match, std::regex("Latency: ([0-9]+) usec"))) return 0;
  return std::stod(match[1].str()) / 1000.0;
}

void measureLatency(const Settings& settings) {
  const e2e::AudioServer server(e2e::SoundServer::PulseAudio);
  const double openingSeconds = e2e::passageSeconds(e2e::oneWrongAnswerGame().front());
  std::vector<double> heard;
  std::cout << std::fixed << std::setprecision(2);
  for (int run = 1; run <= settings.runs; ++run) {
    e2e::ServerRecording recording(server);
    e2e::OneQuestionSteps steps;
    double sinkMs = 0;
    steps.beforeAnswer = [&](e2e::VtSession& game) {
      waitForSilentPrompt(game, recording, openingSeconds, 60s);
      sinkMs = sinkLatencyMs(server);
    };
    const e2e::RecordedGame game = e2e::playAndRecord(e2e::plainGameOptions(TALVERIN_PATH), server,
                                                      "pulseaudio", recording, steps);
    if (!game.game.failure.empty()) fail(game.game.failure + "\n" + game.screen);
    const std::size_t typedAt = recording.samplesArrivedBy(game.game.answeredAt);
    const std::optional<std::size_t> onset =
        e2e::firstOnset(game.samples, typedAt, game.samples.size(), 0.05, 0);
    if (!onset) fail("no buzz after the answer");
    const Clock::time_point arrived = recording.arrivalOf(*onset);
    const double mixedMs = milliseconds(arrived - game.game.answeredAt);
    heard.push_back(mixedMs + sinkMs);
    std::cout << "game " << run << ": Enter to the buzz mixed at most " << mixedMs
              << " ms (when the recorder's read holding its onset arrived), heard at most "
              << mixedMs + sinkMs << " ms (plus the sink's latency then, " << sinkMs << " ms)\n";
  }
  std::cout << "enqueue from silence to heard, PulseAudio: at most " << median(heard)
            << " ms, median of " << heard.size() << " (goal 15 ms)\n";
}

// ---- idle ------------------------------------------------------------------

void measureIdle(const Settings& settings) {
  const double idleSeconds = settings.seconds > 0 ? settings.seconds : 10.0;
  const e2e::AudioServer server(settings.server);
  // The server alone first: what it costs with no client at all.
  const std::vector<pid_t> serverProcesses = server.processes();
  const double aloneBefore = e2e::cpuSecondsOf(serverProcesses);
  const Clock::time_point aloneFrom = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(idleSeconds * 1000)));
  const double aloneMs = (e2e::cpuSecondsOf(serverProcesses) - aloneBefore) * 1000.0;
  const double aloneWallMs = milliseconds(Clock::now() - aloneFrom);
  std::cout << std::fixed << std::setprecision(3) << serverName(settings.server)
            << " alone, no client, over " << aloneWallMs / 1000.0 << " s: " << aloneMs
            << " ms CPU = " << 100.0 * aloneMs / aloneWallMs << " % of one core\n";

  e2e::SessionOptions options = e2e::plainGameOptions(TALVERIN_PATH);
  server.addClientEnvironment(options.environment, settings.driver);
  e2e::VtSession game(options);
  const auto check = [](const ::testing::AssertionResult& result) {
    if (!result) fail(result.message());
  };
  check(game.waitForText(e2e::TitleLastRowText, StartupTimeout));
  const Clock::time_point titleAt = game.lastOutputTime();
  const auto playingBefore = game.cpuTime();
  const e2e::ThreadSwitches threadCpuBefore = e2e::cpuNsByThread(game.pid());
  const e2e::ThreadSwitches threadSwitchesBefore = e2e::switchesByThread(game.pid());
  check(game.waitForText("How many do you want to be asked? ", StartupTimeout));
  const double playingWallMs = milliseconds(game.lastOutputTime() - titleAt);
  const double playingMs =
      std::chrono::duration<double, std::milli>(game.cpuTime() - playingBefore).count();
  std::cout << std::fixed << std::setprecision(3) << serverName(settings.server) << ", SDL driver "
            << settings.driver << ", while the opening plays (title to count prompt, "
            << playingWallMs / 1000.0 << " s): game " << playingMs
            << " ms CPU = " << 100.0 * playingMs / playingWallMs << " % of one core; by thread:"
            << e2e::threadCostsBetween(threadCpuBefore, e2e::cpuNsByThread(game.pid()),
                                       threadSwitchesBefore, e2e::switchesByThread(game.pid()),
                                       playingWallMs / 1000.0)
            << "\n";
  check(game.waitForCursorVisible(true, StartupTimeout));
  game.type("1\r");
  check(game.waitForText("Question # 1", StartupTimeout));
  check(game.waitForCursorVisible(true, StartupTimeout));
  const double openingSeconds = e2e::passageSeconds(e2e::oneWrongAnswerGame().front());
  const auto silentFrom =
      titleAt + std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double>(openingSeconds + settings.settleSeconds));
  if (Clock::now() < silentFrom) {
    game.pumpFor(std::chrono::duration_cast<std::chrono::milliseconds>(silentFrom - Clock::now()));
  }
  const auto gameBefore = game.cpuTime();
  const double serverBefore = e2e::cpuSecondsOf(serverProcesses);
  const Clock::time_point wallBefore = Clock::now();
  game.pumpFor(std::chrono::milliseconds(static_cast<int>(idleSeconds * 1000)));
  const double wallMs = milliseconds(Clock::now() - wallBefore);
  const double gameMs =
      std::chrono::duration<double, std::milli>(game.cpuTime() - gameBefore).count();
  const double serverMs = (e2e::cpuSecondsOf(serverProcesses) - serverBefore) * 1000.0;
  std::cout << std::fixed << std::setprecision(3) << serverName(settings.server) << ", SDL driver "
            << settings.driver << ", at a silent prompt from " << settings.settleSeconds
            << " s after the opening, over " << wallMs / 1000.0 << " s: game " << gameMs
            << " ms CPU = " << 100.0 * gameMs / wallMs << " %, server (" << serverProcesses.size()
            << " processes) " << serverMs << " ms CPU = " << 100.0 * serverMs / wallMs
            << " %, together " << 100.0 * (gameMs + serverMs) / wallMs
            << " % of one core (goal < 0.5 %)"
            << (game.running() ? "" : " (the game ended meanwhile)") << "\n";
  game.press(e2e::Key::CtrlC);
  game.pumpFor(150ms);
  game.press(e2e::Key::CtrlC);
  game.waitForExit();
}

// ---- wakeups ---------------------------------------------------------------

void measureWakeupsOn(const char* route, const e2e::SessionOptions& options,
                      const Settings& settings) {
  const double seconds = settings.seconds > 0 ? settings.seconds : 5.0;
  const double settle = settings.settleSeconds == 1.5 ? 3.5 : settings.settleSeconds;
  e2e::VtSession game(options);
  const auto check = [](const ::testing::AssertionResult& result) {
    if (!result) fail(result.message());
  };
  check(game.waitForText(e2e::TitleLastRowText, StartupTimeout));
  const Clock::time_point titleAt = game.lastOutputTime();
  check(game.waitForText("How many do you want to be asked? ", StartupTimeout));
  check(game.waitForCursorVisible(true, StartupTimeout));
  game.type("1\r");
  check(game.waitForText("Question # 1", StartupTimeout));
  check(game.waitForCursorVisible(true, StartupTimeout));
  const double openingSeconds = e2e::passageSeconds(e2e::oneWrongAnswerGame().front());
  const auto silentFrom = titleAt + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(openingSeconds + settle));
  if (Clock::now() < silentFrom) {
    game.pumpFor(std::chrono::duration_cast<std::chrono::milliseconds>(silentFrom - Clock::now()));
  }
  const e2e::ThreadSwitches before = e2e::switchesByThread(game.pid());
  const Clock::time_point from = Clock::now();
  game.pumpFor(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
  const double wall = std::chrono::duration<double>(Clock::now() - from).count();
  const e2e::Wakeups woke = e2e::wakeupsBetween(before, e2e::switchesByThread(game.pid()));
  std::cout << std::fixed << std::setprecision(2) << route << ": " << woke.total << " wakeups in "
            << wall << " s at a silent prompt = " << static_cast<double>(woke.total) / wall
            << " per second (goal 0)" << (game.running() ? "" : " (the game ended meanwhile)")
            << (woke.byThread.empty() ? "" : "; by thread:" + woke.byThread) << "\n";
  game.press(e2e::Key::CtrlC);
  game.pumpFor(150ms);
  game.press(e2e::Key::CtrlC);
  game.waitForExit();
}

void measureWakeups(const Settings& settings) {
  const auto on = [&](const char* route) {
    return settings.route.empty() || settings.route == route;
  };
  if (on("pulseaudio")) {
    const e2e::AudioServer server(e2e::SoundServer::PulseAudio);
    e2e::SessionOptions options = e2e::plainGameOptions(TALVERIN_PATH);
    server.addClientEnvironment(options.environment, "pulseaudio");
    measureWakeupsOn("PulseAudio", options, settings);
  }
  if (on("pipewire")) {
    const e2e::AudioServer server(e2e::SoundServer::PipeWire);
    e2e::SessionOptions options = e2e::plainGameOptions(TALVERIN_PATH);
    server.addClientEnvironment(options.environment, "pipewire");
    measureWakeupsOn("PipeWire (SDL's own driver)", options, settings);
  }
  if (on("alsa")) {
    const e2e::PrivateHome home;
    e2e::SessionOptions options = e2e::plainGameOptions(TALVERIN_PATH);
    home.addClientEnvironment(options.environment);
    measureWakeupsOn("no sound server (SDL's fallback, ALSA)", options, settings);
  }
}

// ---- slow link -------------------------------------------------------------

void measureSlowLink(const Settings& settings) {
  const auto eachWay =
      std::chrono::milliseconds(static_cast<int>(settings.seconds > 0 ? settings.seconds : 10));
  for (int run = 0; run < settings.runs; ++run) {
    const e2e::AudioServer server(e2e::SoundServer::PulseAudio);
    const e2e::SlowLink link(server.pulseAddress(), eachWay);
    e2e::ServerRecording recording(server);
    e2e::SessionOptions options = e2e::plainGameOptions(TALVERIN_PATH);
    server.addClientEnvironment(options.environment, "pulseaudio");
    options.environment["PULSE_SERVER"] = link.address();
    e2e::RecordedGame game;
    {
      e2e::VtSession session(options);
      game.game = e2e::playOneWrongAnswer(session);
      game.screen = session.dump();
    }
    std::this_thread::sleep_for(500ms);
    recording.stop();
    game.samples = recording.samples();
    const e2e::HeardShare heard =
        e2e::heardShare(game.samples, e2e::CaptureRateHz, e2e::oneWrongAnswerGame());
    std::cout << std::fixed << std::setprecision(1) << "PulseAudio through a link of "
              << eachWay.count() << " ms each way, run " << run + 1 << ": "
              << 100.0 * heard.fraction << " % of the notes' sound heard, in " << heard.pieces
              << " pieces"
              << (game.screen.find("talverin:") != std::string::npos ? " (a note was left)" : "")
              << "\n";
  }
}

// ---- exit ------------------------------------------------------------------

// From the last key (the answer to the play-again question, the music over) to the end of the
// process, with sound and with --silent.
void measureExit(const Settings& settings) {
  const int runs = settings.runs > 0 ? settings.runs : 3;
  const e2e::AudioServer server(settings.server);
  for (bool silent : {false, true}) {
    std::vector<double> ms;
    for (int run = 0; run < runs; ++run) {
      e2e::SessionOptions options = e2e::plainGameOptions(TALVERIN_PATH);
      server.addClientEnvironment(options.environment, settings.driver);
      if (silent) options.command.push_back("--silent");
      e2e::VtSession game(options);
      const auto check = [](const ::testing::AssertionResult& result) {
        if (!result) fail(result.message());
      };
      check(game.waitForText("How many do you want to be asked? ", StartupTimeout));
      check(game.waitForCursorVisible(true, StartupTimeout));
      game.type("1\r");
      check(game.waitForText("Question # 1", StartupTimeout));
      check(game.waitForCursorVisible(true, StartupTimeout));
      game.type("certainly wrong\r");
      check(game.waitForText("Would you like to play again (y/n)? ", StartupTimeout));
      check(game.waitForCursorVisible(true, StartupTimeout));
      game.pumpFor(40s);  // the opening, the buzz and the closing tune are over
      const Clock::time_point typed = Clock::now();
      game.type("n\r");
      // Polled without collecting the process: the session does that after its last output.
      while (milliseconds(Clock::now() - typed) < 10000) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(game.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == game.pid()) {
          break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      ms.push_back(milliseconds(Clock::now() - typed));
      game.waitForExit();
    }
    std::cout << std::fixed << std::setprecision(1) << (silent ? "--silent" : "with sound")
              << ": last key to exit, median of " << ms.size() << ": " << median(ms) << " ms\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = parse(argc, argv);
  if (settings.mode == "startup") {
    measureStartup(settings);
  } else if (settings.mode == "dropouts") {
    measureDropouts(settings);
  } else if (settings.mode == "latency") {
    measureLatency(settings);
  } else if (settings.mode == "idle") {
    measureIdle(settings);
  } else if (settings.mode == "slowlink") {
    measureSlowLink(settings);
  } else if (settings.mode == "wakeups") {
    measureWakeups(settings);
  } else if (settings.mode == "exit") {
    measureExit(settings);
  } else {
    usage("unknown measurement " + settings.mode);
  }
  return 0;
}
