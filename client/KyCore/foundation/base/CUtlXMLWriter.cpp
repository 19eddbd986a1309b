#include "foundation/base/CUtlXMLWriter.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/base/DebugSink.h"

namespace ky {

namespace {

// What escaping does with each character below '?': copy it, drop it (XML 1.0
// cannot hold it) or write an entity.
enum : unsigned char { kCopy, kDrop, kAmp, kLt, kGt, kQuot };

constexpr auto kLowTable = [] {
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

inline char16_t* put(char16_t* p, const char* ascii, size_t n) {
  for (size_t i = 0; i < n; ++i) *p++ = static_cast<char16_t>(ascii[i]);
  return p;
}

inline char16_t* copyTo(char16_t* p, QStringView s) {
  const size_t n = static_cast<size_t>(s.size());
  if (n) std::memcpy(p, s.utf16(), n * sizeof(char16_t));
  return p + n;
}

// The longest form one character of a value can take ("&quot;"), and the room
// the block copy below may write beyond the end of a value.
constexpr qsizetype kWorstEscape = 6;
constexpr qsizetype kSlack = 8;

// Writes the one character at *c that the fast copy stopped at; *c moves on.
inline char16_t* escapeOne(char16_t* p, const char16_t*& c, const char16_t* end) {
  const char16_t ch = *c++;
  if (ch < 0x40) {
    switch (kLowTable[ch]) {
      case kCopy:
        *p++ = ch;
        break;
      case kDrop:
        break;
      case kAmp:
        p = put(p, "&amp;", 5);
        break;
      case kLt:
        p = put(p, "&lt;", 4);
        break;
      case kGt:
        p = put(p, "&gt;", 4);
        break;
      case kQuot:
        p = put(p, "&quot;", 6);
        break;
    }
  } else if (ch < 0xD800) {
    *p++ = ch;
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
  return p;
}

// Writes s escaped at p and returns the end. Runs of characters that need no
// care are copied eight at a time; p must have kSlack characters of room beyond
// the longest result.
char16_t* escapeTo(char16_t* p, QStringView s) {
  const char16_t* c = s.utf16();
  const char16_t* const end = c + s.size();
#if defined(__SSE2__)
  const __m128i amp = _mm_set1_epi16('&');
  const __m128i lt = _mm_set1_epi16('<');
  const __m128i gt = _mm_set1_epi16('>');
  const __m128i quot = _mm_set1_epi16('"');
  const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
  // Unsigned comparisons done as signed ones on values with the top bit flipped.
  const __m128i below20 = _mm_set1_epi16(static_cast<short>(0x20 ^ 0x8000));
  const __m128i aboveD7FF = _mm_set1_epi16(static_cast<short>(0xD7FF ^ 0x8000));
  while (c < end) {
    while (end - c >= 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
      const __m128i x = _mm_xor_si128(v, flip);
      __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, amp), _mm_cmpeq_epi16(v, lt)),
                               _mm_or_si128(_mm_cmpeq_epi16(v, gt), _mm_cmpeq_epi16(v, quot)));
      m = _mm_or_si128(m, _mm_or_si128(_mm_cmplt_epi16(x, below20), _mm_cmpgt_epi16(x, aboveD7FF)));
      const int mask = _mm_movemask_epi8(m);
      if (mask) {
        const int plain = __builtin_ctz(static_cast<unsigned>(mask)) / 2;
        c += plain;
        p += plain;
        break;
      }
      c += 8;
      p += 8;
    }
    if (c >= end) break;
    if (end - c < 8) {
      while (c < end) p = escapeOne(p, c, end);
      break;
    }
    p = escapeOne(p, c, end);
  }
#else
  while (c < end) p = escapeOne(p, c, end);
#endif
  return p;
}

}  // namespace

QString CUtlXMLWriter::storableText(QStringView text) {
  // Only the characters escaping drops are left out; escaping itself is the writer's.
  auto kept = [](char16_t ch) {
    return ch >= 0x20 ? ch < 0xD800 || (ch >= 0xE000 && ch < 0xFFFE) : kLowTable[ch] != kDrop;
  };
  const char16_t* c = text.utf16();
  const char16_t* const end = c + text.size();
  while (c < end && kept(*c)) ++c;
  if (c == end) return text.toString();
  QString out;
  out.reserve(text.size());
  out.append(QStringView(text.utf16(), c));
  while (c < end) {
    const char16_t ch = *c++;
    if (kept(ch)) {
      out.append(QChar(ch));
    } else if (ch >= 0xD800 && ch < 0xDC00 && c < end && *c >= 0xDC00 && *c < 0xE000) {
      out.append(QChar(ch));
      out.append(QChar(*c++));
    }
  }
  return out;
}

