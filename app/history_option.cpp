/*
 * Files a run's answers in the player's history under a name for the questions' source, and tells
 * afterwards what went wrong with it. openRunHistory comes first, connectHistory then gives the
 * quiz its hook for answers, and historyNotices is asked after the game. All three work on one
 * RunHistory, which must outlive the run. showScores stands apart: it opens the same store, but
 * only to read and print it.
 */
#include "app/history_option.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>

#include "app/command_line.h"
#include "app/review_plan.h"
#include "history/answer_history.h"
#include "history/content_digest.h"
#include "history/posix_history_store.h"
#include "history/score_report.h"
#include "history/state_folder.h"

namespace {

std::string fileSource(const std::string& bankFile, const QuestionList& questions) {
  std::ifstream file(bankFile, std::ios::binary);
  // Iterators on the buffer leave the stream's state alone, so the test of `file` below fails when
  // the file could not be opened.
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Read once already, so hardly ever unreadable now; its questions then name it.
  return contentDigest(file ? bytes : questions.texts);
}

}  // namespace

std::unique_ptr<HistoryStore> openHistoryStore(std::string& problem) {
  const std::optional<std::string> folder =
      stateFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
  if (!folder) {
    problem = "no state folder: neither XDG_STATE_HOME nor HOME is an absolute path";
    return nullptr;
  }
  return std::make_unique<PosixHistoryStore>(*folder);
}

std::string questionSource(const std::string& bankFile, const QuestionList& questions) {
  if (bankFile.empty()) return std::string(BuiltInSource);
  // A file too large to read again in memory is named by its questions' texts instead.
  try {
    return fileSource(bankFile, questions);
  } catch (const std::bad_alloc&) {
    return contentDigest(questions.texts);
  }
}

RunHistory openRunHistory(const CommandLine& settings, const QuestionList& questions,
                          std::int64_t now) {
  RunHistory history;
  // Set before the early returns, so that connectHistory passes the wish for a review on even
  // without a store.
  history.review = settings.review;
  if (settings.noHistory) return history;
  history.store = openHistoryStore(history.openingProblem);
  if (!history.store) return history;
  // A start at 1000 in process 42 gives "1000.42"; the process id tells apart runs begun in the
  // same second.
  history.runId = std::to_string(now) + "." + std::to_string(static_cast<long>(getpid()));
  // launch::async starts the work now, where a deferred call would wait for the first get.
  // `questions` is held by reference and must live until the work is done. A shared future allows
  // a second get: the review plan may take the source before the first answer does.
  history.source = std::async(std::launch::async, [bankFile = settings.bankFile, &questions] {
                     return questionSource(bankFile, questions);
                   }).share();
  if (settings.review)
    history.plan = planReview(*history.store, questions, history.source.get(), now);
  return history;
}

void connectHistory(RunHistory& history, RunSettings& run, const QuestionList& questions) {
  run.review = history.review;
  run.dueRecords = history.plan.due;
  run.newRecords = history.plan.fresh;
  if (!history.store) return;
  run.answered = [&history, &questions](int gameNumber, int recordNumber, bool right) {
    // Made once, at the first answer; later answers, in later games too, go to the same object.
    if (!history.answers)
      history.answers.emplace(*history.store, history.runId, history.source.get());
    history.answers->record(gameNumber, questionDigestOf(questions, recordNumber), right,
                            std::time(nullptr));
  };
}

std::string historyNotices(const RunHistory& history) {
  std::string lines;
  // With --no-history there is no store and openingProblem is empty, so nothing is said. A store
  // without answers is silent too.
  const std::string kept = history.answers ? history.answers->notice()
                           : history.store ? std::string()
                                           : history.openingProblem;
  for (const std::string& notice : {kept, history.plan.notice}) {
    if (!notice.empty()) lines += "talverin: " + notice + "\n";
  }
  return lines;
}

int showScores() {
  std::string problem;
  const std::unique_ptr<HistoryStore> store = openHistoryStore(problem);
  if (!store) {
    std::fprintf(stderr, "talverin: %s\n", problem.c_str());
    return 1;
  }
  const std::optional<std::string> text = store->load();
  if (!text) {
    std::fprintf(stderr, "talverin: %s\n", store->problem().c_str());
    return 1;
  }
  const HistoryReading reading = readHistory(*text);
  // Damage is told but does not stop the report: the entries that were read are still printed, and
  // the status is that of writing them.
  if (const std::string notice = damagedNotice(*store, reading); !notice.empty()) {
    std::fprintf(stderr, "talverin: %s\n", notice.c_str());
  }
  return writeAndClose(stdout, scoreReport(reading.entries), stderr);
}
