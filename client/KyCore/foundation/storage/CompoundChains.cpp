/*
 * Manages the sector lists of streams and metadata, kept both as links in the FAT or mini FAT and
 * as vectors in memory. Loading walks the links into vectors and rejects damaged ones; later
 * changes update both sides together. Regular sectors used by the committed state are not
 * overwritten when a chain is written: new contents go to fresh sectors, and the old ones stay
 * pending until a commit succeeds. Fresh contents wait in held buffers, which reads consult before
 * the file.
 */
#include "foundation/storage/CompoundFileImpl.h"

#include <algorithm>
#include <cstring>

#include "foundation/storage/CompoundFormat.h"

namespace ky {

using namespace cfb;

// ---------------------------------------------------------------------------
// Chains: walking them at loading, allocation in the FAT and mini FAT, and resizing,
// writing and reading chains with copy-on-write.

bool CompoundFileImpl::walkChain(quint32 start, quint64 minLength, Chain* out, const char* what) {
  out->clear();
  // The reservation is capped by the sectors really in the file, so a damaged length cannot ask
  // for a huge allocation.
  out->reserve(size_t(std::min<quint64>(minLength, m_physSectors)));
  quint32 s = start;
  while (s != kEnd) {
    if (s > kMaxRegSect || s >= m_fat.size() || s >= m_physSectors) {
      if (out->size() >= minLength && s == kFree && !out->empty()) {
        setFat(out->back(), kEnd);  // tolerated: a chain ended with a free mark; end it properly
        break;
      }
      return fail(CompoundError::Damaged,
                  QStringLiteral("%1 chain leaves the file at sector %2").arg(QLatin1String(what)).arg(s));
    }
    // The marks are shared by the chains walked, so this catches a loop within one chain as well
    // as a sector claimed by two.
    if (m_physSeen[s])
      return fail(CompoundError::Damaged,
                  QStringLiteral("%1 chain loops or crosses another at sector %2").arg(QLatin1String(what)).arg(s));
    m_physSeen[s] = 1;
    out->push_back(s);
    s = m_fat[s];
  }
  if (out->size() < minLength)
    return fail(CompoundError::Damaged, QStringLiteral("%1 chain is shorter than its contents").arg(QLatin1String(what)));
  return true;
}

bool CompoundFileImpl::walkMiniChain(quint32 start, quint64 minLength, Chain* out) {
  out->clear();
  // A mini sector needs both a mini FAT entry and room in the mini stream, so the smaller count is
  // the limit. For example, 3 sectors of 512 bytes hold 24 mini sectors of 64 bytes. The chain of
  // entry 0 must therefore be loaded first.
  const quint64 capacity = std::min<quint64>(m_miniFat.size(), (quint64(m_chains[0].size()) << m_sectorShift) / kMiniSize);
  out->reserve(size_t(std::min<quint64>(minLength, capacity)));
  quint32 m = start;
  while (m != kEnd) {
    if (m >= capacity) {
      if (out->size() >= minLength && m == kFree && !out->empty()) {
        setMiniFat(out->back(), kEnd);
        break;
      }
      return fail(CompoundError::Damaged, QStringLiteral("mini stream chain leaves the mini stream at %1").arg(m));
    }
    if (m_miniSeen[m]) return fail(CompoundError::Damaged, QStringLiteral("mini stream chain loops or crosses another at %1").arg(m));
    m_miniSeen[m] = 1;
    out->push_back(m);
    m = m_miniFat[m];
  }
  if (out->size() < minLength) return fail(CompoundError::Damaged, QStringLiteral("mini stream chain is shorter than its stream"));
  return true;
}

void CompoundFileImpl::markState(quint32 s, quint8 flag) {
  if (s >= m_state.size()) m_state.resize(std::max<size_t>(size_t(s) + 1, m_state.size() * 2), 0);
  // A sector is listed when it gets its first flag, so that commit can visit just the changed
  // ones. One freed and taken again may be listed twice; commit zeroes its state at the first
  // visit, so the second does nothing.
  if (m_state[s] == 0) m_touched.push_back(s);
  m_state[s] |= flag;
}

void CompoundFileImpl::setFat(quint32 index, quint32 value) {
  // An unchanged value must not mark the FAT sector dirty, or commit would move and write it for
  // nothing.
  if (m_fat[index] == value) return;
  m_fat[index] = value;
  m_dirtyFat.insert(index / m_perSector);
  m_changed = true;
}

// Grows the FAT by whole sectors until it has `count` entries. A new FAT sector needs an entry
// itself and may lie past that count, so the target rises with it. With 128 entries per sector,
// 128 entries present and a count of 129, a FAT sector placed at 129 raises the target to 130, and
// the FAT ends with 256 entries.
bool CompoundFileImpl::ensureFatCovers(quint64 count) {
  std::vector<quint32> added;
  quint64 need = count;
  while (m_fat.size() < need) {
    if (m_fatRun.next >= m_fatRun.end && !takeRun(m_fatRun, m_fatSectors.size())) return false;
    const quint32 loc = m_fatRun.next++;
    added.push_back(loc);
    const quint32 j = quint32(m_fatSectors.size());
    m_fatSectors.push_back(loc);
    m_fat.resize(m_fat.size() + m_perSector, kFree);
    m_dirtyFat.insert(j);
    markDifat(j);
    markState(loc, kFresh);
    need = std::max<quint64>(need, quint64(loc) + 1);
  }
  // Done after the loop because the entry for a new FAT sector may not exist until the table has
  // grown far enough.
  for (quint32 loc : added) setFat(loc, kFatSect);
  m_changed = true;
  return true;
}

void CompoundFileImpl::markDifat(quint32 fatIndex) {
  if (fatIndex < quint32(kHeaderDifat)) return;  // listed in the header
  // The last slot of a DIFAT sector links to the next, leaving one slot fewer for FAT sectors.
  // With 128 slots and 109 places in the header, FAT sectors 109 to 235 belong to DIFAT sector 0
  // and 236 starts sector 1.
  const quint32 d = (fatIndex - quint32(kHeaderDifat)) / (m_perSector - 1);
  m_difatChanged.insert(d);
  m_shadowStale.insert(d);
}

// Reserves consecutive sectors at the end of the file for one kind of metadata. A chain of 8
// sectors gets the minimum of 4, one of 800 gets 100. The sectors count as part of the file at
// once, but their FAT entries are set only as they are handed out.
bool CompoundFileImpl::takeRun(Run& run, size_t have) {
  // An eighth of what the chain holds: few runs for a long chain, little left unused.
  const quint64 length = std::clamp<quint64>(have / 8, 4, 2048);
  if (m_sectorCount + length > kMaxSectors) return fail(CompoundError::TooLarge, QStringLiteral("the file is full"));
  run.next = quint32(m_sectorCount);
  run.end = quint32(m_sectorCount + length);
  m_sectorCount += length;
  return true;
}

// Takes the next sector of a metadata run and marks it as a chain end; the caller links it to its
// chain. kFree is the sign of failure.
quint32 CompoundFileImpl::allocMetaSector(Run& run, size_t have) {
  if (run.next >= run.end && !takeRun(run, have)) return kFree;
  const quint32 s = run.next++;
  if (!ensureFatCovers(quint64(s) + 1)) return kFree;
  markState(s, kFresh);
  setFat(s, kEnd);
  m_changed = true;
  return s;
}

quint32 CompoundFileImpl::allocSector() {
  // Sectors are taken near each other, so that a commit changes few FAT sectors: from the
  // span one FAT sector describes that the last sector came from, while it has free
  // sectors (or reaches the end of the file); then from the first span with many free
  // sectors; else at the end of the file.
  const quint32 span = m_perSector;
  quint32 s = kFree;
  if (m_allocSpan != kFree) {
    s = m_freeSectors.takeLowestIn(m_allocSpan, m_allocSpan + span);
    // With no free sector in the span, the file may still grow inside it, which keeps the new
    // sector under the same FAT sector.
    if (s == kFree && m_sectorCount >= m_allocSpan && m_sectorCount < quint64(m_allocSpan) + span &&
        m_sectorCount < kMaxSectors)
      s = quint32(m_sectorCount++);
  }
  if (s == kFree && m_spanSearch) {
    const quint32 dense = m_freeSectors.firstDenseSpan(0, span, span / 8);
    if (dense != kFree) {
      m_allocSpan = dense;
      s = m_freeSectors.takeLowestIn(dense, dense + span);
    } else {
      m_spanSearch = false;  // until sectors are freed again
    }
  }
  if (s == kFree) {
    if (m_sectorCount >= kMaxSectors) {
      fail(CompoundError::TooLarge, QStringLiteral("the file is full"));
      return kFree;
    }
    s = quint32(m_sectorCount++);
    // Rounds down to the start of the span: with 128 entries per FAT sector, sector 300 gives 256.
    m_allocSpan = s / span * span;
  }
  // The table must cover the sector before setFat indexes it.
  if (!ensureFatCovers(quint64(s) + 1)) return kFree;
  markState(s, kFresh);
  setFat(s, kEnd);
  m_changed = true;
  return s;
}

// A fresh sector is unknown to the committed state, so its buffer is dropped and it can be reused
// at once. Any other is still needed if the commit never completes; it is only marked pending, and
// commit puts it among the free sectors after the header is flushed.
void CompoundFileImpl::freeSector(quint32 s) {
  setFat(s, kFree);
  if (isFresh(s)) {
    m_state[s] &= quint8(~kFresh);
    dropSector(s);
    m_freeSectors.insert(s);
    m_spanSearch = true;
  } else {
    markState(s, kPending);
  }
}

// Takes the lowest free mini sector, first adding a sector to the mini FAT when none is left. Only
// the entry is provided here; the mini stream itself is not lengthened.
quint32 CompoundFileImpl::allocMiniSector() {
  if (m_freeMini.empty()) {
    const quint32 n = allocMetaSector(m_miniFatRun, m_miniFatChain.size());
    if (n == kFree) return kFree;
    if (m_miniFatChain.empty()) m_miniFatStart = n;
    else setFat(m_miniFatChain.back(), n);
    m_miniFatChain.push_back(n);
    const quint32 base = quint32(m_miniFat.size());
    m_miniFat.resize(m_miniFat.size() + m_perSector, kFree);
    m_freeMini.insertRange(base, base + m_perSector);
    m_dirtyMiniFat.insert(base / m_perSector);
  }
  const quint32 m = m_freeMini.takeLowest();
  setMiniFat(m, kEnd);
  return m;
}

// Mini sectors have no pending stage and can be taken again at once.
void CompoundFileImpl::freeMiniChain(Chain& chain) {
  for (quint32 m : chain) {
    setMiniFat(m, kFree);
    m_freeMini.insert(m);
  }
  chain.clear();
}

void CompoundFileImpl::freeRegularChain(Chain& chain) {
  for (quint32 s : chain) freeSector(s);
  chain.clear();
}

// Grows or shrinks a chain to the given number of sectors, keeping the vector, the FAT links and
// the head in step. `headEntry` is the directory entry that stores the head, or kNoStream if none
// does. Added sectors get no contents here. If allocation fails, the sectors gained so far stay in
// the chain, properly linked.
bool CompoundFileImpl::resizeChain(Chain& chain, quint64 sectors, quint32& head, quint32 headEntry) {
  if (sectors > kMaxSectors) return fail(CompoundError::TooLarge, QStringLiteral("stream too large"));
  while (chain.size() < sectors) {
    const quint32 n = allocSector();
    if (n == kFree) return false;
    if (chain.empty()) {
      head = n;
      if (headEntry != kNoStream) markDir(headEntry);
    } else {
      setFat(chain.back(), n);
    }
    chain.push_back(n);
  }
  if (chain.size() > sectors) {
    for (size_t i = size_t(sectors); i < chain.size(); ++i) freeSector(chain[i]);
    chain.resize(size_t(sectors));
    if (chain.empty()) {
      head = kEnd;
      if (headEntry != kNoStream) markDir(headEntry);
    } else {
      setFat(chain.back(), kEnd);
    }
  }
  m_changed = true;
  return true;
}

// The mini counterpart of resizeChain. It does not mark a directory entry when the head changes,
// so that is left to the caller.
bool CompoundFileImpl::resizeMiniChain(Chain& chain, quint64 sectors, quint32& head) {
  while (chain.size() < sectors) {
    const quint32 m = allocMiniSector();
    if (m == kFree) return false;
    if (chain.empty()) head = m;
    else setMiniFat(chain.back(), m);
    chain.push_back(m);
  }
  if (chain.size() > sectors) {
    for (size_t i = size_t(sectors); i < chain.size(); ++i) {
      setMiniFat(chain[i], kFree);
      m_freeMini.insert(chain[i]);
    }
    chain.resize(size_t(sectors));
    if (chain.empty()) head = kEnd;
    else setMiniFat(chain.back(), kEnd);
  }
  m_changed = true;
  return true;
}

void CompoundFileImpl::relocate(Chain& chain, size_t k, quint32 n, quint32& head, quint32 headEntry) {
  const quint32 old = chain[k];
  // The link must be copied before freeSector overwrites the old entry with the free mark. Only
  // links move here; the caller supplies the contents of the new sector.
  setFat(n, m_fat[old]);
  if (k == 0) {
    head = n;
    if (headEntry != kNoStream) markDir(headEntry);
  } else {
    setFat(chain[k - 1], n);
  }
  freeSector(old);
  chain[k] = n;
}

// Collects the sectors that the pieces touch, then for each one prepares a buffer and copies the
// overlapping parts into it. The chain must already be long enough. Sectors from index `firstNew`
// on have no earlier contents, so their uncovered bytes become zeros instead of being read.
bool CompoundFileImpl::writeChain(Chain& chain, quint32& head, quint32 headEntry, const std::vector<Piece>& pieces,
                                  quint64 firstNew) {
  std::vector<quint64> ks;
  bool sorted = true;  // pieces in rising order without overlap, as the callers make them
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    if (i > 0 && p.offset < pieces[i - 1].offset + pieces[i - 1].len) sorted = false;
    if (p.len == 0) continue;
    const quint64 k0 = p.offset >> m_sectorShift;
    // The last byte decides the last sector: with 512-byte sectors, 20 bytes at offset 500 end at
    // 519 and touch sectors 0 and 1.
    const quint64 k1 = (p.offset + p.len - 1) >> m_sectorShift;
    for (quint64 k = k0; k <= k1; ++k) ks.push_back(k);
  }
  if (!sorted) std::sort(ks.begin(), ks.end());
  ks.erase(std::unique(ks.begin(), ks.end()), ks.end());

