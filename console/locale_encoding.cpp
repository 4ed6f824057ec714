#include "console/locale_encoding.h"

#include <string>
#include <string_view>

namespace {

// "UTF-8", "utf8", "UTF8" ... as the codeset part of a locale name such as en_US.UTF-8@euro.
bool namesUtf8(std::string_view locale) {
  const std::size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view codeset = locale.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  std::string folded;
  for (const char c : codeset) {
    if (c == '-') continue;
    folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return folded == "utf8";
}

}  // namespace

bool localeTakesUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
  for (const char* variable : {lcAll, lcCtype, lang}) {
    if (variable != nullptr && *variable != '\0') return namesUtf8(variable);
  }
  return false;
}
