// Fuzzes the line editor with random key streams on the in-memory terminal.
//
// Input: a header that sets the console's state before the first line input (cursor row and
// column, current colours, width, which line inputs are called), then one key per byte:
//   13 Enter, 8 Backspace, 27 Escape, 1 Left arrow, 2 a key without a code,
//   3 the break key, 4 a key during which the break combination is pressed (it takes effect at
//   the next look for a key), 6 the end of the keyboard input,
//   21 Ctrl+U (erase the line), 23 Ctrl+W (erase the last word), 7 Ctrl+D (on an empty line,
//   a break),
//   5 n c: character c typed (n % 64 + 1) * 64 times, a flood that overruns the line buffer,
//   any other byte: a character key with that code point (the editor must ignore those outside
//   32..126 and U+00A0..U+00FF but the soft hyphen U+00AD; the others it types as UTF-8).
// Line inputs are called one after another until the script runs out.
//
// Checked at every look for a key: the cursor is shown and lies in the text window, row 25 is as
// it was, the line buffer holds at most 255 characters and equals what a model of the editor
// expects, and the cells before the cursor show the marker "? " followed by the buffer, in the
// current colours.
// Checked after every line input: a line input ends only at Enter or because of a break or the end
// of the input, leaves the cursor hidden, fails with nothing but error 6 (readNumber, for a number
// beyond single precision) or a break, and returns the conversion of the typed line.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/line_conversion.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "console/text_console.h"
#include "errors/program_error.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/scripted_terminal.h"
#include "text/utf8.h"

namespace {

constexpr std::size_t HeaderBytes = 4;
constexpr std::size_t MostKeys = 6000;     // bounds the time one input takes
constexpr std::size_t FloodUnitKeys = 64;  // a flood types 64 to 4096 keys
constexpr std::size_t FloodUnits = 64;
constexpr int NarrowWidth = 40;
constexpr int ForegroundColours = 16;
constexpr int BackgroundColours = 8;
constexpr char32_t FirstPrintable = 32;
constexpr char32_t LastPrintable = 126;
constexpr char32_t FirstLatin1Letter = 0xA0;                      // U+0080..U+009F are controls
constexpr char32_t SoftHyphen = 0xAD;                             // shows no cell of its own
constexpr ScreenCell Row25Cell{'=', TextAttribute{14, 5, true}};  // what the status row shows
constexpr ScreenCell BackdropCell{'.', TextAttribute{1, 2, false}};

enum Command : std::uint8_t {
  LeftCommand = 1,
  IgnoredCommand = 2,
  BreakKeyCommand = 3,
  BreakDuringKeyCommand = 4,
  FloodCommand = 5,
  EndOfInputCommand = 6,
  EndOfFileCommand = 7,
  BackspaceCommand = 8,
  EnterCommand = 13,
  EraseLineCommand = 21,
  EraseWordCommand = 23,
  EscapeCommand = 27,
};

struct ScriptKey {
  Key key;
  bool breakPressed = false;  // the break combination is pressed while this key is read
};

std::vector<ScriptKey> decodeKeys(const std::uint8_t* data, std::size_t size) {
  std::vector<ScriptKey> keys;
  for (std::size_t i = 0; i < size && keys.size() < MostKeys; ++i) {
    const auto byte = static_cast<char>(data[i]);
    switch (data[i]) {
      case EnterCommand:
        keys.push_back({{KeyKind::Enter}});
        break;
      case BackspaceCommand:
        keys.push_back({{KeyKind::Backspace}});
        break;
      case EscapeCommand:
        keys.push_back({{KeyKind::Escape}});
        break;
      case LeftCommand:
        keys.push_back({{KeyKind::LeftArrow}});
        break;
      case IgnoredCommand:
        keys.push_back({{KeyKind::Ignored}});
        break;
      case BreakKeyCommand:
        keys.push_back({{KeyKind::Break}});
        break;
      case BreakDuringKeyCommand:
        keys.push_back({{KeyKind::Ignored}, true});
        break;
      case EndOfInputCommand:
        keys.push_back({{KeyKind::EndOfInput}});
        break;
      case EndOfFileCommand:
        keys.push_back({{KeyKind::EndOfFile}});
        break;
      case EraseLineCommand:
        keys.push_back({{KeyKind::EraseLine}});
        break;
      case EraseWordCommand:
        keys.push_back({{KeyKind::EraseWord}});
        break;
      case FloodCommand: {
        if (i + 2 >= size) break;
        const std::size_t count = (data[i + 1] % FloodUnits + 1) * FloodUnitKeys;
        const char32_t character = data[i + 2];
        for (std::size_t k = 0; k < count && keys.size() < MostKeys; ++k) {
          keys.push_back({{KeyKind::Character, character}});
        }
        i += 2;
        break;
      }
      default:
        keys.push_back({{KeyKind::Character, static_cast<unsigned char>(byte)}});
    }
  }
  return keys;
}

// Whether a cell takes the character, for the code points the keys above have.
FUZZ_UNTRACED bool takesOneCell(char32_t c) {
  return (c >= FirstPrintable && c <= LastPrintable) || (c >= FirstLatin1Letter && c != SoftHyphen);
}

// The buffer's characters.
FUZZ_UNTRACED std::u32string characters(std::string_view utf8) {
  std::u32string decoded;
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Character read = decodeUtf8(utf8.substr(at));
    fuzzCheck(read.valid, "the line buffer is UTF-8");
    decoded += read.character;
    at += read.length;
  }
  return decoded;
}

