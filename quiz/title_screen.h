#pragma once

#include "console/text_console.h"

// Prints the title, the request for a contribution, the rules and the
// maker's notice, once per run, on the freshly cleared screen.
void showTitleScreen(TextConsole& console);
