#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/terminal.h"

// The byte sequences this terminal's description gives for the keys the line
// editor uses (terminfo kent, kbs, kcub1); empty when it gives none. The usual
// sequences (CR, LF, 8, 127, ESC O M, ESC O D, ESC [ D) are known without them.
struct KeySequences {
  std::string enter;
  std::string backspace;
  std::string left;
};

// The most bytes the decoder waits for before it decides: the longest
// control string it takes whole.
constexpr std::size_t LongestHeldBackBytes = 512;

struct DecodedKey {
  Key key;
  // Bytes the key took from the front of the input; 0 when the input may be
  // the start of a longer sequence and more bytes have to be waited for.
  std::size_t length = 0;
};

// Reads the first key from the bytes typed so far. `inputPaused` says that no
// further byte followed within the escape delay, or that the input ended: then
// a lone ESC is the Escape key and an unfinished sequence is taken as it is,
// so the result always takes at least one byte of a non-empty input.
//
// - 32..126: that character; CR and LF: Enter; 8 and 127: Backspace;
// - Ctrl+U (21): EraseLine; Ctrl+W (23): EraseWord; Ctrl+D (4): EndOfFile;
// - a valid UTF-8 sequence of a character beyond ASCII: that character, taken
//   whole (the bytes of one that is cut short are waited for, and taken as
//   one Ignored key when the input pauses);
// - ESC [ D and ESC O D: Left arrow; ESC O M (keypad Enter): Enter;
// - every other CSI or SS3 sequence (other cursor keys, function keys, keys
//   with modifiers) is taken whole and Ignored, an X10 mouse report (ESC [ M
//   and three bytes) too;
// - DCS, SOS, OSC, PM and APC strings (ESC P, X, ], ^, _) are taken up to
//   BEL or ESC \ and Ignored: a terminal's replies are not typing;
// - ESC followed by another printable character is Alt and that key: both
//   bytes are taken and Ignored;
// - ESC followed by anything else is Escape on its own: the next byte is a
//   key of its own;
// - every other byte (other control characters, bytes of broken UTF-8) is
//   Ignored.
// A decision, once taken with more bytes to come, never changes when they
// arrive: decoding a stream piecewise gives the keys of decoding it whole.
DecodedKey decodeKey(std::string_view input, const KeySequences& sequences, bool inputPaused);
