#include "questions/answer_typing.h"

#include "questions/file_text.h"
#include "text/cell_characters.h"
#include "text/shown_text.h"
#include "text/utf8.h"

std::optional<std::string> whyNeverTyped(std::string_view answer) {
  if (answer.starts_with(' ')) return "it begins with a space, which the answer line drops";
  std::size_t characters = 0;
  for (std::size_t at = 0; at < answer.size(); ++characters) {
    if (answer[at] >= 0x20 && answer[at] < 0x7F) {  // printable ASCII, the common case
      ++at;
      continue;
    }
    const Utf8Character read = decodeUtf8(answer.substr(at));
    if (!read.valid) return "it is not valid UTF-8";
    if (!isCellCharacter(read.character)) {
      return "it has a character that no key types (" + codePointName(read.character) + ")";
    }
    at += read.length;
  }
  if (characters > static_cast<std::size_t>(LineBufferCapacity)) {
    return "it is longer than the 255 characters of the answer line";
  }
  return std::nullopt;
}

namespace {

struct Untyped {
  char32_t character;
  std::string_view takenFor;  // what the judging matches it with
};
// The typographic characters that only an editor writes: a keyboard's keys type none of them.
constexpr Untyped UntypedCharacters[] = {
    {0x2018, "'"},  {0x2019, "'"},  {0x201A, "'"}, {0x201B, "'"}, {0x201C, "\""}, {0x201D, "\""},
    {0x201E, "\""}, {0x201F, "\""}, {0x00A0, ""},  {0x2010, ""},  {0x2011, ""},   {0x2012, ""},
    {0x2013, ""},   {0x2014, ""},   {0x2026, ""},  {0x200B, ""},  {0x200C, ""},   {0x200D, ""},
    {0x2060, ""},   {0xFEFF, ""},   {0x2212, ""},
};

}  // namespace

std::optional<UntypedCharacter> characterNoKeyTypes(std::string_view answer) {
  for (std::size_t at = printableAsciiPrefix(answer); at < answer.size();) {
    const Utf8Character read = decodeUtf8(answer.substr(at));
    at += read.length;
    if (!read.valid) continue;
    for (const Untyped& untyped : UntypedCharacters) {
      if (untyped.character == read.character) {
        return UntypedCharacter{untyped.character, untyped.takenFor};
      }
    }
  }
  return std::nullopt;
}
