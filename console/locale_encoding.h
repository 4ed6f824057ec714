#pragma once

// Whether the user's locale says the terminal takes UTF-8, from the variables the C library reads
// for it (LC_ALL, then LC_CTYPE, then LANG; the first that is set and not empty decides; null
// for one that is not set). Without any, the locale is "C", which is ASCII.
bool localeTakesUtf8(const char* lcAll, const char* lcCtype, const char* lang);
