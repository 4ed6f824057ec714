#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "questions/question_list.h"

// A question file's bytes made UTF-8 text, before any reader sees them. Teachers' files come
// from spreadsheets and editors that save in other encodings: Excel's "CSV" on Windows is
// Windows-1252, its "Unicode text" UTF-16 with a byte-order mark.

enum class TextEncoding { Utf8, Utf16LittleEndian, Utf16BigEndian, Windows1252 };

// The encoding the bytes are taken to be in: a byte-order mark says UTF-8 or UTF-16 (little- or
// big-endian); without one, bytes that are valid UTF-8 are UTF-8 and any others Windows-1252.
TextEncoding detectEncoding(std::string_view bytes);

// The bytes as UTF-8 text, without a byte-order mark.
struct DecodedText {
  std::string_view text;  // a view of the bytes themselves when they were UTF-8, else of `owner`'s
  std::shared_ptr<const void> owner;  // keeps `text` alive
  TextEncoding encoding = TextEncoding::Utf8;
  std::vector<FileNote> errors;  // bytes that are no text in the encoding, by line
};

// Converts with iconv. UTF-8 bytes are not copied: `owner` (the bytes' own) is kept.
DecodedText decodeFileBytes(std::string_view bytes, std::shared_ptr<const void> owner);

// The one line that says which encoding a file not in UTF-8 was read in and how to save it as
// UTF-8; empty for UTF-8.
std::string encodingNote(TextEncoding encoding);
