#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "foundation/base/Variant.h"

namespace ky {

// One attribute of a tag: name and (unescaped) value. Both are views: the texts
// must live until the call that takes them returns.
using XmlAttribute = std::pair<QStringView, QStringView>;

// Writes XML text: a stack of open element names per buffer, escaping of
// attribute values and text, optional indentation with tabs. It never writes an
// XML declaration or a document type, and it does not check names. A writer holds
// one or more independent buffers (each with its own stack); every write goes to
// the current one. Tags end in CR LF, opening tags in nothing.
//
// Escaping of values and text: "&", "<", ">" and the double quote become
// entities; apostrophes and characters outside ASCII are written as they are, so
// are tab, line feed and carriage return. Characters that XML 1.0 cannot hold at
// all (the other control characters below U+0020, U+FFFE, U+FFFF and unpaired
// surrogate halves) are dropped: no character reference can stand for them, and
// writing them would make the document unreadable.
//
// Each buffer has a capacity that grows as the stored documents always have:
// when a write does not fit, to max(capacity + 5000, needed + 5000) characters;
// a buffer made by init() starts at 5000, one made by Add() at 0. cntGetCurrent()
// gives the used text padded with zero characters to that capacity. The memory
// behind it grows geometrically, so a long document costs linear time.
//
// Calls that the caller got wrong (TagPop with nothing open, an odd list of
// attribute values, no current buffer) change nothing, write the log and give
// false.
class CUtlXMLWriter : public KyObject {
 public:
  static constexpr int kInitialCapacity = 5000;
  static constexpr int kGrowth = 5000;

  CUtlXMLWriter();
  ~CUtlXMLWriter() override;
  static std::shared_ptr<CUtlXMLWriter> create() { return std::make_shared<CUtlXMLWriter>(); }

  // The text as a value or attribute of the writer would store it, before escaping:
  // without the characters that XML 1.0 cannot hold. The record readers give what
  // they read in this form, so that a value means the same before and after a save.
  static QString storableText(QStringView text);

  QString typeName() const override { return QStringLiteral("CUtlXMLWriter"); }

  // Discards everything and makes buffers 0 .. itemsNo (a negative itemsNo
  // counts as 0), each empty with capacity 5000; buffer 0 becomes current.
  void init(int itemsNo = 0);

  // Buffer walk: cntFirst makes buffer 0 current (true when one exists); cntNext
  // moves on by one (true when that buffer exists; the index moves either way).
  bool cntFirst();
  bool cntNext();
  // The current buffer's text padded with zero characters to its capacity; an
  // empty text when there is no current buffer.
  QString cntGetCurrent() const;
  // Appends a new buffer (capacity 0) and makes it current.
  void Add();
  // Removes buffer nindex, moving later ones down; the current index stays.
  // Nothing happens (true) for an index beyond the last buffer; removing the
  // only buffer or a negative index gives false.
  bool Delete(int nindex);
  int CCount() const { return static_cast<int>(m_buffers.size()); }
  int currentIndex() const { return m_current; }

  // The used part of the current buffer (empty when there is none).
  QString contents() const;
  // Replaces the current buffer's text; its capacity becomes the text's length.
  void setContents(const QString& text);
  // Length of the used part and capacity of the current buffer (0 when none).
  qsizetype usedLength() const;
  qsizetype capacity() const;
  // Number of open elements in the current buffer.
  int depth() const;

  bool Pretty() const { return m_pretty; }
  void setPretty(bool on) { m_pretty = on; }

  const ObjectRef& writerObj() const { return m_writerObj; }
  void setwriterObj(ObjectRef obj) { m_writerObj = std::move(obj); }

  void ObjectCleanup() override { m_writerObj.reset(); }

  // Opening tag, then the name goes on the stack. No line break follows.
  bool TagPush(QStringView tagName) { return TagPush(tagName, nullptr, 0); }
  bool TagPush(QStringView tagName, std::initializer_list<XmlAttribute> attributes) {
    return TagPush(tagName, attributes.begin(), attributes.size());
  }
  bool TagPush(QStringView tagName, const std::vector<XmlAttribute>& attributes) {
    return TagPush(tagName, attributes.data(), attributes.size());
  }
  bool TagPush(QStringView tagName, const XmlAttribute* attributes, size_t n);
  // Name, value, name, value, ...: fewer than two elements mean no attributes;
  // an odd number (three or more) is refused.
  bool TagPush(QStringView tagName, const std::vector<Variant>& attributes);
  bool TagPush(QStringView tagName, const QStringList& attributes);

  // Closes the innermost open element, then CR LF.
  bool TagPop();

  // An empty element, then CR LF. The depth does not change.
  bool TagEmpty(QStringView tagName) { return TagEmpty(tagName, nullptr, 0); }
  bool TagEmpty(QStringView tagName, std::initializer_list<XmlAttribute> attributes) {
    return TagEmpty(tagName, attributes.begin(), attributes.size());
  }
  bool TagEmpty(QStringView tagName, const std::vector<XmlAttribute>& attributes) {
    return TagEmpty(tagName, attributes.data(), attributes.size());
  }
  bool TagEmpty(QStringView tagName, const XmlAttribute* attributes, size_t n);
  bool TagEmpty(QStringView tagName, const std::vector<Variant>& attributes);
  bool TagEmpty(QStringView tagName, const QStringList& attributes);

  // As TagEmpty, with the pairs taken from a table of name, value, name, value, ...
  bool TagEmptyByTable(QStringView tagName, const std::vector<Variant>& table) { return TagEmpty(tagName, table); }
  bool TagEmptyByTable(QStringView tagName, const QStringList& table) { return TagEmpty(tagName, table); }

  // Element text, escaped, after the indentation.
  bool writeData(QStringView data);

 private:
  struct Buffer {
    // The text; only its first `used` characters count. Its size runs ahead of
    // `used` so that most writes need no reallocation.
    mutable QString text;
    qsizetype used = 0;
    qsizetype capacity = 0;
    std::u16string names;           // the open elements' names, one after another
    std::vector<qsizetype> starts;  // where each open name begins in `names`
  };
  class Out;

  Buffer* current();
  const Buffer* current() const;
  Buffer* currentOrLog(const char* member);
  void writeOpening(Out& out, QStringView tagName, const XmlAttribute* attributes, size_t n);
  bool pairsFrom(const std::vector<Variant>& list, std::vector<QString>* texts, const char* member);
  bool pairsFrom(const QStringList& list, const char* member);

  std::vector<Buffer> m_buffers;
  int m_current = 0;
  bool m_pretty = false;
  ObjectRef m_writerObj;
  InstanceCount mvarCount{"CUtlXMLWriter"};
};

}  // namespace ky
