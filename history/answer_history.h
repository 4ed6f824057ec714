#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The player's answers, kept between runs: one line an answer, so that a line is written whole
// in one append and two games at once never mix their lines. A line holds five fields separated
// by tabs and ends with a newline:
//
//   2027-01-04T09:30:00Z  <game>  <source>  <question>  right|wrong
//
// the time in UTC; the game it was given in (the run's start time, process id and the game's
// number in the run), which groups the answers of one game; the source of the questions
// ("built-in", or "sha256:" and the hex digest of the question file's bytes, so that a renamed
// copy is the same quiz); the question's own digest ("sha256:" and hex, of its question,
// answer and reference, so that an edited question is a new one); and the verdict.
struct AnswerEntry {
  std::int64_t unixSeconds = 0;
  std::string game;
  std::string source;
  std::string question;
  bool right = false;
  friend bool operator==(const AnswerEntry&, const AnswerEntry&) = default;
};

// The source of the built-in questions.
inline constexpr std::string_view BuiltInSource = "built-in";

// The line for one answer, newline included.
std::string historyLine(const AnswerEntry& entry);

struct HistoryReading {
  std::vector<AnswerEntry> entries;  // in the order of the lines
  std::vector<int> damagedLines;     // the numbers (from 1) of the lines that were skipped
};
// Reads the lines of a history; a line that is not one (cut short by a full disk, edited by
// hand) is skipped and its number kept. A last line without its newline is damaged too.
HistoryReading readHistory(std::string_view text);

// "2027-01-04T09:30:00Z" for a time in seconds since 1970, and back; false for a text that is
// no such time.
std::string utcTimestamp(std::int64_t unixSeconds);
bool parseUtcTimestamp(std::string_view text, std::int64_t& unixSeconds);
