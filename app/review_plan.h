#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/answer_history.h"
#include "history/history_store.h"
#include "questions/question_list.h"

// The history's rules over a run's questions, with no platform of their own: the terminal game
// and the web page both plan --review and name their questions with these.

// A question's digest in the history, by its texts.
std::string questionDigestOf(const QuestionList& questions, int recordNumber);

// The one line that names the damaged lines skipped, for the player; empty when none were.
std::string damagedNotice(const HistoryStore& store, const HistoryReading& reading);

// What --review asks first: the records due again (most overdue first), then those never
// answered, in the list's order; and what the player is told afterwards about the history's
// reading (damaged lines), if anything.
struct ReviewPlan {
  std::vector<int> due;
  std::vector<int> fresh;
  std::string notice;
};
ReviewPlan planReview(HistoryStore& store, const QuestionList& questions, const std::string& source,
                      std::int64_t now);
