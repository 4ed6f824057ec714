#pragma once

// The one answer to whether the terminal takes UTF-8: the character set of a locale as the C
// library resolves it, its own nl_langinfo(CODESET), so that "C", "POSIX" and a Latin-1 locale
// say no whatever their names. Only a locale whose data is not installed goes by its name.

// For the locale named `name`; "" is the one the environment names (LC_ALL, then LC_CTYPE, then
// LANG; the first set and not empty decides), as setlocale(LC_CTYPE, "") would take it.
bool localeTakesUtf8(const char* name);

// For the user's locale: localeTakesUtf8("").
bool userLocaleTakesUtf8();
