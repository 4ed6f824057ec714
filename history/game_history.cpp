/*
 * Hands each answer to the store as a line until one append fails; from then on record does
 * nothing and notice gives the store's reason for that first failure.
 */
#include "history/game_history.h"

void GameHistory::record(int gameNumber, std::string_view questionDigest, bool right,
                         std::int64_t unixSeconds) {
  if (failed_) return;
  const AnswerEntry entry{unixSeconds, runId_ + "." + std::to_string(gameNumber), source_,
                          std::string(questionDigest), right};
  if (store_.append(historyLine(entry))) return;
  failed_ = true;
  problem_ = store_.problem();
}

std::string GameHistory::notice() const {
  if (!failed_) return {};
  return "the answers of this game could not be kept in the history (" + problem_ + ")";
}
