#pragma once

#include <cstdio>

// Where the game draws and where its score lines go. In a terminal both are the terminal. With
// standard output sent to a file or a pipe (`talverin >> scores.txt`, `talverin | tee -a log`)
// the game draws on its controlling terminal instead, as full-screen programs that print a
// result do, and standard output gets the score lines only.
//
// Returns the stream for the score lines: stdout itself in a terminal; otherwise the original
// standard output, kept on a descriptor of its own while descriptor 1 becomes the controlling
// terminal. Null when there is no terminal to play on: standard input is not one, or the
// process has no controlling terminal.
std::FILE* takeControllingTerminal();
