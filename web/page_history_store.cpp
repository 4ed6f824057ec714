/*
 * Passes history lines to and from the page's script; a failed call leaves its reason in problem_.
 */
#include "web/page_history_store.h"

#include "web/page_imports.h"

bool PageHistoryStore::append(std::string_view line) {
  if (talverin_page_history_append(line.data(), line.size()) == 1) return true;
  problem_ = "the browser did not keep it (storage full or turned off)";
  return false;
}

std::optional<std::string> PageHistoryStore::load() {
  const int length = talverin_page_history_length();
  // Length 0 is an empty history, returned as an empty string, not a failure.
  if (length < 0) {
    problem_ = "the browser keeps no storage for this page";
    return std::nullopt;
  }
  std::string text(static_cast<std::size_t>(length), '\0');
  talverin_page_history_copy(text.data());
  return text;
}
