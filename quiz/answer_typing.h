#pragma once

#include <optional>
#include <string>
#include <string_view>

// Why an answer can never be typed on the answer line, which drops leading spaces, ends at the
// first comma, holds at most 255 characters and takes only characters that a key types and a cell
// shows; nothing when it can be typed as written. An empty answer is the caller's to refuse.
std::optional<std::string> whyNeverTyped(std::string_view answer);
