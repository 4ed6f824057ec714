#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "history/answer_history.h"

// The Leitner schedule of the player's own answers: a miss is due again at the next game; a
// right answer moves the question on a box, due again 1, 3, 7, 21 and then every 60 days after
// that answer. A miss puts it back to the start.
inline constexpr std::int64_t BoxIntervalDays[] = {1, 3, 7, 21, 60};

struct DueQuestion {
  std::string question;    // its digest
  std::int64_t dueAt = 0;  // seconds since 1970: when it fell due
  friend bool operator==(const DueQuestion&, const DueQuestion&) = default;
};

// The questions of `source` that are due at `now`, the longest due first (a miss is due from
// the moment it was answered). The answers may come in any order.
std::vector<DueQuestion> dueQuestions(std::span<const AnswerEntry> answers, std::string_view source,
                                      std::int64_t now);
