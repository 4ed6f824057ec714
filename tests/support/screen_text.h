#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "console/screen.h"

// The characters of one row, all 80 cells (row 1..25).
std::string rowText(const Screen& screen, int row);
// The same without the spaces at its right end.
std::string trimmedRowText(const Screen& screen, int row);
// All 25 rows, trimmed, row 1 first.
std::vector<std::string> screenRows(const Screen& screen);

TextAttribute attributeAt(const Screen& screen, int row, int column);
// Whether every cell of the row has this attribute.
bool rowHasAttribute(const Screen& screen, int row, const TextAttribute& attribute);

// Readable test failures: "15/3" or "15/4 blink".
std::ostream& operator<<(std::ostream& out, const TextAttribute& attribute);
