#pragma once

#include <optional>
#include <string>
#include <utility>

#include "console/key_decoder.h"
#include "console/screen_painter.h"

// The user's terminal as the terminfo database describes it (ncurses' libtinfo): the control
// sequences the painter sends, the bytes that enter and leave the game's screen, the keys'
// sequences and the size. Only the description: what is sent, and when, is the terminal's one
// writer's (posix_terminal.h).

// Reads the description of standard output's terminal (TERM; xterm's for a name the database
// does not know) and the controls it gives, in the colours it can show (none with NO_COLOR set);
// plain ANSI when there is no usable description. Called once, before the others.
TerminalControls loadTerminalControls();

// A capability's bytes as the terminal wants them, padding included ("smcup", "rmkx", ...);
// empty when it has none.
std::string describedString(const char* name);

// The sequences the terminal's Enter, Backspace and Left-arrow keys send, as they are.
KeySequences describedKeys();

// The rows and columns the description gives, for a terminal that does not say its window's.
std::optional<std::pair<int, int>> describedSize();
