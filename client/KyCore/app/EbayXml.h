#pragma once

#include <QString>
#include <pugixml.hpp>

#include "foundation/base/Dictionary.h"

// Small readers shared by the item-specifics classes that read the domain files.
// Only their sources include this header.
namespace ky::ebayxml {

// The element's text, trimmed (the empty text for a missing element).
inline QString text(const pugi::xml_node& node) { return QString::fromUtf8(node.text().get()).trimmed(); }
// The element's text as the file has it.
inline QString rawText(const pugi::xml_node& node) { return QString::fromUtf8(node.text().get()); }
inline QString attribute(const pugi::xml_node& node, const char* name) {
  return QString::fromUtf8(node.attribute(name).value()).trimmed();
}

// Adds (VId -> display text) for each child element of `list`; false with the
// reason when a value id repeats.
inline bool readChoices(const pugi::xml_node& list, Dictionary& choices, QString* why) {
  for (pugi::xml_node c = list.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    const QString id = attribute(c, "VId");
    if (!choices.Add(id, Variant(text(c)))) {
      if (why) *why = QStringLiteral("the choice id '") + id + QStringLiteral("' repeats");
      return false;
    }
  }
  return true;
}

}  // namespace ky::ebayxml
