#pragma once

#include <optional>
#include <string>
#include <string_view>

// Why an answer can never be typed on a file game's answer line, which drops leading spaces (and
// keeps commas and quotes, unlike the built-in game's), holds at most 255 characters and takes only
// characters that a key types and a cell shows; nothing when it can be typed as written. An empty
// answer is the caller's to refuse.
std::optional<std::string> whyNeverTyped(std::string_view answer);