// What the line buffer must hold after each key, character by character.
FUZZ_UNTRACED void applyToModel(std::u32string& line, const Key& key) {
  switch (key.kind) {
    case KeyKind::Character:
      if (takesOneCell(key.character) &&
          line.size() < static_cast<std::size_t>(LineBufferCapacity)) {
        line += key.character;
      }
      break;
    case KeyKind::Backspace:
    case KeyKind::LeftArrow:
      if (!line.empty()) line.pop_back();
      break;
    case KeyKind::Escape:
    case KeyKind::EraseLine:
      line.clear();
      break;
    case KeyKind::EraseWord:
      while (!line.empty() && line.back() == ' ') line.pop_back();
      while (!line.empty() && line.back() != ' ') line.pop_back();
      break;
    default:
      break;
  }
}

// The scripted terminal, checking the console every time it is shown or asked for a key.
class CheckingTerminal : public ScriptedTerminal {
 public:
  explicit CheckingTerminal(std::vector<ScriptKey> script) : script_(std::move(script)) {
    for (const ScriptKey& k : script_) pushKey(k.key);
  }

  void watch(const TextConsole& console) {
    console_ = &console;
    row25_ = console.screen.cells[ScreenRows - 1];
  }

  // A new line input begins: the model starts from an empty line.
  void startLine() {
    model_.clear();
    lineEnded_ = false;
    breakCause_ = false;
    scriptEnded_ = false;
    keysAfterBreak_ = 0;
    keysLeftAfterBreak_ = 0;
  }

  FUZZ_UNTRACED void present(const Screen& screen) override {
    ScriptedTerminal::present(screen);
    checkWindow(screen);
    if (screen.cursorVisible) checkLine(screen);
  }

  Key waitKey() override {
    fuzzCheck(!lineEnded_, "no key is read after Enter");
    fuzzCheck(shown().cursorVisible, "the cursor shows while the editor waits for a key");
    if (breakCause_) ++keysAfterBreak_;
    if (pendingKeys() == 0) scriptEnded_ = true;
    const std::size_t index = script_.size() - pendingKeys();
    const Key key = ScriptedTerminal::waitKey();
    if (scriptEnded_) {
      breakCause_ = true;
      return key;
    }
    if (script_[index].breakPressed || key.kind == KeyKind::Break) {
      if (script_[index].breakPressed) requestBreak();
      breakCause_ = true;
      keysLeftAfterBreak_ = 0;  // a break throws away every key not yet read
    }
    if (key.kind == KeyKind::EndOfFile && model_.empty()) {
      breakCause_ = true;
      keysLeftAfterBreak_ = 0;  // as a break
    }
    if (key.kind == KeyKind::EndOfInput) {
      breakCause_ = true;
      keysLeftAfterBreak_ = pendingKeys();
    }
    if (key.kind == KeyKind::Enter) lineEnded_ = true;
    applyToModel(model_, key);
    return key;
  }

  const std::u32string& model() const { return model_; }
  bool lineEnded() const { return lineEnded_; }
  bool breakCause() const { return breakCause_; }
  bool scriptEnded() const { return scriptEnded_; }
  std::size_t keysAfterBreak() const { return keysAfterBreak_; }
  std::size_t keysLeftAfterBreak() const { return keysLeftAfterBreak_; }

  FUZZ_UNTRACED void checkWindow(const Screen& screen) const {
    fuzzCheck(screen.cursorRow >= 1 && screen.cursorRow <= WindowRows, "cursor on rows 1..24");
    fuzzCheck(screen.cursorColumn >= 1 && screen.cursorColumn <= screen.width,
              "cursor within the width");
    fuzzCheck(screen.cells[ScreenRows - 1] == row25_, "row 25 is never written");
  }

