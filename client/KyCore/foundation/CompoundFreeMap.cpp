/*
 * Keeps a set of numbers as one bit each in 64-bit words and hands out the lowest. No word below
 * m_hint has a bit set; insert lowers the hint and takeLowest advances it.
 */
#include "foundation/CompoundFreeMap.h"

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
  // At least doubling keeps repeated growth cheap.
  if (w >= m_words.size()) m_words.resize(std::max(w + 1, m_words.size() * 2), 0);
  const quint64 bit = quint64(1) << (n & 63);
  if (m_words[w] & bit) return;
  m_words[w] |= bit;
  ++m_count;
  if (w < m_hint) m_hint = w;
}

void CompoundFreeMap::erase(quint32 n) {
  const size_t w = n >> 6;
  if (w >= m_words.size()) return;
  const quint64 bit = quint64(1) << (n & 63);
  if (!(m_words[w] & bit)) return;
  m_words[w] &= ~bit;
  --m_count;
}

// Returns 0xFFFFFFFF when empty. With word 1 holding binary 1100, it returns 64 + 2 = 66 and
// leaves 1000.
quint32 CompoundFreeMap::takeLowest() {
  while (m_hint < m_words.size() && m_words[m_hint] == 0) ++m_hint;
  if (m_hint >= m_words.size()) return 0xFFFFFFFFu;
  const quint64 word = m_words[m_hint];
  const quint32 n = quint32(m_hint << 6) + quint32(std::countr_zero(word));
  m_words[m_hint] = word & (word - 1);
  --m_count;
  return n;
}

}  // namespace ky
