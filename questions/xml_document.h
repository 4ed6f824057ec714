#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "questions/question_list.h"

// An XML document as the question readers walk it: elements with their attributes, their own text
// (text and CDATA, joined) and their child elements, each with its line in the file.
struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;
  std::vector<XmlElement> children;
  int line = 0;
};

struct XmlParse {
  std::vector<XmlElement> root;  // the root element, or none when the text is no well-formed XML
  std::vector<FileNote> errors;  // what the parser found wrong, by line
};

// Parses the text, reading nothing else: no network, no external entity, no DTD is loaded, and an
// entity the document declares itself is not expanded, so that a file cannot make the game read
// another one or grow without end. Nothing is printed: every complaint is in `errors`.
XmlParse parseXmlDocument(std::string_view text);

// The element's first child with that name; null when it has none.
const XmlElement* childNamed(const XmlElement& element, std::string_view name);
// The attribute's value; empty when the element has none of that name.
std::string_view attributeOf(const XmlElement& element, std::string_view name);
