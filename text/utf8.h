#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8, the encoding of what the terminal sends and shows and of the question files.

// One character read from the front of some bytes.
struct Utf8Character {
  char32_t character = 0;
  std::size_t length = 0;  // bytes it took: 1 to 4
  bool valid = false;      // false: the first byte begins no valid sequence (length 1)
};

// The bytes a sequence takes, from its first byte: 1 to 4, or 0 for a byte that cannot begin one.
std::size_t utf8SequenceLength(unsigned char first);

// Reads the character at the front of `bytes` (not empty). A sequence that is cut short, overlong,
// a surrogate or beyond U+10FFFF is not valid: then one byte is taken.
Utf8Character decodeUtf8(std::string_view bytes);

// Whether `bytes`, cut off after its last byte, may still become one valid character: a proper
// beginning of a multi-byte sequence, with more bytes to come.
bool isUtf8Prefix(std::string_view bytes);

void appendUtf8(std::string& out, char32_t character);

// The first offset of `text` where it is not valid UTF-8, or text.size() when all of it is.
std::size_t firstInvalidUtf8(std::string_view text);

// Characters in `text`, each byte of a broken sequence counted as one.
std::size_t utf8CharacterCount(std::string_view text);

// Removes the last character of valid UTF-8 text (not empty).
void removeLastUtf8Character(std::string& text);

// The length of the run of printable ASCII (32 to 126) at the front of `text`: the common case of
// a question file, checked many bytes at a time.
std::size_t printableAsciiPrefix(std::string_view text);
// The same run, cut before the first `stop` byte in it.
std::size_t printableAsciiPrefixBefore(std::string_view text, char stop);

// The run at the front of `text` of printable ASCII and line feeds, and how many line feeds it
// holds: most of a question file, whose lines need counting only where something is wrong.
struct PlainRun {
  std::size_t length = 0;
  std::size_t lineFeeds = 0;
};
PlainRun printableAsciiLines(std::string_view text);
