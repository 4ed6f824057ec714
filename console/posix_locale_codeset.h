#pragma once

// Whether the locale the environment names (LC_ALL, LC_CTYPE, LANG), as the C library resolves
// it, has UTF-8 for its character set: its own nl_langinfo(CODESET), so that "C", "POSIX", a
// Latin-1 locale and a locale whose data is not installed all say no.
bool userLocaleTakesUtf8();
