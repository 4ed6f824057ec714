/*
 * Checks two independent helpers: the turning of HTML and Markdown into plain text, and exact
 * arithmetic on decimal numbers. Both report what they cannot handle in their result, through a
 * name in unshowable or an empty optional, and the tests cover those ways out along with the plain
 * results.
 */
#include <gtest/gtest.h>

#include <string>

#include "questions/decimal_number.h"
#include "questions/html_text.h"

namespace {

// Entities for 0, 27 and 0x110000, which is past the last Unicode code point, become U+FFFD (EF BF
// BD), so an escape character cannot slip in as a number. Unknown entities, and a < that opens no
// complete tag, stay as written.
TEST(HtmlText, MoodlesMarkupBecomesPlainText) {
  const struct {
    const char* html;
    const char* text;
    // Empty if everything can be shown, otherwise what cannot, with a tag in small letters even
    // when the file has <TABLE>. The text is then not compared.
    const char* unshowable;
  } cases[] = {
      {"<p>Who was <strong>Ruth</strong>'s mother-in-law?</p>", "Who was Ruth's mother-in-law?",
       ""},
      {"<p dir=\"ltr\" style=\"text-align: left;\">A</p><p>B<br>C<br/>D</p>", "A\nB\nC\nD", ""},
      {"<b>b</b> <i>i</i> <em>em</em> <span class=\"x\">s</span> <u>u</u> H<sub>2</sub>O "
       "x<sup>2</sup> <font color=\"red\">f</font> <a href=\"http://x\">link</a>",
       "b i em s u H2O x2 f link", ""},
      {"&quot;&amp;&lt;&gt;&nbsp;&#233;&#xE9;&#XE9;&eacute;&rsquo;&hellip;",
       "\"&<> \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x80\x99\xE2\x80\xA6", ""},
      {"&unknown; & &#; &#x110000; &#0; &#27;",
       "&unknown; & &#; \xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD", ""},
      {"a < b and c>d", "a < b and c>d", ""},
      {"x<!-- a comment <b> -->y<script>alert(1)</script>z<style>p{}</style>", "xyz", ""},
      {"  <p>  spaced \n\t out  </p>  ", "spaced out", ""},
      {"<ul><li>one</li><li>two</li></ul>", "one\ntwo", ""},
      {"Who? <img src=\"@@PLUGINFILE@@/a.png\">", "", "<img>"},
      {"<TABLE><tr><td>1</td></tr></TABLE>", "", "<table>"},
      {"<audio controls src=\"a.mp3\"></audio>", "", "<audio>"},
      {"<p>unclosed <b", "unclosed <b", ""},
  };
  for (const auto& c : cases) {
    const PlainText plain = plainTextOfHtml(c.html);
    EXPECT_EQ(plain.unshowable, c.unshowable) << c.html;
    if (plain.unshowable.empty()) {
      EXPECT_EQ(plain.text, c.text) << c.html;
    }
  }
}

TEST(HtmlText, MarkdownEmphasisAndLinksBecomePlainText) {
  EXPECT_EQ(plainTextOfMarkdown("*Who* went **with** _her_ __then__ `x`").text,
            "Who went with her then x");
  EXPECT_EQ(plainTextOfMarkdown("see [Ruth 1](http://example.org/ruth) now").text,
            "see Ruth 1 now");
  EXPECT_EQ(plainTextOfMarkdown("2 \\* 3").text, "2 * 3");
  EXPECT_EQ(plainTextOfMarkdown("look ![a gleaner](g.png)").unshowable, "an image");
}

// Numbers as written: exact, whatever their size or their number of places.
TEST(DecimalNumber, ReadsComparesAndAddsExactly) {
  // Dereferences without a check, so it is only for texts that parse; the bad ones go to
  // parseDecimal directly.
  auto number = [](const char* text) { return *parseDecimal(text); };
  // "1e100001" is well formed but its exponent is refused for its size. Spaces are refused too, so
  // a caller has to trim first.
  for (const char* bad : {"", "+", "-", ".", "e5", "1e", "1e+", "1.2.3", "0x10", "inf", "nan",
                          "1,5", "1e100001", " 1"}) {
    EXPECT_EQ(parseDecimal(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(number("2"), number("2.000"));
  EXPECT_EQ(number("1e3"), number("1000"));
  EXPECT_EQ(number(".5"), number("0.5e0"));
  EXPECT_EQ(number("-0"), number("0"));
  // As doubles these two would be the same number; here the seventeenth place still counts.
  EXPECT_EQ(compareDecimal(number("0.1"), number("0.10000000000000001")), -1);
  EXPECT_EQ(compareDecimal(number("-3"), number("-2.5")), -1);
  EXPECT_EQ(compareDecimal(number("1e308"), number("1.7976931348623157e308")), -1);
  EXPECT_EQ(compareDecimal(number("5"), number("-7")), 1);
  EXPECT_EQ(*addDecimal(number("0.1"), number("0.2"), 40), number("0.3"));
  EXPECT_EQ(*addDecimal(number("10"), negated(number("0.25")), 40), number("9.75"));
  EXPECT_EQ(*addDecimal(number("-1"), number("1"), 40), number("0"));
  EXPECT_EQ(*addDecimal(number("999"), number("1"), 40), number("1000"));
  // The exact sum needs 300 places, far over the limit of 40 passed in, and the result is empty,
  // not rounded.
  EXPECT_EQ(addDecimal(number("1"), number("1e-300"), 40), std::nullopt);  // too many places
}

}  // namespace
