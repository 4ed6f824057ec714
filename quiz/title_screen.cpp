#include "quiz/title_screen.h"

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct TitleLine {
  std::string_view text;
  bool emptyLineAfter;
};

// The rule about answer case is longer than a row on purpose: the console
// starts it on a fresh row and wraps "   letter of names." under the rules.
constexpr std::array<TitleLine, 17> TitleLines{{
    {"                    T A L V E R I N", false},
    {"                    ---------------", true},
    {"This game tests your knowledge of the Hebrew Bible.", false},
    {"If you like it, a contribution of $5, or whatever you can afford,", false},
    {"would be appreciated, and will encourage future editions. Send to:", true},
    {"                  The Talverin Players", false},
    {"                  Post Box 250", false},
    {"                  Hollowmere 00250", true},
    {"RULES:", false},
    {"------", false},
    {"1. All answers must be one word, spelled correctly.", false},
    {"   (If your spelling is different from ours, you will be counted wrong. Sorry!)", false},
    {"2. If the answer is a number, enter it in numerals.", false},
    {"3. Enter word answers in lower case, with no period afterwards. Capitalize first   letter "
     "of names.",
     false},
    {"4. You may copy, change and share this quiz freely under its MIT licence.", false},
    {"   Questions and suggestions are welcome by post at the address above.", false},
    {"   Talverin is made and owned by The Talverin Players.", true},
}};

}  // namespace

void showTitleScreen(TextConsole& console) {
  for (const TitleLine& line : TitleLines) {
    printText(console, line.text);
    endLine(console);
    if (line.emptyLineAfter) endLine(console);
  }
}

namespace {

// The maker's notice that closes every title screen.
constexpr std::size_t NoticeLines = 3;
constexpr std::size_t FirstNoticeLine = TitleLines.size() - NoticeLines;

std::string_view withoutFolderAndEnding(std::string_view name) {
  const std::size_t slash = name.find_last_of('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return name;
}

// The rules that fit the kinds of question the file holds, in the order a player meets them.
std::vector<std::string> rulesFor(const QuestionList& list, bool forgiving) {
  std::set<Judging> kinds;
  for (const ListedQuestion& q : list.questions) kinds.insert(q.judging);
  std::vector<std::string> rules;
  if (kinds.count(Judging::Exact) != 0) {
    rules.emplace_back(forgiving ? "Type each answer as the file spells it."
                                 : "Type each answer as the file spells it, capitals included.");
  }
  if (kinds.count(Judging::IgnoringCase) != 0) {
    rules.emplace_back("Type each answer as the file spells it; capitals do not count.");
  }
  if (kinds.count(Judging::NumberInRange) != 0) {
    rules.emplace_back("If the answer is a number, enter it in numerals.");
  }
  if (kinds.count(Judging::Choice) != 0 || kinds.count(Judging::Choices) != 0) {
    rules.emplace_back("For a multiple choice, type the letter of your choice, or its text.");
  }
  if (kinds.count(Judging::Choices) != 0) {
    rules.emplace_back("Where several choices are right, type all their letters, as \"ac\".");
  }
  if (kinds.count(Judging::YesOrNo) != 0) {
    rules.emplace_back("Answer a true-or-false question with y or n.");
  }
  if (forgiving) {
    rules.emplace_back("Capitals, accents and spaces around an answer do not count.");
  }
  return rules;
}

}  // namespace

std::string fileTitle(const QuestionList& questions) {
  if (!questions.name.empty()) return std::string(withoutFolderAndEnding(questions.name));
  for (std::size_t i = 1; i < questions.categories.size(); ++i) {
    std::string_view path = questions.categories[i];
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    if (!path.empty()) return std::string(path);
  }
  return "your questions";
}

void showFileTitleScreen(TextConsole& console, const QuestionList& questions, bool forgiving) {
  printText(console, TitleLines[0].text);
  endLine(console);
  printText(console, TitleLines[1].text);
  endLine(console);
  endLine(console);
  const std::size_t count = questions.questions.size();
  printText(console, "This game asks the " + std::to_string(count) +
                         (count == 1 ? " question of " : " questions of ") + fileTitle(questions) +
                         ".");
  endLine(console);
  endLine(console);
  printText(console, "RULES:");
  endLine(console);
  printText(console, "------");
  endLine(console);
  int number = 0;
  for (const std::string& rule : rulesFor(questions, forgiving)) {
    printText(console, std::to_string(++number) + ". " + rule);
    endLine(console);
  }
  endLine(console);
  for (std::size_t i = FirstNoticeLine; i < TitleLines.size(); ++i) {
    // The notice's rule number follows the file's own rules.
    std::string_view text = TitleLines[i].text;
    if (i == FirstNoticeLine) {
      printText(console, std::to_string(++number) + "." + std::string(text.substr(text.find(' '))));
    } else {
      printText(console, text);
    }
    endLine(console);
  }
  endLine(console);
}
