#pragma once

#include <string>
#include <vector>

// What a window too small for the game shows instead of it: the request for
// a window of 80 by 25, worded as fully as the window allows. At most `rows`
// lines, none wider than `columns`, and the line on the window's last row no
// wider than `lastRowColumns` (one less than the width where writing the
// bottom-right cell would scroll). Empty only when not one cell can be used.
std::vector<std::string> smallWindowNotice(int rows, int columns, int lastRowColumns);
