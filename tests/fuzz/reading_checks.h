#pragma once
// The invariants of a question file reader, whatever the bytes: every note has a line of the
// file, every question refers to texts and answers that exist, and a file without errors asks
// only questions the game can show and whose answers can be typed and are judged right.

#include <cstddef>
#include <memory>
#include <string_view>

#include "console/screen.h"
#include "questions/answer_judging.h"
#include "questions/answer_typing.h"
#include "questions/question_file.h"
#include "questions/question_list.h"
#include "quiz/question_wrap.h"
#include "tests/fuzz/fuzz_check.h"
#include "text/utf8.h"

FUZZ_UNTRACED inline bool inBlock(const QuestionList& list, TextSpan span) {
  const bool inFile = (span.offset & InFileBytes) != 0;
  const std::size_t offset = span.offset & ~InFileBytes;
  const std::size_t size = inFile ? list.fileBytes.size() : list.texts.size();
  return offset <= size && span.size <= size - offset;
}

// Valid UTF-8 with no control character but, where allowed, the line break of a question.
FUZZ_UNTRACED inline bool showable(std::string_view text, bool lineBreaks) {
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character read = decodeUtf8(text.substr(at));
    if (!read.valid) return false;
    const char32_t c = read.character;
    if ((c < 0x20 && !(lineBreaks && c == '\n')) || (c >= 0x7F && c <= 0x9F)) return false;
    at += read.length;
  }
  return true;
}

FUZZ_UNTRACED inline void checkQuestionFileReading(std::string_view text,
                                                   const QuestionFileReading& reading) {
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n' || c == '\r';
  for (const auto* notes : {&reading.errors, &reading.leftOut}) {
    for (const FileNote& note : *notes) {
      fuzzCheck(note.line >= 0 && static_cast<std::size_t>(note.line) <= lines,
                "every note names a line of the file");
      fuzzCheck(!note.what.empty(), "every note says what");
    }
  }
  const QuestionList& list = reading.list;
  for (const ListedQuestion& q : list.questions) {
    fuzzCheck(
        inBlock(list, q.question) && inBlock(list, q.shownAnswer) && inBlock(list, q.reference),
        "a question's texts lie in the list's block");
    const std::size_t count =
        q.judging == Judging::NumberInRange ? list.ranges.size() : list.answers.size();
    fuzzCheck(q.firstAnswer <= count && q.answerCount <= count - q.firstAnswer,
              "a question's answers lie in the list");
    fuzzCheck(q.judging == Judging::YesOrNo || q.answerCount > 0, "every question has an answer");
    if (!reading.errors.empty()) continue;
    // What the game is given to play.
    const std::string_view question = textOf(list, q.question);
    fuzzCheck(!question.empty(), "every question has a text");
    fuzzCheck(showable(question, true) && showable(textOf(list, q.shownAnswer), false) &&
                  showable(textOf(list, q.reference), false),
              "every accepted question is printable");
    for (const std::string_view row : wrappedRows(question, 80)) {
      fuzzCheck(row.find('\n') == std::string_view::npos && cellCount(row) <= 80,
                "a question's rows fit the screen");
    }
    if (q.judging == Judging::Exact || q.judging == Judging::IgnoringCase) {
      for (std::uint32_t i = 0; i < q.answerCount; ++i) {
        const ListedAnswer& listed = list.answers[q.firstAnswer + i];
        if (listed.weight == 0) continue;  // kept for its feedback
        const std::string_view answer = textOf(list, listed.text);
        // "\\*" is a star itself: typed as written, its backslash is one character too many.
        if (q.starIsWildcard && answer.find("\\*") != std::string_view::npos) continue;
        fuzzCheck(!answer.empty() && !whyNeverTyped(answer), "every answer can be typed");
        fuzzCheck(isRightAnswer(list, q, answer), "an answer typed as written is right");
        fuzzCheck(isRightAnswer(list, q, answer, true),
                  "an answer typed as written is right, forgiving");
      }
    }
    if (q.judging == Judging::Choice) {
      fuzzCheck(q.answerCount >= 1 && q.answerCount <= 10, "a choice question has 1 to 10 choices");
      bool anyRight = false;
      for (std::uint32_t i = 0; i < q.answerCount; ++i) {
        anyRight = anyRight || isRightAnswer(list, q, std::string(1, static_cast<char>('a' + i)));
      }
      fuzzCheck(anyRight, "one of the letters is right");
    }
    if (q.judging == Judging::Choices) {
      std::string all;
      for (std::uint32_t i = 0; i < q.answerCount; ++i) {
        if (list.answers[q.firstAnswer + i].weight > 0) all += static_cast<char>('a' + i);
      }
      fuzzCheck(!all.empty() && isRightAnswer(list, q, all), "all the right letters are right");
    }
    if (q.judging == Judging::YesOrNo) {
      fuzzCheck(isRightAnswer(list, q, textOf(list, q.shownAnswer)), "y or n as shown is right");
    }
    if (q.judging == Judging::NumberInRange) {
      for (std::uint32_t i = 0; i < q.answerCount; ++i) {
        const NumberRange& range = list.ranges[q.firstAnswer + i];
        fuzzCheck(compareDecimal(range.low, range.high) <= 0, "a range runs upwards");
      }
    }
  }
}

// A reader reads the same whether its texts are copied or left in the file's bytes; the viewed
// reading keeps the invariants too.
template <typename Reader>
FUZZ_UNTRACED void checkReadingBothWays(std::string_view text, Reader read) {
  const QuestionFileReading copied = read(text, nullptr);
  checkQuestionFileReading(text, copied);
  // The fuzzer's bytes outlive the reading: an owner that owns nothing keeps them well enough.
  const QuestionFileReading viewed = read(text, std::make_shared<int>(0));
  checkQuestionFileReading(text, viewed);
  fuzzCheck(questionListing("f", viewed) == questionListing("f", copied) &&
                checkReport("f", viewed) == checkReport("f", copied) &&
                viewed.errors == copied.errors,
            "views of the file's bytes read as copies do");
}
