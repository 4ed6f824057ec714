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

}  // namespace

std::string mappedByValidRuns(std::string_view text, utf8proc_option_t options) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t valid = firstInvalidUtf8(text);
    if (valid > 0) appendMapped(out, text.substr(0, valid), options);
    if (valid == text.size()) break;
    out += text[valid];
    text.remove_prefix(valid + 1);
  }
  return out;
}
