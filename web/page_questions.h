#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "questions/question_list.h"

// A question file the player gave the page, read by the game's own readers: the questions, or
// nothing and the same "NAME:LINE: ..." messages as on the desktop. `messages` also says how
// many questions a good file holds and which it leaves out.
struct PageQuestions {
  std::optional<QuestionFileReading> reading;
  std::string messages;
  std::string name;  // the file's name as messages show it
};

// With a `category`, only the questions under it (a file without it is refused, as on the
// desktop).
PageQuestions readPageQuestions(std::string_view fileName, std::string_view text,
                                std::string_view category = {});
