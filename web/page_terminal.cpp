#include "web/page_terminal.h"

#include <array>
#include <string>

#include "console/xterm_controls.h"
#include "web/page_imports.h"

namespace {

constexpr std::size_t InputChunkBytes = 256;
constexpr char BreakByte = 3;  // Ctrl+C, which the page counts before the bytes reach us

}  // namespace

// xterm's controls, whose 16 colours the emulator's theme holds the PC text screen's palette in
// (in the ANSI order). Blanks are written, not erased: an erase gives a cell the background only,
// and each cell is to keep both its colours, as in the game's screen (and as a screen reader's
// tree shows).
TerminalControls pageControls() {
  TerminalControls controls = xtermControls(ColourDepth::Sixteen);
  controls.erasesInBackground = false;
  return controls;
}

PageTerminal::PageTerminal() : painter_(pageControls()) {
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