CUtlXMLWriter::CUtlXMLWriter() { init(0); }

CUtlXMLWriter::~CUtlXMLWriter() { ObjectCleanup(); }

void CUtlXMLWriter::init(int itemsNo) {
  // The memory of the first buffer's text is kept for the next document: savers
  // write one document after another with the same writer.
  QString keep;
  if (!m_buffers.empty()) keep = std::move(m_buffers.front().text);
  m_buffers.clear();
  m_buffers.resize(static_cast<size_t>(std::max(itemsNo, 0)) + 1);
  for (Buffer& b : m_buffers) b.capacity = kInitialCapacity;
  m_buffers.front().text = std::move(keep);
  m_current = 0;
}

bool CUtlXMLWriter::cntFirst() {
  m_current = 0;
  return !m_buffers.empty();
}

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
  if (!b) kyErr(QStringLiteral("CUtlXMLWriter.%1: no buffer %2").arg(QLatin1String(member)).arg(m_current));
  return b;
}

QString CUtlXMLWriter::cntGetCurrent() const {
  const Buffer* b = current();
  if (!b) return QString();
  QString whole;
  whole.reserve(std::max(b->capacity, b->used));
  whole.append(QStringView(b->text).first(b->used));
  whole.append(QString(std::max<qsizetype>(b->capacity - b->used, 0), QChar(0)));
  return whole;
}

void CUtlXMLWriter::Add() {
  m_buffers.emplace_back();
  m_current = CCount() - 1;
}

bool CUtlXMLWriter::Delete(int nindex) {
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
  if (!b) return QString();
  // Cut the text down to the used part (this keeps its memory) and share it.
  b->text.truncate(b->used);
  return b->text;
}

void CUtlXMLWriter::setContents(const QString& text) {
  Buffer* b = currentOrLog("contents");
  if (!b) return;
  b->text = text;
  b->used = text.size();
  b->capacity = text.size();
}

qsizetype CUtlXMLWriter::usedLength() const {
  const Buffer* b = current();
  return b ? b->used : 0;
}

qsizetype CUtlXMLWriter::capacity() const {
  const Buffer* b = current();
  return b ? b->capacity : 0;
}

int CUtlXMLWriter::depth() const {
  const Buffer* b = current();
  return b ? static_cast<int>(b->starts.size()) : 0;
}

// One write into a buffer: room for the longest result is made first, then the
// characters go straight into the text. A write is made of pieces (the
// indentation, the tag's start, each attribute, the tag's end, an element text);
// the capacity follows each piece as if it had been appended on its own.
namespace {
// Makes the text at least `need` characters long, at least doubling it so that a
// long document is reallocated only a few times.
Q_NEVER_INLINE void grow(QString& text, qsizetype need) {
  constexpr qsizetype kFirst = 16 * 1024;
  text.resize(std::max({need, 2 * text.size(), kFirst}));
}
}  // namespace

class CUtlXMLWriter::Out {
 public:
  Out(Buffer& b, qsizetype worst) : m_b(b) {
    const qsizetype need = b.used + worst + kSlack;
    if (need > b.text.size()) grow(b.text, need);
    m_base = reinterpret_cast<char16_t*>(b.text.data());
    m_p = m_base + b.used;
    m_piece = b.used;
  }
  ~Out() {
    endPiece();
    m_b.used = m_p - m_base;
  }
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;

  void endPiece() {
    const qsizetype at = m_p - m_base;
    const qsizetype n = at - m_piece;
    if (n > 0 && at > m_b.capacity) m_b.capacity = std::max(m_b.capacity + kGrowth, at + kGrowth);
    m_piece = at;
  }
  void tabs(size_t n) {
    if (!n) return;
    for (size_t i = 0; i < n; ++i) *m_p++ = u'\t';
    endPiece();
  }
  void ch(char16_t c) { *m_p++ = c; }
  void ascii(const char* s, size_t n) { m_p = put(m_p, s, n); }
  void copy(QStringView s) { m_p = copyTo(m_p, s); }
  void copy(const char16_t* s, size_t n) {
    std::memcpy(m_p, s, n * sizeof(char16_t));
    m_p += n;
  }
  void escaped(QStringView s) { m_p = escapeTo(m_p, s); }

