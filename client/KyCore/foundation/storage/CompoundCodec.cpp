/*
 * Converts 128-byte directory entries and the 512-byte header between their stored little-endian
 * form and the fields in memory. Decoding does not reject bad entries; loadTree checks those it
 * reaches. The header is built from the current chain heads and counts, so commit encodes it only
 * after the chains have settled.
 */
#include "foundation/storage/CompoundFileImpl.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "foundation/storage/CompoundFormat.h"

namespace ky {

using namespace cfb;

// Directory entries and the header in and out of their stored form.

bool CompoundFileImpl::decodeEntry(const char* in, DirEntry* e) const {
  const quint16 nameLen = get16(in + 64);
  e->type = quint8(in[66]);
  e->color = quint8(in[67]) == 0 ? 0 : 1;
  e->left = get32(in + 68);
  e->right = get32(in + 72);
  e->child = get32(in + 76);
  std::memcpy(e->meta.data(), in + 80, e->meta.size());
  e->start = get32(in + 116);
  e->size = get64(in + 120);
  e->name.clear();
  if (nameLen >= 2 && nameLen <= 64) {
    // The stored length is in bytes and includes the terminator: 10 bytes mean 4 characters. A
    // length outside 2 to 64 leaves the name empty.
    const int chars = nameLen / 2 - 1;
    e->name.resize(chars);
    QChar* out = e->name.data();
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out, in, size_t(chars) * 2);
    } else {
      for (int i = 0; i < chars; ++i) out[i] = QChar(get16(in + 2 * i));
    }
    const qsizetype nul = e->name.indexOf(QChar(0));
    if (nul >= 0) e->name.truncate(nul);
  }
  // The key must be made after the name has been cut at an embedded null.
  e->key = keyOf(e->name);
  if (e->type == 0) {
    e->left = e->right = e->child = kNoStream;
  }
  return true;
}

void CompoundFileImpl::encodeEntry(const DirEntry& e, char* out) const {
  std::memset(out, 0, 128);
  if (e.type == 0) {
    put32(out + 68, kNoStream);
    put32(out + 72, kNoStream);
    put32(out + 76, kNoStream);
    return;
  }
  const int chars = int(std::min<qsizetype>(e.name.size(), 31));
  for (int i = 0; i < chars; ++i) put16(out + 2 * i, e.name[i].unicode());
  // The reverse of decoding: 4 characters are stored as a length of 10.
  put16(out + 64, quint16((chars + 1) * 2));
  out[66] = char(e.type);
  out[67] = char(e.color);
  put32(out + 68, e.left);
  put32(out + 72, e.right);
  put32(out + 76, e.child);
  std::memcpy(out + 80, e.meta.data(), e.meta.size());
  if (e.type == 1) {
    put32(out + 116, 0);
    put64(out + 120, 0);
  } else {
    // An empty stream is stored with the end mark whatever its start field holds; other
    // non-storage entries keep theirs.
    put32(out + 116, e.size == 0 && e.type == 2 ? kEnd : e.start);
    put64(out + 120, e.size);
  }
}

void CompoundFileImpl::encodeHeader(char* h) const {
  // Starting from the template keeps the header fields that are not set below.
  std::memcpy(h, m_headerTemplate.constData(), 512);
  put32(h + 40, m_version == 4 ? quint32(m_dirChain.size()) : 0);
  put32(h + 44, quint32(m_fatSectors.size()));
  put32(h + 48, m_dirStart);
  put32(h + 60, m_miniFatChain.empty() ? kEnd : m_miniFatStart);
  put32(h + 64, quint32(m_miniFatChain.size()));
  put32(h + 68, m_difatSectors.empty() ? kEnd : m_difatSectors[0]);
  put32(h + 72, quint32(m_difatSectors.size()));
  for (int i = 0; i < kHeaderDifat; ++i)
    put32(h + 76 + 4 * i, size_t(i) < m_fatSectors.size() ? m_fatSectors[size_t(i)] : kFree);
}

}  // namespace ky
