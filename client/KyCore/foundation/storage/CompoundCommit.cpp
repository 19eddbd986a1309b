#include "foundation/storage/CompoundFileImpl.h"

#include <algorithm>
#include <cstring>

#include "foundation/storage/CompoundFormat.h"

namespace ky {

using namespace cfb;

// ---------------------------------------------------------------------------
// Commit: the changed metadata to fresh sectors, then the switch to the new state

bool CompoundFileImpl::commit() {
  if (!m_open) return fail(CompoundError::Closed, QString());
  if (!m_changed) return true;
  if (m_readOnly) return fail(CompoundError::ReadOnly, QString());

  // Directory and mini FAT sectors that the committed state uses move to new sectors.
  for (quint32 k : m_dirtyDir) {
    if (isFresh(m_dirChain[k])) continue;
    const quint32 n = allocSector();
    if (n == kFree) return false;
    relocate(m_dirChain, k, n, m_dirStart, kNoStream);
  }
  for (quint32 k : m_dirtyMiniFat) {
    if (isFresh(m_miniFatChain[k])) continue;
    const quint32 n = allocSector();
    if (n == kFree) return false;
    relocate(m_miniFatChain, k, n, m_miniFatStart, kNoStream);
  }
  // FAT and DIFAT: moving a FAT sector changes the FAT, so repeat until nothing moves.
  const bool twinDifat = m_difatSectors.empty();
  for (bool moved = true; moved;) {
    moved = false;
    const std::vector<quint32> dirty(m_dirtyFat.begin(), m_dirtyFat.end());
    for (quint32 j : dirty) {
      const quint32 old = m_fatSectors[j];
      if (isFresh(old)) continue;
      const quint32 n = allocSector();
      if (n == kFree) return false;
      m_fatSectors[j] = n;
      markDifat(j);
      setFat(n, kFatSect);
      freeSector(old);
      moved = true;
    }
    if (!m_difatChanged.empty()) {
      // The DIFAT is a chain named by the header: moving one of its sectors would move
      // every sector before it. So the changes go to the second chain, the one the header
      // does not name, written where it lies (the committed state never reads it), and
      // the header then names that chain. Only its out-of-date sectors are written.
      const size_t extra = m_fatSectors.size() > size_t(kHeaderDifat) ? m_fatSectors.size() - kHeaderDifat : 0;
      const size_t need = size_t(ceilDiv(extra, m_perSector - 1));
      if (!sizeDifatChain(m_shadowDifat, &m_shadowStale, need, &moved)) return false;
      // While the committed state has no DIFAT at all, the chain the header names now is
      // built as well, so that it needs no full writing at the next commit.
      if (twinDifat && !sizeDifatChain(m_difatSectors, nullptr, need, &moved)) return false;
    }
  }

  // The new sectors (all of them fresh) join the held data, and all go out in runs.
  for (quint32 k : m_dirtyDir) {
    char* buf = holdSector(m_dirChain[k]);
    for (quint32 i = 0; i < m_dirPerSector; ++i) encodeEntry(m_dir[size_t(k) * m_dirPerSector + i], buf + 128 * i);
  }
  for (quint32 k : m_dirtyMiniFat) {
    char* buf = holdSector(m_miniFatChain[k]);
    for (quint32 i = 0; i < m_perSector; ++i) put32(buf + 4 * i, m_miniFat[size_t(k) * m_perSector + i]);
  }
  const bool switchDifat = !m_difatChanged.empty();
  if (switchDifat) {
    for (quint32 d : m_shadowStale)
      if (d < m_shadowDifat.size()) encodeDifat(m_shadowDifat, d, holdSector(m_shadowDifat[d]));
    if (twinDifat)
      for (quint32 d = 0; d < m_difatSectors.size(); ++d) encodeDifat(m_difatSectors, d, holdSector(m_difatSectors[d]));
  }
  for (quint32 j : m_dirtyFat) {
    char* buf = holdSector(m_fatSectors[j]);
    for (quint32 i = 0; i < m_perSector; ++i) put32(buf + 4 * i, m_fat[size_t(j) * m_perSector + i]);
  }
  if (!writeHeld()) return false;
  // The version 4 header sector is a whole sector; a new file needs it in full.
  if (m_sectorSize > 512 && m_backing.size() < m_sectorSize) {
    std::vector<char> zero(m_sectorSize, 0);
    if (!m_backing.write(0, zero.data(), m_sectorSize)) return fail(CompoundError::Io, QStringLiteral("cannot write the header"));
  }
  // A commit that made the file longer flushes it in full. Data-only flushes of a file
  // that grew through data-only flushes were seen to keep paying for a journal commit
  // on every later commit (ext4); one full flush at the growth ends that.
  const quint64 size = m_backing.size();
  if (!m_backing.sync(size != m_syncedSize)) return fail(CompoundError::Io, QStringLiteral("cannot flush the file"));
  char hdr[512];
  if (switchDifat) std::swap(m_difatSectors, m_shadowDifat);
  encodeHeader(hdr);
  const bool headerWritten = m_backing.write(0, hdr, 512);
  if (!headerWritten || !m_backing.sync()) {
    // Whether the header reached the disk is not known; the chain it named before stays
    // the one that is never written in place.
    if (switchDifat) std::swap(m_difatSectors, m_shadowDifat);
    return fail(CompoundError::Io, headerWritten ? QStringLiteral("cannot flush the file") : QStringLiteral("cannot write the header"));
  }
  m_syncedSize = size;
  // The chain the header named until now is the shadow from here on; it lacks this
  // commit's changes.
  if (switchDifat) std::swap(m_shadowStale, m_difatChanged);
  if (twinDifat) m_shadowStale.clear();
  m_difatChanged.clear();

  // The new state is the committed one: what it gave up is free from now on.
  for (quint32 s : m_touched) {
    if (m_state[s] & kPending) {
      m_freeSectors.insert(s);
      m_spanSearch = true;
    }
    m_state[s] = 0;
  }
  m_touched.clear();
  m_dirtyDir.clear();
  m_dirtyMiniFat.clear();
  m_dirtyFat.clear();
  m_changed = false;
  return true;
}


bool CompoundFileImpl::sizeDifatChain(Chain& chain, DirtySet* stale, size_t need, bool* moved) {
  // Only a chain the header does not name comes here: its sectors are written in place.
  for (quint32 s : chain)
    if (!isFresh(s)) markState(s, kFresh);
  while (chain.size() < need) {
    const quint32 n = allocSector();
    if (n == kFree) return false;
    setFat(n, kDifSect);
    if (stale && !chain.empty()) stale->insert(quint32(chain.size() - 1));  // its link
    if (stale) stale->insert(quint32(chain.size()));
    chain.push_back(n);
    *moved = true;
  }
  while (chain.size() > need) {
    freeSector(chain.back());
    chain.pop_back();
    if (stale && !chain.empty()) stale->insert(quint32(chain.size() - 1));
    *moved = true;
  }
  return true;
}

void CompoundFileImpl::encodeDifat(const Chain& chain, quint32 d, char* buf) const {
  size_t next = kHeaderDifat + size_t(d) * (m_perSector - 1);
  for (quint32 i = 0; i + 1 < m_perSector; ++i, ++next)
    put32(buf + 4 * i, next < m_fatSectors.size() ? m_fatSectors[next] : kFree);
  put32(buf + 4 * (m_perSector - 1), d + 1 < chain.size() ? chain[d + 1] : kEnd);
}

}  // namespace ky