 private:
  Buffer& m_b;
  char16_t* m_base = nullptr;
  char16_t* m_p = nullptr;
  qsizetype m_piece = 0;
};

namespace {
qsizetype worstOpening(size_t indent, QStringView tagName, const XmlAttribute* attributes, size_t n) {
  qsizetype worst = static_cast<qsizetype>(indent) + 1 + tagName.size();
  for (size_t i = 0; i < n; ++i) worst += 4 + attributes[i].first.size() + kWorstEscape * attributes[i].second.size();
  return worst;
}
}  // namespace

void CUtlXMLWriter::writeOpening(Out& out, QStringView tagName, const XmlAttribute* attributes, size_t n) {
  const Buffer& b = m_buffers[static_cast<size_t>(m_current)];
  out.tabs(m_pretty ? b.starts.size() : 0);
  out.ch(u'<');
  out.copy(tagName);
  out.endPiece();
  for (size_t i = 0; i < n; ++i) {
    out.ch(u' ');
    out.copy(attributes[i].first);
    out.ch(u'=');
    out.ch(u'"');
    out.escaped(attributes[i].second);
    out.ch(u'"');
    out.endPiece();
  }
}

bool CUtlXMLWriter::TagPush(QStringView tagName, const XmlAttribute* attributes, size_t n) {
  Buffer* b = currentOrLog("TagPush");
  if (!b) return false;
  {
    const size_t indent = m_pretty ? b->starts.size() : 0;
    Out out(*b, worstOpening(indent, tagName, attributes, n) + 1);
    writeOpening(out, tagName, attributes, n);
    out.ch(u'>');
  }
  b->starts.push_back(static_cast<qsizetype>(b->names.size()));
  b->names.append(reinterpret_cast<const char16_t*>(tagName.utf16()), static_cast<size_t>(tagName.size()));
  return true;
}

bool CUtlXMLWriter::TagEmpty(QStringView tagName, const XmlAttribute* attributes, size_t n) {
  Buffer* b = currentOrLog("TagEmpty");
  if (!b) return false;
  const size_t indent = m_pretty ? b->starts.size() : 0;
  Out out(*b, worstOpening(indent, tagName, attributes, n) + 4);
  writeOpening(out, tagName, attributes, n);
  out.ascii("/>\r\n", 4);
  return true;
}

bool CUtlXMLWriter::TagPop() {
  Buffer* b = currentOrLog("TagPop");
  if (!b) return false;
  if (b->starts.empty()) {
    kyErr(QStringLiteral("CUtlXMLWriter.TagPop: no open element"));
    return false;
  }
  const size_t start = static_cast<size_t>(b->starts.back());
  b->starts.pop_back();
  const size_t len = b->names.size() - start;
  const size_t indent = m_pretty ? b->starts.size() : 0;
  {
    Out out(*b, static_cast<qsizetype>(indent + len) + 5);
    out.tabs(indent);
    out.ascii("</", 2);
    out.copy(b->names.data() + start, len);
    out.ascii(">\r\n", 3);
  }
  b->names.resize(start);
  return true;
}

bool CUtlXMLWriter::writeData(QStringView data) {
  Buffer* b = currentOrLog("writeData");
  if (!b) return false;
  const size_t indent = m_pretty ? b->starts.size() : 0;
  Out out(*b, static_cast<qsizetype>(indent) + kWorstEscape * data.size());
  out.tabs(indent);
  out.escaped(data);
  return true;
}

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

bool CUtlXMLWriter::TagPush(QStringView tagName, const std::vector<Variant>& attributes) {
  std::vector<QString> texts;
  if (!pairsFrom(attributes, &texts, "TagPush")) return false;
  return TagPush(tagName, pairsOf(texts));
}

bool CUtlXMLWriter::TagPush(QStringView tagName, const QStringList& attributes) {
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
