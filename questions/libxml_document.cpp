// The XML parser behind parseXmlDocument: libxml2, told to read nothing but the text it is given.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <memory>

#include "questions/xml_document.h"

namespace {

// The complaints of one parse, by line; the first few say enough.
constexpr std::size_t ComplaintsKept = 32;

void collectError(void* context, xmlErrorPtr error) {
  auto& errors = *static_cast<std::vector<FileNote>*>(context);
  if (error == nullptr || error->level == XML_ERR_WARNING || errors.size() >= ComplaintsKept)
    return;
  std::string what = error->message != nullptr ? error->message : "not well-formed XML";
  while (!what.empty() && (what.back() == '\n' || what.back() == ' ')) what.pop_back();
  errors.push_back({error->line, "not well-formed XML: " + what});
}

// libxml2 prints what it has no handler for: a parse prints nothing.
void ignoreGenericError(void*, const char*, ...) {}

std::string contentOf(const xmlNode* node) {
  return node->content != nullptr ? reinterpret_cast<const char*>(node->content) : "";
}

XmlElement elementOf(const xmlNode* node) {
  XmlElement element;
  element.name = reinterpret_cast<const char*>(node->name);
  element.line = static_cast<int>(xmlGetLineNo(node));
  for (const xmlAttr* attribute = node->properties; attribute != nullptr;
       attribute = attribute->next) {
    std::string value;
    for (const xmlNode* part = attribute->children; part != nullptr; part = part->next) {
      if (part->type == XML_TEXT_NODE) value += contentOf(part);
    }
    element.attributes.emplace_back(reinterpret_cast<const char*>(attribute->name), value);
  }
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) {
      element.children.push_back(elementOf(child));
    } else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
      element.text += contentOf(child);
    }
    // An entity reference stays unexpanded: its text is not the file's to give.
  }
  return element;
}

struct DocumentFree {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
struct ContextFree {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

}  // namespace

XmlParse parseXmlDocument(std::string_view text) {
  XmlParse parse;
  if (text.size() > static_cast<std::size_t>(INT_MAX)) {
    parse.errors.push_back({0, "a file too large to read as XML"});
    return parse;
  }
  const std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
  if (!context) {
    parse.errors.push_back({0, "no memory to read the XML"});
    return parse;
  }
  xmlSetGenericErrorFunc(nullptr, ignoreGenericError);
  xmlSetStructuredErrorFunc(&parse.errors, collectError);
  // No XML_PARSE_NOENT and no XML_PARSE_DTDLOAD: entities stay unexpanded and no DTD is fetched.
  constexpr int Options = XML_PARSE_NONET | XML_PARSE_BIG_LINES | XML_PARSE_NOWARNING;
  // The text is UTF-8 by the time it is parsed, whatever its declaration says: read as such, the
  // same in every build, with or without libxml2's converters.
  const std::unique_ptr<xmlDoc, DocumentFree> document(xmlCtxtReadMemory(
      context.get(), text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", Options));
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  xmlSetGenericErrorFunc(nullptr, nullptr);
  if (!document || !parse.errors.empty()) {
    if (parse.errors.empty()) parse.errors.push_back({0, "not well-formed XML"});
    return parse;
  }
  if (const xmlNode* root = xmlDocGetRootElement(document.get())) {
    parse.root.push_back(elementOf(root));
  }
  return parse;
}
