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
