#include "console/screen_painter.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "console/colour_contrast.h"
#include "text/unicode_normalisation.h"
#include "text/utf8.h"

namespace {

// Marks a shown cell whose content is not known; the model never holds it.
constexpr char32_t UnknownCharacter = U'\0';
// A run of blanks at least this long is erased rather than written: the
// erase and the cursor move after it cost less than the spaces.
constexpr int EraseRunCells = 8;
// Setting a scroll region up and back costs about as much as writing this
// many cells; a scroll must save more than that.
constexpr int ScrollCostCells = 40;
// The first bright colour: shown in bold where the terminal has only 8.
constexpr int FirstBrightColour = 8;

// The 256-colour palette entries nearest to the PC text-screen colours, so
// that the game looks alike whatever the user's colour theme: black, blue,
// green, cyan, red, magenta, brown, light grey, dark grey, light blue, light
// green, light cyan, light red, light magenta, yellow, bright white.
constexpr std::array<int, 16> PaletteColour{16,  19, 34, 37, 124, 127, 130, 248,
                                            240, 63, 83, 87, 203, 207, 227, 231};

std::size_t index(int value) { return static_cast<std::size_t>(value); }

// A cell's character as the terminal takes it: UTF-8, or '?' beyond ASCII
// where the terminal does not take UTF-8.
void appendCharacter(char32_t character, bool unicode, std::string& out) {
  const char32_t shown = cellCharacter(character);
  appendUtf8(out, unicode || shown < 0x80 ? shown : U'?');
}

bool isWideCell(const ScreenCell& cell) {
  return cell.character > 0x7F && cell.character != WideRightHalf &&
         isWideCharacter(cell.character);
}

// A cell as the terminal takes it: its character with the marks on it; a wide character takes
// its two columns, as two question marks where the terminal does not take UTF-8.
void appendCell(const ScreenCell& cell, bool unicode, std::string& out) {
  if (!unicode && isWideCell(cell)) {
    out += "??";
    return;
  }
  appendCharacter(cell.character, unicode, out);
  if (!unicode) return;
  for (const char32_t mark : cell.marks) {
    if (mark != 0) appendUtf8(out, mark);
  }
}

const ScreenCell& modelCell(const Screen& screen, int row, int column) {
  return screen.cells[index(row)][index(column)];
}

}  // namespace

TerminalPen penFor(const TextAttribute& attribute, ColourDepth depth) {
  const int foreground = attribute.foregroundColour & 15;
  const int background = attribute.backgroundColour & 7;
  TerminalPen pen;
  pen.blink = attribute.blink;
  switch (depth) {
    case ColourDepth::PaletteHighContrast:
      if (const auto pair = contrastPalettePair(foreground, background)) {
        pen.foreground = pair->first;
        pen.background = pair->second;
        break;
      }
      [[fallthrough]];
    case ColourDepth::Palette:
      pen.foreground = PaletteColour[index(foreground)];
      pen.background = PaletteColour[index(background)];
      break;
    case ColourDepth::Sixteen:
      pen.foreground = ansiColour(foreground);
      pen.background = ansiColour(background);
      break;
    case ColourDepth::Eight:
      pen.foreground = ansiColour(foreground & 7);
      pen.background = ansiColour(background);
      pen.bold = foreground >= FirstBrightColour;
      break;
    case ColourDepth::None:
      pen.bold = foreground >= FirstBrightColour;
      break;
  }
  return pen;
}

ScreenPainter::ScreenPainter(TerminalControls controls) : controls_(std::move(controls)) {
  forgetCells();
}

void ScreenPainter::forgetCells() {
  for (auto& row : shown_) row.fill(ScreenCell{UnknownCharacter, {}});
}

void ScreenPainter::setTerminalSize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  forgetCells();
  cursorKnown_ = false;
}

int ScreenPainter::visibleRows() const { return std::clamp(rows_, 0, ScreenRows); }
int ScreenPainter::visibleColumns() const { return std::clamp(columns_, 0, ScreenColumns); }

void ScreenPainter::setCursorShape(CursorShape shape, std::string& out) {
  if (shape == cursorShape_) return;
  out += shape == CursorShape::Shown ? controls_.showCursor : controls_.hideCursor;
  cursorShape_ = shape;
}

