#include "foundation/storage/CompoundFileImpl.h"

#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstring>

#include "foundation/storage/CompoundFormat.h"

namespace ky {

using namespace cfb;

// Construction, errors, opening, creating, closing and loading. The other members are
// defined beside what they do: CompoundCodec, CompoundSectorCache, CompoundChains,
// CompoundCommit, CompoundDirectory, CompoundDirectoryTree and CompoundElements.

CompoundFileImpl::CompoundFileImpl() = default;
CompoundFileImpl::~CompoundFileImpl() = default;

void CompoundFileImpl::setError(CompoundError e, const QString& text) {
  m_error = e;
  m_errorText = text;
}

QString CompoundFileImpl::errorText() const {
  if (m_error == CompoundError::None) return QString();
  if (m_errorText.isEmpty()) return compoundErrorText(m_error);
  return compoundErrorText(m_error) + QStringLiteral(": ") + m_errorText;
}

bool CompoundFileImpl::fail(CompoundError e, const QString& text) {
  setError(e, text);
  return false;
}

// ---------------------------------------------------------------------------
// Opening and closing

bool CompoundFileImpl::openFd(int fd, const QString& path, bool readOnly) {
  m_backing.attachFile(fd);
  m_path = path;
  m_readOnly = readOnly;
  m_inMemory = false;
  if (!load()) {
    close();
    return false;
  }
  m_open = true;
  return true;
}

bool CompoundFileImpl::openMemory(const QByteArray& bytes) {
  m_backing.attachMemory(bytes);
  m_inMemory = true;
  m_readOnly = false;
  if (!load()) {
    close();
    return false;
  }
  m_open = true;
  return true;
}

bool CompoundFileImpl::createOnFd(int fd, const QString& path) {
  m_backing.attachFile(fd);
  m_path = path;
  m_readOnly = false;
  m_inMemory = false;
  return startEmpty();
}

bool CompoundFileImpl::createMemory() {
  m_backing.attachMemory(QByteArray());
  m_inMemory = true;
  m_readOnly = false;
  return startEmpty();
}

bool CompoundFileImpl::startEmpty() {
  initEmpty(3);
  m_open = true;
  if (!commit()) {
    close();
    return false;
  }
  return true;
}

void CompoundFileImpl::close() {
  m_backing.close();
  m_open = false;
  m_fat.clear();
  m_fatSectors.clear();
  m_difatSectors.clear();
  m_shadowDifat.clear();
  m_miniFat.clear();
  m_miniFatChain.clear();
  m_dirChain.clear();
  m_dir.clear();
  m_parent.clear();
  m_container.clear();
  m_chains.clear();
  m_children.clear();
  m_needsRebuild.clear();
  m_freeEntries.clear();
  m_freeMini.clear();
  m_state.clear();
  m_touched.clear();
  m_freeSectors.clear();
  m_dirRun = m_miniFatRun = m_fatRun = Run{};
  m_allocSpan = kFree;
  m_spanSearch = true;
  m_dirtyFat.clear();
  m_dirtyMiniFat.clear();
  m_dirtyDir.clear();
  m_heldSlot.clear();
  m_heldList.clear();
  m_heldCount = 0;
  m_heldBlocks.clear();
  m_freeSlots.clear();
  m_changed = false;
  m_difatChanged.clear();
  m_shadowStale.clear();
  // Generations stay, so that handles of this file never match an entry again.
  for (auto& g : m_generation) ++g;
}

void CompoundFileImpl::initEmpty(int version) {
  m_version = version;
  m_sectorShift = version == 4 ? 12 : 9;
  m_sectorSize = 1u << m_sectorShift;
  m_perSector = m_sectorSize / 4;
  m_dirPerSector = m_sectorSize / 128;
  m_cutoff = 4096;

  m_headerTemplate = QByteArray(512, '\0');
  char* h = m_headerTemplate.data();
  std::memcpy(h, kSignature, 8);
  put16(h + 24, 0x003E);
  put16(h + 26, quint16(version));
  put16(h + 28, 0xFFFE);
  put16(h + 30, quint16(m_sectorShift));
  put16(h + 32, quint16(kMiniShift));
  put32(h + 56, m_cutoff);

  m_fat.assign(m_perSector, kFree);
  m_fat[0] = kFatSect;
  m_fat[1] = kEnd;
  m_fatSectors = {0};
  m_difatSectors.clear();
  m_shadowDifat.clear();
  m_dirChain = {1};
  m_dirStart = 1;
  m_miniFat.clear();
  m_miniFatChain.clear();
  m_miniFatStart = kEnd;
  m_dir.assign(m_dirPerSector, DirEntry{});
  for (auto& e : m_dir) e.start = 0;
  DirEntry& root = m_dir[0];
  root.name = QStringLiteral("Root Entry");
  root.key = keyOf(root.name);
  root.type = 5;
  root.color = 1;
  root.start = kEnd;
  m_parent.assign(m_dir.size(), kNoStream);
  m_container.assign(m_dir.size(), kNoStream);
  m_generation.resize(std::max(m_generation.size(), m_dir.size()), 0);
  m_chains.assign(m_dir.size(), Chain{});
  m_children.clear();
  m_children[0];
  m_freeEntries.clear();
  for (quint32 i = 1; i < m_dir.size(); ++i) m_freeEntries.insert(i);
  m_heldSlot.clear();
  m_heldList.clear();
  m_heldCount = 0;
  m_heldBlocks.clear();
  m_freeSlots.clear();
  m_sectorCount = 2;
  m_physSectors = 0;
  m_syncedSize = 0;
  m_state.clear();
  m_touched.clear();
  markState(0, kFresh);
  markState(1, kFresh);
  m_freeSectors.clear();
  m_dirRun = m_miniFatRun = m_fatRun = Run{};
  m_allocSpan = kFree;
  m_spanSearch = true;
  m_dirtyFat.clear();
  m_dirtyFat.insert(0);
  m_dirtyDir.clear();
  m_dirtyDir.insert(0);
  m_dirtyMiniFat.clear();
  m_difatChanged.clear();
  m_shadowStale.clear();
  m_changed = true;
}

bool CompoundFileImpl::load() {
  clearError();
  const quint64 fileSize = m_backing.size();
  m_syncedSize = fileSize;
  char hdr[512];
  std::memset(hdr, 0, sizeof hdr);
  const qint64 got = m_backing.read(0, hdr, 512);
  if (got < 0) return fail(CompoundError::Io, QStringLiteral("cannot read the header"));
  if (got < 8 || std::memcmp(hdr, kSignature, 8) != 0)
    return fail(CompoundError::NotCompoundFile, QStringLiteral("no compound-file signature"));
  if (got < 512) return fail(CompoundError::Damaged, QStringLiteral("the header is cut short"));

  const quint16 major = get16(hdr + 26);
  const quint16 shift = get16(hdr + 30);
  if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)))
    return fail(CompoundError::Damaged,
                QStringLiteral("unsupported version %1 with sector shift %2").arg(major).arg(shift));
  if (get16(hdr + 28) != 0xFFFE) return fail(CompoundError::Damaged, QStringLiteral("wrong byte order mark"));
  if (get16(hdr + 32) != kMiniShift)
    return fail(CompoundError::Damaged, QStringLiteral("unsupported mini sector shift"));
  if (get32(hdr + 56) != 4096) return fail(CompoundError::Damaged, QStringLiteral("unsupported mini stream cut-off"));

  m_version = major;
  m_sectorShift = shift;
  m_sectorSize = 1u << shift;
  m_perSector = m_sectorSize / 4;
  m_dirPerSector = m_sectorSize / 128;
  m_cutoff = 4096;
  m_headerTemplate = QByteArray(hdr, 512);

  m_physSectors = fileSize > m_sectorSize ? ceilDiv(fileSize - m_sectorSize, m_sectorSize) : 0;
  if (m_physSectors > kMaxSectors) return fail(CompoundError::TooLarge, QStringLiteral("file too large"));

  const quint32 numFat = get32(hdr + 44);
  const quint32 firstDir = get32(hdr + 48);
  const quint32 firstMiniFat = get32(hdr + 60);
  const quint32 firstDifat = get32(hdr + 68);
  const quint32 numDifat = get32(hdr + 72);

  if (numFat == 0) return fail(CompoundError::Damaged, QStringLiteral("no FAT sectors"));
  if (numFat > m_physSectors) return fail(CompoundError::Damaged, QStringLiteral("more FAT sectors than the file holds"));

  // DIFAT: where the FAT sectors are.
  std::vector<char> seen(m_physSectors, 0);
  auto claim = [&](quint32 s, const char* what) -> bool {
    if (s >= m_physSectors)
      return fail(CompoundError::Damaged, QStringLiteral("%1 sector %2 lies beyond the end of the file").arg(QLatin1String(what)).arg(s));
    if (seen[s]) return fail(CompoundError::Damaged, QStringLiteral("sector %1 is used twice (%2)").arg(s).arg(QLatin1String(what)));
    seen[s] = 1;
    return true;
  };
  m_fatSectors.clear();
  m_difatSectors.clear();
  m_shadowDifat.clear();
  for (int i = 0; i < kHeaderDifat && m_fatSectors.size() < numFat; ++i) m_fatSectors.push_back(get32(hdr + 76 + 4 * i));
  {
    quint32 d = firstDifat;
    std::vector<char> buf(m_sectorSize);
    while (m_fatSectors.size() < numFat) {
      if (d == kEnd || d == kFree) return fail(CompoundError::Damaged, QStringLiteral("the DIFAT ends before all FAT sectors"));
      if (m_difatSectors.size() > numDifat + 1 || m_difatSectors.size() >= m_physSectors)
        return fail(CompoundError::Damaged, QStringLiteral("the DIFAT chain is too long"));
      if (!claim(d, "DIFAT")) return false;
      m_difatSectors.push_back(d);
      if (!readSector(d, buf.data())) return false;
      for (quint32 i = 0; i + 1 < m_perSector && m_fatSectors.size() < numFat; ++i)
        m_fatSectors.push_back(get32(buf.data() + 4 * i));
      d = get32(buf.data() + 4 * (m_perSector - 1));
    }
  }
  // FAT.
  m_fat.assign(size_t(numFat) * m_perSector, kFree);
  for (quint32 loc : m_fatSectors)
    if (!claim(loc, "FAT")) return false;
  if (!readTable(m_fatSectors, &m_fat)) return false;
  m_state.clear();
  m_touched.clear();
  m_dirtyFat.clear();
  m_dirtyDir.clear();
  m_dirtyMiniFat.clear();
  m_difatChanged.clear();
  m_shadowStale.clear();
  m_changed = false;
  // The FAT must mark its own sectors and the DIFAT's; repair quietly where it does not.
  for (quint32 loc : m_fatSectors)
    if (loc < m_fat.size() && m_fat[loc] != kFatSect) setFat(loc, kFatSect);
  for (quint32 loc : m_difatSectors)
    if (loc < m_fat.size() && m_fat[loc] != kDifSect) setFat(loc, kDifSect);

  // The sector walker's own loop and cross-link guard.
  m_physSeen.swap(seen);

  // Directory.
  if (!walkChain(firstDir, 1, &m_dirChain, "directory")) return false;
  m_dirStart = firstDir;
  m_dir.assign(m_dirChain.size() * m_dirPerSector, DirEntry{});
  {
    const size_t bytes = m_dirChain.size() * m_sectorSize;
    const auto buf = std::make_unique_for_overwrite<char[]>(bytes);
    if (!readChain(m_dirChain, 0, buf.get(), qint64(bytes))) return false;
    for (size_t i = 0; i < m_dir.size(); ++i) decodeEntry(buf.get() + 128 * i, &m_dir[i]);
  }
  if (m_dir[0].type != 5) return fail(CompoundError::Damaged, QStringLiteral("the first directory entry is no root entry"));

  // Mini FAT.
  m_miniFatStart = firstMiniFat;
  m_miniFatChain.clear();
  m_miniFat.clear();
  if (firstMiniFat != kEnd && firstMiniFat != kFree) {
    if (!walkChain(firstMiniFat, 1, &m_miniFatChain, "mini FAT")) return false;
    m_miniFat.assign(m_miniFatChain.size() * m_perSector, kFree);
    if (!readTable(m_miniFatChain, &m_miniFat)) return false;
  } else {
    m_miniFatStart = kEnd;
  }

  if (!loadTree()) return false;
  if (!checkLastSector(fileSize)) return false;
  adoptShadowDifat();

  // Free space: free FAT entries, and sectors the FAT does not reach yet.
  m_freeSectors.clear();
  m_dirRun = m_miniFatRun = m_fatRun = Run{};
  m_allocSpan = kFree;
  m_spanSearch = true;
  // A sector some chain uses is never free, whatever the FAT says of it.
  for (quint32 s = 0; s < m_fat.size(); ++s)
    if (m_fat[s] == kFree && !(s < m_physSeen.size() && m_physSeen[s])) m_freeSectors.insert(s);
  for (quint64 s = m_fat.size(); s < m_physSectors; ++s) m_freeSectors.insert(quint32(s));
  m_sectorCount = std::max<quint64>(m_physSectors, m_fat.size());
  m_freeMini.clear();
  for (quint32 m = 0; m < m_miniFat.size(); ++m)
    if (m_miniFat[m] == kFree && !(m < m_miniSeen.size() && m_miniSeen[m])) m_freeMini.insert(m);
  std::vector<char>().swap(m_physSeen);
  std::vector<char>().swap(m_miniSeen);
  return true;
}


