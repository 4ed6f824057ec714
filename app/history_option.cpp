#include "app/history_option.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>
#include <unordered_map>

#include "app/command_line.h"
#include "history/answer_history.h"
#include "history/content_digest.h"
#include "history/posix_history_store.h"
#include "history/review_schedule.h"
#include "history/score_report.h"
#include "history/state_folder.h"

namespace {

// The one line that names the damaged lines skipped, for standard error; empty when none were.
std::string damagedNotice(const HistoryStore& store, const HistoryReading& reading) {
  if (reading.damagedLines.empty()) return {};
  std::string notice = store.name() + ": skipped damaged line";
  notice += reading.damagedLines.size() == 1 ? " " : "s ";
  for (std::size_t i = 0; i < reading.damagedLines.size(); ++i) {
    if (i > 0) notice += ", ";
    notice += std::to_string(reading.damagedLines[i]);
  }
  return notice;
}

std::string fileSource(const std::string& bankFile, const QuestionList& questions) {
  std::ifstream file(bankFile, std::ios::binary);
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

std::string questionDigestOf(const QuestionList& questions, int recordNumber) {
  const AskedQuestion asked = fetchQuestion(questions, recordNumber);
  return questionDigest(asked.question, asked.answer, asked.reference);
}

ReviewPlan planReview(HistoryStore& store, const QuestionList& questions, const std::string& source,
                      std::int64_t now) {
  ReviewPlan plan;
  const std::optional<std::string> text = store.load();
  if (!text) {
    plan.notice = "the history could not be read (" + store.problem() + ")";
  }
  const HistoryReading reading = readHistory(text ? *text : std::string());
  if (plan.notice.empty()) plan.notice = damagedNotice(store, reading);
  std::unordered_map<std::string, int> records;
  const int count = questionCount(questions);
  for (int record = 1; record <= count; ++record) {
    records.try_emplace(questionDigestOf(questions, record), record);
  }
  std::set<std::string> answered;
  for (const AnswerEntry& entry : reading.entries) {
    if (entry.source == source) answered.insert(entry.question);
  }
  for (const DueQuestion& due : dueQuestions(reading.entries, source, now)) {
    if (const auto at = records.find(due.question); at != records.end()) {
      plan.due.push_back(at->second);
    }
  }
  for (int record = 1; record <= count; ++record) {
    if (answered.count(questionDigestOf(questions, record)) == 0) plan.fresh.push_back(record);
  }
  return plan;
}

RunHistory openRunHistory(const CommandLine& settings, const QuestionList& questions,
                          std::int64_t now) {
  RunHistory history;
  history.review = settings.review;
  if (settings.noHistory) return history;
  history.store = openHistoryStore(history.openingProblem);
  if (!history.store) return history;
  history.runId = std::to_string(now) + "." + std::to_string(static_cast<long>(getpid()));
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
    if (!history.answers)
      history.answers.emplace(*history.store, history.runId, history.source.get());
    history.answers->record(gameNumber, questionDigestOf(questions, recordNumber), right,
                            std::time(nullptr));
  };
}

std::string historyNotices(const RunHistory& history) {
  std::string lines;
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
  if (const std::string notice = damagedNotice(*store, reading); !notice.empty()) {
    std::fprintf(stderr, "talverin: %s\n", notice.c_str());
  }
  return writeAndClose(stdout, scoreReport(reading.entries), stderr);
}
