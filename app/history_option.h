#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/review_plan.h"
#include "history/game_history.h"
#include "history/history_store.h"
#include "questions/question_list.h"
#include "quiz/quiz_run.h"

// The player's history in the state folder named by the environment; null when the environment
// names none (no absolute XDG_STATE_HOME or HOME), with the reason in `problem`.
std::unique_ptr<HistoryStore> openHistoryStore(std::string& problem);

// The source the history files a run's questions under: the built-in bank, or a question file by
// the digest of its bytes.
std::string questionSource(const std::string& bankFile, const QuestionList& questions);

// This run's part in the history: the store, the answers being kept, what --review asks first
// and what the player is told after the game.
struct RunHistory {
  std::unique_ptr<HistoryStore> store;  // null with --no-history, or with no state folder
  // The questions' source: a large file's digest takes a while, so it is worked out beside the
  // title and the opening tune, and waited for only at the first answer.
  std::shared_future<std::string> source;
  std::string runId;                   // this run's start time and process id
  std::optional<GameHistory> answers;  // from the first answer on
  bool review = false;
  ReviewPlan plan;
  std::string openingProblem;  // why there is no store, when one was wanted
};
// Opened before the terminal is taken: the history file is read only for --review.
RunHistory openRunHistory(const CommandLine& settings, const QuestionList& questions,
                          std::int64_t now);
// Tells the quiz what to ask first and where its answers go.
void connectHistory(RunHistory& history, RunSettings& run, const QuestionList& questions);
// The lines for standard error after the game, "talverin: " and a newline each: at most one
// about keeping the history, one about reading it.
std::string historyNotices(const RunHistory& history);

// What --scores does: the past games and the totals on standard output; the exit status.
int showScores();
