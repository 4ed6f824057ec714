#include "console/posix_locale_codeset.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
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

// The name the environment gives the character type: LC_ALL, then LC_CTYPE, then LANG, the
// first set and not empty.
std::string_view environmentLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace

bool localeTakesUtf8(const char* name) {
  // A locale of its own, so that the program's locale stays as it is.
  const locale_t named = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
  if (named == static_cast<locale_t>(nullptr)) {
    // No data for it here (a locale never generated, as on many containers and remote hosts):
    // the C library can say nothing, and the terminal the user set it for is the one the name
    // describes.
    return namesUtf8(*name == '\0' ? environmentLocaleName() : std::string_view(name));
  }
  const bool utf8 = std::string_view(nl_langinfo_l(CODESET, named)) == "UTF-8";
  freelocale(named);
  return utf8;
}

bool userLocaleTakesUtf8() { return localeTakesUtf8(""); }