bool CompoundFileImpl::readTable(const Chain& sectors, std::vector<quint32>* table) {
  // The entries are read straight into the table, in runs of consecutive sectors.
  if (!readChain(sectors, 0, reinterpret_cast<char*>(table->data()), qint64(table->size() * 4))) return false;
  if constexpr (std::endian::native != std::endian::little)
    for (quint32& v : *table) v = qFromLittleEndian(v);
  return true;
}

bool CompoundFileImpl::checkLastSector(quint64 fileSize) {
  // Only the last sector can be cut short. Some writers end the file after the last byte
  // of the stream that ends there, so a short sector is whole enough when nothing the
  // file holds lies beyond the cut; metadata sectors are always needed in full.
  if (m_physSectors == 0) return true;
  const quint32 last = quint32(m_physSectors - 1);
  const quint64 present = fileSize - sectorOffset(last);
  if (present >= m_sectorSize || !m_physSeen[last]) return true;
  quint64 need = 0;
  for (const Chain* c : {&m_fatSectors, &m_difatSectors, &m_dirChain, &m_miniFatChain})
    if (std::find(c->begin(), c->end(), last) != c->end()) need = m_sectorSize;
  // A stream needs the bytes of its size that fall into the sector.
  auto streamNeeds = [&](const Chain& chain, quint64 size) {
    for (size_t k = 0; k < chain.size(); ++k)
      if (chain[k] == last && size > (quint64(k) << m_sectorShift))
        need = std::max(need, std::min<quint64>(m_sectorSize, size - (quint64(k) << m_sectorShift)));
  };
  quint64 miniEnd = 0;  // the end of the last byte any stream keeps in the mini stream
  for (size_t x = 1; x < m_dir.size(); ++x) {
    if (m_dir[x].type != 2 || m_chains[x].empty()) continue;
    const quint64 size = m_dir[x].size;
    if (size >= m_cutoff) {
      streamNeeds(m_chains[x], size);
      continue;
    }
    const Chain& mc = m_chains[x];
    for (size_t i = 0; i < mc.size(); ++i)
      miniEnd = std::max(miniEnd, (quint64(mc[i]) << kMiniShift) + std::min<quint64>(kMiniSize, size - (quint64(i) << kMiniShift)));
  }
  streamNeeds(m_chains[0], miniEnd);
  if (present >= need) return true;
  return fail(CompoundError::Damaged,
              QStringLiteral("the file ends inside sector %1, %2 bytes short of what it holds").arg(last).arg(need - present));
}


