#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "questions/question_list.h"

// What every question file must be as text, whatever its format.

// The text without the byte-order mark that some editors put at its start.
std::string_view withoutByteOrderMark(std::string_view text);

// The text as a reader reads it: without its byte-order mark, and in composed form (NFC), so that
// a file saved decomposed (macOS) reads as the same text typed; `storage` holds the composed copy
// when one is needed.
std::string_view composedText(std::string_view text, std::string& storage);

// Notes, one per line at most, each line that is not valid UTF-8 or holds a control character
// (anything below a space but the tab and the line ends, DEL, and U+0080 to U+009F): a file's
// text is shown on the terminal, and must never be able to drive it. A carriage return counts
// as a line end only before a line feed or where it stands alone.
void findUnshowableText(std::string_view text, std::vector<FileNote>& errors);

// A piece of a file's text as a message quotes it, in double quotes: cut short after 40
// characters, written as shownText (text/shown_text.h) writes it, so that a message about a
// broken file cannot drive the terminal either.
std::string quoted(std::string_view text);

// The text with each tab and each line end (CR LF, LF or CR) made one space, as a question or a
// reference that a file writes over several lines is shown on one.
std::string onOneLine(std::string_view text);

// A question as the answer line asks it: the line shows its own "? " after the question, so a
// question mark that ends the file's text (and the spaces after it) is left out.
std::string_view withoutFinalQuestionMark(std::string_view question);

// Whether the text cites scripture: a book's name (up to three words, a number before it
// allowed: "1 Kings", "Song of Songs", "Lev.") and a chapter, a verse after a colon and ranges
// allowed ("Ruth 1:4", "Genesis 25:9-10"), then nothing, or a note after " --", ";" or " (".
// A general feedback that is one is shown as the question's reference; any other as feedback.
bool isScriptureReference(std::string_view text);
