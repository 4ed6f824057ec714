// Keys per second through the key decoder, the line editor and the painter, as a paste arrives:
// all its bytes at once (taken in one batch, shown in one frame), or one key at a time (a frame
// for every key that changes the line; the keys past its 255 characters change nothing). The
// counter keys_per_second is the figure; frame_bytes what the painter sent.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/key_decoder.h"
#include "console/screen_painter.h"
#include "console/text_console.h"

namespace {

constexpr std::size_t PasteBytes = 1 << 20;  // a 1 MB paste, as a player might drop on a prompt

// An xterm-like terminal: enough controls for the painter to do its ordinary work.
TerminalControls ansiControls() {
  TerminalControls controls;
  controls.depth = ColourDepth::Palette;
  controls.moveCursor = [](int row, int column) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  };
  controls.foreground = [](int colour) { return "\x1b[38;5;" + std::to_string(colour) + "m"; };
  controls.background = [](int colour) { return "\x1b[48;5;" + std::to_string(colour) + "m"; };
  controls.eraseCharacters = [](int cells) { return "\x1b[" + std::to_string(cells) + "X"; };
  controls.setScrollRegion = [](int top, int bottom) {
    return "\x1b[" + std::to_string(top + 1) + ";" + std::to_string(bottom + 1) + "r";
  };
  controls.resetAttributes = "\x1b[m";
  controls.clearScreen = "\x1b[H\x1b[2J";
  controls.scrollForward = "\n";
  controls.cursorLeft = "\b";
  controls.carriageReturn = "\r";
  controls.showCursor = "\x1b[?25h";
  controls.hideCursor = "\x1b[?25l";
  controls.erasesInBackground = true;
  return controls;
}

// Bytes as typed, decoded as the real terminal decodes them, every frame painted.
class PastingTerminal : public Terminal {
 public:
  PastingTerminal(std::string input, bool batched)
      : input_(std::move(input)), batched_(batched), painter_(ansiControls()) {}

  void present(const Screen& screen) override {
    frame_.clear();
    painter_.paint(screen, frame_);
    frameBytes_ += frame_.size();
  }
  Key waitKey() override { return nextKey().value_or(Key{KeyKind::EndOfInput, 0}); }
  std::optional<Key> takeReadyKey() override {
    // Keys typed one at a time are never there before the frame of the last one.
    if (!batched_) return std::nullopt;
    return nextKey();
  }
  bool takeBreakRequest() override { return false; }
  void discardPendingKeys() override {}

  std::size_t frameBytes() const { return frameBytes_; }

 private:
  std::optional<Key> nextKey() {
    if (at_ >= input_.size()) return std::nullopt;
    const DecodedKey decoded = decodeKey(std::string_view(input_).substr(at_), {}, true);
    at_ += decoded.length;
    return decoded.key;
  }

  std::string input_;
  std::size_t at_ = 0;  // the next byte to decode
  bool batched_;        // whether keys already typed are ready at once
  ScreenPainter painter_;
  std::string frame_;
  std::size_t frameBytes_ = 0;
};

// A paste of letters and spaces ending in Enter, at the count prompt's place on the last row.
void PasteAtAPrompt(benchmark::State& state) {
  const bool batched = state.range(0) != 0;
  std::string paste;
  for (std::size_t i = 0; paste.size() + 1 < PasteBytes; ++i) paste += i % 7 == 6 ? ' ' : 'a';
  paste += '\r';
  std::size_t keys = 0;
  std::size_t frameBytes = 0;
  for (auto _ : state) {
    PastingTerminal terminal(paste, batched);
    TextConsole console(terminal);
    setTextMode(console);
    setColours(console, 15, 3);
    clearScreen(console);
    console.screen.cursorRow = WindowRows;
    printText(console, "There are  250  questions available. How many do you want to be asked");
    benchmark::DoNotOptimize(readText(console));
    keys += paste.size();
    frameBytes += terminal.frameBytes();
  }
  state.counters["keys_per_second"] =
      benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsRate);
  state.counters["frame_bytes"] =
      benchmark::Counter(static_cast<double>(frameBytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(PasteAtAPrompt)->ArgName("batched")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
