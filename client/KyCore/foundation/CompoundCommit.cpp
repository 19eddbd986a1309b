#include "foundation/CompoundFileImpl.h"

#include <algorithm>
#include <cstring>

#include "foundation/CompoundFormat.h"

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
  for (bool moved = true; moved;) {
    moved = false;
    const std::vector<quint32> dirty(m_dirtyFat.begin(), m_dirtyFat.end());
    for (quint32 j : dirty) {
      const quint32 old = m_fatSectors[j];
      if (isFresh(old)) continue;
      const quint32 n = allocSector();
      if (n == kFree) return false;
      m_fatSectors[j] = n;
      if (j >= quint32(kHeaderDifat)) m_difatDirty = true;
      setFat(n, kFatSect);
      freeSector(old);
      moved = true;
    }
    if (m_difatDirty) {
      const size_t extra = m_fatSectors.size() > size_t(kHeaderDifat) ? m_fatSectors.size() - kHeaderDifat : 0;
      const size_t need = size_t(ceilDiv(extra, m_perSector - 1));
      while (m_difatSectors.size() < need) {
        const quint32 n = allocSector();
        if (n == kFree) return false;
        setFat(n, kDifSect);
        m_difatSectors.push_back(n);
        moved = true;
      }
      while (m_difatSectors.size() > need) {
        freeSector(m_difatSectors.back());
        m_difatSectors.pop_back();
        moved = true;
      }
      for (quint32& d : m_difatSectors) {
        if (isFresh(d)) continue;
        const quint32 n = allocSector();
        if (n == kFree) return false;
        setFat(n, kDifSect);
        freeSector(d);
        d = n;
        moved = true;
      }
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
  if (m_difatDirty) {
    size_t next = kHeaderDifat;
    for (size_t d = 0; d < m_difatSectors.size(); ++d) {
      char* buf = holdSector(m_difatSectors[d]);
      for (quint32 i = 0; i + 1 < m_perSector; ++i, ++next)
        put32(buf + 4 * i, next < m_fatSectors.size() ? m_fatSectors[next] : kFree);
      put32(buf + 4 * (m_perSector - 1), d + 1 < m_difatSectors.size() ? m_difatSectors[d + 1] : kEnd);
    }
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
  encodeHeader(hdr);
  if (!m_backing.write(0, hdr, 512)) return fail(CompoundError::Io, QStringLiteral("cannot write the header"));
  if (!m_backing.sync()) return fail(CompoundError::Io, QStringLiteral("cannot flush the file"));
  m_syncedSize = size;

  // The new state is the committed one: what it gave up is free from now on.
  for (quint32 s : m_touched) {
    if (m_state[s] & kPending) m_freeSectors.insert(s);
    m_state[s] = 0;
  }
  m_touched.clear();
  m_dirtyDir.clear();
  m_dirtyMiniFat.clear();
  m_dirtyFat.clear();
  m_difatDirty = false;
  m_changed = false;
  return true;
}

}  // namespace ky
