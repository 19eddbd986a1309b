/*
 * Keeps one bit per number in 64-bit words, with m_count following the bits actually set or
 * cleared. Inserts grow the words as needed and pull m_hint back, so takeLowest never starts past
 * a free number. Erasing leaves the hint alone, since a start that is too early only costs a few
 * empty words.
 */
#include "foundation/storage/CompoundFreeMap.h"

#include <algorithm>
#include <bit>

namespace ky {

void CompoundFreeMap::clear() {
  m_words.clear();
  m_count = 0;
  m_hint = 0;
}

bool CompoundFreeMap::contains(quint32 n) const {
  const size_t w = n >> 6;
  return w < m_words.size() && (m_words[w] >> (n & 63)) & 1u;
}

void CompoundFreeMap::insert(quint32 n) {
  const size_t w = n >> 6;
  if (w >= m_words.size()) m_words.resize(std::max(w + 1, m_words.size() * 2), 0);
  const quint64 bit = quint64(1) << (n & 63);
  if (m_words[w] & bit) return;
  m_words[w] |= bit;
  ++m_count;
  if (w < m_hint) m_hint = w;
}

void CompoundFreeMap::insertRange(quint32 from, quint32 to) {
  if (from >= to) return;
  const size_t last = size_t(to - 1) >> 6;
  if (last >= m_words.size()) m_words.resize(std::max(last + 1, m_words.size() * 2), 0);
  for (quint32 n = from; n < to;) {
    const size_t w = n >> 6;
    const quint32 lo = n & 63;
    const quint32 hi = quint32(std::min<quint64>(64, quint64(lo) + (to - n)));  // bits lo..hi-1 of word w
    // From 60 to 70 gives bits 60..63 of word 0, then bits 0..5 of word 1. A 64-bit shift by 64 is
    // undefined, hence the separate case.
    const quint64 mask = (hi == 64 ? ~quint64(0) : ((quint64(1) << hi) - 1)) & ~((quint64(1) << lo) - 1);
    m_count += size_t(std::popcount(mask & ~m_words[w]));
    m_words[w] |= mask;
    if (w < m_hint) m_hint = w;
    n += hi - lo;
  }
}

void CompoundFreeMap::erase(quint32 n) {
  const size_t w = n >> 6;
  if (w >= m_words.size()) return;
  const quint64 bit = quint64(1) << (n & 63);
  if (!(m_words[w] & bit)) return;
  m_words[w] &= ~bit;
  --m_count;
}

}  // namespace ky
