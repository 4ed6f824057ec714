#include "questions/file_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "text/utf8.h"

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view Utf16BigEndianMark = "\xFE\xFF";
// UTF-8 takes at most three bytes for a character that UTF-16 writes in two or Windows-1252 in
// one; a surrogate pair's four bytes become four.
constexpr std::size_t Utf8BytesPerInputByte = 3;

const char* iconvName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf16LittleEndian:
      return "UTF-16LE";
    case TextEncoding::Utf16BigEndian:
      return "UTF-16BE";
    case TextEncoding::Windows1252:
      return "WINDOWS-1252";
    case TextEncoding::Utf8:
      break;
  }
  return "UTF-8";
}

std::string_view encodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf16LittleEndian:
      return "UTF-16 (little-endian)";
    case TextEncoding::Utf16BigEndian:
      return "UTF-16 (big-endian)";
    case TextEncoding::Windows1252:
      return "Windows-1252";
    case TextEncoding::Utf8:
      break;
  }
  return "UTF-8";
}

int lineAt(std::string_view converted) {
  int line = 1;
  for (std::size_t at = 0; at < converted.size(); ++at) {
    const char c = converted[at];
    if (c == '\n' || (c == '\r' && (at + 1 == converted.size() || converted[at + 1] != '\n'))) {
      ++line;
    }
  }
  return line;
}

std::string hexBytes(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) {
    char one[8];
    std::snprintf(one, sizeof one, "\\x%02x", static_cast<unsigned char>(byte));
    text += one;
  }
  return text;
}

// Converts `bytes` to UTF-8 into `out`; a sequence that is no text in the encoding is noted and
// skipped, so that the rest of the file is still read and every problem shown by its line.
void convert(TextEncoding encoding, std::string_view bytes, std::string& out,
             std::vector<FileNote>& errors) {
  const iconv_t converter = iconv_open("UTF-8", iconvName(encoding));
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    errors.push_back({0, "this system cannot convert " + std::string(encodingName(encoding)) +
                             " text; save the file as UTF-8"});
    return;
  }
  const std::size_t unit = encoding == TextEncoding::Windows1252 ? 1 : 2;
  out.resize(bytes.size() * Utf8BytesPerInputByte + 4);
  char* in = const_cast<char*>(bytes.data());  // iconv's interface; it only reads the input
  std::size_t inLeft = bytes.size();
  char* const outStart = out.data();
  char* outAt = outStart;
  std::size_t outLeft = out.size();
  int lastNoted = 0;
  while (inLeft > 0) {
    if (iconv(converter, &in, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1)) break;
    const int failure = errno;
    const int line = lineAt(std::string_view(outStart, static_cast<std::size_t>(outAt - outStart)));
    // An incomplete sequence at the end (an odd byte, half a surrogate pair) is left out too.
    const std::size_t skipped = failure == EINVAL ? inLeft : std::min(inLeft, unit);
    if (line != lastNoted) {
      errors.push_back({line, "text that is not " + std::string(encodingName(encoding)) +
                                  (skipped == 1 ? " (the byte " : " (the bytes ") +
                                  hexBytes(std::string_view(in, skipped)) +
                                  "); save the file as UTF-8"});
      lastNoted = line;
    }
    if (failure != EILSEQ && failure != EINVAL) break;
    in += skipped;
    inLeft -= skipped;
  }
  iconv_close(converter);
  out.resize(static_cast<std::size_t>(outAt - outStart));
}

// Whether the bytes are all valid UTF-8. Most of a file is ASCII, taken eight bytes at a time;
// this runs on every file the game reads, before its reader does.
bool isUtf8(std::string_view bytes) {
  constexpr std::uint64_t HighBits = 0x8080808080808080u;
  const char* const data = bytes.data();
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at >= sizeof(std::uint64_t)) {
      std::uint64_t word;
      std::memcpy(&word, data + at, sizeof word);
      if ((word & HighBits) == 0) {
        at += sizeof word;
        continue;
      }
    }
    if (static_cast<unsigned char>(data[at]) < 0x80) {
      ++at;
      continue;
    }
    const Utf8Character read = decodeUtf8(bytes.substr(at));
    if (!read.valid) return false;
    at += read.length;
  }
  return true;
}

}  // namespace

TextEncoding detectEncoding(std::string_view bytes) {
  if (bytes.starts_with(Utf8Mark)) return TextEncoding::Utf8;
  if (bytes.starts_with(Utf16LittleEndianMark)) return TextEncoding::Utf16LittleEndian;
  if (bytes.starts_with(Utf16BigEndianMark)) return TextEncoding::Utf16BigEndian;
  return isUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
}

DecodedText decodeFileBytes(std::string_view bytes, std::shared_ptr<const void> owner) {
  DecodedText decoded;
  decoded.encoding = detectEncoding(bytes);
  switch (decoded.encoding) {
    case TextEncoding::Utf8:
      if (bytes.starts_with(Utf8Mark)) bytes.remove_prefix(Utf8Mark.size());
      decoded.text = bytes;
      decoded.owner = std::move(owner);
      return decoded;
    case TextEncoding::Utf16LittleEndian:
    case TextEncoding::Utf16BigEndian:
      bytes.remove_prefix(Utf16LittleEndianMark.size());
      break;
    case TextEncoding::Windows1252:
      break;
  }
  auto converted = std::make_shared<std::string>();
  convert(decoded.encoding, bytes, *converted, decoded.errors);
  decoded.text = *converted;
  decoded.owner = std::move(converted);
  return decoded;
}

std::string encodingNote(TextEncoding encoding) {
  if (encoding == TextEncoding::Utf8) return {};
  const std::string why =
      encoding == TextEncoding::Windows1252 ? "as it is not UTF-8" : "as its byte-order mark says";
  return "read as " + std::string(encodingName(encoding)) + ", " + why +
         "; save it as UTF-8 (\"CSV UTF-8\" in a spreadsheet's Save As) to be sure of its "
         "letters";
}