void CompoundFileImpl::adoptShadowDifat() {
  // Sectors the FAT marks as DIFAT that the header's chain does not hold: this engine's
  // second DIFAT chain (see commit). When they form one chain they are its shadow, and
  // the sectors whose bytes differ from the DIFAT as read are written at the next commit
  // that changes the DIFAT. Anything else is left over, used by nothing, and freed.
  std::vector<quint32> marked;
  for (quint32 s = 0; s < m_fat.size(); ++s)
    if (m_fat[s] == kDifSect && !(s < m_physSeen.size() && m_physSeen[s])) marked.push_back(s);
  if (marked.empty()) return;
  std::vector<quint32> chain;
  std::vector<char> bytes;
  if (marked.size() <= m_difatSectors.size() + 1) {
    bytes.resize(marked.size() * m_sectorSize);
    std::unordered_map<quint32, size_t> at;  // sector -> its place in marked
    std::vector<char> linked(marked.size(), 0);
    bool readable = true;
    for (size_t i = 0; i < marked.size() && readable; ++i) {
      at[marked[i]] = i;
      readable = readSector(marked[i], bytes.data() + i * m_sectorSize);
    }
    clearError();
    auto next = [&](size_t i) { return get32(bytes.data() + i * m_sectorSize + 4 * (m_perSector - 1)); };
    for (size_t i = 0; i < marked.size() && readable; ++i) {
      auto it = at.find(next(i));
      if (it != at.end()) linked[it->second] = 1;
    }
    // The head is the one sector no other links to; the chain must hold them all.
    const auto head = std::find(linked.begin(), linked.end(), 0);
    if (readable && std::count(linked.begin(), linked.end(), 0) == 1) {
      std::vector<char> taken(marked.size(), 0);
      bool ended = false;
      for (size_t i = size_t(head - linked.begin()); !taken[i];) {
        taken[i] = 1;
        chain.push_back(marked[i]);
        const quint32 n = next(i);
        auto it = at.find(n);
        if (it == at.end()) {
          ended = n == kEnd;
          break;
        }
        i = it->second;
      }
      if (!ended || chain.size() != marked.size()) chain.clear();
    }
  }
  if (chain.empty()) {
    for (quint32 s : marked) setFat(s, kFree);
    return;
  }
  m_shadowDifat = chain;
  std::vector<char> want(m_sectorSize);
  for (size_t d = 0; d < chain.size(); ++d) {
    encodeDifat(chain, quint32(d), want.data());
    const size_t i = size_t(std::find(marked.begin(), marked.end(), chain[d]) - marked.begin());
    if (std::memcmp(want.data(), bytes.data() + i * m_sectorSize, m_sectorSize) != 0) m_shadowStale.insert(quint32(d));
  }
}

}  // namespace ky