void ScreenPainter::moveTo(int row, int column, std::string& out) {
  if (cursorKnown_ && cursorRow_ == row) {
    if (cursorColumn_ == column) return;
    if (column == cursorColumn_ - 1 && !controls_.cursorLeft.empty()) {
      out += controls_.cursorLeft;
      cursorColumn_ = column;
      return;
    }
    if (column == 0 && !controls_.carriageReturn.empty()) {
      out += controls_.carriageReturn;
      cursorColumn_ = column;
      return;
    }
  }
  std::string move = controls_.moveCursor(row, column);
  // A short gap of cells already shown in the current attributes is cheaper
  // written again than jumped over.
  if (cursorKnown_ && cursorRow_ == row && column > cursorColumn_ && penKnown_ &&
      static_cast<std::size_t>(column - cursorColumn_) < move.size()) {
    std::string gap;
    bool same = true;
    for (int c = cursorColumn_; c < column && same; ++c) {
      const ScreenCell& cell = shown_[index(row)][index(c)];
      // Only a plain cell is written again: a wide or marked one is no simple step.
      same = cell.character != UnknownCharacter && cell.character != WideRightHalf &&
             !isWideCell(cell) && cell.marks[0] == 0 &&
             penFor(cell.attribute, controls_.depth) == pen_;
      appendCharacter(cell.character, controls_.unicode, gap);
    }
    if (same) {
      out += gap;
      cursorColumn_ = column;
      return;
    }
  }
  out += move;
  cursorRow_ = row;
  cursorColumn_ = column;
  cursorKnown_ = true;
}

void ScreenPainter::setPen(const TerminalPen& pen, std::string& out) {
  if (penKnown_ && pen == pen_) return;
  // Terminals can switch bold and blink on but not singly off, and have no
  // sure way back to their default colour but a full reset.
  const bool reset = !penKnown_ || (pen_.bold && !pen.bold) || (pen_.blink && !pen.blink) ||
                     (pen.foreground < 0 && pen_.foreground >= 0) ||
                     (pen.background < 0 && pen_.background >= 0);
  if (reset) {
    out += controls_.resetAttributes;
    pen_ = TerminalPen{};
    penKnown_ = true;
  }
  if (pen.bold && !pen_.bold) out += controls_.bold;
  if (pen.blink && !pen_.blink) out += controls_.blink;
  if (pen.foreground != pen_.foreground && controls_.foreground) {
    out += controls_.foreground(pen.foreground);
  }
  if (pen.background != pen_.background && controls_.background) {
    out += controls_.background(pen.background);
  }
  pen_ = pen;
}

void ScreenPainter::clearTerminal(std::string& out) {
  setCursorShape(CursorShape::Hidden, out);
  out += controls_.resetAttributes;
  pen_ = TerminalPen{};
  penKnown_ = true;
  out += controls_.clearScreen;
  forgetCells();
  cursorRow_ = 0;
  cursorColumn_ = 0;
  cursorKnown_ = !controls_.clearScreen.empty();
}

int ScreenPainter::noticeLastRowColumns() const {
  const bool cornerScrolls = controls_.autoMargins && !controls_.wrapPending;
  const bool marginsCanBeOff =
      !controls_.autoMarginsOff.empty() && !controls_.autoMarginsOn.empty();
  return cornerScrolls && !marginsCanBeOff ? columns_ - 1 : columns_;
}

void ScreenPainter::paintNotice(std::span<const std::string> lines, std::string& out) {
  clearTerminal(out);
  for (int row = 0; row < rows_ && index(row) < lines.size(); ++row) {
    const bool lastRow = row == rows_ - 1;
    const int room = lastRow ? noticeLastRowColumns() : columns_;
    const std::string_view line =
        std::string_view(lines[index(row)]).substr(0, index(std::max(room, 0)));
    out += controls_.moveCursor(row, 0);
    // A terminal that scrolls as soon as its bottom-right cell is written
    // gets that cell with its margins off.
    const bool corner = lastRow && static_cast<int>(line.size()) == columns_ &&
                        controls_.autoMargins && !controls_.wrapPending;
    if (corner) out += controls_.autoMarginsOff;
    out += line;
    if (corner) out += controls_.autoMarginsOn;
  }
  cursorKnown_ = false;
}

