/*
 * Builds XML text in one or more buffers, each with its own stack of open elements and a counted
 * capacity. Writes go to the buffer that m_current selects, and a missing buffer is logged and
 * answered with false. The list overloads check and pair their attributes, then hand over to the
 * pointer overloads, which write through Piecewise. Each TagPush needs a later TagPop on the same
 * buffer, because the closing name comes from that buffer's stack.
 */
#include "foundation/CUtlXMLWriter.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/DebugSink.h"

namespace ky {

namespace {

// What escaping does with each character below '?': copy it, drop it (XML 1.0
// cannot hold it) or write an entity.
enum : unsigned char { kCopy, kDrop, kAmp, kLt, kGt, kQuot };

constexpr auto kLowTable = [] {
  // Entries not set below stay zero, which is kCopy, so kCopy must remain the first enumerator.
  // The apostrophe is copied as it is, which suits values written between double quotes.
  std::array<unsigned char, 0x40> t{};
  for (int c = 0; c < 0x20; ++c) t[static_cast<size_t>(c)] = kDrop;
  t['\t'] = kCopy;
  t['\n'] = kCopy;
  t['\r'] = kCopy;
  t['&'] = kAmp;
  t['<'] = kLt;
  t['>'] = kGt;
  t['"'] = kQuot;
  return t;
}();

// Writes no terminator and checks no room; the caller must have reserved n characters.
inline char16_t* put(char16_t* p, const char* ascii, size_t n) {
  for (size_t i = 0; i < n; ++i) *p++ = static_cast<char16_t>(ascii[i]);
  return p;
}

inline char16_t* copyTo(char16_t* p, QStringView s) {
  const size_t n = static_cast<size_t>(s.size());
  // An empty view may carry a null pointer, which memcpy must not receive even for zero bytes.
  if (n) std::memcpy(p, s.utf16(), n * sizeof(char16_t));
  return p + n;
}

// The longest form one character of a value can take ("&quot;").
constexpr qsizetype kWorstEscape = 6;

// Writes s escaped at p and returns the end.
char16_t* escapeTo(char16_t* p, QStringView s) {
  // Text is taken as raw, so an entity already in it is escaped again: "&lt;" comes out as
  // "&amp;lt;".
  const char16_t* c = s.utf16();
  const char16_t* const end = c + s.size();
  while (c < end) {
    const char16_t ch = *c++;
    // The common case comes first: from '@' up to the surrogates a character needs no table
    // lookup.
    if (ch >= 0x40 && ch < 0xD800) {
      *p++ = ch;
    } else if (ch < 0x40) {
      switch (kLowTable[ch]) {
        case kCopy: *p++ = ch; break;
        case kDrop: break;
        case kAmp: p = put(p, "&amp;", 5); break;
        case kLt: p = put(p, "&lt;", 4); break;
        case kGt: p = put(p, "&gt;", 4); break;
        case kQuot: p = put(p, "&quot;", 6); break;
      }
    } else if (ch < 0xDC00) {
      // A high surrogate is kept only together with the low half that must follow.
      if (c < end && *c >= 0xDC00 && *c < 0xE000) {
        *p++ = ch;
        *p++ = *c++;
      }
    } else if (ch >= 0xE000 && ch < 0xFFFE) {
      *p++ = ch;
    }
    // Unpaired low surrogates, U+FFFE and U+FFFF are dropped.
  }
  return p;
}

}  // namespace

CUtlXMLWriter::CUtlXMLWriter() { init(0); }

CUtlXMLWriter::~CUtlXMLWriter() { ObjectCleanup(); }

// There is one buffer more than asked for, so init(0) and negative counts still give a usable one,
// and init(3) gives four. Earlier texts and open elements are discarded.
void CUtlXMLWriter::init(int itemsNo) {
  m_buffers.clear();
  m_buffers.resize(static_cast<size_t>(std::max(itemsNo, 0)) + 1);
  for (Buffer& b : m_buffers) b.capacity = kInitialCapacity;
  m_current = 0;
}

bool CUtlXMLWriter::cntFirst() {
  m_current = 0;
  return !m_buffers.empty();
}

// At the end m_current is left one past the last buffer; writes then fail until cntFirst or Add
// selects a buffer again.
bool CUtlXMLWriter::cntNext() {
  ++m_current;
  return current() != nullptr;
}

CUtlXMLWriter::Buffer* CUtlXMLWriter::current() {
  if (m_current < 0 || m_current >= CCount()) return nullptr;
  return &m_buffers[static_cast<size_t>(m_current)];
}

const CUtlXMLWriter::Buffer* CUtlXMLWriter::current() const {
  if (m_current < 0 || m_current >= CCount()) return nullptr;
  return &m_buffers[static_cast<size_t>(m_current)];
}

CUtlXMLWriter::Buffer* CUtlXMLWriter::currentOrLog(const char* member) {
  Buffer* b = current();
  if (!b)
    kyErr(QStringLiteral("CUtlXMLWriter.%1: no buffer %2").arg(QLatin1String(member)).arg(m_current));
  return b;
}

// Returns the text filled up with U+0000 to the counted capacity: 10 characters in a capacity of
// 16 give a string of 16. Use contents() for the text alone.
QString CUtlXMLWriter::cntGetCurrent() const {
  const Buffer* b = current();
  if (!b) return QString();
  QString whole;
  whole.reserve(std::max(b->capacity, b->text.size()));
  whole.append(b->text);
  whole.append(QString(std::max<qsizetype>(b->capacity - b->text.size(), 0), QChar(0)));
  return whole;
}

void CUtlXMLWriter::Add() {
  m_buffers.emplace_back();
  m_current = CCount() - 1;
}

bool CUtlXMLWriter::Delete(int nindex) {
  // An index past the end counts as already removed. The last remaining buffer is never removed.
  if (nindex >= CCount()) return true;
  if (nindex < 0 || CCount() == 1) {
    kyErr(QStringLiteral("CUtlXMLWriter.Delete: buffer %1 cannot be removed").arg(nindex));
    return false;
  }
  m_buffers.erase(m_buffers.begin() + nindex);
  return true;
}

QString CUtlXMLWriter::contents() const {
  const Buffer* b = current();
  return b ? b->text : QString();
}

// The capacity becomes exactly the text's length, so the next piece written makes it grow. The
// stack of open elements is not touched.
void CUtlXMLWriter::setContents(const QString& text) {
  Buffer* b = currentOrLog("contents");
  if (!b) return;
  b->text = text;
  b->capacity = text.size();
}

qsizetype CUtlXMLWriter::usedLength() const {
  const Buffer* b = current();
  return b ? b->text.size() : 0;
}

qsizetype CUtlXMLWriter::capacity() const {
  const Buffer* b = current();
  return b ? b->capacity : 0;
}

int CUtlXMLWriter::depth() const {
  const Buffer* b = current();
  return b ? static_cast<int>(b->stack.size()) : 0;
}

// Every write is made of pieces (the indentation, the tag's start, each
// attribute, the tag's end, an element text); the capacity follows each piece
// as if it were appended on its own.
namespace {

// Reserves the worst-case length once, lets the caller write through a raw pointer, and trims the
// string to what was written on destruction. The string must not be changed by other means
// meanwhile, since that could move its data, and writing more than worst characters would run past
// the end.
class Piecewise {
 public:
  Piecewise(QString& text, qsizetype& capacity, qsizetype worst) : m_text(text), m_capacity(capacity) {
    m_start = text.size();
    text.resize(m_start + worst);
    m_base = reinterpret_cast<char16_t*>(text.data());
    m_p = m_piece = m_base + m_start;
  }
  ~Piecewise() {
    endPiece();
    m_text.resize(m_p - m_base);
  }
  char16_t*& p() { return m_p; }
  // Capacity is a counter kept apart from the string's real allocation. With capacity 100, 95
  // characters used and a piece of 10, the 105 needed exceed it, so it becomes 105 + kGrowth. An
  // empty piece changes nothing.
  void endPiece() {
    const qsizetype n = m_p - m_piece;
    const qsizetype used = m_piece - m_base;
    if (n > 0 && used + n > m_capacity)
      m_capacity = std::max(m_capacity + CUtlXMLWriter::kGrowth, used + n + CUtlXMLWriter::kGrowth);
    m_piece = m_p;
  }
  void tabs(size_t n) {
    for (size_t i = 0; i < n; ++i) *m_p++ = u'\t';
    endPiece();
  }

