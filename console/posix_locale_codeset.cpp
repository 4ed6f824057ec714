#include "console/posix_locale_codeset.h"

#include <langinfo.h>
#include <locale.h>

#include <string_view>

bool localeTakesUtf8(const char* name) {
  // A locale of its own, so that the program's locale stays as it is.
  const locale_t named = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
  if (named == static_cast<locale_t>(nullptr)) return false;  // no data for it: the C locale
  const bool utf8 = std::string_view(nl_langinfo_l(CODESET, named)) == "UTF-8";
  freelocale(named);
  return utf8;
}

bool userLocaleTakesUtf8() { return localeTakesUtf8(""); }
