/*
 * Turns formatted question text, HTML or markdown, into one string a terminal can print, in a
 * single pass from front to back. Between HTML tags, appendDecoded resolves the character
 * references and hands the rest to appendCollapsed; the tags themselves are dropped, made a line
 * break, or end the reading. Both append to one output string, and appendCollapsed looks at its
 * last character, so white space collapses across tags and references too. A caller must test
 * unshowable before it uses the text.
 */
#include "questions/html_text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "text/letter_case.h"
#include "text/utf8.h"

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;
// The longest numeric references in range, "#1114111" and "#x10FFFF", have 8 characters without
// leading zeros. A name much longer than this is never looked up, so it must grow with the table
// below.
constexpr std::size_t LongestEntityName = 8;

// Tags whose content the terminal cannot show.
constexpr std::array<std::string_view, 12> UnshowableTags{"img",    "table",  "audio",   "video",
                                                          "iframe", "object", "embed",   "svg",
                                                          "math",   "canvas", "picture", "frame"};
// Tags that break the text, as a paragraph does: made a space.
constexpr std::array<std::string_view, 18> BreakingTags{
    "p",  "br", "div", "li", "ul",         "ol",  "h1", "h2", "h3",
    "h4", "h5", "h6",  "hr", "blockquote", "pre", "dl", "dt", "dd"};
// Tags dropped with everything inside them.
constexpr std::array<std::string_view, 3> HiddenTags{"script", "style", "head"};

// The named character references Moodle's editor and HTML's Latin-1 set write.
constexpr std::pair<std::string_view, char32_t> NamedEntities[] = {
    {"AElig", 0xC6},   {"Aacute", 0xC1},   {"Acirc", 0xC2},    {"Agrave", 0xC0},
    {"Aring", 0xC5},   {"Atilde", 0xC3},   {"Auml", 0xC4},     {"Ccedil", 0xC7},
    {"ETH", 0xD0},     {"Eacute", 0xC9},   {"Ecirc", 0xCA},    {"Egrave", 0xC8},
    {"Euml", 0xCB},    {"Iacute", 0xCD},   {"Icirc", 0xCE},    {"Igrave", 0xCC},
    {"Iuml", 0xCF},    {"Ntilde", 0xD1},   {"OElig", 0x152},   {"Oacute", 0xD3},
    {"Ocirc", 0xD4},   {"Ograve", 0xD2},   {"Oslash", 0xD8},   {"Otilde", 0xD5},
    {"Ouml", 0xD6},    {"THORN", 0xDE},    {"Uacute", 0xDA},   {"Ucirc", 0xDB},
    {"Ugrave", 0xD9},  {"Uuml", 0xDC},     {"Yacute", 0xDD},   {"aacute", 0xE1},
    {"acirc", 0xE2},   {"acute", 0xB4},    {"aelig", 0xE6},    {"agrave", 0xE0},
    {"amp", '&'},      {"apos", '\''},     {"aring", 0xE5},    {"atilde", 0xE3},
    {"auml", 0xE4},    {"bdquo", 0x201E},  {"brvbar", 0xA6},   {"bull", 0x2022},
    {"ccedil", 0xE7},  {"cedil", 0xB8},    {"cent", 0xA2},     {"copy", 0xA9},
    {"curren", 0xA4},  {"dagger", 0x2020}, {"deg", 0xB0},      {"divide", 0xF7},
    {"eacute", 0xE9},  {"ecirc", 0xEA},    {"egrave", 0xE8},   {"eth", 0xF0},
    {"euml", 0xEB},    {"euro", 0x20AC},   {"frac12", 0xBD},   {"frac14", 0xBC},
    {"frac34", 0xBE},  {"gt", '>'},        {"hellip", 0x2026}, {"iacute", 0xED},
    {"icirc", 0xEE},   {"iexcl", 0xA1},    {"igrave", 0xEC},   {"iquest", 0xBF},
    {"iuml", 0xEF},    {"laquo", 0xAB},    {"ldquo", 0x201C},  {"lsaquo", 0x2039},
    {"lsquo", 0x2018}, {"lt", '<'},        {"macr", 0xAF},     {"mdash", 0x2014},
    {"micro", 0xB5},   {"middot", 0xB7},   {"nbsp", ' '},      {"ndash", 0x2013},
    {"not", 0xAC},     {"ntilde", 0xF1},   {"oacute", 0xF3},   {"ocirc", 0xF4},
    {"oelig", 0x153},  {"ograve", 0xF2},   {"ordf", 0xAA},     {"ordm", 0xBA},
    {"oslash", 0xF8},  {"otilde", 0xF5},   {"ouml", 0xF6},     {"para", 0xB6},
    {"plusmn", 0xB1},  {"pound", 0xA3},    {"quot", '"'},      {"raquo", 0xBB},
    {"rdquo", 0x201D}, {"reg", 0xAE},      {"rsaquo", 0x203A}, {"rsquo", 0x2019},
    {"sbquo", 0x201A}, {"sect", 0xA7},     {"shy", 0xAD},      {"sup1", 0xB9},
    {"sup2", 0xB2},    {"sup3", 0xB3},     {"szlig", 0xDF},    {"thorn", 0xFE},
    {"times", 0xD7},   {"trade", 0x2122},  {"uacute", 0xFA},   {"ucirc", 0xFB},
    {"ugrave", 0xF9},  {"uml", 0xA8},      {"uuml", 0xFC},     {"yacute", 0xFD},
    {"yen", 0xA5},     {"yuml", 0xFF},
};

