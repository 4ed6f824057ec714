/*
 * Replays one source's answers in time order, keeping for each question a box and the time of its
 * last answer, then works out a due time from them and returns the questions whose time has come.
 * The replay needs the order, since each answer builds on the box the earlier ones left. The map's
 * keys only view the entries' text, and the text is copied for the questions returned.
 */
#include "history/review_schedule.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace {

constexpr std::int64_t SecondsPerDay = 86400;
constexpr int Boxes = static_cast<int>(std::size(BoxIntervalDays));

struct Progress {
  int box = 0;  // 0: missed last; 1..Boxes: right answers in a row, capped
  std::int64_t last = 0;
};

}  // namespace

std::vector<DueQuestion> dueQuestions(std::span<const AnswerEntry> answers, std::string_view source,
                                      std::int64_t now) {
  std::vector<const AnswerEntry*> own;
  for (const AnswerEntry& entry : answers) {
    if (entry.source == source) own.push_back(&entry);
  }
  std::stable_sort(own.begin(), own.end(), [](const AnswerEntry* a, const AnswerEntry* b) {
    return a->unixSeconds < b->unixSeconds;
  });
  std::map<std::string_view, Progress> progress;
  for (const AnswerEntry* entry : own) {
    Progress& p = progress[entry->question];
    p.box = entry->right ? std::min(p.box + 1, Boxes) : 0;
    p.last = entry->unixSeconds;
  }
  std::vector<DueQuestion> due;
  for (const auto& [question, p] : progress) {
    // Three right answers in a row give box 3, so index 2 and 7 days; box 0 has no interval to
    // look up.
    const std::int64_t dueAt =
        p.box == 0 ? p.last : p.last + BoxIntervalDays[p.box - 1] * SecondsPerDay;
    if (dueAt <= now) due.push_back({std::string(question), dueAt});
  }
  std::stable_sort(due.begin(), due.end(),
                   [](const DueQuestion& a, const DueQuestion& b) { return a.dueAt < b.dueAt; });
  return due;
}
