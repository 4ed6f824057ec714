#include "app/review_plan.h"

#include <set>
#include <unordered_map>

#include "history/content_digest.h"
#include "history/review_schedule.h"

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