void ScreenPainter::paint(const Screen& screen, std::string& out) {
  if (!screen.cursorVisible) setCursorShape(CursorShape::Hidden, out);
  if (!paintUniform(screen, out)) scrollToMatch(screen, out);
  for (int row = 0; row < visibleRows(); ++row) paintRow(screen, row, out);
  if (screen.cursorVisible) {
    moveTo(std::clamp(screen.cursorRow, 1, visibleRows()) - 1,
           std::clamp(screen.cursorColumn, 1, visibleColumns()) - 1, out);
    setCursorShape(CursorShape::Shown, out);
  }
}

// A screen of nothing but blanks in one attribute, on a terminal exactly its
// size, is one clear in that background.
bool ScreenPainter::paintUniform(const Screen& screen, std::string& out) {
  if (!controls_.erasesInBackground || controls_.clearScreen.empty() || rows_ != ScreenRows ||
      columns_ != ScreenColumns) {
    return false;
  }
  const ScreenCell& first = modelCell(screen, 0, 0);
  if (first.character != ' ') return false;
  int changed = 0;
  for (int row = 0; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) {
      if (modelCell(screen, row, column) != first) return false;
      if (shown_[index(row)][index(column)] != first) ++changed;
    }
  }
  if (changed <= ScreenColumns) return false;
  setPen(penFor(first.attribute, controls_.depth), out);
  out += controls_.clearScreen;
  for (auto& row : shown_) row.fill(first);
  cursorRow_ = 0;
  cursorColumn_ = 0;
  cursorKnown_ = true;
  return true;
}

// When the text window has moved up by some rows since the last frame, the
// terminal scrolls it too (rows 1 to 24 only: row 25 stays), and only the
// rows it brings in are written.
void ScreenPainter::scrollToMatch(const Screen& screen, std::string& out) {
  if (!controls_.setScrollRegion || controls_.scrollForward.empty() || rows_ < ScreenRows ||
      columns_ < ScreenColumns) {
    return;
  }
  auto rowCost = [&](int modelRow, int shownRow) {
    int differing = 0;
    for (int column = 0; column < ScreenColumns; ++column) {
      if (modelCell(screen, modelRow, column) != shown_[index(shownRow)][index(column)]) {
        ++differing;
      }
    }
    return differing;
  };
  int bestCost = 0;
  for (int row = 0; row < WindowRows; ++row) bestCost += rowCost(row, row);
  int bestDistance = 0;
  for (int distance = 1; distance < WindowRows && bestCost > ScrollCostCells; ++distance) {
    int cost = ScrollCostCells + distance * ScreenColumns;
    for (int row = 0; row + distance < WindowRows && cost < bestCost; ++row) {
      cost += rowCost(row, row + distance);
    }
    if (cost < bestCost) {
      bestCost = cost;
      bestDistance = distance;
    }
  }
  if (bestDistance == 0) return;
  // The rows brought in span the whole terminal: beyond the screen they must
  // stay in the terminal's default colours.
  if (columns_ > ScreenColumns) setPen(TerminalPen{}, out);
  out += controls_.setScrollRegion(0, WindowRows - 1);
  cursorKnown_ = false;  // most terminals home the cursor here
  moveTo(WindowRows - 1, 0, out);
  for (int step = 0; step < bestDistance; ++step) out += controls_.scrollForward;
  out += controls_.setScrollRegion(0, rows_ - 1);
  cursorKnown_ = false;
  for (int row = 0; row < WindowRows; ++row) {
    if (row + bestDistance < WindowRows) {
      shown_[index(row)] = shown_[index(row + bestDistance)];
    } else {
      shown_[index(row)].fill(ScreenCell{UnknownCharacter, {}});
    }
  }
}

void ScreenPainter::paintRow(const Screen& screen, int row, std::string& out) {
  for (int column = 0; column < visibleColumns();) {
    if (modelCell(screen, row, column) == shown_[index(row)][index(column)]) {
      ++column;
      continue;
    }
    // The right half of a wide character comes with its left half.
    if (modelCell(screen, row, column).character == WideRightHalf && column > 0 &&
        isWideCell(modelCell(screen, row, column - 1))) {
      putCell(screen, row, column - 1, out);
      ++column;
      continue;
    }
    if (const int run = erasableRun(screen, row, column); run >= EraseRunCells) {
      const ScreenCell& blank = modelCell(screen, row, column);
      moveTo(row, column, out);
      setPen(penFor(blank.attribute, controls_.depth), out);
      out += controls_.eraseCharacters(run);
      std::fill_n(shown_[index(row)].begin() + column, run, blank);
      column += run;
      continue;
    }
    putCell(screen, row, column, out);
    ++column;
  }
}

