#pragma once

#include <span>
#include <string>

#include "history/answer_history.h"

// The past games as plain text, for --scores: one line a game in the order they were played
// (its date in UTC, its source, right of asked and the percentage), then each source's totals.
// A file is named by the start of its digest.
std::string scoreReport(std::span<const AnswerEntry> answers);
