#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "questions/question_file.h"
#include "questions/question_list.h"

// A decimal as a table writes it: "2", "-0.5", "1.5e+300" for a long one.
inline std::string decimalText(const DecimalNumber& n) {
  if (n.digits.empty()) return "0";
  std::string text = n.negative ? "-" : "";
  const auto size = static_cast<std::int64_t>(n.digits.size());
  if (n.exponent >= 0 && n.exponent + size <= 20) {
    return text + n.digits + std::string(static_cast<std::size_t>(n.exponent), '0');
  }
  if (n.exponent < 0 && -n.exponent < 20) {
    const std::int64_t point = size + n.exponent;
    if (point > 0) {
      return text + n.digits.substr(0, static_cast<std::size_t>(point)) + "." +
             n.digits.substr(static_cast<std::size_t>(point));
    }
    return text + "0." + std::string(static_cast<std::size_t>(-point), '0') + n.digits;
  }
  return text + n.digits + "e" + std::to_string(n.exponent);
}
inline std::string weightText(int weight) {
  return weight == FullMarks ? "" : "(" + std::to_string(weight) + "%)";
}
inline std::string feedbackText(const QuestionList& list, TextSpan feedback) {
  return feedback.size == 0 ? "" : "#" + std::string(textOf(list, feedback));
}

// A reading as lines a table can state: one per question, "LINE question | shown answer |
// reference | how it is judged: answers", then "LINE error: what", "LINE left out: what" and
// "LINE warning: what".
inline std::vector<std::string> describe(const QuestionFileReading& reading) {
  const QuestionList& list = reading.list;
  std::vector<std::string> lines;
  for (const ListedQuestion& q : list.questions) {
    std::string line = std::to_string(q.line) + " " + std::string(textOf(list, q.question)) +
                       " | " + std::string(textOf(list, q.shownAnswer)) + " | " +
                       std::string(textOf(list, q.reference)) + " | ";
    switch (q.judging) {
      case Judging::Exact:
        line += "exact:";
        break;
      case Judging::IgnoringCase:
        line += "any case:";
        break;
      case Judging::NumberInRange:
        line += "number:";
        break;
      case Judging::YesOrNo:
        line += "y/n";
        break;
      case Judging::Choice:
        line += "choice:";
        break;
      case Judging::Choices:
        line += "choices:";
        break;
    }
    if (q.judging == Judging::NumberInRange) {
      for (std::uint32_t i = 0; i < q.answerCount; ++i) {
        const NumberRange& r = list.ranges[q.firstAnswer + i];
        line += " " + decimalText(r.low) + ".." + decimalText(r.high) + weightText(r.weight) +
                feedbackText(list, r.feedback);
      }
    } else if (q.judging != Judging::YesOrNo) {
      for (std::uint32_t i = 0; i < q.answerCount; ++i) {
        const ListedAnswer& a = list.answers[q.firstAnswer + i];
        line += " " + std::string(textOf(list, a.text)) + weightText(a.weight) +
                feedbackText(list, a.feedback);
      }
    }
    if (q.generalFeedback.size > 0)
      line += " | feedback: " + std::string(textOf(list, q.generalFeedback));
    lines.push_back(line);
  }
  for (const FileNote& note : reading.errors) {
    lines.push_back(std::to_string(note.line) + " error: " + note.what);
  }
  for (const FileNote& note : reading.leftOut) {
    lines.push_back(std::to_string(note.line) + " left out: " + note.what);
  }
  for (const FileNote& note : reading.warnings) {
    lines.push_back(std::to_string(note.line) + " warning: " + note.what);
  }
  return lines;
}

// The reading of a file's text described, once checked to be the same whether its texts are
// copied or left where they are in the file's bytes (as the game reads a loaded file).
template <typename Reader>
std::vector<std::string> describedBothWays(Reader read, const std::string& text) {
  const QuestionFileReading copied = read(text, nullptr);
  const QuestionFileReading viewed = read(text, std::make_shared<int>(0));
  EXPECT_EQ(describe(viewed), describe(copied)) << "with views of the file's bytes";
  EXPECT_EQ(questionListing("f", viewed), questionListing("f", copied));
  return describe(copied);
}
