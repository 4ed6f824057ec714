/*
 * Checks the lines of a too-small-window message in two ways. The first test compares exact text
 * at chosen sizes, from full sentences down to a single mark and to nothing. The second sweeps
 * many sizes and asks only that the lines fit the rows and columns.
 */
#include "console/small_window_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

TEST(SmallWindowNotice, SaysAsMuchAsTheWindowHolds) {
  const struct {
    // How many cells of the bottom row may be filled: with 11 a one-row window holds "Needs
    // 80x25", with 10 it drops to "80x25".
    int rows, columns, lastRowColumns;
    Lines lines;
  } cases[] = {
      {24,
       80,
       80,
       {"Talverin needs a window of at least 80 columns by 25 rows.",
        "Please make this window larger."}},
      {20,
       40,
       40,
       {"Talverin needs a window of at least 80", "columns by 25 rows.",
        "Please make this window larger."}},
      {5,
       20,
       19,
       {"Talverin needs a", "window of at least", "80x25.", "Please make it", "larger."}},
      {2, 12, 12, {"Talverin", "needs 80x25."}},
      {1, 11, 11, {"Needs 80x25"}},
      {1, 11, 10, {"80x25"}},
      {1, 5, 5, {"80x25"}},
      {3, 2, 2, {"80", "x2", "5"}},
      {1, 1, 1, {"!"}},
      {1, 1, 0, {}},  // the one cell would scroll the window
  };
  for (const auto& c : cases) {
    EXPECT_EQ(smallWindowNotice(c.rows, c.columns, c.lastRowColumns), c.lines)
        << c.rows << "x" << c.columns;
  }
}

TEST(SmallWindowNotice, EveryWindowGetsLinesThatFit) {
  for (int rows = 1; rows <= 30; ++rows) {
    for (int columns = 1; columns <= 90; ++columns) {
      for (int lastRow : {columns - 1, columns}) {
        const Lines lines = smallWindowNotice(rows, columns, lastRow);
        ASSERT_LE(lines.size(), static_cast<std::size_t>(rows));
        ASSERT_TRUE(!lines.empty() || lastRow == 0) << rows << "x" << columns;
        for (const std::string& line : lines) ASSERT_LE(line.size(), std::size_t(columns));
        // Only a notice with as many lines as the window has rows must use the bottom row, where
        // the narrower limit holds.
        if (lines.size() == static_cast<std::size_t>(rows)) {
          ASSERT_LE(lines.back().size(), static_cast<std::size_t>(lastRow));
        }
      }
    }
  }
}

}  // namespace
