#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include "foundation/records/DatText.h"
#include "foundation/records/RecordXmlTypes.h"

namespace ky {

// Where a record that reads its fields stands in its element. Records write
// their fields in field order, so the next field's element is almost always the
// element after the last one read: a record opens a cursor on its element for
// the time it reads, and fields look their element up through find(), which
// tries that element first and searches the record element by name only when
// the document holds its elements in another order. Cursors nest (a record read
// inside a field read keeps its own) and belong to the thread that opened them.
class DatFieldCursor {
 public:
  // recordElement is the node object the record gives its fields, and it outlives the
  // cursor (never a temporary).
  explicit DatFieldCursor(const pugi::xml_node& recordElement);
  explicit DatFieldCursor(pugi::xml_node&&) = delete;
  ~DatFieldCursor();
  DatFieldCursor(const DatFieldCursor&) = delete;
  DatFieldCursor& operator=(const DatFieldCursor&) = delete;

  // The first child of parentNode named tag, or none (as parentNode.child(name)).
  // The element that follows the last one found is tried first while a cursor
  // is open on parentNode.
  static pugi::xml_node find(const pugi::xml_node& parentNode, const QString& tag);
  // find() for a tag given as its bytes (plain ASCII), compared without building a text.
  static pugi::xml_node find(const pugi::xml_node& parentNode, const QByteArray& asciiTag);
  // find() for a field that reads its element's character data: the element, and
  // its value as dattext::elementBytes gives it, in one step while the record is
  // read in its own order. False (and *element left alone) when there is none.
  static bool findValue(const pugi::xml_node& parentNode, const QByteArray& asciiTag, pugi::xml_node* element,
                        dattext::ElementBytes* value) {
    DatFieldCursor* c = s_current;
    if (c && &parentNode == c->m_recordNode && c->takeNext(asciiTag, element, value)) return true;
    return findValueElsewhere(parentNode, asciiTag, element, value);
  }

  // The number of elements above element (0 for the document's top element);
  // counted once per record while a cursor is open on element's parent.
  static int depthOf(const pugi::xml_node& element);

  // Whether the UTF-8 name equals name, without building a text for names in ASCII.
  static bool sameName(const char* utf8, QStringView name);

 private:
  template <class Tag>
  static pugi::xml_node findTag(const pugi::xml_node& parentNode, const Tag& tag);
  // findValue's usual case, for the record's own node object: the element after the
  // last one found is the field's own. False when it is not.
  bool takeNext(const QByteArray& asciiTag, pugi::xml_node* element, dattext::ElementBytes* value);
  // findValue in every other case.
  static bool findValueElsewhere(const pugi::xml_node& parentNode, const QByteArray& asciiTag,
                                 pugi::xml_node* element, dattext::ElementBytes* value);

  pugi::xml_node_struct* m_record;
  // The node object the record reads with: its fields are given this very object, which
  // tells them their record without a call into the XML reader.
  const pugi::xml_node* m_recordNode;
  pugi::xml_node_struct* m_next;
  pugi::xml_node_struct* m_found = nullptr;  // the element find() gave last: a child of m_record
  int m_depth = -1;  // of the record's children, once counted
  DatFieldCursor* m_outer;
  static thread_local DatFieldCursor* s_current;
};

}  // namespace ky
