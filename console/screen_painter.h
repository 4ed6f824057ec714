#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "console/screen.h"

// How the terminal can show the 16 colours of the PC text screen.
enum class ColourDepth {
  None,     // monochrome: characters only, bright foregrounds in bold
  Eight,    // 8 colours; bright foregrounds through bold
  Sixteen,  // the terminal's 16 ANSI colours
  Palette,  // 256 colours: the palette entries nearest to the PC colours
  // 256 colours, every pair the game shows at 4.5:1 or more (--contrast): the pairs of palette
  // entries nearest to the game's own that reach it
  PaletteHighContrast,
};

// The attributes a terminal shows a cell in: colours in the terminal's own
// numbering (-1: its default colour), bold and blink.
struct TerminalPen {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool blink = false;
  friend bool operator==(const TerminalPen&, const TerminalPen&) = default;
};

// PC colour numbers order their bits blue, green, red; the terminal's ANSI
// numbers order them red, green, blue. The swap is its own inverse.
constexpr int ansiColour(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2) | (pc & 8); }

TerminalPen penFor(const TextAttribute& attribute, ColourDepth depth);

// The control sequences of the terminal in use, ready to send. Positions are
// 0-based. A missing capability is an empty string or an empty function; only
// moveCursor is required.
struct TerminalControls {
  ColourDepth depth = ColourDepth::None;
  std::function<std::string(int row, int column)> moveCursor;       // cup
  std::function<std::string(int colour)> foreground;                // setaf
  std::function<std::string(int colour)> background;                // setab
  std::function<std::string(int cells)> eraseCharacters;            // ech, cursor stays
  std::function<std::string(int top, int bottom)> setScrollRegion;  // csr
  std::string resetAttributes;                                      // sgr0
  std::string bold;
  std::string blink;
  std::string clearScreen;          // clear: every cell blank, cursor home
  std::string scrollForward;        // ind: on the region's last row, scrolls the region up
  std::string cursorLeft;           // cub1
  std::string carriageReturn;       // cr
  std::string insertCharacter;      // ich1
  std::string enterInsertMode;      // smir
  std::string exitInsertMode;       // rmir
  std::string autoMarginsOff;       // rmam
  std::string autoMarginsOn;        // smam
  std::string showCursor;           // cnorm
  std::string hideCursor;           // civis
  bool autoMargins = true;          // am: a character in the last column wraps the cursor
  bool wrapPending = true;          // xenl: ... only at the next character, so the last cell
                                    // of the last row does not scroll the screen
  bool erasesInBackground = false;  // bce: erased cells take the current background
  bool unicode = false;             // the terminal takes UTF-8; else '?' shows beyond ASCII
};

// Keeps a model of what the terminal shows (cells, its current attributes,
// its cursor) and turns each new screen into the bytes that change only what
// differs: changed cells in runs, a cursor move only where the cursor is not
// already, attributes only when they change (never reset at the end of a
// frame), a scroll of the text window where the new screen is the old one
// moved up, and an erase for long runs of blanks. The screen sits at the
// terminal's top left.
class ScreenPainter {
 public:
  explicit ScreenPainter(TerminalControls controls);

  // The terminal's size; what it shows is then unknown.
  void setTerminalSize(int rows, int columns);
  int terminalRows() const { return rows_; }
  int terminalColumns() const { return columns_; }

  // Hides the cursor, resets the attributes and clears the terminal in its
  // default colours.
  void clearTerminal(std::string& out);
  // Appends what makes the terminal show `screen`, its cursor included.
  void paint(const Screen& screen, std::string& out);
  // Clears the terminal and shows these lines from its top left, cut to its
  // width (the last row to noticeLastRowColumns()), the cursor hidden.
  void paintNotice(std::span<const std::string> lines, std::string& out);
  // How much of the terminal's last row a notice may fill: all of it where
  // its bottom-right cell can be written without scrolling.
  int noticeLastRowColumns() const;

  const TerminalControls& controls() const { return controls_; }

 private:
  enum class CursorShape { Unknown, Hidden, Shown };
  using Cells = std::array<std::array<ScreenCell, ScreenColumns>, ScreenRows>;

  void forgetCells();
  void moveTo(int row, int column, std::string& out);
  void setPen(const TerminalPen& pen, std::string& out);
  void setCursorShape(CursorShape shape, std::string& out);
  bool paintUniform(const Screen& screen, std::string& out);
  void scrollToMatch(const Screen& screen, std::string& out);
  void paintRow(const Screen& screen, int row, std::string& out);
  int erasableRun(const Screen& screen, int row, int column) const;
  void putCell(const Screen& screen, int row, int column, std::string& out);
  void putCornerCell(const Screen& screen, int row, int column, std::string& out);
  int visibleRows() const;
  int visibleColumns() const;

  TerminalControls controls_;
  int rows_ = ScreenRows;
  int columns_ = ScreenColumns;
  Cells shown_{};          // what the terminal shows; character '\0' where unknown
  TerminalPen pen_;        // the terminal's current attributes ...
  bool penKnown_ = false;  // ... when known
  int cursorRow_ = 0;      // the terminal's cursor ...
  int cursorColumn_ = 0;
  bool cursorKnown_ = false;  // ... when known (not after a wrap or a scroll region change)
  CursorShape cursorShape_ = CursorShape::Unknown;
};
