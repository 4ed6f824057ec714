#include "questions/question_list.h"

#include <cstdint>
#include <utility>

std::string_view textOf(const QuestionList& list, TextSpan span) {
  if ((span.offset & InFileBytes) != 0) {
    return list.fileBytes.substr(span.offset & ~InFileBytes, span.size);
  }
  return std::string_view(list.texts).substr(span.offset, span.size);
}

void keepFileBytes(QuestionList& list, std::string_view bytes, std::shared_ptr<const void> owner) {
  if (bytes.size() >= InFileBytes) return;  // beyond what a span can point into: copied instead
  list.fileBytes = bytes;
  list.fileOwner = std::move(owner);
}

TextSpan keepText(QuestionList& list, std::string_view text) {
  // Compared as addresses, which any two pointers may be, where `<` on pointers into different
  // objects need not order them: one unsigned test says whether the text starts in the file, one
  // more whether it ends there.
  const auto offset = reinterpret_cast<std::uintptr_t>(text.data()) -
                      reinterpret_cast<std::uintptr_t>(list.fileBytes.data());
  if (!list.fileBytes.empty() && offset <= list.fileBytes.size() &&
      text.size() <= list.fileBytes.size() - offset) {
    return {static_cast<std::uint32_t>(offset) | InFileBytes,
            static_cast<std::uint32_t>(text.size())};
  }
  const TextSpan span{static_cast<std::uint32_t>(list.texts.size()),
                      static_cast<std::uint32_t>(text.size())};
  list.texts += text;
  return span;
}

bool endsInOwnPunctuation(std::string_view question) {
  constexpr std::string_view Punctuation = ".:!?;";
  return !question.empty() && Punctuation.find(question.back()) != std::string_view::npos;
}

int questionCount(const QuestionList& list) { return static_cast<int>(list.questions.size()); }

AskedQuestion fetchQuestion(const QuestionList& list, int recordNumber) {
  const ListedQuestion& question = list.questions[static_cast<std::size_t>(recordNumber - 1)];
  AskedQuestion asked{textOf(list, question.question),
                      textOf(list, question.shownAnswer),
                      textOf(list, question.reference),
                      textOf(list, question.generalFeedback),
                      {},
                      false,
                      list.source == QuestionSource::File};
  if (question.judging == Judging::Choice || question.judging == Judging::Choices) {
    int right = 0;
    for (std::uint32_t i = 0; i < question.answerCount; ++i) {
      const ListedAnswer& choice = list.answers[question.firstAnswer + i];
      asked.choices.push_back(textOf(list, choice.text));
      right += choice.weight > 0 ? 1 : 0;
    }
    // One right choice among several to tick is asked as any other choice.
    asked.severalRight = question.judging == Judging::Choices && right > 1;
  }
  return asked;
}
