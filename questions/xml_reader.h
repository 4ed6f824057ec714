#pragma once

#include <string_view>

#include "questions/question_list.h"

// Reads a question file in Moodle XML, the format a learning platform's question bank exports:
// <quiz> holding <question type="...">s, each with its <name>, <questiontext> (HTML, Markdown or
// plain, as its format says; HTML made plain), <generalfeedback> and answers:
// - category: the category of the questions after it;
// - shortanswer: any answer weighed above 0 right, letter case as <usecase> says, "*" standing
//   for any run of characters;
// - multichoice: one right choice (<single>true</single>) or several, whose weights add up;
// - truefalse: asked with " (y/n)";
// - numerical: a number within an answer's tolerance right, "*" the feedback for any other;
// - each answer's <feedback>, and <incorrectfeedback> for a wrong one without its own;
// - a general feedback that cites scripture is the reference, any other is said after the verdict.
// A question with an image, and the other types (essay, description, matching, ...), are left
// out by kind. Every problem is noted with its line.
QuestionFileReading readMoodleXmlQuestions(std::string_view text);

// Whether the text is an XML document whose root is <quiz>: its first element, after the XML
// declaration and any comments.
bool looksLikeMoodleXml(std::string_view text);
