#include <algorithm>

#include "console/line_conversion.h"
#include "console/text_console.h"
#include "errors/program_error.h"
#include "text/unicode_normalisation.h"
#include "text/utf8.h"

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

// The last character of valid UTF-8 text (not empty).
char32_t lastCharacter(const std::string& text) {
  std::size_t at = text.size() - 1;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return decodeUtf8(std::string_view(text).substr(at)).character;
}

void eraseLastCharacter(TextConsole& console) {
  const char32_t last = lastCharacter(console.lineBuffer);
  removeLastUtf8Character(console.lineBuffer);
  const bool skippedCell = !console.echoSkippedCell.empty() && console.echoSkippedCell.back();
  if (!console.echoSkippedCell.empty()) console.echoSkippedCell.pop_back();
  Screen& screen = console.screen;
  if (last > 0x7F && isCombiningMark(last)) {
    // Off the character it sits on; the cursor stays.
    if (ScreenCell* cell = cellBeforeCursor(screen)) {
      for (std::size_t i = MarksPerCell; i-- > 0;) {
        if (cell->marks[i] != 0) {
          cell->marks[i] = 0;
          break;
        }
      }
    }
    return;
  }
  const int cells = last > 0x7F && isWideCharacter(last) ? 2 : 1;
  for (int i = 0; i < cells; ++i) stepBack(screen);
  for (int i = 0; i < cells; ++i) writeCharacter(screen, ' ');
  for (int i = 0; i < cells; ++i) stepBack(screen);
  if (skippedCell) stepBack(screen);
}

// Ctrl+W: the spaces after the last word, then the word itself.
void eraseLastWord(TextConsole& console) {
  const std::string& buffer = console.lineBuffer;
  while (!buffer.empty() && buffer.back() == ' ') eraseLastCharacter(console);
  while (!buffer.empty() && buffer.back() != ' ') eraseLastCharacter(console);
}

// The buffer is always valid UTF-8: its characters are its bytes that do not
// continue a sequence. Counted at every key, so kept to a byte test.
std::size_t characterCount(const std::string& buffer) {
  return static_cast<std::size_t>(std::count_if(buffer.begin(), buffer.end(), [](char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  }));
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

enum class KeyEffect {
  None,      // the key changed nothing: no frame needed
  Edited,    // the line and its echo changed
  Complete,  // Enter: the line is done
};

KeyEffect applyKey(TextConsole& console, const Key& key) {
  std::string& buffer = console.lineBuffer;
  switch (key.kind) {
    case KeyKind::Character:
      // The buffer holds UTF-8; its limit and every edit count characters.
      if (!isCellCharacter(key.character) ||
          characterCount(buffer) >= static_cast<std::size_t>(LineBufferCapacity)) {
        return KeyEffect::None;
      }
      // A combining mark goes on a typed character, not on the marker's space.
      if (buffer.empty() && key.character > 0x7F && isCombiningMark(key.character)) {
        return KeyEffect::None;
      }
      appendUtf8(buffer, key.character);
      console.echoSkippedCell.push_back(key.character > 0x7F && isWideCharacter(key.character) &&
                                        console.screen.cursorColumn == console.screen.width);
      writeCharacter(console.screen, key.character);
      return KeyEffect::Edited;
    case KeyKind::Backspace:
    case KeyKind::LeftArrow:
      if (buffer.empty()) return KeyEffect::None;
      eraseLastCharacter(console);
      return KeyEffect::Edited;
    case KeyKind::Escape:
    case KeyKind::EraseLine:
      if (buffer.empty()) return KeyEffect::None;
      while (!buffer.empty()) eraseLastCharacter(console);
      return KeyEffect::Edited;
    case KeyKind::EraseWord:
      if (buffer.empty()) return KeyEffect::None;
      eraseLastWord(console);
      return KeyEffect::Edited;
    case KeyKind::EndOfFile:
      // A shell's way out: on an empty line only, so that a stray press
      // while typing loses nothing.
      if (!buffer.empty()) return KeyEffect::None;
      endOnBreak(console);
    case KeyKind::Enter:
      return KeyEffect::Complete;
    case KeyKind::Break:
      endOnBreak(console);
    case KeyKind::EndOfInput:
      throw TerminalClosed();
    case KeyKind::Ignored:
      return KeyEffect::None;
  }
  return KeyEffect::None;
}

}  // namespace

void readLine(TextConsole& console) { readLine(console, InputMarker); }

void readLine(TextConsole& console, std::string_view marker) {
  // The marker is part of the prompt: no break test and no line-fit.
  for (const char c : marker) writeCharacter(console.screen, static_cast<unsigned char>(c));
  console.lineBuffer.clear();
  console.echoSkippedCell.clear();
  {
    VisibleCursor cursor(console.screen);
    presentScreen(console);  // the marker and the cursor
    KeyEffect effect = KeyEffect::None;
    while (effect != KeyEffect::Complete) {
      testBreak(console);
      // Every key that has arrived already is taken before the next frame,
      // so that a paste costs one frame per batch, not one per key; keys that
      // change nothing cost none.
      bool edited = false;
      std::optional<Key> key = console.terminal->waitKey();
      while (key) {
        if (key->kind == KeyKind::Character && console.typing) console.typing();
        effect = applyKey(console, *key);
        edited = edited || effect == KeyEffect::Edited;
        if (effect == KeyEffect::Complete) break;
        key = console.terminal->takeReadyKey();
      }
      if (edited && effect != KeyEffect::Complete) presentScreen(console);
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
