// The real binary on the sound servers players run, each private to the
// test: PulseAudio, PipeWire through its pulse server and through SDL's own
// driver, ALSA routed into PulseAudio, a server that never answers, and a
// game stopped with Ctrl+Z in an interactive shell. What the null sink
// played is recorded and held note by note against the game's own tunes.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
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

namespace e2e {
namespace {

using namespace std::chrono_literals;

// The 16 notes, rests and gaps before the count prompt last 5.23 s; the
// prompt may come this much off that.
constexpr double CountPromptToleranceSeconds = 0.15;
// The notes the one-question game sounds: both parts of the opening, the
// buzz, the closing tune.
constexpr std::size_t GameNotes = 78;
// Failing notes printed one by one; a silent run would print all of them.
constexpr std::size_t FailuresShown = 12;

double secondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// A PipeWire server runs its whole graph at the cycle the lowest latency any stream asks for
// sets: the recorder's usual 5 ms would run it at 256 frames a cycle, where the game alone (a
// player's desktop with the game playing) runs it at the 2048 it asks, and a server process
// late by one such 5.33 ms cycle on a loaded machine leaves a hole the game never made. On
// PipeWire, by SDL's own driver or its pulse server, the recorder asks no less than the game,
// so that the cycle is the game's own.
constexpr std::chrono::milliseconds GameCycleLatency{43};
std::chrono::milliseconds recordingLatency(SoundServer server) {
  return server == SoundServer::PipeWire ? GameCycleLatency : ServerRecording::DefaultLatency;
}

// The game as a player starts it (no fixed clock: one wrong answer is wrong
// whatever the question).
RecordedGame playAndRecord(const AudioServer& server, std::string_view sdlDriver) {
  ServerRecording recording(server, recordingLatency(server.kind()));
  return playAndRecord(plainGameOptions(TALVERIN_PATH), server, sdlDriver, recording);
}

// Heard as played, or failing only by holes the recorder's own lapses explain (see
// ServerCycles); those are told in the test's output.
bool heardAsPlayed(const NoteFinding& note, const NoteLimits& limits, RecorderLapses& lapses) {
  if (notePasses(note, limits)) return true;
  if (!explainedByLapses(note, limits, lapses)) return false;
  std::cout << note << ": the recording's own, the server ran the recorder a cycle late\n";
  return true;
}

// Every note of the game at its place and pitch, without a hole, except what
// `limits` allows; returns the check for more.
RecordingCheck expectEveryNote(const RecordedGame& run, const NoteLimits& limits = {}) {
  const std::vector<Passage> passages = oneWrongAnswerGame();
  EXPECT_EQ(soundingNotes(passages), GameNotes);
  const RecordingCheck check = checkRecording(run.samples, CaptureRateHz, passages, limits);
  for (std::size_t p = 0; p < passages.size(); ++p) {
    EXPECT_TRUE(check.passageOnsets[p]) << passages[p].name << " not heard\n" << run.screen;
  }
  std::size_t failing = 0;
  RecorderLapses lapses = run.lapses;
  for (const NoteFinding& note : check.notes) {
    if (heardAsPlayed(note, limits, lapses)) continue;
    if (++failing <= FailuresShown) ADD_FAILURE() << note;
  }
  EXPECT_EQ(failing, 0u) << "notes of " << check.notes.size() << " not as played; " << check.holes()
                         << " holes\n"
                         << run.screen;
  return check;
}

void expectGameOnTime(const RecordedGame& run) {
  ASSERT_TRUE(run.game.failure.empty()) << run.game.failure;
  EXPECT_EQ(run.game.status, exitedWith(0)) << run.screen;
  EXPECT_NEAR(secondsBetween(run.game.titleAt, run.game.promptAt), secondsToCountPrompt(),
              CountPromptToleranceSeconds);
}

// One route from the game to a server's null sink: the server, the driver
// SDL is told to use, and whether every core is kept busy meanwhile.
struct SoundRoute {
  const char* name;
  SoundServer server;
  const char* sdlDriver;
  bool underLoad;
};

// Names the route in test listings, in place of its bytes.
void PrintTo(const SoundRoute& route, std::ostream* out) { *out << route.name; }

class ServerRoute : public ::testing::TestWithParam<SoundRoute> {};

TEST_P(ServerRoute, PlaysEveryNote) {
  const SoundRoute& route = GetParam();
  AudioServer server(route.server);
  std::optional<BusyLoad> load;
  if (route.underLoad) load.emplace();
  const RecordedGame run = playAndRecord(server, route.sdlDriver);
  expectGameOnTime(run);
  expectEveryNote(run);
}

INSTANTIATE_TEST_SUITE_P(
    ServerSound, ServerRoute,
    ::testing::Values(
        SoundRoute{"PulseAudio", SoundServer::PulseAudio, "pulseaudio", false},
        SoundRoute{"PulseAudioUnderLoad", SoundServer::PulseAudio, "pulseaudio", true},
        SoundRoute{"PipeWireThroughItsPulseServer", SoundServer::PipeWire, "pulseaudio", false},
        SoundRoute{"PipeWireThroughSdlsOwnDriver", SoundServer::PipeWire, "pipewire", false},
        SoundRoute{"AlsaRoutedIntoPulseAudio", SoundServer::PulseAudio, "alsa", false}),
    [](const ::testing::TestParamInfo<SoundRoute>& route) {
      return std::string(route.param.name);
    });

// The game pointed at a server that takes the connection and never answers.
SessionOptions hungServerGame(const SilentSocket& hung, const PrivateHome& home) {
  SessionOptions options = plainGameOptions(TALVERIN_PATH);
  home.addClientEnvironment(options.environment);
  options.environment["PULSE_SERVER"] = hung.address();
  return options;
}

// A server that takes the connection and never answers: the title comes at
// once and the count prompt on time, silently.
TEST(ServerSound, HungServerHoldsNothingBack) {
  const SilentSocket hung;
  const PrivateHome home;
  VtSession game(hungServerGame(hung, home));
  ASSERT_TRUE(game.waitForText(TitleLastRowText, 40s));
  EXPECT_LE(secondsBetween(game.startTime(), game.lastOutputTime()), 1.0) << "exec to title";
  const Clock::time_point titleAt = game.lastOutputTime();
  ASSERT_TRUE(game.waitForText("How many do you want to be asked? ", 30s));
  EXPECT_NEAR(secondsBetween(titleAt, game.lastOutputTime()), secondsToCountPrompt(),
              CountPromptToleranceSeconds);
  pressCtrlCTwice(game);
  EXPECT_EQ(game.waitForExit(3s), exitedWith(0));
  EXPECT_EQ(game.modesAfterExit(), game.modesBeforeStart());
}

// Ctrl+C pressed twice while the title is up, the device still opening,
// ends the game at once.
TEST(ServerSound, HungServerLetsCtrlCEndTheGameAtOnce) {
  const SilentSocket hung;
  const PrivateHome home;
  VtSession game(hungServerGame(hung, home));
  EXPECT_TRUE(game.waitForText(TitleLastRowText, 1s));
  game.pumpFor(200ms);
  pressCtrlCTwice(game);
  EXPECT_EQ(game.waitForExit(3s), exitedWith(0));
  EXPECT_EQ(game.modesAfterExit(), game.modesBeforeStart());
}

// Where in the opening tune Ctrl+Z comes, and how long the game stays stopped.
struct StopCase {
  const char* name;
  std::chrono::milliseconds intoTheOpening;
  std::chrono::milliseconds stopped;
};
void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class StoppedInAShell : public ::testing::TestWithParam<StopCase> {};

// The game run from an interactive shell, stopped with Ctrl+Z during the
// opening tune and brought back with fg: the music goes on from where it
// stood. Every note is still there and at its place, those after the stop
// later by the time the game was stopped, none lost and none played twice;
// only the note the stop cut may have the one hole.
TEST_P(StoppedInAShell, TheMusicGoesOnWhereItStood) {
  const auto IntoTheOpening = GetParam().intoTheOpening;
  const auto Stopped = GetParam().stopped;
  constexpr std::string_view ShellPrompt = "shell-ready> ";
  AudioServer server(SoundServer::PulseAudio);
  ServerRecording recording(server);
  SessionOptions options = plainGameOptions("bash");
  options.command = {"bash", "--norc", "--noprofile", "-i"};
  options.environment["PS1"] = std::string(ShellPrompt);
  Clock::time_point stoppedAt;
  Clock::time_point continuedAt;
  const auto prompts = [&](const VtSession& shell) {
    std::size_t n = 0;
    for (auto at = shell.output().find(ShellPrompt); at != std::string::npos;
         at = shell.output().find(ShellPrompt, at + 1)) {
      ++n;
    }
    return n;
  };
  OneQuestionSteps steps;
  steps.started = [&](VtSession& shell) {
    if (shell.waitForText(ShellPrompt)) shell.type(std::string(TALVERIN_PATH) + "\r");
  };
  steps.duringOpening = [&](VtSession& shell) {
    shell.pumpFor(IntoTheOpening);
    stoppedAt = Clock::now();
    shell.send("\x1a");
    shell.pumpFor(Stopped);
    continuedAt = Clock::now();
    shell.type("fg\r");
  };
  steps.awaitEnd = [&](VtSession& shell) {
    const std::size_t before = prompts(shell);
    if (!shell.waitFor([&](const VtSession& s) { return prompts(s) > before; }, 60s,
                       "the shell's prompt after the game")) {
      return shell.waitForExit(1ms);
    }
    shell.type("echo game-status=$?; exit\r");
    const bool ended = shell.waitForText("game-status=0");
    shell.waitForExit();
    return ended ? exitedWith(0) : exitedWith(1);
  };
  const RecordedGame run = playAndRecord(options, server, "pulseaudio", recording, steps);

  ASSERT_TRUE(run.game.failure.empty()) << run.game.failure << "\n" << run.screen;
  EXPECT_EQ(run.game.status, exitedWith(0)) << run.screen;
  const double stoppedSeconds = secondsBetween(stoppedAt, continuedAt);
  NoteLimits limits;
  limits.allowedBreaks = 1;
  limits.longestBreakSeconds = stoppedSeconds + 1.0;
  // The stop cannot show before the moment Ctrl+Z was sent.
  limits.breaksFromSample = static_cast<double>(recording.samplesArrivedBy(stoppedAt));
  const std::vector<Passage> passages = oneWrongAnswerGame();
  const RecordingCheck check = checkRecording(run.samples, CaptureRateHz, passages, limits);
  EXPECT_EQ(check.breaks.size(), 1u) << "the music did not stop and go on once";
  const MusicBreak stop = check.breaks.empty() ? MusicBreak{} : check.breaks.front();
  if (!check.breaks.empty()) {
    EXPECT_EQ(stop.passage, "opening");
    // The shift is the stopped time, give or take what the server had
    // queued and how long the stream takes to start again.
    EXPECT_NEAR(stop.shiftSamples / CaptureRateHz, stoppedSeconds, 0.25) << stop;
  }
  std::size_t failing = 0;
  RecorderLapses lapses = run.lapses;
  for (const NoteFinding& note : check.notes) {
    const bool cutByTheStop =
        !check.breaks.empty() && note.passage == stop.passage && note.index + 1 == stop.beforeNote;
    NoteFinding judged = note;
    if (cutByTheStop && judged.holes == 1) judged.holes = 0;
    if (heardAsPlayed(judged, limits, lapses)) continue;
    if (++failing <= FailuresShown) ADD_FAILURE() << note;
  }
  EXPECT_EQ(failing, 0u) << run.screen;
}

INSTANTIATE_TEST_SUITE_P(ServerSound, StoppedInAShell,
                         ::testing::Values(StopCase{"Early50ms", 300ms, 50ms},
                                           StopCase{"Middle1500ms", 2000ms, 1500ms},
                                           StopCase{"Late2500ms", 4000ms, 2500ms}),
                         [](const ::testing::TestParamInfo<StopCase>& c) {
                           return std::string(c.param.name);
                         });

class StoppedFromOutside : public ::testing::TestWithParam<SoundRoute> {};

// The game stopped from outside (SIGSTOP, SIGCONT) twenty times for 50 ms during the opening
// tune: each stop counts from when it began, so the count prompt is late by the time stopped,
// the music after the stops by no more than that, and nothing is played twice.
TEST_P(StoppedFromOutside, TheMusicIsLateByTheStopsAndNoMore) {
  constexpr int Stops = 20;
  constexpr auto StopFor = 50ms;
  constexpr auto RunFor = 150ms;
  const SoundRoute& route = GetParam();
  AudioServer server(route.server);
  ServerRecording recording(server, recordingLatency(route.server));
  Clock::time_point firstStop;
  Clock::time_point lastContinue;
  double stoppedSeconds = 0;
  OneQuestionSteps steps;
  steps.duringOpening = [&](VtSession& game) {
    game.pumpFor(300ms);
    for (int k = 0; k < Stops; ++k) {
      const Clock::time_point stoppedAt = Clock::now();
      if (k == 0) firstStop = stoppedAt;
      kill(game.pid(), SIGSTOP);
      game.pumpFor(StopFor);
      lastContinue = Clock::now();
      kill(game.pid(), SIGCONT);
      stoppedSeconds += secondsBetween(stoppedAt, lastContinue);
      game.pumpFor(RunFor);
    }
  };
  const RecordedGame run =
      playAndRecord(plainGameOptions(TALVERIN_PATH), server, route.sdlDriver, recording, steps);
  ASSERT_TRUE(run.game.failure.empty()) << run.game.failure;
  EXPECT_EQ(run.game.status, exitedWith(0)) << run.screen;
  EXPECT_NEAR(secondsBetween(run.game.titleAt, run.game.promptAt),
              secondsToCountPrompt() + stoppedSeconds, 0.25);

  NoteLimits limits;
  limits.allowedBreaks = Stops;
  limits.longestBreakSeconds = 0.5;
  limits.breaksFromSample = static_cast<double>(recording.samplesArrivedBy(firstStop));
  const std::vector<Passage> passages = oneWrongAnswerGame();
  const RecordingCheck check = checkRecording(run.samples, CaptureRateHz, passages, limits);
  double shift = 0;
  for (const MusicBreak& stop : check.breaks) {
    EXPECT_EQ(stop.passage, "opening") << stop;
    shift += stop.shiftSamples / CaptureRateHz;
  }
  // What the server had queued plays on through a short stop, so the music may be late by less
  // than the stops (the stream catches up with the clock in the silences); never more.
  EXPECT_LE(shift, stoppedSeconds + 0.25) << check.breaks.size() << " breaks";
  // Every note before the first stop and after the last is whole and at its place; those the
  // stops cut may have holes.
  const auto duringStops = [&](const NoteFinding& note) {
    return note.passage == "opening" &&
           note.expectedSample >= limits.breaksFromSample - CaptureRateHz * 0.2 &&
           note.expectedSample <
               static_cast<double>(recording.samplesArrivedBy(lastContinue)) + CaptureRateHz * 0.2;
  };
  std::size_t failing = 0;
  RecorderLapses lapses = run.lapses;
  for (const NoteFinding& note : check.notes) {
    if ((duringStops(note) && note.placed) || heardAsPlayed(note, limits, lapses)) continue;
    if (++failing <= FailuresShown) ADD_FAILURE() << note;
  }
  EXPECT_EQ(failing, 0u) << run.screen;
}

INSTANTIATE_TEST_SUITE_P(
    ServerSound, StoppedFromOutside,
    ::testing::Values(SoundRoute{"PulseAudio", SoundServer::PulseAudio, "pulseaudio", false},
                      SoundRoute{"PipeWire", SoundServer::PipeWire, "pulseaudio", false}),
    [](const ::testing::TestParamInfo<SoundRoute>& route) {
      return std::string(route.param.name);
    });

// Stops (SIGSTOP) or continues every process of the server.
void signalServer(const AudioServer& server, int signal) {
  for (pid_t pid : server.processes()) kill(pid, signal);
}

// The buzz and the closing tune, every note at its place, found in the recording after the
// moment the answer was sent (the opening over by then, in silence).
void expectBuzzAndClosing(const RecordedGame& run, const ServerRecording& recording) {
  std::vector<Passage> passages = oneWrongAnswerGame();
  passages.erase(passages.begin());  // the opening, not all of which could be heard
  const RecordingCheck check = checkRecording(run.samples, CaptureRateHz, passages, {},
                                              recording.samplesArrivedBy(run.game.answeredAt));
  for (std::size_t p = 0; p < passages.size(); ++p) {
    EXPECT_TRUE(check.passageOnsets[p]) << passages[p].name << " not heard\n" << run.screen;
  }
  std::size_t failing = 0;
  RecorderLapses lapses = run.lapses;
  for (const NoteFinding& note : check.notes) {
    if (heardAsPlayed(note, {}, lapses)) continue;
    if (++failing <= FailuresShown) ADD_FAILURE() << note;
  }
  EXPECT_EQ(failing, 0u) << run.screen;
}

// Steps that answer once the opening tune is over, so that the buzz starts from silence.
OneQuestionSteps answerAfterTheOpening(std::function<void(VtSession&)> duringOpening = {}) {
  auto titleAt = std::make_shared<Clock::time_point>();
  OneQuestionSteps steps;
  steps.duringOpening = [titleAt, duringOpening](VtSession& game) {
    *titleAt = game.lastOutputTime();
    if (duringOpening) duringOpening(game);
  };
  steps.beforeAnswer = [titleAt](VtSession& game) {
    const double opening = passageSeconds(oneWrongAnswerGame().front());
    const auto over = *titleAt + std::chrono::milliseconds(static_cast<int>(opening * 1000) + 700);
    if (Clock::now() < over)
      game.pumpFor(std::chrono::duration_cast<std::chrono::milliseconds>(over - Clock::now()));
  };
  return steps;
}

// The one-question game on `server` with `steps` that stop and continue it, the server left
// running at the end whatever happened; the prompt on time and the buzz and the closing tune
// every note at its place.
RecordedGame playWithServerSignals(const AudioServer& server, ServerRecording& recording,
                                   const OneQuestionSteps& steps) {
  RecordedGame run =
      playAndRecord(plainGameOptions(TALVERIN_PATH), server, "pulseaudio", recording, steps);
  signalServer(server, SIGCONT);
  expectGameOnTime(run);
  expectBuzzAndClosing(run, recording);
  return run;
}

// A server that answers only 4 s after the game asked for it: the game keeps the music's time
// meanwhile, the sound joins when the server answers, and the buzz and the closing tune are heard
// at their times; the player is told that sound began late.
TEST(ServerSound, AServerThatAnswersLateJoinsTheRunOnTime) {
  AudioServer server(SoundServer::PulseAudio);
  ServerRecording recording(server);
  OneQuestionSteps steps = answerAfterTheOpening();
  steps.started = [&server](VtSession&) { signalServer(server, SIGSTOP); };
  const auto duringOpening = steps.duringOpening;
  steps.duringOpening = [&server, duringOpening](VtSession& game) {
    duringOpening(game);
    game.pumpFor(4s);
    signalServer(server, SIGCONT);
  };
  const RecordedGame run = playWithServerSignals(server, recording, steps);
  EXPECT_NE(run.screen.find("talverin: sound began "), std::string::npos) << run.screen;
}

// A server stopped for 2 s in the middle of the opening tune: the count prompt comes when it
// would have, the buzz and the closing tune are at their times, and no loss is reported.
TEST(ServerSound, AServerStalledInATuneCostsNothingButTheStall) {
  AudioServer server(SoundServer::PulseAudio);
  ServerRecording recording(server);
  const OneQuestionSteps steps = answerAfterTheOpening([&server](VtSession& game) {
    game.pumpFor(1500ms);
    signalServer(server, SIGSTOP);
    game.pumpFor(2s);
    signalServer(server, SIGCONT);
  });
  const RecordedGame run = playWithServerSignals(server, recording, steps);
  EXPECT_EQ(run.screen.find("talverin:"), std::string::npos) << run.screen;
}

// The server stopped for 80 ms, five times in the opening tune: as a machine that stalls
// whole for a moment (a loaded VM) or a server descheduled does to the stream. The server then
// plays on from what the stream holds ahead of it, so every note of the game is heard whole and
// at its place, neither cut by a hole nor moved by a pause the server had to fill with silence.
TEST(ServerSound, AServerStalledForAMomentMissesNothing) {
  constexpr int Stalls = 5;
  constexpr auto StallFor = 80ms;
  constexpr auto RunFor = 800ms;
  AudioServer server(SoundServer::PulseAudio);
  ServerRecording recording(server);
  OneQuestionSteps steps;
  steps.duringOpening = [&](VtSession& game) {
    game.pumpFor(500ms);
    for (int k = 0; k < Stalls; ++k) {
      signalServer(server, SIGSTOP);
      std::this_thread::sleep_for(StallFor);
      signalServer(server, SIGCONT);
      game.pumpFor(RunFor);
    }
  };
  const RecordedGame run =
      playAndRecord(plainGameOptions(TALVERIN_PATH), server, "pulseaudio", recording, steps);
  signalServer(server, SIGCONT);
  expectGameOnTime(run);
  expectEveryNote(run);
}

// Long enough at a silent prompt for the device to have closed for the silence.
constexpr auto DeviceClosedAfter = 3s;
// What the device thread's last steps of a close may take once SDL's threads have ended.
constexpr auto CloseFinishes = 500ms;

// A player long at the question, the device closed for the silence, and a server half a second
// slow to take the new stream when the answer is typed at once with its Enter: the device still
// opening is not absent, so the buzz and the closing tune are heard whole, each at its own
// pace, and the end waits for them.
TEST(ServerSound, ADeviceSlowToOpenAfterASilencePlaysTheBuzzAndTheClosingTuneWhole) {
  AudioServer server(SoundServer::PulseAudio);
  ServerRecording recording(server);
  std::thread continuer;
  OneQuestionSteps steps = answerAfterTheOpening();
  const auto afterTheOpening = steps.beforeAnswer;
  steps.beforeAnswer = [&](VtSession& game) {
    afterTheOpening(game);
    game.pumpFor(DeviceClosedAfter);
    signalServer(server, SIGSTOP);
    continuer = std::thread([&server] {
      std::this_thread::sleep_for(500ms);
      signalServer(server, SIGCONT);
    });
  };
  const RecordedGame run =
      playAndRecord(plainGameOptions(TALVERIN_PATH), server, "pulseaudio", recording, steps);
  if (continuer.joinable()) continuer.join();
  signalServer(server, SIGCONT);
  ASSERT_TRUE(run.game.failure.empty()) << run.game.failure;
  EXPECT_EQ(run.game.status, exitedWith(0)) << run.screen;
  expectBuzzAndClosing(run, recording);
}

// A player long at the question on SDL's own PipeWire driver: once the device has closed for
// the silence nothing of the game wakes (its audio released, no thread of SDL's or the server's
// library left waking for a stream), and the buzz and the closing tune after the answer are
// heard whole on a device opened again.
TEST(ServerSound, SdlsPipeWireDriverWakesNothingAtASilentPromptAndPlaysTheNextSoundsWhole) {
  AudioServer server(SoundServer::PipeWire);
  ServerRecording recording(server, recordingLatency(server.kind()));
  OneQuestionSteps steps = answerAfterTheOpening();
  const auto afterTheOpening = steps.beforeAnswer;
  std::optional<Wakeups> parked;
  steps.beforeAnswer = [&](VtSession& game) {
    afterTheOpening(game);
    // Until the device has closed and SDL's threads are gone: the game's own two are left. The
    // device thread then finishes the close (it wakes once the threads it waits for have ended,
    // later on a loaded machine); a waker that keeps waking is still seen after that.
    const auto bound = Clock::now() + DeviceClosedAfter + 5s;
    while (switchesByThread(game.pid()).size() > 2 && Clock::now() < bound) game.pumpFor(100ms);
    game.pumpFor(CloseFinishes);
    const ThreadSwitches before = switchesByThread(game.pid());
    game.pumpFor(2s);
    parked = wakeupsBetween(before, switchesByThread(game.pid()));
  };
  const RecordedGame run =
      playAndRecord(plainGameOptions(TALVERIN_PATH), server, "pipewire", recording, steps);
  ASSERT_TRUE(run.game.failure.empty()) << run.game.failure;
  EXPECT_EQ(run.game.status, exitedWith(0)) << run.screen;
  ASSERT_TRUE(parked);
  EXPECT_EQ(parked->total, 0) << "woke at a silent prompt:" << parked->byThread;
  expectBuzzAndClosing(run, recording);
}

// What a screen dump shows, its rows joined and every space left out, so that a line the
// terminal wrapped is found whole: look for texts with spaceless().
std::string spaceless(const std::string& text) {
  std::string kept;
  for (char c : text) {
    if (c != ' ') kept += c;
  }
  return kept;
}
std::string screenText(const std::string& dump) {
  std::string text;
  std::size_t at = 0;
  while (at < dump.size()) {
    const std::size_t end = std::min(dump.find('\n', at), dump.size());
    const std::string line = dump.substr(at, end - at);
    at = end + 1;
    const std::size_t open = line.find('|');
    if (open == std::string::npos || line.size() < open + 2 || line.back() != '|') continue;
    text += line.substr(open + 1, line.size() - open - 2);
  }
  return spaceless(text);
}

// Steps for a run whose server is ended by `whileRunning` and perhaps started again; a recording
// on the server as it is at the answer.
struct LostServerRun {
  RecordedGame run;
  std::optional<ServerRecording> recording;
};

void playLosingTheServer(AudioServer& server, OneQuestionSteps steps, LostServerRun& lost,
                         std::string_view sdlDriver = "pulseaudio") {
  const auto beforeAnswer = steps.beforeAnswer;
  steps.beforeAnswer = [&](VtSession& game) {
    if (beforeAnswer) beforeAnswer(game);
    if (server.processes().empty()) return;
    lost.recording.emplace(server, recordingLatency(server.kind()));
  };
  SessionOptions options = plainGameOptions(TALVERIN_PATH);
  server.addClientEnvironment(options.environment, sdlDriver);
  {
    VtSession game(options);
    lost.run.game = playOneWrongAnswer(game, steps);
    lost.run.screen = game.dump();
  }
  if (lost.recording) {
    lost.recording->stopAfter(500ms);
    lost.run.samples = lost.recording->samples();
  }
}

// A server killed in the middle of the opening and started again 1.1 s later: the next sounds
// find it, every note of the buzz and the closing tune is heard on it, and the player is told
// when sound went off and when it came back. On SDL's own PipeWire driver too, which never says
// its server went away: the stream that stopped calling back is taken as gone.
void expectKilledAndStartedAgainFound(const SoundRoute& route) {
  AudioServer server(route.server);
  LostServerRun lost;
  playLosingTheServer(server, answerAfterTheOpening([&server](VtSession& game) {
                        game.pumpFor(1500ms);
                        server.stop();
                        game.pumpFor(1100ms);
                        server.start();
                      }),
                      lost, route.sdlDriver);
  ASSERT_TRUE(lost.run.game.failure.empty()) << lost.run.game.failure;
  EXPECT_EQ(lost.run.game.status, exitedWith(0)) << lost.run.screen;
  ASSERT_TRUE(lost.recording);
  expectBuzzAndClosing(lost.run, *lost.recording);
  const std::string screen = screenText(lost.run.screen);
  EXPECT_NE(screen.find(spaceless("sound went off ")), std::string::npos) << lost.run.screen;
  EXPECT_NE(screen.find(spaceless(" into the game: the audio device was lost, and came back ")),
            std::string::npos)
      << lost.run.screen;
}

TEST(ServerSound, AServerKilledInATuneAndStartedAgainIsFoundByTheNextSound) {
  expectKilledAndStartedAgainFound({"PulseAudio", SoundServer::PulseAudio, "pulseaudio", false});
}

class ServerKilledAndStartedAgain : public ::testing::TestWithParam<SoundRoute> {};

TEST_P(ServerKilledAndStartedAgain, IsFoundByTheNextSound) {
  expectKilledAndStartedAgainFound(GetParam());
}

INSTANTIATE_TEST_SUITE_P(ServerSound, ServerKilledAndStartedAgain,
                         ::testing::Values(SoundRoute{"PipeWireThroughSdlsOwnDriver",
                                                      SoundServer::PipeWire, "pipewire", false}),
                         [](const ::testing::TestParamInfo<SoundRoute>& route) {
                           return std::string(route.param.name);
                         });

// A server killed at a prompt, the device closed: the game goes on silently and says so after
// the game, with the time sound went off.
TEST(ServerSound, AServerKilledAtAPromptIsToldOfAfterTheGame) {
  AudioServer server(SoundServer::PulseAudio);
  OneQuestionSteps steps = answerAfterTheOpening();
  const auto afterTheOpening = steps.beforeAnswer;
  steps.beforeAnswer = [&](VtSession& game) {
    afterTheOpening(game);
    game.pumpFor(DeviceClosedAfter);
    server.stop();
  };
  LostServerRun lost;
  playLosingTheServer(server, steps, lost);
  ASSERT_TRUE(lost.run.game.failure.empty()) << lost.run.game.failure;
  EXPECT_EQ(lost.run.game.status, exitedWith(0)) << lost.run.screen;
  const std::string screen = screenText(lost.run.screen);
  EXPECT_NE(screen.find(spaceless("sound went off ")), std::string::npos) << lost.run.screen;
  EXPECT_NE(screen.find(spaceless(" into the game: the audio device was lost")), std::string::npos)
      << lost.run.screen;
  EXPECT_EQ(screen.find(spaceless("came back")), std::string::npos) << lost.run.screen;
}

// The one-question game on a server behind a link that holds every byte `eachWay` each way;
// the share of the music heard, and the game's screen at its end.
struct SlowLinkRun {
  HeardShare heard;
  std::string screen;
};

SlowLinkRun playBehindASlowLink(std::chrono::milliseconds eachWay) {
  AudioServer server(SoundServer::PulseAudio);
  const SlowLink link(server.pulseAddress(), eachWay);
  ServerRecording recording(server);
  SessionOptions options = plainGameOptions(TALVERIN_PATH);
  server.addClientEnvironment(options.environment, "pulseaudio");
  options.environment["PULSE_SERVER"] = link.address();
  RecordedGame run;
  {
    VtSession game(options);
    run.game = playOneWrongAnswer(game);
    run.screen = game.dump();
  }
  recording.stopAfter(500ms);
  EXPECT_TRUE(run.game.failure.empty()) << run.game.failure;
  return {heardShare(recording.samples(), CaptureRateHz, oneWrongAnswerGame()), run.screen};
}

// A server behind a slow link (10 ms each way, as a network server or a container's bridge
// adds): the stream that keeps starving is opened again with a larger buffer, and nearly all of
// the game's music is heard.
TEST(ServerSound, AServerBehindASlowLinkLosesNoMoreThanTheFirstBuffers) {
  const SlowLinkRun run = playBehindASlowLink(10ms);
  EXPECT_GE(run.heard.fraction, 0.9) << run.heard.pieces << " pieces\n" << run.screen;
}

// Less of the music heard than this is a cut anyone hears: the player must have been told.
constexpr double PlainlyCut = 0.98;
// More than this is the whole of the music, less what the recording's start and end leave out:
// a cut told then would be a cut nobody heard.
constexpr double NothingCut = 0.995;

// A server far away (50 ms each way): the stream is opened again holding more until it keeps
// up, so most of the music is heard, and the player is told after the game that some was cut.
// How much is lost depends on how the machine's load falls against the link's delays (a loaded
// machine's later first callback may find the server ready, and its falls behind come seconds
// apart): a cut anyone hears is told, and a game heard whole is not told of one.
TEST(ServerSound, AServerFarAwayIsHeardAfterTheFirstBuffersAndTheLossIsTold) {
  const SlowLinkRun run = playBehindASlowLink(50ms);
  EXPECT_GE(run.heard.fraction, 0.8) << run.heard.pieces << " pieces\n" << run.screen;
  const bool told = run.screen.find("talverin: the music was cut") != std::string::npos;
  if (run.heard.fraction < PlainlyCut) {
    EXPECT_TRUE(told) << run.heard.fraction << " of the music heard\n" << run.screen;
  }
  if (run.heard.fraction > NothingCut) {
    EXPECT_FALSE(told) << run.heard.fraction << " of the music heard\n" << run.screen;
  }
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

class ServerGoneAtTheEnd : public ::testing::TestWithParam<SoundRoute> {};

// The server killed 4 s after the last answer, the closing tune playing with some 10 s of it
// left: nobody can hear the rest, so the game ends within a few seconds, not once the tune
// would have played out, and says after the game that sound went off.
TEST_P(ServerGoneAtTheEnd, TheGameEndsWithoutWaitingForTheRestOfTheTune) {
  const SoundRoute& route = GetParam();
  AudioServer server(route.server);
  SessionOptions options = plainGameOptions(TALVERIN_PATH);
  server.addClientEnvironment(options.environment, route.sdlDriver);
  VtSession game(options);
  Clock::time_point killedAt{};
  OneQuestionSteps steps;
  steps.awaitEnd = [&](VtSession& session) {
    session.pumpFor(4s);
    server.stop();
    killedAt = Clock::now();
    return session.waitForExit(60s);
  };
  const OneQuestionGame run = playOneWrongAnswer(game, steps);
  ASSERT_TRUE(run.failure.empty()) << run.failure << "\n" << game.dump();
  const double afterKill = secondsBetween(killedAt, Clock::now());
  // Found gone within SilentStreamGoneAfter (3 s) and a status check, where a driver never says so.
  EXPECT_LT(afterKill, 6.0) << "the end waited for a tune nobody heard\n" << game.dump();
  EXPECT_NE(screenText(game.dump()).find(spaceless("sound went off ")), std::string::npos)
      << game.dump();
}

INSTANTIATE_TEST_SUITE_P(ServerSound, ServerGoneAtTheEnd,
                         ::testing::Values(SoundRoute{"PulseAudio", SoundServer::PulseAudio,
                                                      "pulseaudio", false},
                                           SoundRoute{"PipeWireThroughItsPulseServer",
                                                      SoundServer::PipeWire, "pulseaudio", false},
                                           SoundRoute{"PipeWireThroughSdlsOwnDriver",
                                                      SoundServer::PipeWire, "pipewire", false}),
                         [](const ::testing::TestParamInfo<SoundRoute>& route) {
                           return std::string(route.param.name);
                         });

// A route, and how long after the first sound its server answers; or, where connectionsWait is
// set, a server (never stopped) that takes every connection of the game only that much later:
// the first open is late by it too, and the sound that opened it is heard whole all the same.
struct LateOpen {
  SoundRoute route;
  std::chrono::milliseconds serverAnswersAfter;
  std::chrono::milliseconds connectionsWait{0};
  // Connections made once the device has closed for the silence hold each byte this long each
  // way: a link too slow for the buzz to be heard.
  std::chrono::milliseconds laterEachWay{0};
};
void PrintTo(const LateOpen& late, std::ostream* out) {
  *out << late.route.name << " " << late.serverAnswersAfter.count() << " ms";
  if (late.connectionsWait.count() > 0) {
    *out << ", every connection " << late.connectionsWait.count() << " ms slow";
  }
  if (late.laterEachWay.count() > 0) {
    *out << ", later connections " << late.laterEachWay.count() << " ms each way";
  }
}

std::string lateOpenName(const ::testing::TestParamInfo<LateOpen>& late) {
  if (late.param.laterEachWay.count() > 0) {
    return std::string(late.param.route.name) + "LaterConnections" +
           std::to_string(late.param.laterEachWay.count()) + "msEachWay";
  }
  if (late.param.connectionsWait.count() > 0) {
    return std::string(late.param.route.name) + "Connections" +
           std::to_string(late.param.connectionsWait.count()) + "msSlow";
  }
  return std::string(late.param.route.name) + "After" +
         std::to_string(late.param.serverAnswersAfter.count()) + "ms";
}

// Every note of `passage`, found in the recording from `from` on, at its place and whole.
void expectPassageWhole(const ServerRecording& recording, const Passage& passage, std::size_t from,
                        const std::string& screen, const NoteLimits& limits = {}) {
  const RecordingCheck check =
      checkRecording(recording.samples(), CaptureRateHz, {passage}, limits, from);
  ASSERT_TRUE(check.passageOnsets[0]) << passage.name << " not heard\n" << screen;
  std::size_t failing = 0;
  RecorderLapses lapses = recording.lapses();
  for (const NoteFinding& note : check.notes) {
    if (heardAsPlayed(note, {}, lapses)) continue;
    if (++failing <= FailuresShown) ADD_FAILURE() << note;
  }
  EXPECT_EQ(failing, 0u) << "notes of " << passage.name << " not heard as played\n" << screen;
}

class ServerSlowToOpen : public ::testing::TestWithParam<LateOpen> {};

// The server stopped when the game starts and continued up to 2 s after the first sound (the
// title's): the device that took that long to open plays the sound that opened it whole, every
// note of the opening at its place behind the first. Only the opening's first part, up to the
// count prompt, is played.
TEST_P(ServerSlowToOpen, PlaysTheSoundThatOpenedItWhole) {
  const LateOpen& late = GetParam();
  AudioServer server(late.route.server);
  ServerRecording recording(server, recordingLatency(server.kind()));
  SessionOptions options = plainGameOptions(TALVERIN_PATH);
  server.addClientEnvironment(options.environment, late.route.sdlDriver);
  signalServer(server, SIGSTOP);
  std::string screen;
  {
    VtSession game(options);
    const bool titled = game.waitForText(TitleLastRowText, 30s);
    game.pumpFor(late.serverAnswersAfter);
    signalServer(server, SIGCONT);
    ASSERT_TRUE(titled) << game.dump();
    // The opening's first part, heard late by the open: over once the count prompt has come
    // and the lag has passed.
    ASSERT_TRUE(game.waitForText("How many do you want to be asked? ", 30s)) << game.dump();
    game.pumpFor(late.serverAnswersAfter + 700ms);
    pressCtrlCTwice(game);
    EXPECT_EQ(game.waitForExit(10s), exitedWith(0)) << game.dump();
    screen = game.dump();
  }
  std::this_thread::sleep_for(300ms);
  recording.stop();
  Passage firstPart = oneWrongAnswerGame().front();
  std::erase_if(firstPart.notes, [](const ExpectedNote& note) {
    return note.startSeconds + note.soundSeconds > secondsToCountPrompt();
  });
  expectPassageWhole(recording, firstPart, 0, screen);
}

INSTANTIATE_TEST_SUITE_P(
    ServerSound, ServerSlowToOpen,
    ::testing::Values(
        LateOpen{{"PulseAudio", SoundServer::PulseAudio, "pulseaudio", false}, 1800ms},
        LateOpen{{"PulseAudio", SoundServer::PulseAudio, "pulseaudio", false}, 2000ms},
        LateOpen{{"PipeWireThroughSdlsOwnDriver", SoundServer::PipeWire, "pipewire", false},
                 1800ms},
        LateOpen{{"PipeWireThroughSdlsOwnDriver", SoundServer::PipeWire, "pipewire", false},
                 2000ms}),
    lateOpenName);

class ServerSlowAfterASilence : public ::testing::TestWithParam<LateOpen> {};

// What the game says after the game of a sound after a silence that was never heard.
constexpr const char LostAfterASilenceText[] = "was not heard";

// A player long at the question, the device closed for the silence, and a server that takes up
// to 2 s to take the new stream when the answer's Enter comes: the buzz that opened it is heard
// whole, late by the open, and the player is told of no loss (none of the music went unheard).
// Behind a link too slow for the new stream to play the buzz in time, the player is told that
// it was lost. Only the opening and the buzz are played.
TEST_P(ServerSlowAfterASilence, PlaysTheBuzzWhole) {
  const LateOpen& late = GetParam();
  AudioServer server(late.route.server);
  ServerRecording recording(server, recordingLatency(server.kind()));
  SessionOptions options = plainGameOptions(TALVERIN_PATH);
  server.addClientEnvironment(options.environment, late.route.sdlDriver);
  std::optional<SlowLink> link;
  if (late.connectionsWait.count() > 0 || late.laterEachWay.count() > 0) {
    link.emplace(server.pulseAddress(), 0ms);
    link->answerLaterConnectionsAfter(late.connectionsWait);
    options.environment["PULSE_SERVER"] = link->address();
  }
  std::string screen;
  Clock::time_point answeredAt{};
  {
    VtSession game(options);
    ASSERT_TRUE(game.waitForText(TitleLastRowText, 30s)) << game.dump();
    const double opening = passageSeconds(oneWrongAnswerGame().front());
    const auto openingOver =
        game.lastOutputTime() + std::chrono::milliseconds(static_cast<int>(opening * 1000) + 700);
    ASSERT_TRUE(game.waitForText("How many do you want to be asked? ", 30s)) << game.dump();
    ASSERT_TRUE(game.waitForCursorVisible(true, 30s));
    game.type("1\r");
    ASSERT_TRUE(game.waitForText("Question # 1", 30s)) << game.dump();
    ASSERT_TRUE(game.waitForCursorVisible(true, 30s));
    game.pumpFor(std::chrono::duration_cast<std::chrono::milliseconds>(openingOver - Clock::now()));
    game.pumpFor(DeviceClosedAfter);
    if (late.laterEachWay.count() > 0) link->holdLaterConnectionsEachWay(late.laterEachWay);
    if (!link) signalServer(server, SIGSTOP);
    answeredAt = Clock::now();
    game.type("certainly wrong\r");
    game.pumpFor(late.serverAnswersAfter);
    signalServer(server, SIGCONT);
    EXPECT_TRUE(game.waitForText("Would you like to play again (y/n)? ", 30s)) << game.dump();
    // The buzz sounds late by the open (a lag held for the next silence), and a stop drops what
    // is still to come: the game is stopped once that lag has passed too.
    game.pumpFor(1500ms + late.serverAnswersAfter + 2 * late.connectionsWait);
    pressCtrlCTwice(game);
    EXPECT_EQ(game.waitForExit(10s), exitedWith(0)) << game.dump();
    screen = game.dump();
  }
  signalServer(server, SIGCONT);
  std::this_thread::sleep_for(300ms);
  recording.stop();
  if (link) expectPassageWhole(recording, oneWrongAnswerGame()[0], 0, screen);
  EXPECT_EQ(screenText(screen).find(spaceless("sound began")), std::string::npos) << screen;
  const bool lossTold =
      screenText(screen).find(spaceless(LostAfterASilenceText)) != std::string::npos;
  if (late.laterEachWay.count() > 0) {
    EXPECT_TRUE(lossTold) << screen;
    return;
  }
  EXPECT_FALSE(lossTold) << screen;
  expectPassageWhole(recording, oneWrongAnswerGame()[1], recording.samplesArrivedBy(answeredAt),
                     screen);
}

INSTANTIATE_TEST_SUITE_P(
    ServerSound, ServerSlowAfterASilence,
    ::testing::Values(
        LateOpen{{"PulseAudio", SoundServer::PulseAudio, "pulseaudio", false}, 1800ms},
        LateOpen{{"PulseAudio", SoundServer::PulseAudio, "pulseaudio", false}, 2000ms},
        LateOpen{{"PipeWireThroughSdlsOwnDriver", SoundServer::PipeWire, "pipewire", false},
                 2000ms},
        LateOpen{{"PulseAudio", SoundServer::PulseAudio, "pulseaudio", false}, 0ms, 500ms},
        LateOpen{{"PulseAudio", SoundServer::PulseAudio, "pulseaudio", false}, 0ms, 0ms, 250ms}),
    lateOpenName);

}  // namespace
}  // namespace e2e