// How many equal blanks from this cell on can be erased at once, up to the
// last of them that the terminal does not show yet.
int ScreenPainter::erasableRun(const Screen& screen, int row, int column) const {
  const ScreenCell& blank = modelCell(screen, row, column);
  if (!controls_.eraseCharacters || !controls_.erasesInBackground || blank.character != ' ') {
    return 0;
  }
  int end = column;
  int changedEnd = column;
  while (end < visibleColumns() && modelCell(screen, row, end) == blank) {
    if (shown_[index(row)][index(end)] != blank) changedEnd = end + 1;
    ++end;
  }
  return changedEnd - column;
}

void ScreenPainter::putCell(const Screen& screen, int row, int column, std::string& out) {
  const bool lastColumn = column == columns_ - 1;
  if (lastColumn && row == rows_ - 1 && controls_.autoMargins && !controls_.wrapPending) {
    putCornerCell(screen, row, column, out);
    return;
  }
  const ScreenCell& cell = modelCell(screen, row, column);
  auto& shownRow = shown_[index(row)];
  const bool wide = isWideCell(cell) && !lastColumn;
  // Writing over half of a wide character the terminal shows blanks its other half.
  if (shownRow[index(column)].character == WideRightHalf && column > 0) {
    shownRow[index(column - 1)] = ScreenCell{UnknownCharacter, {}};
  }
  const int last = wide ? column + 1 : column;
  if (last + 1 < columns_ && last + 1 < ScreenColumns && isWideCell(shownRow[index(last)]) &&
      shownRow[index(last + 1)].character == WideRightHalf) {
    shownRow[index(last + 1)] = ScreenCell{UnknownCharacter, {}};
  }
  moveTo(row, column, out);
  setPen(penFor(cell.attribute, controls_.depth), out);
  appendCell(cell, controls_.unicode, out);
  shownRow[index(column)] = cell;
  if (wide) shownRow[index(column + 1)] = modelCell(screen, row, column + 1);
  // After the last column the cursor has wrapped, or waits to.
  if (last == columns_ - 1) {
    cursorKnown_ = false;
  } else {
    cursorColumn_ += wide ? 2 : 1;
  }
}

// The bottom-right cell of a terminal that wraps, and so scrolls, as soon as
// it is written: with the margins off for it, or written one cell early and
// pushed into place by inserting its neighbour before it. A terminal that can
// do neither leaves it as it is.
void ScreenPainter::putCornerCell(const Screen& screen, int row, int column, std::string& out) {
  const ScreenCell& cell = modelCell(screen, row, column);
  shown_[index(row)][index(column)] = cell;
  const TerminalPen pen = penFor(cell.attribute, controls_.depth);
  if (!controls_.autoMarginsOff.empty() && !controls_.autoMarginsOn.empty()) {
    moveTo(row, column, out);
    setPen(pen, out);
    out += controls_.autoMarginsOff;
    appendCell(cell, controls_.unicode, out);
    out += controls_.autoMarginsOn;
    cursorKnown_ = false;
    return;
  }
  const bool canInsert = !controls_.insertCharacter.empty() ||
                         (!controls_.enterInsertMode.empty() && !controls_.exitInsertMode.empty());
  if (column == 0 || !canInsert) return;
  moveTo(row, column - 1, out);
  setPen(pen, out);
  appendCell(cell, controls_.unicode, out);
  ++cursorColumn_;
  moveTo(row, column - 1, out);
  const ScreenCell& before = modelCell(screen, row, column - 1);
  setPen(penFor(before.attribute, controls_.depth), out);
  if (!controls_.insertCharacter.empty()) {
    out += controls_.insertCharacter;
    appendCell(before, controls_.unicode, out);
  } else {
    out += controls_.enterInsertMode;
    appendCell(before, controls_.unicode, out);
    out += controls_.exitInsertMode;
  }
  shown_[index(row)][index(column - 1)] = before;
  cursorKnown_ = false;
}
