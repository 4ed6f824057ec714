/*
 * Turns answers into lines of text and back. historyLine writes the five fields as they are, so
 * game, source and question must be non-empty and hold no spaces or control characters, or
 * parseLine will refuse the line later. readHistory cuts the text at its newlines and keeps what
 * parseLine accepts. Times go through day counts worked out by plain arithmetic, so the machine's
 * time zone plays no part.
 */
#include "history/answer_history.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace {

constexpr std::int64_t SecondsPerDay = 86400;
constexpr std::size_t FieldCount = 5;
constexpr std::size_t TimestampLength = 20;  // "2027-01-04T09:30:00Z"

// Days from 1970-01-01 to a civil date, and back (proleptic Gregorian calendar).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // The year is taken to start in March, which puts the leap day at its end; January and February
  // belong to the year before.
  year -= month <= 2 ? 1 : 0;
  // Rounds down for negative years as well: -1 gives (-1 - 399) / 400 = -1, so yearOfEra stays
  // within 0..399.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  // (153 * m + 2) / 5 is the number of days before month m, counted from March as 0: April gives
  // 155 / 5 = 31.
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01, which
  // therefore comes out as 0.
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

CivilDate civilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  // Takes the leap days out before dividing by 365. The era's last day, 146096, gives 145999 / 365
  // = 399, not 400.
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // The month counted from March as 0, undoing the formula in daysFromCivil: day 31 gives 157 /
  // 153 = 1, April.
  const unsigned shifted = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * shifted + 2) / 5 + 1;
  const unsigned month = shifted < 10 ? shifted + 3 : shifted - 9;
  return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool number(std::string_view text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "1x" parses as 1 but stops early, so it is refused.
  return error == std::errc() && end == text.data() + text.size();
}

bool plainField(std::string_view field) {
  if (field.empty()) return false;
  for (const char c : field) {
    // The cast keeps bytes from 0x80 up from counting as negative where char is signed; they are
    // accepted.
    if (static_cast<unsigned char>(c) < 0x21 || c == 0x7F) return false;
  }
  return true;
}

// The entry may be partly filled when this returns false, as the time is stored before the other
// fields are checked.
bool parseLine(std::string_view line, AnswerEntry& entry) {
  std::array<std::string_view, FieldCount> fields{};
  std::size_t count = 0;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    // Tested before the store, so a sixth field is refused instead of written past the array.
    if (count == FieldCount) return false;
    fields[count++] = line.substr(start, tab == std::string_view::npos ? tab : tab - start);
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  if (count != FieldCount) return false;
  if (!parseUtcTimestamp(fields[0], entry.unixSeconds)) return false;
  for (std::size_t i = 1; i < 4; ++i) {
    if (!plainField(fields[i])) return false;
  }
  if (fields[4] != "right" && fields[4] != "wrong") return false;
  entry.game = fields[1];
  entry.source = fields[2];
  entry.question = fields[3];
  entry.right = fields[4] == "right";
  return true;
}

}  // namespace

std::string utcTimestamp(std::int64_t unixSeconds) {
  // Rounds down before 1970 too: -1 gives day -1 and second 86399 of it, 1969-12-31T23:59:59Z.
  const std::int64_t days = unixSeconds >= 0 ? unixSeconds / SecondsPerDay
                                             : (unixSeconds - SecondsPerDay + 1) / SecondsPerDay;
  const std::int64_t inDay = unixSeconds - days * SecondsPerDay;
  const CivilDate date = civilFromDays(days);
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ",
                static_cast<long long>(date.year), date.month, date.day,
                static_cast<long long>(inDay / 3600), static_cast<long long>(inDay / 60 % 60),
                static_cast<long long>(inDay % 60));
  return text.data();
}

bool parseUtcTimestamp(std::string_view text, std::int64_t& unixSeconds) {
  // The length is tested first, so the indexes after it are within the text.
  if (text.size() != TimestampLength || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
      text[13] != ':' || text[16] != ':' || text[19] != 'Z') {
    return false;
  }
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!number(text.substr(0, 4), year) || !number(text.substr(5, 2), month) ||
      !number(text.substr(8, 2), day) || !number(text.substr(11, 2), hour) ||
      !number(text.substr(14, 2), minute) || !number(text.substr(17, 2), second)) {
    return false;
  }
  // Second 60, a leap second, is let through and counts as the first second of the next minute.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
    return false;
  }
  unixSeconds = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) *
                    SecondsPerDay +
                hour * 3600 + minute * 60 + second;
  return true;
}

std::string historyLine(const AnswerEntry& entry) {
  return utcTimestamp(entry.unixSeconds) + '\t' + entry.game + '\t' + entry.source + '\t' +
         entry.question + '\t' + (entry.right ? "right" : "wrong") + '\n';
}

HistoryReading readHistory(std::string_view text) {
  HistoryReading reading;
  int lineNumber = 0;
  for (std::size_t start = 0; start < text.size();) {
    ++lineNumber;
    const std::size_t end = text.find('\n', start);
    const bool ended = end != std::string_view::npos;
    const std::string_view line = text.substr(start, ended ? end - start : std::string_view::npos);
    // A new entry for each line, so nothing from a refused line carries over.
    AnswerEntry entry;
    if (ended && parseLine(line, entry)) {
      reading.entries.push_back(std::move(entry));
    } else {
      reading.damagedLines.push_back(lineNumber);
    }
    start = ended ? end + 1 : text.size();
  }
  return reading;
}
