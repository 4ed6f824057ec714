/*
 * Finds direct children and attributes by exact, case-sensitive name; results point into the
 * element.
 */
#include "questions/xml_document.h"

const XmlElement* childNamed(const XmlElement& element, std::string_view name) {
  for (const XmlElement& child : element.children) {
    if (child.name == name) return &child;
  }
  return nullptr;
}

std::string_view attributeOf(const XmlElement& element, std::string_view name) {
  for (const auto& [key, value] : element.attributes) {
    if (key == name) return value;
  }
  // An attribute present but blank gives empty too.
  return {};
}
