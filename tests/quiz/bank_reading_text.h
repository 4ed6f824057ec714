#pragma once

#include <string>
#include <vector>

#include "quiz/question_list.h"

// A reading as lines a table can state: one per question, "LINE question | shown answer |
// reference | how it is judged: answers", then "LINE error: what" and "LINE left out: what".
inline std::vector<std::string> describe(const BankReading& reading) {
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
    }
    if (q.judging == Judging::NumberInRange) {
      for (std::uint32_t i = 0; i < q.answerCount; ++i) {
        const NumberRange& r = list.ranges[q.firstAnswer + i];
        char text[64];
        std::snprintf(text, sizeof text, " %g..%g", r.low, r.high);
        line += text;
      }
    } else if (q.judging != Judging::YesOrNo) {
      for (std::uint32_t i = 0; i < q.answerCount; ++i) {
        line += " " + std::string(textOf(list, list.answers[q.firstAnswer + i]));
      }
    }
    lines.push_back(line);
  }
  for (const FileNote& note : reading.errors) {
    lines.push_back(std::to_string(note.line) + " error: " + note.what);
  }
  for (const FileNote& note : reading.leftOut) {
    lines.push_back(std::to_string(note.line) + " left out: " + note.what);
  }
  return lines;
}
