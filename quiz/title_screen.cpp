#include "quiz/title_screen.h"

#include <array>
#include <string_view>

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
