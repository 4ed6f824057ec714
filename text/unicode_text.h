#pragma once

#include <utf8proc.h>

#include <string>
#include <string_view>

// The text mapped by libutf8proc with `options` (its normalisation forms, case folding), run by
// run of valid UTF-8: each byte that is not UTF-8 is kept as it is, and nothing maps across it.
std::string mappedByValidRuns(std::string_view text, utf8proc_option_t options);
