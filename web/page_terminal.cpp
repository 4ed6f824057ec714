#include "web/page_terminal.h"

#include <array>
#include <cstdio>
#include <string>

#include "web/page_imports.h"

namespace {

constexpr std::size_t InputChunkBytes = 256;
constexpr char BreakByte = 3;  // Ctrl+C, which the page counts before the bytes reach us
constexpr int FirstBrightColour = 8;

std::string csi(int first, char final) {
  std::array<char, 24> text{};
  const int length = std::snprintf(text.data(), text.size(), "\x1b[%d%c", first, final);
  return {text.data(), static_cast<std::size_t>(length)};
}

std::string csi(int first, int second, char final) {
  std::array<char, 32> text{};
  const int length = std::snprintf(text.data(), text.size(), "\x1b[%d;%d%c", first, second, final);
  return {text.data(), static_cast<std::size_t>(length)};
}

// SGR 30-37 and 90-97 (40-47, 100-107 behind): the 16 ANSI colours.
std::string colourSequence(int colour, int normalBase, int brightBase) {
  return colour < FirstBrightColour ? csi(normalBase + colour, 'm')
                                    : csi(brightBase + colour - FirstBrightColour, 'm');
}

}  // namespace

TerminalControls xtermControls() {
  TerminalControls controls;
  controls.depth = ColourDepth::Sixteen;
  controls.unicode = true;
  controls.moveCursor = [](int row, int column) { return csi(row + 1, column + 1, 'H'); };
  controls.foreground = [](int colour) { return colourSequence(colour, 30, 90); };
  controls.background = [](int colour) { return colourSequence(colour, 40, 100); };
  controls.setScrollRegion = [](int top, int bottom) { return csi(top + 1, bottom + 1, 'r'); };
  controls.resetAttributes = "\x1b[m";
  controls.bold = "\x1b[1m";
  controls.blink = "\x1b[5m";
  controls.clearScreen = "\x1b[H\x1b[2J";
  controls.scrollForward = "\n";
  controls.cursorLeft = "\b";
  controls.carriageReturn = "\r";
  controls.insertCharacter = "\x1b[@";
  controls.enterInsertMode = "\x1b[4h";
  controls.exitInsertMode = "\x1b[4l";
  controls.autoMarginsOff = "\x1b[?7l";
  controls.autoMarginsOn = "\x1b[?7h";
  controls.showCursor = "\x1b[?25h";
  controls.hideCursor = "\x1b[?25l";
  controls.autoMargins = true;
  controls.wrapPending = true;
  // Blanks are written, not erased: an erase gives a cell the background only, and each cell is
  // to keep both its colours, as in the game's screen (and as a screen reader's tree shows).
  controls.erasesInBackground = false;
  return controls;
}

PageTerminal::PageTerminal() : painter_(xtermControls()) {
  painter_.setTerminalSize(ScreenRows, ScreenColumns);
  painter_.clearTerminal(frame_);
  send();
}

void PageTerminal::send() {
  if (!frame_.empty()) talverin_page_write(frame_.data(), frame_.size());
  frame_.clear();
}

void PageTerminal::serviceEvents() {
  const int requests = talverin_page_break_requests();
  while (breaksSeen_ < requests) {
    ++breaksSeen_;
    breakRequested_ = true;
    if (onBreak_) onBreak_(breaksSeen_);
  }
  std::array<char, InputChunkBytes> bytes{};
  for (;;) {
    const std::size_t count = talverin_page_take_input(bytes.data(), bytes.size());
    if (count == 0) break;
    for (std::size_t i = 0; i < count; ++i) {
      if (bytes[i] != BreakByte) pendingInput_.push_back(bytes[i]);
    }
  }
}

Screen PageTerminal::shownModel() const { return withClosingLine(*model_, closingLine_); }

void PageTerminal::present(const Screen& screen) {
  model_ = screen;
  if (restored_) return;
  painter_.paint(shownModel(), frame_);
  send();
}

void PageTerminal::showClosingLine(std::string_view text) {
  closingLine_ = text;
  if (model_) present(*model_);
}

// The emulator hands over whole key sequences at once: the input never pauses inside one.
Key PageTerminal::waitKey() {
  for (;;) {
    serviceEvents();
    if (breakRequested_) {
      breakRequested_ = false;
      return {KeyKind::Break, 0};
    }
    if (!pendingInput_.empty()) {
      const DecodedKey decoded = decodeKey(pendingInput_, KeySequences{}, true);
      pendingInput_.erase(0, decoded.length);
      return decoded.key;
    }
    talverin_page_wait(-1);
  }
}

std::optional<Key> PageTerminal::takeReadyKey() {
  if (takeBreakRequest()) return Key{KeyKind::Break, 0};
  if (pendingInput_.empty()) return std::nullopt;
  const DecodedKey decoded = decodeKey(pendingInput_, KeySequences{}, true);
  pendingInput_.erase(0, decoded.length);
  return decoded.key;
}

bool PageTerminal::takeBreakRequest() {
  serviceEvents();
  const bool requested = breakRequested_;
  breakRequested_ = false;
  return requested;
}

void PageTerminal::discardPendingKeys() {
  serviceEvents();
  pendingInput_.clear();
  talverin_page_discard_input();
}

void PageTerminal::restore() {
  if (restored_) return;
  if (model_) {
    Screen shown = shownModel();
    shown.cursorVisible = false;
    painter_.paint(shown, frame_);
    send();
  }
  restored_ = true;
}
