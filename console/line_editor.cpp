#include "console/line_conversion.h"
#include "console/text_console.h"
#include "errors/program_error.h"

namespace {

constexpr std::string_view InputMarker = "? ";

// One cell back: from column 1 to the last column of the row above; the
// top-left cell is as far back as it goes.
void stepBack(Screen& screen) {
  if (screen.cursorColumn > 1) {
    --screen.cursorColumn;
  } else if (screen.cursorRow > 1) {
    --screen.cursorRow;
    screen.cursorColumn = screen.width;
  }
}

void eraseLastCharacter(TextConsole& console) {
  console.lineBuffer.pop_back();
  stepBack(console.screen);
  writeCharacter(console.screen, ' ');
  stepBack(console.screen);
}

// The cursor shows only while the editor waits; a break leaving the editor
// hides it too.
struct VisibleCursor {
  explicit VisibleCursor(Screen& s) : screen(s) { screen.cursorVisible = true; }
  ~VisibleCursor() { screen.cursorVisible = false; }
  VisibleCursor(const VisibleCursor&) = delete;
  VisibleCursor& operator=(const VisibleCursor&) = delete;
  Screen& screen;
};

// Returns true once the line is complete.
bool applyKey(TextConsole& console, const Key& key) {
  std::string& buffer = console.lineBuffer;
  switch (key.kind) {
    case KeyKind::Character:
      if (isPrintable(key.character) &&
          buffer.size() < static_cast<std::size_t>(LineBufferCapacity)) {
        buffer += key.character;
        writeCharacter(console.screen, key.character);
      }
      return false;
    case KeyKind::Backspace:
    case KeyKind::LeftArrow:
      if (!buffer.empty()) eraseLastCharacter(console);
      return false;
    case KeyKind::Escape:
      while (!buffer.empty()) eraseLastCharacter(console);
      return false;
    case KeyKind::Enter:
      return true;
    case KeyKind::Break:
      endOnBreak(console);
    case KeyKind::EndOfInput:
      throw BreakRequest();
    case KeyKind::Ignored:
      return false;
  }
  return false;
}

}  // namespace

void readLine(TextConsole& console) {
  // The marker is part of the prompt: no break test and no line-fit.
  for (const char c : InputMarker) writeCharacter(console.screen, c);
  console.lineBuffer.clear();
  {
    VisibleCursor cursor(console.screen);
    bool complete = false;
    while (!complete) {
      presentScreen(console);  // the echo of the last key, and the cursor
      testBreak(console);
      complete = applyKey(console, console.terminal->waitKey());
    }
  }
  newLine(console.screen);
  presentScreen(console);
}

float readNumber(TextConsole& console) {
  readLine(console);
  const std::optional<float> value = lineToNumber(console.lineBuffer);
  if (!value) throw ProgramError(ValueTooLargeError, ReadNumberErrorPosition);
  return *value;
}

std::string readText(TextConsole& console) {
  readLine(console);
  return lineToText(console.lineBuffer);
}
