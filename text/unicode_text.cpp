#include "text/unicode_text.h"

#include <cstdlib>
#include <memory>

#include "text/utf8.h"

namespace {

void appendMapped(std::string& out, std::string_view run, utf8proc_option_t options) {
  utf8proc_uint8_t* mapped = nullptr;
  const utf8proc_ssize_t length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(run.data()),
                   static_cast<utf8proc_ssize_t>(run.size()), &mapped, options);
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(mapped, &std::free);
  // The run is valid UTF-8, so only a lack of memory fails; the text then stays as it was.
  if (length < 0) {
    out += run;
    return;
  }
  out.append(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(length));
}

// U+11A7, the Hangul jamo at the base of the trailing consonants, which stands for "no trailing
// consonant" and composes with nothing. libutf8proc 2.8 composes it into a syllable before it all
// the same, which drops it from the text. It is a starter, so that no normalisation reaches across
// it: mapping the text on either side of it apart gives every form exactly.
constexpr std::string_view JamoNotComposed = "\xE1\x86\xA7";

// The valid run mapped, each stretch between two U+11A7 on its own when the mapping composes.
void appendComposedApart(std::string& out, std::string_view run, utf8proc_option_t options) {
  if ((options & UTF8PROC_COMPOSE) == 0) {
    appendMapped(out, run, options);
    return;
  }
  for (std::size_t at = run.find(JamoNotComposed); at != std::string_view::npos;
       at = run.find(JamoNotComposed)) {
    if (at > 0) appendMapped(out, run.substr(0, at), options);
    out += JamoNotComposed;
    run.remove_prefix(at + JamoNotComposed.size());
  }
  if (!run.empty()) appendMapped(out, run, options);
}

}  // namespace

std::string mappedByValidRuns(std::string_view text, utf8proc_option_t options) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t valid = firstInvalidUtf8(text);
    if (valid > 0) appendComposedApart(out, text.substr(0, valid), options);
    if (valid == text.size()) break;
    out += text[valid];
    text.remove_prefix(valid + 1);
  }
  return out;
}
