#pragma once

#include <optional>
#include <string>
#include <string_view>

// Where the history is kept: the player's state folder, or an in-memory one in tests (and in a
// browser's storage for the page).
class HistoryStore {
 public:
  virtual ~HistoryStore() = default;
  // Adds one whole line; false when it could not be kept (the reason in problem()).
  virtual bool append(std::string_view line) = 0;
  // The whole history so far: empty when there is none yet, nothing when it cannot be read.
  virtual std::optional<std::string> load() = 0;
  // Why the last append or load failed, for the player: one short phrase.
  virtual std::string problem() const = 0;
  // The history's name for messages: its path.
  virtual std::string name() const = 0;
};
