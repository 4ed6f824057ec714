#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "questions/csv_reader.h"
#include "questions/file_text.h"
#include "questions/question_list.h"
#include "text/utf8.h"

// A CSV file's text split into rows of fields (RFC 4180), and what the readers of its rows share.
// The row reader is the hot loop of reading a file: it lives here, inline, so that the reader of
// the rows and the look at a file's first rows each have it where they call it.

namespace csv {

constexpr char Quote = '"';
constexpr std::size_t NoField = NoColumn;

// A field's text: a view of the file's own text for an unquoted field (the common case, read
// without a copy), or of `owned` for a quoted or normalised one.
struct Field {
  std::string_view text;
  std::string owned;
  bool quoted = false;
  bool plain = false;  // printable ASCII only: no normalising and no tab to make a space
  int line = 0;        // where it begins
};

struct Row {
  std::vector<Field> fields;  // the first `count` are this row's
  std::size_t count = 0;
  int line = 0;
  bool unclosed = false;  // its last field's quote runs to the end of the file
};

// Splits the text into rows of fields, noting broken quoting on the way.
class RowReader {
 public:
  RowReader(std::string_view text, char separator, std::vector<FileNote>& errors, int firstLine)
      : text_(text), errors_(errors), separator_(separator), line_(firstLine) {}

  // Reads the next row into `row`, whose fields keep their storage from row to row.
  bool next(Row& row) {
    if (at_ >= text_.size()) return false;
    row.count = 0;
    row.line = line_;
    row.unclosed = false;
    unclosed_ = &row.unclosed;
    for (;;) {
      if (row.count == row.fields.size()) row.fields.emplace_back();
      Field& field = row.fields[row.count++];
      field.owned.clear();
      field.quoted = false;
      field.line = line_;
      if (!readField(field)) break;
    }
    // Only now that the row's fields stay where they are: a view of a field's own text.
    for (std::size_t i = 0; i < row.count; ++i) {
      if (row.fields[i].quoted) row.fields[i].text = row.fields[i].owned;
    }
    return true;
  }

 private:
  // Takes a line end at the reading position, if there is one.
  bool takeLineEnd() {
    if (at_ >= text_.size()) return true;
    if (text_[at_] == '\n') {
      ++at_;
    } else if (text_[at_] == '\r') {
      ++at_;
      if (at_ < text_.size() && text_[at_] == '\n') ++at_;
    } else {
      return false;
    }
    ++line_;
    return true;
  }

  // The end of the unquoted text from the reading position: the next separator or line end;
  // `plain` says whether the text is all printable ASCII, as most of a file is.
  std::size_t unquotedEnd(bool& plain) const {
    const char* const data = text_.data();
    const std::size_t size = text_.size();
    std::size_t end = at_ + printableAsciiPrefixBefore(text_.substr(at_), separator_);
    plain = true;
    for (; end < size; ++end) {
      const auto c = static_cast<unsigned char>(data[end]);
      if (c == static_cast<unsigned char>(separator_) || c == '\n' || c == '\r') break;
      if (c < 0x20 || c >= 0x7F) plain = false;
    }
    return end;
  }

  // Reads one field; true when another field of the same row follows.
  bool readField(Field& field) {
    if (at_ < text_.size() && text_[at_] == Quote) {
      field.quoted = true;
      field.plain = false;
      return readQuotedField(field.owned);
    }
    // An unquoted field runs to the next separator or line end, taken in one piece.
    const std::size_t end = unquotedEnd(field.plain);
    field.text = text_.substr(at_, end - at_);
    at_ = end;
    return endOfField();
  }

  // After a field: true when another of the same row follows.
  bool endOfField() {
    if (at_ < text_.size() && text_[at_] == separator_) {
      ++at_;
      return true;
    }
    takeLineEnd();
    return false;
  }

  bool readQuotedField(std::string& out) {
    const int opened = line_;
    ++at_;
    for (;;) {
      if (at_ >= text_.size()) {
        errors_.push_back({opened, "a quote that is never closed"});
        *unclosed_ = true;
        return false;
      }
      const char c = text_[at_];
      if (c == Quote) {
        if (at_ + 1 < text_.size() && text_[at_ + 1] == Quote) {
          out += Quote;
          at_ += 2;
          continue;
        }
        ++at_;
        break;
      }
      if (c == '\n' || (c == '\r' && (at_ + 1 == text_.size() || text_[at_ + 1] != '\n'))) {
        ++line_;
      }
      out += c;
      ++at_;
    }
    // After the closing quote: the field ends. Anything else is kept as part of it, and noted.
    if (at_ < text_.size() && text_[at_] == separator_) {
      ++at_;
      return true;
    }
    if (takeLineEnd()) return false;
    errors_.push_back({line_,
                       "text after a closing quote; a quote inside a quoted field is "
                       "written twice (\"\")"});
    if (at_ < text_.size() && text_[at_] == Quote) return readQuotedField(out);
    bool plain = false;
    const std::size_t end = unquotedEnd(plain);
    out.append(text_.substr(at_, end - at_));
    at_ = end;
    return endOfField();
  }

  std::string_view text_;
  std::vector<FileNote>& errors_;
  char separator_;
  std::size_t at_ = 0;
  int line_;
  bool* unclosed_ = nullptr;
};

// Spaces and tabs, tested directly: find_first_not_of looks each character up in its set.
inline bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// A loop of its own: most texts end the test at their first character.
inline bool isBlank(std::string_view text) {
  for (const char c : text) {
    if (!isSpaceOrTab(c)) return false;
  }
  return true;
}

inline bool rowIsEmpty(const Row& row) {
  for (std::size_t i = 0; i < row.count; ++i) {
    if (!isBlank(row.fields[i].text)) return false;
  }
  return true;
}

// The text on one line (tabs and line ends made spaces), in `buffer` only when it needs changing.
inline std::string_view oneLine(const Field* field, std::string& buffer) {
  if (field == nullptr) return {};
  const std::string_view text = field->text;
  if (field->plain) return text;
  for (const char c : text) {
    if (c == '\t' || c == '\n' || c == '\r') {
      buffer = onOneLine(text);
      return buffer;
    }
  }
  return text;
}

inline std::string_view trimmedView(std::string_view text) {
  while (!text.empty() && isSpaceOrTab(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpaceOrTab(text.back())) text.remove_suffix(1);
  return text;
}

inline std::string trimmed(std::string_view text) { return std::string(trimmedView(text)); }

inline std::string_view fieldText(const Row& row, std::size_t field) {
  return field < row.count ? std::string_view(row.fields[field].text) : std::string_view();
}

inline const Field* fieldAt(const Row& row, std::size_t field) {
  return field < row.count ? &row.fields[field] : nullptr;
}

}  // namespace csv
