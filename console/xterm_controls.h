#pragma once

#include "console/screen_painter.h"

// xterm's control sequences, in the plain ECMA-48 forms that xterm, the page's emulator and
// libvterm all read: 16 colours, and xterm's 256-colour palette beyond them at
// ColourDepth::Palette; the erase of characters and the background-colour erase (bce) as xterm
// has them; UTF-8.
TerminalControls xtermControls(ColourDepth depth);

// Of those, the few that nearly every terminal reads (cursor moves, the reset of the
// attributes, the clear): what a terminal with no usable description is driven with, in no
// colour.
TerminalControls plainAnsiControls();
