#pragma once

#include <string>
#include <string_view>

// The plain text of a question file's formatted text, as the terminal can show it.

struct PlainText {
  std::string text;
  // Not empty: the text needs what a terminal cannot show, and this names it ("<img>", "<table>",
  // "an image"); the text is then of no use.
  std::string unshowable;
};

// HTML as Moodle's editor writes it: paragraphs, divisions, list items and line breaks become
// spaces; inline tags (b, i, em, strong, span, u, sub, sup, font, a and the like) are dropped with
// their text kept; comments, scripts and styles are dropped whole; the character references
// (&quot; &amp; &lt; &gt; &nbsp; &#NNN; &#xHH; and the named ones the editor writes) are decoded.
// Runs of white space become one space. A reference to a control character, a surrogate or
// nothing becomes U+FFFD. An image, a table, sound, video or an embedded object is unshowable.
PlainText plainTextOfHtml(std::string_view html);

// Markdown: emphasis (*, **, _, __) and code marks dropped, a link [text](address) as its text,
// backslash escapes as the character; an image ![alt](address) is unshowable.
PlainText plainTextOfMarkdown(std::string_view markdown);
