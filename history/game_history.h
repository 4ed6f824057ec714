#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "history/answer_history.h"
#include "history/history_store.h"

// The answers of one run, kept as they are given. A history that cannot be kept never stops the
// game: the first failure is remembered, later answers are not tried, and the player is told
// once, after the game (notice()).
class GameHistory {
 public:
  // `runId` tells this run's games from every other's (its start time and process id);
  // `source` is the questions' (BuiltInSource, or the file's digest).
  GameHistory(HistoryStore& store, std::string runId, std::string source)
      : store_(store), runId_(std::move(runId)), source_(std::move(source)) {}

  void record(int gameNumber, std::string_view questionDigest, bool right,
              std::int64_t unixSeconds);

  // What the player is to be told after the game: empty when everything was kept.
  std::string notice() const;

 private:
  HistoryStore& store_;
  std::string runId_;
  std::string source_;
  bool failed_ = false;
  std::string problem_;
};