 private:
  QString& m_text;
  qsizetype& m_capacity;
  qsizetype m_start = 0;
  char16_t* m_base = nullptr;
  char16_t* m_piece = nullptr;
  char16_t* m_p = nullptr;
};

}  // namespace

void CUtlXMLWriter::writeIndent(Buffer& b) {
  if (!m_pretty || b.stack.empty()) return;
  Piecewise w(b.text, b.capacity, static_cast<qsizetype>(b.stack.size()));
  w.tabs(b.stack.size());
}

bool CUtlXMLWriter::TagPush(const QString& tagName, const XmlAttribute* attributes, size_t n) {
  Buffer* b = currentOrLog("TagPush");
  if (!b) return false;
  // The opening is written before the push, so its indentation counts only the enclosing elements.
  // No line break follows the '>', so whatever is written next continues on the same line.
  writeOpening(*b, tagName, attributes, n);
  b->stack.push_back(tagName);
  Piecewise w(b->text, b->capacity, 1);
  *w.p()++ = u'>';
  return true;
}

bool CUtlXMLWriter::TagEmpty(QStringView tagName, const XmlAttribute* attributes, size_t n) {
  Buffer* b = currentOrLog("TagEmpty");
  if (!b) return false;
  writeOpening(*b, tagName, attributes, n);
  Piecewise w(b->text, b->capacity, 4);
  w.p() = put(w.p(), "/>\r\n", 4);
  return true;
}

// Tag and attribute names are copied unescaped and must already be valid XML names; only values
// are escaped.
void CUtlXMLWriter::writeOpening(Buffer& b, QStringView tagName, const XmlAttribute* attributes, size_t n) {
  const size_t indent = m_pretty ? b.stack.size() : 0;
  // The 1 is for '<', and the 4 per attribute for the space, '=' and two quotes. At depth 0, tag a
  // with attribute b of value "<" reserves 1+1+4+1+6 = 13 characters and uses 11, as "&lt;" takes
  // four of the six.
  qsizetype worst = static_cast<qsizetype>(indent) + 1 + tagName.size();
  for (size_t i = 0; i < n; ++i)
    worst += 4 + attributes[i].first.size() + kWorstEscape * attributes[i].second.size();
  Piecewise w(b.text, b.capacity, worst);
  w.tabs(indent);
  *w.p()++ = u'<';
  w.p() = copyTo(w.p(), tagName);
  w.endPiece();
  for (size_t i = 0; i < n; ++i) {
    *w.p()++ = u' ';
    w.p() = copyTo(w.p(), attributes[i].first);
    *w.p()++ = u'=';
    *w.p()++ = u'"';
    w.p() = escapeTo(w.p(), attributes[i].second);
    *w.p()++ = u'"';
    w.endPiece();
  }
}

bool CUtlXMLWriter::TagPop() {
  Buffer* b = currentOrLog("TagPop");
  if (!b) return false;
  if (b->stack.empty()) {
    kyErr(QStringLiteral("CUtlXMLWriter.TagPop: no open element"));
    return false;
  }
  // The name is moved out before pop_back destroys its slot. Popping before the indentation is
  // counted puts the closing tag at the depth of its opening tag.
  const QString name = std::move(b->stack.back());
  b->stack.pop_back();
  const size_t indent = m_pretty ? b->stack.size() : 0;
  Piecewise w(b->text, b->capacity, static_cast<qsizetype>(indent) + name.size() + 5);
  w.tabs(indent);
  w.p() = put(w.p(), "</", 2);
  w.p() = copyTo(w.p(), name);
  w.p() = put(w.p(), ">\r\n", 3);
  return true;
}

// In pretty mode the tabs precede the data directly and so become part of the element's text; no
// line break is added.
bool CUtlXMLWriter::writeData(QStringView data) {
  Buffer* b = currentOrLog("writeData");
  if (!b) return false;
  const size_t indent = m_pretty ? b->stack.size() : 0;
  Piecewise w(b->text, b->capacity, static_cast<qsizetype>(indent) + kWorstEscape * data.size());
  w.tabs(indent);
  w.p() = escapeTo(w.p(), data);
  return true;
}

// Zero or one element passes as "no attributes" and leaves texts empty; three elements are logged
// and refused.
bool CUtlXMLWriter::pairsFrom(const std::vector<Variant>& list, std::vector<QString>* texts, const char* member) {
  if (list.size() < 2) return true;
  if (list.size() % 2 != 0) {
    kyErr(QStringLiteral("CUtlXMLWriter.%1: odd number of attribute elements (%2)")
              .arg(QLatin1String(member))
              .arg(list.size()));
    return false;
  }
  texts->reserve(list.size());
  for (const Variant& v : list) texts->push_back(v.toString());
  return true;
}

bool CUtlXMLWriter::pairsFrom(const QStringList& list, const char* member) {
  if (list.size() < 2 || list.size() % 2 == 0) return true;
  kyErr(QStringLiteral("CUtlXMLWriter.%1: odd number of attribute elements (%2)")
            .arg(QLatin1String(member))
            .arg(list.size()));
  return false;
}

namespace {
std::vector<XmlAttribute> pairsOf(const QStringList& texts) {
  std::vector<XmlAttribute> pairs;
  if (texts.size() < 2) return pairs;
  pairs.reserve(static_cast<size_t>(texts.size() / 2));
  for (qsizetype i = 0; i + 1 < texts.size(); i += 2) pairs.emplace_back(texts[i], texts[i + 1]);
  return pairs;
}
std::vector<XmlAttribute> pairsOf(const std::vector<QString>& texts) {
  std::vector<XmlAttribute> pairs;
  pairs.reserve(texts.size() / 2);
  for (size_t i = 0; i + 1 < texts.size(); i += 2) pairs.emplace_back(texts[i], texts[i + 1]);
  return pairs;
}
}  // namespace

bool CUtlXMLWriter::TagPush(const QString& tagName, const std::vector<Variant>& attributes) {
  std::vector<QString> texts;
  // The check comes before any output, so a refused list leaves the buffer and its stack
  // unchanged.
  if (!pairsFrom(attributes, &texts, "TagPush")) return false;
  return TagPush(tagName, pairsOf(texts));
}

bool CUtlXMLWriter::TagPush(const QString& tagName, const QStringList& attributes) {
  if (!pairsFrom(attributes, "TagPush")) return false;
  return TagPush(tagName, pairsOf(attributes));
}

bool CUtlXMLWriter::TagEmpty(QStringView tagName, const std::vector<Variant>& attributes) {
  std::vector<QString> texts;
  if (!pairsFrom(attributes, &texts, "TagEmpty")) return false;
  return TagEmpty(tagName, pairsOf(texts));
}

bool CUtlXMLWriter::TagEmpty(QStringView tagName, const QStringList& attributes) {
  if (!pairsFrom(attributes, "TagEmpty")) return false;
  return TagEmpty(tagName, pairsOf(attributes));
}

}  // namespace ky
