// The screens a game shows, from the game's own code on an in-memory terminal: the reference
// that the browser suite holds the page against, row by row and colour by colour. Plays a whole
// game of right and wrong answers with the time of day at noon (the seed the page's test clock
// gives too) and prints, for each prompt as it waits for its first key, the screen and the keys
// typed there, and the screen after the run, as JSON; and the first question's answer.
//
// Colours: per row, two hex digits a cell, foreground (0-f) then background (0-7).
#include <cstdio>
#include <string>
#include <vector>

#include "console/text_console.h"
#include "quiz/question_bank.h"
#include "quiz/quiz_run.h"
#include "quiz/random_source.h"
#include "sound/tone_queue.h"
#include "tests/support/bank_record.h"
#include "tests/support/manual_sound_clock.h"
#include "tests/support/screen_text.h"
#include "tests/support/scripted_terminal.h"

namespace {

constexpr double NoonSeconds = 43200.0;
constexpr std::int64_t ClosingPauseNs = 300'000'000;

struct Snapshot {
  std::string keys;  // typed at this prompt, Enter included
  Screen screen;
};

// Notes the screen each time a line input begins waiting.
class PromptTerminal final : public ScriptedTerminal {
 public:
  explicit PromptTerminal(std::vector<std::string> lines) : lines_(std::move(lines)) {
    for (const std::string& line : lines_) pushLine(line);
  }
  Key waitKey() override {
    if (atLineStart_ && shown().cursorVisible && next_ < lines_.size()) {
      snapshots.push_back({lines_[next_++] + "\r", shown()});
    }
    const Key key = ScriptedTerminal::waitKey();
    atLineStart_ = key.kind == KeyKind::Enter;
    return key;
  }
  std::vector<Snapshot> snapshots;

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  bool atLineStart_ = true;
};

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\r') {
      out += "\\r";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

void printScreen(const Screen& screen) {
  std::printf("\"screen\":[");
  for (int row = 1; row <= ScreenRows; ++row) {
    std::printf("%s%s", row > 1 ? "," : "", jsonString(rowText(screen, row)).c_str());
  }
  std::printf("],\"colors\":[");
  for (int row = 1; row <= ScreenRows; ++row) {
    std::string cells;
    for (int column = 1; column <= ScreenColumns; ++column) {
      const TextAttribute a = attributeAt(screen, row, column);
      constexpr char Hex[] = "0123456789abcdef";
      cells += Hex[a.foregroundColour & 15];
      cells += Hex[a.backgroundColour & 7];
    }
    std::printf("%s\"%s\"", row > 1 ? "," : "", cells.c_str());
  }
  std::printf("],\"cursor\":[%d,%d,%s]", screen.cursorRow, screen.cursorColumn,
              screen.cursorVisible ? "true" : "false");
}

}  // namespace

int main() {
  // The draw the game makes at noon: which questions come, so that the right answers are typed.
  RandomSource replay{seedFromTimeOfDay(NoonSeconds)};
  AskedMarks replayMarks;
  const auto next = [&] { return bankRecord(drawQuestion(replay, replayMarks)); };
  const QuestionRecord first = next();
  nextRandom(replay);  // the reward tune's choice after a right answer that is not the last
  const QuestionRecord second = next();
  const QuestionRecord third = next();
  PromptTerminal terminal(
      {"2", std::string(first.answer), "no such answer", "Y", "1", std::string(third.answer), "n"});
  (void)second;

  ManualSoundClock clock;
  ToneQueue tones(clock);
  TextConsole console(terminal);
  RandomSource random;
  AskedMarks marks;
  TuneState tunes;
  QuizServices services{console,
                        random,
                        marks,
                        tunes,
                        tones,
                        NoonSeconds,
                        [&clock] { clock.advanceNs(ClosingPauseNs); }};
  runQuizToItsEnd(services);
  tones.shutdown();

  // The first question's answer, for a test of its own.
  std::printf("{\"firstAnswer\":%s,\"steps\":[", jsonString(std::string(first.answer)).c_str());
  for (std::size_t i = 0; i < terminal.snapshots.size(); ++i) {
    std::printf("%s{\"keys\":%s,", i > 0 ? "," : "",
                jsonString(terminal.snapshots[i].keys).c_str());
    printScreen(terminal.snapshots[i].screen);
    std::printf("}");
  }
  std::printf("],\"end\":{");
  printScreen(terminal.shown());
  std::printf("}}\n");
  return 0;
}