  size_t first = 0;  // with sorted pieces, the first piece that may reach sector k
  for (quint64 k : ks) {
    if (k >= chain.size()) return fail(CompoundError::Damaged, QStringLiteral("write beyond a stream's sectors"));
    const quint64 base = k << m_sectorShift;
    const quint64 top = base + m_sectorSize;
    if (sorted)
      while (first < pieces.size() && pieces[first].offset + pieces[first].len <= base) ++first;
    const size_t from = sorted ? first : 0;
    // A sector covered entirely by new data needs no read of its old contents.
    bool full = false;
    for (size_t i = from; i < pieces.size() && !full; ++i) {
      const Piece& p = pieces[i];
      if (sorted && p.offset >= top) break;
      if (p.offset <= base && p.offset + p.len >= top) full = true;
    }
    if (sorted && !full) {
      // Consecutive pieces may cover the sector between them.
      quint64 reach = base;
      for (size_t i = from; i < pieces.size() && pieces[i].offset <= reach && reach < top; ++i)
        reach = std::max(reach, pieces[i].offset + pieces[i].len);
      full = reach >= top;
    }
    const quint32 old = chain[size_t(k)];
    char* buf;
    if (isFresh(old)) {
      // Not part of the committed state: changed where it is.
      buf = heldSector(old);
      // A buffer already held has the latest contents, so only a new one has to be filled.
      if (!buf) {
        buf = holdSector(old);
        if (!full) {
          if (k < firstNew) {
            const qint64 r = m_backing.read(sectorOffset(old), buf, m_sectorSize);
            if (r < 0) {
              dropSector(old);
              return fail(CompoundError::Io, QStringLiteral("cannot read sector %1").arg(old));
            }
            if (r < qint64(m_sectorSize)) std::memset(buf + r, 0, size_t(m_sectorSize - quint32(r)));
          } else {
            std::memset(buf, 0, m_sectorSize);
          }
        }
      }
    } else {
      // The committed state uses it: the new contents go to a fresh sector.
      const quint32 n = allocSector();
      if (n == kFree) return false;
      buf = holdSector(n);
      if (!full) {
        if (k < firstNew) {
          // The old contents are read before relocate, which frees the old sector and replaces it
          // in the chain.
          if (!readSector(old, buf)) {
            dropSector(n);
            return false;
          }
        } else {
          std::memset(buf, 0, m_sectorSize);
        }
      }
      relocate(chain, size_t(k), n, head, headEntry);
    }
    // Pieces are copied in the order given, so where unsorted ones overlap the later piece wins.
    for (size_t i = from; i < pieces.size(); ++i) {
      const Piece& p = pieces[i];
      if (sorted && p.offset >= top) break;
      const quint64 lo = std::max(p.offset, base);
      const quint64 hi = std::min(p.offset + p.len, top);
      if (lo < hi) std::memcpy(buf + (lo - base), p.data + (lo - p.offset), size_t(hi - lo));
    }
  }
  m_changed = true;
  // The buffers filled here belong to fresh sectors, so writing them out before a commit leaves
  // the committed state as it was.
  if (m_heldCount * m_sectorSize > kHeldLimit) return writeHeld();
  return true;
}

