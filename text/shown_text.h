#pragma once

#include <string>
#include <string_view>

// Text from outside the program (a file's name, a question file's words, a typed option) as a
// message shows it: whatever it holds, it cannot drive the terminal. Control characters (C0, DEL,
// C1), the characters that reorder or hide what follows them (bidi embeddings, overrides and
// isolates, and the line and paragraph separators), and bytes that are not UTF-8 are written as
// escapes: "\n" for a line feed, "\x1b" for a byte, "<U+202E>" for a character beyond ASCII.
std::string shownText(std::string_view text);

// The same, in double quotes and cut short after `characters` characters with "...".
std::string quotedText(std::string_view text, std::size_t characters);

// Whether a message must show the character as an escape rather than as itself.
bool isEscapedInMessages(char32_t character);

// "U+0301": how a message names a character.
std::string codePointName(char32_t character);
