#include "foundation/records/DatFieldCursor.h"

#include <pugixml.hpp>

#include <cstring>

namespace ky {

thread_local DatFieldCursor* DatFieldCursor::s_current = nullptr;

namespace {
pugi::xml_node nextElement(pugi::xml_node n) {
  for (n = n.next_sibling();; n = n.next_sibling()) {
    const pugi::xml_node_type t = n.type();  // node_null past the last one
    if (t == pugi::node_element || t == pugi::node_null) return n;
  }
}

pugi::xml_node firstElement(const pugi::xml_node& parent) {
  pugi::xml_node n = parent.first_child();
  return n && n.type() != pugi::node_element ? nextElement(n) : n;
}

bool nameIs(const char* utf8, const QString& tag) { return DatFieldCursor::sameName(utf8, tag); }
bool nameIs(const char* utf8, const QByteArray& asciiTag) { return std::strcmp(utf8, asciiTag.constData()) == 0; }

template <class Tag>
pugi::xml_node search(const pugi::xml_node& parentNode, const Tag& tag) {
  for (pugi::xml_node c = parentNode.first_child(); c; c = c.next_sibling()) {
    const char* name = c.name();
    if (*name && nameIs(name, tag)) return c;  // nodes without a name never match
  }
  return pugi::xml_node();
}
}  // namespace

DatFieldCursor::DatFieldCursor(const pugi::xml_node& recordElement)
    : m_record(recordElement.internal_object()),
      m_recordNode(&recordElement),
      m_next(firstElement(recordElement).internal_object()),
      m_outer(s_current) {
  s_current = this;
}

DatFieldCursor::~DatFieldCursor() { s_current = m_outer; }

template <class Tag>
pugi::xml_node DatFieldCursor::findTag(const pugi::xml_node& parentNode, const Tag& tag) {
  DatFieldCursor* c = s_current;
  if (!c || c->m_record != parentNode.internal_object()) return search(parentNode, tag);
  const pugi::xml_node next(c->m_next);
  pugi::xml_node found;
  if (nameIs(next.name(), tag)) found = next;  // a null node's name is empty, as no tag
  else found = search(parentNode, tag);
  if (found) c->m_next = nextElement(found).internal_object();
  c->m_found = found.internal_object();
  return found;
}

pugi::xml_node DatFieldCursor::find(const pugi::xml_node& parentNode, const QString& tag) {
  return findTag(parentNode, tag);
}

pugi::xml_node DatFieldCursor::find(const pugi::xml_node& parentNode, const QByteArray& asciiTag) {
  if (asciiTag.isEmpty()) return pugi::xml_node();  // as a search for an empty name
  return findTag(parentNode, asciiTag);
}

bool DatFieldCursor::takeNext(const QByteArray& asciiTag, pugi::xml_node* element, dattext::ElementBytes* value) {
  // The element after the last one found, nearly always this field's own: taken
  // with as few steps as the XML reader allows (each is a call into it).
  const pugi::xml_node next(m_next);
  if (asciiTag.isEmpty() || std::strcmp(next.name(), asciiTag.constData()) != 0) return false;
  m_found = m_next;
  // The following sibling is tried next; should it be no element, its name is
  // empty and the next field's look-up takes the general way.
  m_next = next.next_sibling().internal_object();
  const char* text = next.child_value();
  const int depth = text[0] != '\t' ? 0 : m_depth >= 0 ? m_depth : depthOf(next);
  *value = dattext::valueBytes(text, depth);
  *element = next;
  return true;
}

bool DatFieldCursor::findValueElsewhere(const pugi::xml_node& parentNode, const QByteArray& asciiTag,
                                        pugi::xml_node* element, dattext::ElementBytes* value) {
  DatFieldCursor* c = s_current;
  // Another node object of the record's element.
  if (c && &parentNode != c->m_recordNode && c->m_record == parentNode.internal_object() &&
      c->takeNext(asciiTag, element, value))
    return true;
  const pugi::xml_node found = find(parentNode, asciiTag);
  if (!found) return false;
  *value = dattext::elementBytes(found);
  *element = found;
  return true;
}

int DatFieldCursor::depthOf(const pugi::xml_node& element) {
  DatFieldCursor* c = s_current;
  if (c && c->m_depth >= 0 && element.internal_object() == c->m_found) return c->m_depth;  // a field's own element
  const pugi::xml_node parent = element.parent();
  if (c && c->m_depth >= 0 && parent.internal_object() == c->m_record) return c->m_depth;
  int depth = 0;
  for (pugi::xml_node p = parent; p && p.type() == pugi::node_element; p = p.parent()) ++depth;
  if (c && parent.internal_object() == c->m_record) c->m_depth = depth;
  return depth;
}

bool DatFieldCursor::sameName(const char* utf8, QStringView name) {
  const char16_t* n = name.utf16();
  const qsizetype size = name.size();
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t ch = n[i];
    if (ch >= 0x80) return QString::fromUtf8(utf8 + i) == name.sliced(i);
    if (utf8[i] == '\0' || static_cast<unsigned char>(utf8[i]) != ch) return false;
  }
  return utf8[size] == '\0';
}

}  // namespace ky
