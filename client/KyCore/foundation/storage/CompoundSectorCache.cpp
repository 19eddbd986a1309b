/*
 * Holds the new contents of fresh sectors in memory blocks cut into sector-sized slots until
 * writeHeld sends them to the backing. holdSector assigns a slot, reads look there before the
 * backing, and dropSector gives the slot back unwritten. m_heldSlot stores the slot number plus
 * one, so 0 means not held, while m_heldList only gathers candidates for the next write.
 */
#include "foundation/storage/CompoundFileImpl.h"

#include <algorithm>
#include <cstring>

#include "foundation/storage/CompoundFormat.h"

namespace ky {

using namespace cfb;

// ---------------------------------------------------------------------------
// Sectors: reads that see the held sectors first, and the held new contents of fresh
// sectors, written out in runs

bool CompoundFileImpl::readSector(quint32 s, char* buf) { return readSectorPart(s, 0, buf, m_sectorSize); }

// The range must lie within one sector: a held sector is copied straight from its slot, with its
// neighbours' bytes right behind it.
bool CompoundFileImpl::readSectorPart(quint32 s, quint32 inner, char* buf, quint32 len) {
  if (const char* held = heldSector(s)) {
    std::memcpy(buf, held + inner, len);
    return true;
  }
  const qint64 r = m_backing.read(sectorOffset(s) + inner, buf, len);
  if (r < 0) return fail(CompoundError::Io, QStringLiteral("cannot read sector %1").arg(s));
  if (r < qint64(len)) std::memset(buf + r, 0, size_t(len - quint32(r)));  // a last sector cut short
  return true;
}

char* CompoundFileImpl::heldSector(quint32 s) {
  if (m_heldCount == 0 || s >= m_heldSlot.size() || m_heldSlot[s] == 0) return nullptr;
  const quint32 slot = m_heldSlot[s] - 1;
  return m_heldBlocks[slot / kSlotsPerBlock].get() + size_t(slot % kSlotsPerBlock) * m_sectorSize;
}

// A newly taken slot has uninitialized or leftover bytes, so the caller must fill the whole sector
// before it is read or written out. The pointer survives later growth, because each block is its
// own allocation.
char* CompoundFileImpl::holdSector(quint32 s) {
  if (char* held = heldSector(s)) return held;
  Q_ASSERT(isFresh(s));  // the committed state's sectors are never written
  if (m_freeSlots.empty()) {
    const quint32 base = quint32(m_heldBlocks.size()) * kSlotsPerBlock;
    m_heldBlocks.push_back(std::make_unique_for_overwrite<char[]>(size_t(kSlotsPerBlock) * m_sectorSize));
    // Pushed from high to low, so that pop_back hands out the block's lowest slot first.
    for (quint32 i = kSlotsPerBlock; i > 0; --i) m_freeSlots.push_back(base + i - 1);
  }
  const quint32 slot = m_freeSlots.back();
  m_freeSlots.pop_back();
  if (s >= m_heldSlot.size()) m_heldSlot.resize(std::max<size_t>(size_t(s) + 1, m_heldSlot.size() * 2), 0);
  m_heldSlot[s] = slot + 1;
  m_heldList.push_back(s);
  ++m_heldCount;
  return m_heldBlocks[slot / kSlotsPerBlock].get() + size_t(slot % kSlotsPerBlock) * m_sectorSize;
}

// The sector's entry stays in m_heldList, as searching it here would be slow; writeHeld filters it
// out.
void CompoundFileImpl::dropSector(quint32 s) {
  if (m_heldCount == 0 || s >= m_heldSlot.size() || m_heldSlot[s] == 0) return;
  m_freeSlots.push_back(m_heldSlot[s] - 1);
  m_heldSlot[s] = 0;
  --m_heldCount;
}

bool CompoundFileImpl::writeHeld() {
  if (m_heldCount == 0) return true;
  std::vector<quint32>& list = m_heldList;
  // A sector dropped and held again is listed twice, so duplicates go too, after the sort has made
  // them neighbours.
  list.erase(std::remove_if(list.begin(), list.end(), [this](quint32 s) { return m_heldSlot[s] == 0; }), list.end());
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  std::vector<char> run;
  run.reserve(std::min(kRunLimit, list.size() * m_sectorSize));
  for (size_t i = 0; i < list.size();) {
    const quint32 first = list[i];
    run.clear();
    // Sectors 7, 8, 9 and 12 make two writes: 7 to 9 in one run, since each equals first plus the
    // sectors gathered so far, then 12 alone.
    for (; i < list.size() && list[i] == first + quint32(run.size() / m_sectorSize) && run.size() < kRunLimit; ++i) {
      const char* p = heldSector(list[i]);
      run.insert(run.end(), p, p + m_sectorSize);
    }
    // What could not be written stays held, for another try at the next commit.
    if (!m_backing.write(sectorOffset(first), run.data(), qint64(run.size())))
      return fail(CompoundError::Io, QStringLiteral("cannot write sector %1").arg(first));
  }
  // Reached only when every run was written; after a failure even the runs already written stay
  // held and are written again.
  for (quint32 s : list) m_heldSlot[s] = 0;
  list.clear();
  m_heldCount = 0;
  // Blocks for the held limit stay for the next changes; more go back.
  const size_t keptBlocks = kHeldLimit / (size_t(kSlotsPerBlock) * m_sectorSize) + 1;
  if (m_heldBlocks.size() > keptBlocks) m_heldBlocks.resize(keptBlocks);
  // Rebuilt from the blocks that remain, since the old list may name slots in released blocks.
  m_freeSlots.clear();
  for (quint32 slot = quint32(m_heldBlocks.size()) * kSlotsPerBlock; slot > 0; --slot) m_freeSlots.push_back(slot - 1);
  return true;
}

}  // namespace ky
