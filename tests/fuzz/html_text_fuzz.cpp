// Fuzzes the plain text of HTML and markdown, as GIFT files carry them: any bytes, turned into
// text without a crash or a hang, and the text is what the game can show: no control character
// but a line break, no space or line break at its ends, no run of spaces, nothing from broken
// character references (a control character the input holds itself is the file's, which its
// reader refuses); valid UTF-8 wherever the input was.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "questions/html_text.h"
#include "tests/fuzz/fuzz_check.h"
#include "text/utf8.h"

namespace {

// Whether the input holds a control character of its own (a file's are refused before this).
FUZZ_UNTRACED bool hasControl(std::string_view input) {
  for (const char c : input) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || byte == 0x7F)
      return true;
  }
  // C1 controls begin with 0xC2; the check is the broader one.
  return firstInvalidUtf8(input) != input.size() || input.find('\xC2') != std::string_view::npos;
}

FUZZ_UNTRACED void checkPlain(std::string_view input, const PlainText& plain) {
  if (!plain.unshowable.empty()) return;
  const std::string_view text = plain.text;
  const bool validInput = firstInvalidUtf8(input) == input.size();
  if (validInput) fuzzCheck(firstInvalidUtf8(text) == text.size(), "valid UTF-8 stays valid");
  fuzzCheck(text.empty() || (text.front() != ' ' && text.front() != '\n' && text.back() != ' ' &&
                             text.back() != '\n'),
            "no space or line break at the ends");
  fuzzCheck(text.find("  ") == std::string_view::npos, "no run of spaces");
  if (hasControl(input)) return;
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character read = decodeUtf8(text.substr(at));
    at += read.length;
    if (!read.valid) continue;
    const char32_t c = read.character;
    fuzzCheck(c == '\n' || (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F)),
              "no control character but a line break");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const PlainText html = plainTextOfHtml(text);
  checkPlain(text, html);
  // Plain text gives a text no longer than its markup, but for character references.
  if (html.unshowable.empty() && text.find('&') == std::string_view::npos) {
    fuzzCheck(html.text.size() <= text.size(), "markup only shortens");
  }
  checkPlain(text, plainTextOfMarkdown(text));
  return 0;
}