// These three tests know ASCII only. The bytes of a multi-byte UTF-8 character are all 0x80 or
// above, so none of them is mistaken for a space, a letter or a digit.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The comparison is exact, so the name must come in small letters, as the tables hold it.
template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Adds text, with white space runs made one space; `breaking` text (a "<br>") is a line break,
// kept once.
void appendCollapsed(std::string& out, std::string_view text, bool breaking = false) {
  for (const char c : text) {
    // A break replaces the spaces before it and is not added at the start or after another break:
    // "a <br><br> b" becomes "a", one line break and "b".
    if (breaking) {
      while (!out.empty() && out.back() == ' ') out.pop_back();
      if (!out.empty() && out.back() != '\n') out += '\n';
    } else if (isSpace(c)) {
      if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
    } else {
      out += c;
    }
  }
}

// A decoded space must collapse like a written one: "&nbsp;" is ' ' in the table, so "a&nbsp; b"
// keeps one space.
void appendCharacter(std::string& out, char32_t character) {
  if (character == ' ') {
    appendCollapsed(out, " ");
    return;
  }
  // UTF-8 cannot encode surrogates, and control characters could drive the terminal. "&#10;" is
  // therefore U+FFFD and no line break.
  const bool usable = character >= 0x20 && character != 0x7F &&
                      !(character >= 0x80 && character <= 0x9F) &&
                      !(character >= 0xD800 && character <= 0xDFFF) && character <= 0x10FFFF;
  appendUtf8(out, usable ? character : ReplacementCharacter);
}

// A character reference at the front of `text` ("&amp;", "&#233;", "&#xE9;"): its character and
// its length, or nothing when `text` does not begin with one (then the "&" is itself).
std::optional<std::pair<char32_t, std::size_t>> characterReference(std::string_view text) {
  const std::size_t end = text.find(';', 1);
  // A ";" more than 10 bytes from the "&" belongs to later text. A nearer one must still close a
  // known name: "& A;" gives the name " A", which matches nothing.
  if (end == std::string_view::npos || end > LongestEntityName + 2) return std::nullopt;
  const std::string_view name = text.substr(1, end - 1);
  if (name.size() >= 2 && name.front() == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : digits) {
      std::uint32_t digit = 0;
      if (isDigit(c)) {
        digit = static_cast<std::uint32_t>(c - '0');
      } else if (hex && c >= 'a' && c <= 'f') {
        digit = static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (hex && c >= 'A' && c <= 'F') {
        digit = static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
      // "#233" goes 2, 23, 233, which is 0xE9. The cap on the next line also keeps 32 bits from
      // wrapping: 0x110000 times 16 still fits, and is capped again at the next digit.
      value = value * (hex ? 16u : 10u) + digit;
      if (value > 0x10FFFF) value = 0x110000;  // beyond every character, and kept there
    }
    // The length counts the "&" and the ";": in "&#233;" the ";" is at 5 and the length is 6.
    return std::pair{value == 0 ? ReplacementCharacter : static_cast<char32_t>(value), end + 1};
  }
  // Letter case matters here: "Eacute" and "eacute" are different letters.
  for (const auto& [entity, character] : NamedEntities) {
    if (entity == name) return std::pair{character, end + 1};
  }
  return std::nullopt;
}

// Appends text with its character references decoded.
void appendDecoded(std::string& out, std::string_view text) {
  // Decoded characters are not read again, so "&amp;lt;" gives "&lt;" and not "<".
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t amp = text.find('&', at);
    appendCollapsed(out, text.substr(at, amp == std::string_view::npos ? amp : amp - at));
    if (amp == std::string_view::npos) return;
    if (const auto reference = characterReference(text.substr(amp))) {
      appendCharacter(out, reference->first);
      at = amp + reference->second;
    } else {
      out += '&';
      at = amp + 1;
    }
  }
}

std::string trimmedCopy(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
  const std::size_t first = text.find_first_not_of(" \n");
  return first == std::string::npos ? std::string() : text.substr(first);
}

}  // namespace

