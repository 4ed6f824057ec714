#pragma once

#include <optional>
#include <string>
#include <string_view>

// Why an answer can never be typed on a file game's answer line, which drops leading spaces (and
// keeps commas and quotes, unlike the built-in game's), holds at most 255 characters and takes only
// characters that a key types and a cell shows; nothing when it can be typed as written. An empty
// answer is the caller's to refuse.
std::optional<std::string> whyNeverTyped(std::string_view answer);

// The first character of the answer that no key of a keyboard types, as an editor's autocorrect
// or a copy from a document leaves it (curly quotes, dashes, the ellipsis, a no-break or
// zero-width space), and the straight one a player types and the game takes for it (empty when
// there is none); nothing when every character can be typed.
struct UntypedCharacter {
  char32_t character = 0;
  std::string_view takenFor;
};
std::optional<UntypedCharacter> characterNoKeyTypes(std::string_view answer);