bool CompoundFileImpl::readChain(const Chain& chain, quint64 offset, char* buf, qint64 len) {
  while (len > 0) {
    const quint64 k = offset >> m_sectorShift;
    if (k >= chain.size()) return fail(CompoundError::Damaged, QStringLiteral("read beyond a stream's sectors"));
    const quint32 inner = quint32(offset & (m_sectorSize - 1));
    const quint32 n = quint32(std::min<qint64>(len, m_sectorSize - inner));
    // Held contents are newer than the file and must be preferred.
    if (const char* held = heldSector(chain[size_t(k)])) {
      std::memcpy(buf, held + inner, n);
      buf += n;
      offset += n;
      len -= n;
      continue;
    }
    // Read consecutive sectors that are not held in one go.
    quint64 kk = k;
    qint64 total = n;
    // Joins neighbours into one read. With 512-byte sectors and the chain 9, 5, 6, 20, reading
    // 1000 bytes at offset 700 takes 324 bytes from sector 5 and 512 from sector 6 together, then
    // 164 from sector 20.
    while (total < len && kk + 1 < chain.size() && chain[size_t(kk + 1)] == chain[size_t(kk)] + 1 &&
           total < qint64(kRunLimit) && !heldSector(chain[size_t(kk + 1)])) {
      ++kk;
      total += std::min<qint64>(len - total, m_sectorSize);
    }
    const qint64 r = m_backing.read(sectorOffset(chain[size_t(k)]) + inner, buf, total);
    if (r < 0) return fail(CompoundError::Io, QStringLiteral("cannot read sector %1").arg(chain[size_t(k)]));
    // Sectors may be allocated past the present end of the file; bytes missing there read as
    // zeros.
    if (r < total) std::memset(buf + r, 0, size_t(total - r));
    buf += total;
    offset += quint64(total);
    len -= total;
  }
  return true;
}

}  // namespace ky