PlainText plainTextOfHtml(std::string_view html) {
  PlainText plain;
  std::string& out = plain.text;
  std::size_t at = 0;
  while (at < html.size()) {
    const std::size_t open = html.find('<', at);
    // With no "<" left, npos as the length takes the rest of the text.
    appendDecoded(out, html.substr(at, open == std::string_view::npos ? open : open - at));
    if (open == std::string_view::npos) break;
    at = open;
    // This comes before the test for declarations, which end at their first ">", while a comment
    // may hold one: "<!-- a > b -->". A comment left open takes the rest of the text with it.
    if (html.substr(at).starts_with("<!--")) {
      const std::size_t end = html.find("-->", at + 4);
      at = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    const bool closing = at + 1 < html.size() && html[at + 1] == '/';
    const std::size_t nameStart = at + (closing ? 2 : 1);
    std::size_t nameEnd = nameStart;
    while (nameEnd < html.size() && (isLetter(html[nameEnd]) || isDigit(html[nameEnd]))) {
      ++nameEnd;
    }
    // "<!DOCTYPE html>" and the like yield an empty name, which is in no table, so they are simply
    // dropped.
    const bool declaration =
        !closing && at + 1 < html.size() && (html[at + 1] == '!' || html[at + 1] == '?');
    const bool tag = nameEnd > nameStart && isLetter(html[nameStart]);
    const std::size_t close = html.find('>', at + 1);
    // A tag that no ">" closes is text too. Moving on by one byte lets what follows the "<" be
    // read as usual.
    if ((!tag && !declaration) || close == std::string_view::npos) {
      out += '<';  // a "<" that begins no tag is text ("a < b")
      ++at;
      continue;
    }
    const std::string name = withSmallLetters(html.substr(nameStart, nameEnd - nameStart));
    at = close + 1;
    // Reading stops at the first such tag, and the text gathered so far stays untrimmed.
    if (listed(UnshowableTags, name)) {
      plain.unshowable = "<" + name + ">";
      return plain;
    }
    // A stray closing tag hides nothing and is dropped like an inline one.
    if (!closing && listed(HiddenTags, name)) {
      const std::string end = "</" + name;
      std::size_t found = at;
      // The end tags of other elements, such as a "</b>" in a script's string, are stepped over.
      // Without an end tag the rest of the text is hidden.
      for (;; ++found) {
        found = html.find("</", found);
        if (found == std::string_view::npos ||
            withSmallLetters(html.substr(found, end.size())) == end) {
          break;
        }
      }
      if (found == std::string_view::npos) {
        at = html.size();
      } else {
        const std::size_t after = html.find('>', found);
        at = after == std::string_view::npos ? html.size() : after + 1;
      }
      continue;
    }
    // Opening and closing tags both break, and the breaks merge: "<p>a</p><p>b</p>" gives two
    // lines. A tag in no table, such as "b", does not even add a space.
    if (listed(BreakingTags, name)) appendCollapsed(out, "\n", true);
  }
  plain.text = trimmedCopy(std::move(plain.text));
  return plain;
}

PlainText plainTextOfMarkdown(std::string_view markdown) {
  PlainText plain;
  std::string& out = plain.text;
  for (std::size_t at = 0; at < markdown.size(); ++at) {
    const char c = markdown[at];
    // Escapes come first, so that an escaped mark is not taken for a real one: "\![" starts no
    // image.
    if (c == '\\' && at + 1 < markdown.size() &&
        std::string_view("\\`*_{}[]()#+-.!").find(markdown[at + 1]) != std::string_view::npos) {
      out += markdown[++at];
      continue;
    }
    if (c == '!' && at + 1 < markdown.size() && markdown[at + 1] == '[') {
      plain.unshowable = "an image";
      return plain;
    }
    // Marks are dropped one by one without a look at their pairing, so "**" needs no case of its
    // own.
    if (c == '*' || c == '_' || c == '`') continue;
    // Without "](" and a later ")" the bracket is kept as text: "[x] done" stays as it is.
    if (c == '[') {
      const std::size_t end = markdown.find(']', at + 1);
      if (end != std::string_view::npos && end + 1 < markdown.size() && markdown[end + 1] == '(') {
        const std::size_t paren = markdown.find(')', end + 2);
        if (paren != std::string_view::npos) {
          const PlainText inner = plainTextOfMarkdown(markdown.substr(at + 1, end - at - 1));
          if (!inner.unshowable.empty()) return inner;
          out += inner.text;
          // The loop's own step then moves past the ")".
          at = paren;
          continue;
        }
      }
    }
    // Unlike in HTML, a line feed in the source is a real line break here.
    if (isSpace(c)) {
      appendCollapsed(out, std::string_view(&c, 1), c == '\n');
    } else {
      out += c;
    }
  }
  plain.text = trimmedCopy(std::move(plain.text));
  return plain;
}
