#pragma once

#include <string_view>
#include <vector>

// The rows a question file's question takes on a screen `width` columns wide: broken at the
// space before the first word that would not fit (that space is left out), a word wider than
// the row cut where the row ends, and a new row after each line break the file writes. Widths
// count characters, each one cell.
std::vector<std::string_view> wrappedRows(std::string_view text, int width);