 private:
  // Walking back from the cursor: the buffer's characters, last first, then the marker.
  FUZZ_UNTRACED void checkLine(const Screen& screen) const {
    const std::u32string buffer = characters(console_->lineBuffer);
    fuzzCheck(buffer.size() <= static_cast<std::size_t>(LineBufferCapacity),
              "the line buffer holds at most 255 characters");
    fuzzCheck(buffer == model_, "the buffer holds the keys typed minus the ones erased");
    const std::u32string shown = U"? " + buffer;
    int row = screen.cursorRow;
    int column = screen.cursorColumn;
    for (std::size_t i = shown.size(); i > 0; --i) {
      if (column > 1) {
        --column;
      } else {
        fuzzCheck(row > 1, "the line being typed stays inside the window");
        --row;
        column = screen.width;
      }
      const ScreenCell& cell =
          screen.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
      fuzzCheck(cell.character == shown[i - 1], "the marker and the typed line are shown");
      const TextAttribute& a = cell.attribute;
      fuzzCheck(a.foregroundColour == screen.current.foregroundColour &&
                    a.backgroundColour == screen.current.backgroundColour &&
                    a.blink == screen.current.blink,
                "typed characters take the current colours");
    }
  }

  std::vector<ScriptKey> script_;
  const TextConsole* console_ = nullptr;
  std::array<ScreenCell, ScreenColumns> row25_{};
  std::u32string model_;
  bool lineEnded_ = false;
  bool breakCause_ = false;
  bool scriptEnded_ = false;
  std::size_t keysAfterBreak_ = 0;
  std::size_t keysLeftAfterBreak_ = 0;
};

enum class LineInput : std::uint8_t { Line, Number, Text };
constexpr int LineInputs = 3;

void prepareScreen(TextConsole& console, const std::uint8_t* header) {
  Screen& screen = console.screen;
  screen.textMode = true;
  const bool narrow = (header[3] & 0x80u) != 0;
  screen.width = narrow ? NarrowWidth : ScreenColumns;
  for (auto& row : screen.cells) row.fill(BackdropCell);
  screen.cells[ScreenRows - 1].fill(Row25Cell);
  screen.cursorRow = header[0] % WindowRows + 1;
  screen.cursorColumn = header[1] % screen.width + 1;
  screen.current =
      TextAttribute{static_cast<std::uint8_t>(header[2] % ForegroundColours),
                    static_cast<std::uint8_t>(header[2] / ForegroundColours % BackgroundColours),
                    header[2] >= ForegroundColours * BackgroundColours};
}

// One line input, checked against the model. Returns false once the script has run out.
bool runLineInput(TextConsole& console, CheckingTerminal& terminal, LineInput input) {
  terminal.startLine();
  std::optional<float> number;
  std::string text;
  try {
    switch (input) {
      case LineInput::Line:
        readLine(console);
        break;
      case LineInput::Number:
        number = readNumber(console);
        break;
      case LineInput::Text:
        text = readText(console);
        break;
    }
  } catch (const BreakRequest&) {
    fuzzCheck(terminal.breakCause(), "a break only after the break key or the input's end");
    fuzzCheck(terminal.keysAfterBreak() == 0, "a break ends the line input at once");
    fuzzCheck(terminal.pendingKeys() == terminal.keysLeftAfterBreak(),
              "a break discards the pending keys, the input's end keeps them");
    fuzzCheck(!console.screen.cursorVisible, "the cursor is hidden after a break");
    terminal.checkWindow(console.screen);
    return !terminal.scriptEnded();
  } catch (const ProgramError& error) {
    fuzzCheck(input == LineInput::Number, "only readNumber fails");
    fuzzCheck(error.number == ValueTooLargeError && error.position == ReadNumberErrorPosition,
              "readNumber fails with error 6 only");
    std::string modelLine;
    for (const char32_t c : terminal.model()) appendUtf8(modelLine, c);
    fuzzCheck(!lineToNumber(modelLine).has_value(),
              "error 6 only for a number beyond single precision");
  } catch (...) {
    fuzzCheck(false, "a line input fails only with error 6 or a break");
  }
  fuzzCheck(terminal.lineEnded() && !terminal.breakCause(), "a line input ends at Enter");
  fuzzCheck(characters(console.lineBuffer) == terminal.model(),
            "after Enter the buffer holds the line");
  fuzzCheck(!console.screen.cursorVisible, "the cursor is hidden after Enter");
  fuzzCheck(console.screen.cursorColumn == 1, "Enter ends the row");
  terminal.checkWindow(console.screen);
  if (number) fuzzCheck(*number == *lineToNumber(console.lineBuffer), "readNumber converts");
  if (input == LineInput::Text) fuzzCheck(text == lineToText(console.lineBuffer), "readText");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t header[HeaderBytes] = {};
  for (std::size_t i = 0; i < HeaderBytes && i < size; ++i) header[i] = data[i];
  const std::size_t skipped = size < HeaderBytes ? size : HeaderBytes;

  CheckingTerminal terminal(decodeKeys(data + skipped, size - skipped));
  TextConsole console(terminal);
  prepareScreen(console, header);
  terminal.watch(console);

  for (int call = header[3] % LineInputs;; ++call) {
    if (!runLineInput(console, terminal, static_cast<LineInput>(call % LineInputs))) break;
  }
  return 0;
}
