/*
 * Reads and updates a compound file, a small file system of storages and streams inside one file
 * or memory buffer, without overwriting sectors of the last committed state. Opening loads the
 * FAT, mini FAT and directory into memory and checks the chains and name trees; later work uses
 * those tables. A change takes fresh sectors, fills them in held memory and marks the affected
 * table sectors dirty. A commit moves the dirty tables to fresh sectors too, writes out what is
 * held, flushes, and then writes the header that leads to the new state. Sectors given up since
 * the last commit stay pending until that header is flushed.
 */
#include "foundation/storage/CompoundFileImpl.h"

#include <algorithm>
#include <cstring>

#include "foundation/storage/CompoundStorage.h"
#include "foundation/storage/CompoundStream.h"

namespace ky {

namespace {

const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// The header has room for this many FAT sector locations: they start at byte 76, and 76 + 4 * 109
// = 512. Further locations go to DIFAT sectors.
constexpr int kHeaderDifat = 109;
constexpr quint64 kMaxV3Stream = 0x80000000ull;   // the format's limit for 512-byte sectors
constexpr quint64 kMaxSectors = 0x7FFFFFF0ull;    // far below the special sector numbers
// kMiniSize must stay equal to 1 << kMiniShift, because offsets are split with the shift for the
// mini sector number and with kMiniSize - 1 as a mask for the rest.
constexpr quint32 kMiniShift = 6;
constexpr quint32 kMiniSize = 64;
// Held sectors beyond this many bytes are written out before the commit. The memory of
// that many bytes stays for the next changes (new memory is costly to touch).
constexpr size_t kHeldLimit = size_t(2) << 20;
// Largest single write of consecutive held sectors.
constexpr size_t kRunLimit = size_t(1) << 20;

// The number helpers work byte by byte in little-endian order, so they depend neither on the
// machine's byte order nor on alignment. The cast to quint8 keeps a char above 0x7F from being
// sign-extended into the higher bytes.
quint16 get16(const char* p) { return quint16(quint8(p[0]) | (quint8(p[1]) << 8)); }
quint32 get32(const char* p) {
  return quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8) | (quint32(quint8(p[2])) << 16) |
         (quint32(quint8(p[3])) << 24);
}
quint64 get64(const char* p) { return quint64(get32(p)) | (quint64(get32(p + 4)) << 32); }
void put16(char* p, quint16 v) {
  p[0] = char(v & 0xFF);
  p[1] = char(v >> 8);
}
void put32(char* p, quint32 v) {
  for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF);
}
void put64(char* p, quint64 v) {
  put32(p, quint32(v));
  put32(p + 4, quint32(v >> 32));
}

// Without overflow: a version 4 file may hold any 64-bit size.
quint64 ceilDiv(quint64 a, quint64 b) { return a / b + (a % b != 0 ? 1 : 0); }

}  // namespace

// Upper-cases one UTF-16 unit at a time, so the length stays the same. Names that differ only in
// case give the same key, which makes lookups in m_children ignore case and makes such names count
// as duplicates in one storage.
CompoundFileImpl::NameKey CompoundFileImpl::keyOf(const QString& name) {
  NameKey k;
  k.length = int(name.size());
  k.upper.resize(name.size());
  for (qsizetype i = 0; i < name.size(); ++i) k.upper[i] = name[i].toUpper();
  return k;
}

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

// Always returns false, so that a caller can record the error and leave in one statement.
// Functions that return a handle or a count use it with the comma operator.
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
  // The error that load recorded survives the clean-up, because close empties the tables but
  // leaves m_error and m_errorText alone.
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
  // commit refuses to work on a file that is not open, so the flag has to be set before the first
  // commit writes the empty file.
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
  m_dirtyFat.clear();
  m_dirtyMiniFat.clear();
  m_dirtyDir.clear();
  m_heldSlot.clear();
  m_heldList.clear();
  m_heldCount = 0;
  m_heldBlocks.clear();
  m_freeSlots.clear();
  m_changed = false;
  m_difatDirty = false;
  // Generations stay, so that handles of this file never match an entry again.
  for (auto& g : m_generation) ++g;
}

// Sets up the tables of an empty file in memory: sector 0 holds the FAT, sector 1 the directory
// with the root entry. Nothing is written here. Both sectors are marked fresh and their tables
// dirty, so that the next commit writes them like any other change.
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
  // The generation list may grow but is never cut or reset here, so the counts raised by close
  // still tell old handles from new ones when the object is used again.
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
  // Sectors 0 and 1 are taken. The other numbers that the first FAT sector covers are not put into
  // m_freeSectors; allocSector hands them out by raising this count.
  m_sectorCount = 2;
  m_physSectors = 0;
  m_syncedSize = 0;
  m_state.clear();
  m_touched.clear();
  markState(0, kFresh);
  markState(1, kFresh);
  m_freeSectors.clear();
  m_dirtyFat.clear();
  m_dirtyFat.insert(0);
  m_dirtyDir.clear();
  m_dirtyDir.insert(0);
  m_dirtyMiniFat.clear();
  m_difatDirty = false;
  m_changed = true;
}

// Reads the header, then the DIFAT, FAT, directory, mini FAT and the trees, in that order because
// each step needs the tables of the one before. Sectors are marked as seen across all steps, so
// two chains that share a sector are refused. On failure the tables may be half filled; openFd and
// openMemory then call close.
bool CompoundFileImpl::load() {
  clearError();
  const quint64 fileSize = m_backing.size();
  m_syncedSize = fileSize;
  char hdr[512];
  std::memset(hdr, 0, sizeof hdr);
  const qint64 got = m_backing.read(0, hdr, 512);
  if (got < 0) return fail(CompoundError::Io, QStringLiteral("cannot read the header"));
  // Fewer than 8 bytes or another signature means a different kind of file, while a matching
  // signature followed by a short header counts as a damaged compound file.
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
  // The whole header is kept, and encodeHeader changes only the fields managed here. Other header
  // bytes therefore pass unchanged through a commit.
  m_headerTemplate = QByteArray(hdr, 512);

  // The header takes up one whole sector, and a last sector that is cut short still counts. With
  // 512-byte sectors, 1536 bytes hold 2 sectors and 1537 bytes hold 3.
  m_physSectors = fileSize > m_sectorSize ? ceilDiv(fileSize - m_sectorSize, m_sectorSize) : 0;
  if (m_physSectors > kMaxSectors) return fail(CompoundError::TooLarge, QStringLiteral("file too large"));

  const quint32 numFat = get32(hdr + 44);
  const quint32 firstDir = get32(hdr + 48);
  const quint32 firstMiniFat = get32(hdr + 60);
  const quint32 firstDifat = get32(hdr + 68);
  const quint32 numDifat = get32(hdr + 72);

  if (numFat == 0) return fail(CompoundError::Damaged, QStringLiteral("no FAT sectors"));
  // This bound also limits the memory reserved for the FAT further down, whose size comes straight
  // from the header field.
  if (numFat > m_physSectors) return fail(CompoundError::Damaged, QStringLiteral("more FAT sectors than the file holds"));

  // DIFAT: where the FAT sectors are.
  std::vector<char> seen(m_physSectors, 0);
  // Marks a sector as used by one of the file's own tables. It checks the range before it touches
  // seen, so a sector number read from the file can be passed in as it is.
  auto claim = [&](quint32 s, const char* what) -> bool {
    if (s >= m_physSectors)
      return fail(CompoundError::Damaged, QStringLiteral("%1 sector %2 lies beyond the end of the file").arg(QLatin1String(what)).arg(s));
    if (seen[s]) return fail(CompoundError::Damaged, QStringLiteral("sector %1 is used twice (%2)").arg(s).arg(QLatin1String(what)));
    seen[s] = 1;
    return true;
  };
  m_fatSectors.clear();
  m_difatSectors.clear();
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
      // The last number of a DIFAT sector is the link to the next one, so a 512-byte sector gives
      // 127 FAT locations, not 128.
      for (quint32 i = 0; i + 1 < m_perSector && m_fatSectors.size() < numFat; ++i)
        m_fatSectors.push_back(get32(buf.data() + 4 * i));
      d = get32(buf.data() + 4 * (m_perSector - 1));
    }
  }
  // FAT.
  m_fat.assign(size_t(numFat) * m_perSector, kFree);
  for (quint32 loc : m_fatSectors)
    if (!claim(loc, "FAT")) return false;
  {
    std::vector<char> buf(size_t(numFat) * m_sectorSize);
    if (!readChain(m_fatSectors, 0, buf.data(), qint64(buf.size()))) return false;
    for (size_t i = 0; i < m_fat.size(); ++i) m_fat[i] = get32(buf.data() + 4 * i);
  }
  // The change tracking is emptied before the repairs below. A repair goes through setFat, which
  // marks the FAT sector dirty and sets m_changed, and clearing afterwards would lose it.
  m_state.clear();
  m_touched.clear();
  m_dirtyFat.clear();
  m_dirtyDir.clear();
  m_dirtyMiniFat.clear();
  m_difatDirty = false;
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
    std::vector<char> buf(m_dirChain.size() * m_sectorSize);
    if (!readChain(m_dirChain, 0, buf.data(), qint64(buf.size()))) return false;
    for (size_t i = 0; i < m_dir.size(); ++i) decodeEntry(buf.data() + 128 * i, &m_dir[i]);
  }
  if (m_dir[0].type != 5) return fail(CompoundError::Damaged, QStringLiteral("the first directory entry is no root entry"));

  // Mini FAT.
  m_miniFatStart = firstMiniFat;
  m_miniFatChain.clear();
  m_miniFat.clear();
  if (firstMiniFat != kEnd && firstMiniFat != kFree) {
    if (!walkChain(firstMiniFat, 1, &m_miniFatChain, "mini FAT")) return false;
    m_miniFat.assign(m_miniFatChain.size() * m_perSector, kFree);
    std::vector<char> buf(m_miniFatChain.size() * m_sectorSize);
    if (!readChain(m_miniFatChain, 0, buf.data(), qint64(buf.size()))) return false;
    for (size_t i = 0; i < m_miniFat.size(); ++i) m_miniFat[i] = get32(buf.data() + 4 * i);
  } else {
    m_miniFatStart = kEnd;
  }

  // Must run while m_physSeen still exists, since it walks the stream chains. The free lists below
  // rely on the marks those walks leave behind.
  if (!loadTree()) return false;

  // Free space: free FAT entries, and sectors the FAT does not reach yet.
  m_freeSectors.clear();
  // A sector some chain uses is never free, whatever the FAT says of it.
  for (quint32 s = 0; s < m_fat.size(); ++s)
    if (m_fat[s] == kFree && !(s < m_physSeen.size() && m_physSeen[s])) m_freeSectors.insert(s);
  for (quint64 s = m_fat.size(); s < m_physSectors; ++s) m_freeSectors.insert(quint32(s));
  // Each number below this count is either in use or in m_freeSectors, so allocSector can take the
  // count itself as the next new sector without handing out one twice.
  m_sectorCount = std::max<quint64>(m_physSectors, m_fat.size());
  m_freeMini.clear();
  for (quint32 m = 0; m < m_miniFat.size(); ++m)
    if (m_miniFat[m] == kFree && !(m < m_miniSeen.size() && m_miniSeen[m])) m_freeMini.insert(m);
  // Swapping with an empty vector gives the memory back, which clear would not do. The marks serve
  // only during loading.
  std::vector<char>().swap(m_physSeen);
  std::vector<char>().swap(m_miniSeen);
  return true;
}

// Follows a chain through the FAT from start and collects its sectors in out. The walk ends
// because a sector seen before is an error, be it a loop or a crossing with another chain. A chain
// may be longer than minLength, but a shorter one is refused, so later code can index the sectors
// that a stream's size calls for.
bool CompoundFileImpl::walkChain(quint32 start, quint64 minLength, Chain* out, const char* what) {
  out->clear();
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
  // A mini sector needs both an entry in the mini FAT and room in the mini stream, so the smaller
  // number counts. A mini stream chain of three 512-byte sectors holds 3 * 512 / 64 = 24 mini
  // sectors.
  const quint64 capacity = std::min<quint64>(m_miniFat.size(), (quint64(m_chains[0].size()) << m_sectorShift) / kMiniSize);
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

// Walks all storages from the root with explicit stacks instead of recursion, so a degenerate tree
// in a file cannot exhaust the call stack. It fills m_children, which lookups use from then on;
// the links inside the entries matter only when a tree is changed or written. Entries that are not
// reached become free entries.
bool CompoundFileImpl::loadTree() {
  const size_t n = m_dir.size();
  m_parent.assign(n, kNoStream);
  m_container.assign(n, kNoStream);
  m_generation.resize(std::max(m_generation.size(), n), 0);
  m_chains.assign(n, Chain{});
  m_children.clear();
  m_needsRebuild.clear();
  std::vector<char> visited(n, 0);
  visited[0] = 1;

  // The mini stream first: the mini chains are checked against it.
  DirEntry& root = m_dir[0];
  // In a version 3 file only the low 32 bits of the size are used. The same is done for streams
  // below.
  if (m_version == 3) root.size &= 0xFFFFFFFFull;
  if (root.size > 0) {
    if (!walkChain(root.start, ceilDiv(root.size, m_sectorSize), &m_chains[0], "mini stream")) return false;
  }
  m_miniSeen.assign(m_miniFat.size(), 0);

  std::vector<quint32> storages{0};
  std::vector<quint32> nodes;
  while (!storages.empty()) {
    const quint32 st = storages.back();
    storages.pop_back();
    auto& kids = m_children[st];
    nodes.clear();
    if (m_dir[st].child != kNoStream) nodes.push_back(m_dir[st].child);
    while (!nodes.empty()) {
      const quint32 x = nodes.back();
      nodes.pop_back();
      if (x >= n) return fail(CompoundError::Damaged, QStringLiteral("directory entry %1 does not exist").arg(x));
      if (visited[x]) return fail(CompoundError::Damaged, QStringLiteral("directory tree loops at entry %1").arg(x));
      visited[x] = 1;
      DirEntry& e = m_dir[x];
      if (e.type != 1 && e.type != 2)
        return fail(CompoundError::Damaged, QStringLiteral("directory entry %1 has kind %2").arg(x).arg(e.type));
      if (e.name.isEmpty()) return fail(CompoundError::Damaged, QStringLiteral("directory entry %1 has no name").arg(x));
      // A map insert that finds the key present reveals a duplicate. Two names that differ only in
      // case are duplicates too, since the keys are upper-cased.
      if (!kids.emplace(e.key, x).second)
        return fail(CompoundError::Damaged, QStringLiteral("the name \"%1\" appears twice in one storage").arg(e.name));
      m_container[x] = st;
      for (quint32 c : {e.left, e.right}) {
        if (c == kNoStream) continue;
        // The number comes from the file and is checked only when it is popped, so it must be
        // tested here before it serves as an index.
        if (c < n && !visited[c]) m_parent[c] = x;
        nodes.push_back(c);
      }
      if (e.type == 1) {
        storages.push_back(x);
      } else {
        if (m_version == 3) e.size &= 0xFFFFFFFFull;
        bool ok;
        if (e.size == 0) {
          ok = true;
        } else if (e.size < m_cutoff) {
          // The size alone decides where a stream lives: below the cut-off of 4096 bytes in mini
          // sectors, from 4096 on in regular sectors. An empty stream gets no chain, whatever its
          // start field says.
          ok = walkMiniChain(e.start, ceilDiv(e.size, kMiniSize), &m_chains[x]);
        } else {
          ok = walkChain(e.start, ceilDiv(e.size, m_sectorSize), &m_chains[x], "stream");
        }
        if (!ok) {
          m_errorText = QStringLiteral("stream \"%1\": ").arg(e.name) + m_errorText;
          return false;
        }
      }
    }
    checkTreeShape(st);
  }
  m_freeEntries.clear();
  for (quint32 i = 1; i < n; ++i)
    if (!visited[i]) m_freeEntries.insert(i);
  return true;
}

// Checks whether the links of a storage form a valid red-black tree. A bad shape is no load error,
// because lookups go through m_children. The storage is only noted in m_needsRebuild, and the next
// insert or erase builds its tree anew instead of rebalancing links that break the rules.
void CompoundFileImpl::checkTreeShape(quint32 storage) {
  // Binary-search order (by an in-order walk) and the red-black rules.
  const quint32 rootId = m_dir[storage].child;
  bool ok = rootId == kNoStream || m_dir[rootId].color == 1;
  if (ok) {
    std::vector<quint32> stack;
    quint32 x = rootId;
    const NameKey* prev = nullptr;
    while (ok && (x != kNoStream || !stack.empty())) {
      while (x != kNoStream) {
        stack.push_back(x);
        x = m_dir[x].left;
      }
      x = stack.back();
      stack.pop_back();
      const NameKey& k = m_dir[x].key;
      // Keys must rise strictly in an in-order walk. Otherwise a binary search over the links
      // could miss entries.
      if (prev && !(*prev < k)) ok = false;
      prev = &k;
      x = m_dir[x].right;
    }
  }
  if (ok && rootId != kNoStream) {
    int blackHeight = -1;
    std::vector<std::pair<quint32, int>> stack{{rootId, 0}};
    while (ok && !stack.empty()) {
      auto [x, blacks] = stack.back();
      stack.pop_back();
      const DirEntry& e = m_dir[x];
      const int here = blacks + (e.color == 1 ? 1 : 0);
      for (quint32 c : {e.left, e.right}) {
        // Each place where a child is absent ends a path from the root. All these paths must pass
        // the same number of black entries; the first one sets the number for the others.
        if (c == kNoStream) {
          if (blackHeight < 0) blackHeight = here;
          else if (blackHeight != here) ok = false;
        } else {
          if (e.color == 0 && m_dir[c].color == 0) ok = false;
          stack.push_back({c, here});
        }
      }
    }
  }
  if (!ok) m_needsRebuild.insert(storage);
}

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
  // The length counts bytes and includes the terminating zero: "Root Entry" has 10 characters and
  // is stored as 22. A length outside the range leaves the name empty, which loadTree refuses for
  // an entry it reaches.
  if (nameLen >= 2 && nameLen <= 64) {
    const int chars = nameLen / 2 - 1;
    e->name.resize(chars);
    for (int i = 0; i < chars; ++i) e->name[i] = QChar(get16(in + 2 * i));
    const qsizetype nul = e->name.indexOf(QChar(0));
    if (nul >= 0) e->name.truncate(nul);
  }
  e->key = keyOf(e->name);
  if (e->type == 0) {
    e->left = e->right = e->child = kNoStream;
  }
  return true;
}

// Writes one 128-byte entry. An unused entry comes out as zeros with its three links set to
// kNoStream. The buffer is cleared first because held sectors start with undefined contents.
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
    // An empty stream is written with an end mark as its start, whatever e.start holds. The root
    // entry keeps its own start, which is the head of the mini stream.
    put32(out + 116, e.size == 0 && e.type == 2 ? kEnd : e.start);
    put64(out + 120, e.size);
  }
}

void CompoundFileImpl::encodeHeader(char* h) const {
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

// ---------------------------------------------------------------------------
// Sectors

bool CompoundFileImpl::readSector(quint32 s, char* buf) { return readSectorPart(s, 0, buf, m_sectorSize); }

// Held contents come first, since the file does not have them yet. If the file ends inside the
// sector, the rest reads as zeros, so buf is filled to len whenever the result is true.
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

// Returns the memory copy of a sector that still has to be written, or null. m_heldSlot stores the
// slot number plus one, so that 0 can mean "not held".
char* CompoundFileImpl::heldSector(quint32 s) {
  if (m_heldCount == 0 || s >= m_heldSlot.size() || m_heldSlot[s] == 0) return nullptr;
  const quint32 slot = m_heldSlot[s] - 1;
  return m_heldBlocks[slot / kSlotsPerBlock].get() + size_t(slot % kSlotsPerBlock) * m_sectorSize;
}

// Gives a sector a place in held memory. A newly held sector has undefined contents, so the caller
// must fill all of it. The pointer stays valid while more sectors are held, because new blocks are
// added without moving old ones, but dropSector frees the slot for reuse and writeHeld frees them
// all.
char* CompoundFileImpl::holdSector(quint32 s) {
  if (char* held = heldSector(s)) return held;
  Q_ASSERT(isFresh(s));  // the committed state's sectors are never written
  if (m_freeSlots.empty()) {
    const quint32 base = quint32(m_heldBlocks.size()) * kSlotsPerBlock;
    m_heldBlocks.push_back(std::make_unique_for_overwrite<char[]>(size_t(kSlotsPerBlock) * m_sectorSize));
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

// The number stays in m_heldList, since searching for it would be slow. writeHeld sorts out such
// leftovers.
void CompoundFileImpl::dropSector(quint32 s) {
  if (m_heldCount == 0 || s >= m_heldSlot.size() || m_heldSlot[s] == 0) return;
  m_freeSlots.push_back(m_heldSlot[s] - 1);
  m_heldSlot[s] = 0;
  --m_heldCount;
}

// Writes the held sectors in rising order, joining neighbours: sectors 5, 6, 7 and 9 need two
// writes, one for 5 to 7 and one for 9. It may run before a commit, because held sectors are fresh
// and the committed state does not refer to them. Sectors written early keep their fresh mark.
bool CompoundFileImpl::writeHeld() {
  if (m_heldCount == 0) return true;
  std::vector<quint32>& list = m_heldList;
  list.erase(std::remove_if(list.begin(), list.end(), [this](quint32 s) { return m_heldSlot[s] == 0; }), list.end());
  std::sort(list.begin(), list.end());
  // A sector that was dropped and then held again stands in the list twice, and must go out once.
  list.erase(std::unique(list.begin(), list.end()), list.end());
  std::vector<char> run;
  run.reserve(std::min(kRunLimit, list.size() * m_sectorSize));
  for (size_t i = 0; i < list.size();) {
    const quint32 first = list[i];
    run.clear();
    for (; i < list.size() && list[i] == first + quint32(run.size() / m_sectorSize) && run.size() < kRunLimit; ++i) {
      const char* p = heldSector(list[i]);
      run.insert(run.end(), p, p + m_sectorSize);
    }
    // What could not be written stays held, for another try at the next commit.
    if (!m_backing.write(sectorOffset(first), run.data(), qint64(run.size())))
      return fail(CompoundError::Io, QStringLiteral("cannot write sector %1").arg(first));
  }
  for (quint32 s : list) m_heldSlot[s] = 0;
  list.clear();
  m_heldCount = 0;
  // Blocks for the held limit stay for the next changes; more go back.
  const size_t keptBlocks = kHeldLimit / (size_t(kSlotsPerBlock) * m_sectorSize) + 1;
  if (m_heldBlocks.size() > keptBlocks) m_heldBlocks.resize(keptBlocks);
  m_freeSlots.clear();
  for (quint32 slot = quint32(m_heldBlocks.size()) * kSlotsPerBlock; slot > 0; --slot) m_freeSlots.push_back(slot - 1);
  return true;
}

// Records a flag for a sector and remembers the sector for the commit. A sector can get into
// m_touched more than once when it is freed and taken again; commit copes because it sets the
// state to 0 at the first visit.
void CompoundFileImpl::markState(quint32 s, quint8 flag) {
  if (s >= m_state.size()) m_state.resize(std::max<size_t>(size_t(s) + 1, m_state.size() * 2), 0);
  if (m_state[s] == 0) m_touched.push_back(s);
  m_state[s] |= flag;
}

// Changes to the FAT go through here once the table exists, apart from growing it, so that the
// right FAT sector becomes dirty. With 128 entries per sector, entry 300 marks FAT sector 2.
void CompoundFileImpl::setFat(quint32 index, quint32 value) {
  if (m_fat[index] == value) return;
  m_fat[index] = value;
  m_dirtyFat.insert(index / m_perSector);
  m_changed = true;
}

// Adds FAT sectors until the FAT covers count sectors, the added FAT sectors included. Example
// with 128 entries per sector: a FAT of 128 entries in a file of 1000 sectors is asked to cover
// 129. The first new FAT sector is number 1000, which raises the need to 1001, and the loop ends
// after 7 new sectors (1000 to 1006) with 1024 entries.
bool CompoundFileImpl::ensureFatCovers(quint64 count) {
  std::vector<quint32> added;
  quint64 need = count;
  while (m_fat.size() < need) {
    if (m_sectorCount >= kMaxSectors) return fail(CompoundError::TooLarge, QStringLiteral("the file is full"));
    const quint32 loc = quint32(m_sectorCount++);
    added.push_back(loc);
    const quint32 j = quint32(m_fatSectors.size());
    m_fatSectors.push_back(loc);
    m_fat.resize(m_fat.size() + m_perSector, kFree);
    m_dirtyFat.insert(j);
    // FAT sectors with index 0 to 108 are listed in the header; from index 109 on their locations
    // stand in DIFAT sectors, which must then be written again.
    if (j >= quint32(kHeaderDifat)) m_difatDirty = true;
    markState(loc, kFresh);
    need = std::max<quint64>(need, quint64(loc) + 1);
  }
  // The marks wait until the loop is done, because a new FAT sector may lie beyond the part of the
  // FAT that existed when it was added.
  for (quint32 loc : added) setFat(loc, kFatSect);
  m_changed = true;
  return true;
}

// Takes the lowest free sector, or a new one at the end of the file, and returns kFree on failure.
// The sector comes back fresh and with an end mark, so it already forms a chain of one. Its
// contents are undefined until someone holds and fills it.
quint32 CompoundFileImpl::allocSector() {
  quint32 s;
  if (!m_freeSectors.empty()) {
    s = m_freeSectors.takeLowest();
  } else {
    if (m_sectorCount >= kMaxSectors) {
      fail(CompoundError::TooLarge, QStringLiteral("the file is full"));
      return kFree;
    }
    s = quint32(m_sectorCount++);
  }
  if (!ensureFatCovers(quint64(s) + 1)) return kFree;
  markState(s, kFresh);
  setFat(s, kEnd);
  m_changed = true;
  return s;
}

// A fresh sector can be used again at once, as the file on disk does not refer to it. A sector of
// the committed state becomes pending instead: overwriting it before the next header is flushed
// would damage the state that a crash falls back to.
void CompoundFileImpl::freeSector(quint32 s) {
  setFat(s, kFree);
  if (isFresh(s)) {
    m_state[s] &= quint8(~kFresh);
    dropSector(s);
    m_freeSectors.insert(s);
  } else {
    markState(s, kPending);
  }
}

// Takes the lowest free mini sector and returns kFree on failure. When none is left, the mini FAT
// grows by one sector, which with 128 entries covers 8 KiB of mini stream. The mini stream itself
// does not grow here; setContents does that through ensureMiniStream.
quint32 CompoundFileImpl::allocMiniSector() {
  if (m_freeMini.empty()) {
    const quint32 n = allocSector();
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

// Mini sectors need no pending state. They lie inside the mini stream, and writeChain moves a
// committed sector of that stream to a fresh one before changing it, so their numbers can be
// reused at once.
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

// Brings a chain to the given number of sectors, keeping its front part. head follows when the
// chain starts or becomes empty, and headEntry is the directory entry that stores the head, or
// kNoStream if none does. Cutting 5 sectors to 3 frees the last two and puts an end mark on the
// third.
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

// Does the same for a mini chain, but does not mark the directory entry when head changes;
// setContents marks it at its end.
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

// Puts sector n in the place of the k-th sector of a chain. The successor is copied from the old
// FAT entry first, because freeSector overwrites that entry. The contents are not copied; the
// caller fills n.
void CompoundFileImpl::relocate(Chain& chain, size_t k, quint32 n, quint32& head, quint32 headEntry) {
  const quint32 old = chain[k];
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

// Writes the pieces into a chain that is already long enough. Sectors with an index from firstNew
// on were just added, so their old contents mean nothing and are zeroed instead of read. With
// 512-byte sectors, a piece of 100 bytes at offset 500 touches sectors 0 and 1, with 12 and 88
// bytes.
bool CompoundFileImpl::writeChain(Chain& chain, quint32& head, quint32 headEntry, const std::vector<Piece>& pieces,
                                  quint64 firstNew) {
  std::vector<quint64> ks;
  bool sorted = true;  // pieces in rising order without overlap, as the callers make them
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    if (i > 0 && p.offset < pieces[i - 1].offset + pieces[i - 1].len) sorted = false;
    if (p.len == 0) continue;
    const quint64 k0 = p.offset >> m_sectorShift;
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
    // If the pieces cover the whole sector, its old contents need not be read. Overlooking a
    // covered sector costs a read, but taking a partly covered one for full would leave undefined
    // bytes in it.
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
      if (!buf) {
        buf = holdSector(old);
        if (!full) {
          if (k < firstNew) {
            // A fresh sector that is no longer held was written out early by writeHeld, so the
            // file has its current contents.
            const qint64 r = m_backing.read(sectorOffset(old), buf, m_sectorSize);
            if (r < 0) {
              // The slot was taken but not filled. Without dropping it, the undefined bytes would
              // count as the sector's contents and be written later.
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
    // Pieces are copied in list order, so where they overlap the later one wins. setContents
    // relies on this when it puts the kept old bytes before the new ones.
    for (size_t i = from; i < pieces.size(); ++i) {
      const Piece& p = pieces[i];
      if (sorted && p.offset >= top) break;
      const quint64 lo = std::max(p.offset, base);
      const quint64 hi = std::min(p.offset + p.len, top);
      if (lo < hi) std::memcpy(buf + (lo - base), p.data + (lo - p.offset), size_t(hi - lo));
    }
  }
  m_changed = true;
  if (m_heldCount * m_sectorSize > kHeldLimit) return writeHeld();
  return true;
}

// Reads len bytes from a chain. Example with 512-byte sectors: offset 700 is byte 188 of sector
// index 1. Held sectors are copied one by one from memory, and a held sector ends a joined read,
// because the file may have older bytes at that place.
bool CompoundFileImpl::readChain(const Chain& chain, quint64 offset, char* buf, qint64 len) {
  while (len > 0) {
    const quint64 k = offset >> m_sectorShift;
    if (k >= chain.size()) return fail(CompoundError::Damaged, QStringLiteral("read beyond a stream's sectors"));
    const quint32 inner = quint32(offset & (m_sectorSize - 1));
    const quint32 n = quint32(std::min<qint64>(len, m_sectorSize - inner));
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
    while (total < len && kk + 1 < chain.size() && chain[size_t(kk + 1)] == chain[size_t(kk)] + 1 &&
           total < qint64(kRunLimit) && !heldSector(chain[size_t(kk + 1)])) {
      ++kk;
      total += std::min<qint64>(len - total, m_sectorSize);
    }
    const qint64 r = m_backing.read(sectorOffset(chain[size_t(k)]) + inner, buf, total);
    if (r < 0) return fail(CompoundError::Io, QStringLiteral("cannot read sector %1").arg(chain[size_t(k)]));
    // The file may end before the last sectors of a chain do; those bytes read as zeros.
    if (r < total) std::memset(buf + r, 0, size_t(total - r));
    buf += total;
    offset += quint64(total);
    len -= total;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Commit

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
    // Works on a copy, because allocSector, setFat and freeSector add to m_dirtyFat during the
    // loop. The rounds come to an end because a FAT sector that has become fresh is not moved
    // again.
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
      // Example with 512-byte sectors: 300 FAT sectors leave 191 that do not fit into the header,
      // and at 127 per DIFAT sector they need 2.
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
      // All DIFAT sectors move together, because each one holds the location of the next: a new
      // place for one changes the one before it as well. Their FAT entries change too, so moved
      // asks for another round.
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
  // The old header is still in place, and it leads to sectors that were not overwritten. The new
  // one goes out only after the flush above; otherwise it could reach the disk before the sectors
  // it refers to.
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

// ---------------------------------------------------------------------------
// Directory entries and trees

void CompoundFileImpl::markDir(quint32 id) {
  m_dirtyDir.insert(id / m_dirPerSector);
  m_changed = true;
}

// Takes the lowest free directory entry, adding a sector to the directory when none is left, and
// returns kNoStream on failure. Growing resizes m_dir and m_chains, so references into them taken
// before the call may dangle; callers take theirs afterwards.
quint32 CompoundFileImpl::allocEntry() {
  if (m_freeEntries.empty()) {
    const quint32 n = allocSector();
    if (n == kFree) return kNoStream;
    if (m_dirChain.empty()) m_dirStart = n;
    else setFat(m_dirChain.back(), n);
    m_dirChain.push_back(n);
    const quint32 base = quint32(m_dir.size());
    DirEntry unused;
    unused.start = 0;
    m_dir.resize(m_dir.size() + m_dirPerSector, unused);
    m_parent.resize(m_dir.size(), kNoStream);
    m_container.resize(m_dir.size(), kNoStream);
    m_generation.resize(std::max(m_generation.size(), m_dir.size()), 0);
    m_chains.resize(m_dir.size());
    for (quint32 i = 0; i < m_dirPerSector; ++i) m_freeEntries.insert(base + i);
    markDir(base);
  }
  const quint32 id = m_freeEntries.takeLowest();
  m_dir[id] = DirEntry{};
  m_parent[id] = kNoStream;
  m_container[id] = kNoStream;
  m_chains[id].clear();
  markDir(id);
  return id;
}

// Raising the generation makes existing handles of this entry fail in validStorage or validStream,
// even when the number is given to a new element. The chain must have been freed before, since
// clearing the list here does not release its sectors.
void CompoundFileImpl::freeEntry(quint32 id) {
  DirEntry unused;
  unused.start = 0;
  m_dir[id] = unused;
  m_parent[id] = kNoStream;
  m_container[id] = kNoStream;
  m_chains[id].clear();
  ++m_generation[id];
  m_freeEntries.insert(id);
  markDir(id);
}

// Rules for names of new elements: 1 to 31 characters, so that the name and its terminator fit
// into the 64 bytes of an entry, and none of the listed characters or zero.
bool CompoundFileImpl::checkName(const QString& name) {
  static const QString bad = QStringLiteral("/\\:!");
  if (name.isEmpty() || name.size() > 31) return fail(CompoundError::InvalidName, name);
  for (QChar c : name)
    if (bad.contains(c) || c.unicode() == 0) return fail(CompoundError::InvalidName, name);
  return true;
}

bool CompoundFileImpl::checkLookupName(const QString& name) {
  // Files of other programs may hold names that new elements may not take; they are
  // still reached by their names.
  if (name.isEmpty() || name.size() > 31) return fail(CompoundError::InvalidName, name);
  return true;
}

quint32 CompoundFileImpl::findChild(quint32 storage, const QString& name) const {
  auto it = m_children.find(storage);
  if (it == m_children.end()) return kNoStream;
  auto f = it->second.find(keyOf(name));
  return f == it->second.end() ? kNoStream : f->second;
}

// Hangs y where x hangs now, under x's parent or as the root of the storage's tree. y may be
// kNoStream, which removes x's subtree. The links of x itself stay untouched, so the caller must
// still deal with them.
void CompoundFileImpl::replaceInParent(quint32 storage, quint32 x, quint32 y) {
  const quint32 p = m_parent[x];
  if (p == kNoStream) {
    treeRoot(storage) = y;
    markDir(storage);
  } else if (m_dir[p].left == x) {
    setLeft(p, y);
  } else {
    setRight(p, y);
  }
  if (y != kNoStream) m_parent[y] = p;
}

// Moves x down to the given side and its child y from the other side up into its place; y must
// exist. The subtree between them changes its parent, which keeps the order of the keys.
// replaceInParent has to run before m_parent[x] is overwritten, since it reads that value.
void CompoundFileImpl::rotate(quint32 storage, quint32 x, Side down) {
  const Side up = other(down);
  const quint32 y = childOf(x, up);
  const quint32 inner = childOf(y, down);
  setChild(x, up, inner);
  if (inner != kNoStream) m_parent[inner] = x;
  replaceInParent(storage, x, y);
  setChild(y, down, x);
  m_parent[x] = y;
}

// Adds entry z, whose key must be set, to both the map and the linked tree. The map comes first
// because rebuildTree takes its entries from there. Otherwise z becomes a red leaf and the
// red-black rules are restored upwards.
void CompoundFileImpl::treeInsert(quint32 storage, quint32 z) {
  m_children[storage][m_dir[z].key] = z;
  m_container[z] = storage;
  m_dir[z].left = m_dir[z].right = kNoStream;
  markDir(z);
  if (m_needsRebuild.count(storage)) {
    rebuildTree(storage);
    return;
  }
  const NameKey& kz = m_dir[z].key;
  quint32 y = kNoStream;
  quint32 x = treeRoot(storage);
  bool left = false;
  while (x != kNoStream) {
    y = x;
    left = kz < m_dir[x].key;
    x = left ? m_dir[x].left : m_dir[x].right;
  }
  m_parent[z] = y;
  if (y == kNoStream) {
    treeRoot(storage) = z;
    markDir(storage);
  } else if (left) {
    setLeft(y, z);
  } else {
    setRight(y, z);
  }
  m_dir[z].color = 0;
  // Only a red parent breaks a rule. Example with keys 1, 2, 3 added in that order: 3 lands red
  // under the red 2, which has no sibling, so 2 turns black, 1 turns red and a rotation makes 2
  // the root with two red children.
  while (z != treeRoot(storage) && isRed(m_parent[z])) {
    quint32 p = m_parent[z];
    const quint32 g = m_parent[p];
    if (g == kNoStream) break;
    const Side side = p == m_dir[g].left ? kLeft : kRight;  // of p under g
    const quint32 u = childOf(g, other(side));
    // With a red sibling of the parent, recolouring is enough here, but the grandparent is now red
    // and may clash with its own parent, so the loop goes on from there.
    if (isRed(u)) {
      setColor(p, 1);
      setColor(u, 1);
      setColor(g, 0);
      z = g;
    } else {
      // An inner grandchild is first turned into an outer one; otherwise the rotation at g would
      // only move the red pair to the other side.
      if (z == childOf(p, other(side))) {
        z = p;
        rotate(storage, z, side);
        p = m_parent[z];
      }
      setColor(p, 1);
      setColor(g, 0);
      rotate(storage, g, other(side));
    }
  }
  setColor(treeRoot(storage), 1);
}

// Takes z out of the map and the tree but keeps the entry itself with its name and chain. The
// caller then either frees it through destroyRecursive or inserts it again, as renameElement does.
// The key must still be the one z was inserted with.
void CompoundFileImpl::treeErase(quint32 storage, quint32 z) {
  m_children[storage].erase(m_dir[z].key);
  if (m_needsRebuild.count(storage)) {
    rebuildTree(storage);
  } else {
    quint32 y = z;
    quint32 x;
    // The parent of x is tracked on its own, because x may be kNoStream and then has no place in
    // m_parent.
    quint32 xp;
    if (m_dir[y].left == kNoStream) {
      x = m_dir[y].right;
    } else if (m_dir[y].right == kNoStream) {
      x = m_dir[y].left;
    } else {
      // With two children, the smallest entry of the right subtree replaces z. It has no left
      // child, so it can be lifted out easily.
      y = m_dir[y].right;
      while (m_dir[y].left != kNoStream) y = m_dir[y].left;
      x = m_dir[y].right;
    }
    quint8 removedColor;
    if (y != z) {
      // The successor y takes z's place.
      m_parent[m_dir[z].left] = y;
      setLeft(y, m_dir[z].left);
      if (y != m_dir[z].right) {
        // Read before replaceInParent gives y a new parent, as the gap opens at y's old place.
        xp = m_parent[y];
        if (x != kNoStream) m_parent[x] = xp;
        setLeft(xp, x);
        setRight(y, m_dir[z].right);
        m_parent[m_dir[z].right] = y;
      } else {
        xp = y;
      }
      replaceInParent(storage, z, y);
      // y takes over the colour of z, so the colour that disappears from the tree is the one y
      // had. Losing a red entry leaves the number of black entries on each path as it was; only a
      // black one needs the repair below.
      removedColor = m_dir[y].color;
      setColor(y, m_dir[z].color);
    } else {
      xp = m_parent[y];
      removedColor = m_dir[z].color;
      replaceInParent(storage, z, x);
    }
    if (removedColor == 1) {
      while (x != treeRoot(storage) && !isRed(x) && xp != kNoStream) {
        const Side side = x == m_dir[xp].left ? kLeft : kRight;  // of x under xp
        const Side far = other(side);
        quint32 w = childOf(xp, far);
        if (w == kNoStream) break;
        // A red sibling is rotated up first, so that the cases below deal with a black one.
        if (isRed(w)) {
          setColor(w, 1);
          setColor(xp, 0);
          rotate(storage, xp, side);
          w = childOf(xp, far);
          if (w == kNoStream) break;
        }
        // Both children of the sibling are black or absent: turning it red evens out the two
        // sides, and the shortage moves up to the parent.
        if (!isRed(m_dir[w].left) && !isRed(m_dir[w].right)) {
          setColor(w, 0);
          x = xp;
          xp = m_parent[xp];
        } else {
          // The rotation at xp needs a red child on the far side of the sibling. If only the near
          // one is red, a rotation at the sibling brings it there.
          if (!isRed(childOf(w, far))) {
            setColor(childOf(w, side), 1);
            setColor(w, 0);
            rotate(storage, w, far);
            w = childOf(xp, far);
          }
          setColor(w, m_dir[xp].color);
          setColor(xp, 1);
          if (childOf(w, far) != kNoStream) setColor(childOf(w, far), 1);
          rotate(storage, xp, side);
          x = treeRoot(storage);
          break;
        }
      }
      if (x != kNoStream) setColor(x, 1);
    }
  }
  m_dir[z].left = m_dir[z].right = kNoStream;
  m_parent[z] = kNoStream;
  markDir(z);
}

// Builds the whole tree of a storage from m_children, which yields the entries in key order. If
// the lowest level is not full, its entries become red, so all paths have the same number of black
// ones. Example: 5 entries need 3 levels, redDepth is 2, and the two entries at depth 2 are red.
// With 7 entries the levels are full and all are black.
void CompoundFileImpl::rebuildTree(quint32 storage) {
  std::vector<quint32> ids;
  for (const auto& [key, id] : m_children[storage]) ids.push_back(id);
  const int n = int(ids.size());
  int h = 0;
  while ((1ll << h) < qint64(n) + 1) ++h;  // levels of the balanced tree
  const int redDepth = ((1ll << h) == qint64(n) + 1) ? -1 : h - 1;
  treeRoot(storage) = n == 0 ? kNoStream : buildBalanced(ids, 0, n - 1, 0, redDepth, kNoStream);
  markDir(storage);
  m_needsRebuild.erase(storage);
}

quint32 CompoundFileImpl::buildBalanced(const std::vector<quint32>& ids, int lo, int hi, int depth, int redDepth,
                                        quint32 parent) {
  if (lo > hi) return kNoStream;
  const int mid = lo + (hi - lo) / 2;
  const quint32 x = ids[size_t(mid)];
  m_parent[x] = parent;
  m_dir[x].color = (depth == redDepth && depth > 0) ? 0 : 1;
  m_dir[x].left = buildBalanced(ids, lo, mid - 1, depth + 1, redDepth, x);
  m_dir[x].right = buildBalanced(ids, mid + 1, hi, depth + 1, redDepth, x);
  markDir(x);
  return x;
}

// Frees an element with all it contains. The caller takes id out of its parent's tree first; the
// trees inside need no such care, as they vanish as a whole. Each entry freed gets a new
// generation, so handles to nested elements stop working too.
void CompoundFileImpl::destroyRecursive(quint32 id) {
  if (m_dir[id].type == 1) {
    auto it = m_children.find(id);
    if (it != m_children.end()) {
      // The children are copied because the map that holds them is erased before the recursion.
      std::vector<quint32> kids;
      for (const auto& [key, child] : it->second) kids.push_back(child);
      m_children.erase(id);
      for (quint32 c : kids) destroyRecursive(c);
    }
    m_needsRebuild.erase(id);
  } else if (m_dir[id].type == 2) {
    if (isMini(id)) freeMiniChain(m_chains[id]);
    else freeRegularChain(m_chains[id]);
  }
  freeEntry(id);
}

bool CompoundFileImpl::guardWrite() {
  if (m_readOnly) return fail(CompoundError::ReadOnly, QString());
  return true;
}

// ---------------------------------------------------------------------------
// Handles and storage operations

CompoundStorage CompoundFileImpl::rootHandle() {
  if (!m_open) return {};
  // shared_from_this requires that a shared_ptr owns this object.
  return CompoundStorage(shared_from_this(), 0, m_generation[0]);
}

// Tells whether a handle's entry number and generation still name a living storage or the root. A
// removed element is reported as Closed, just like a closed file. Reads and writes below index
// m_dir without such a check, so ids must be verified before.
bool CompoundFileImpl::validStorage(quint32 id, quint32 gen) {
  if (m_open && id < m_dir.size() && m_generation[id] == gen && (m_dir[id].type == 1 || m_dir[id].type == 5)) return true;
  return fail(CompoundError::Closed, QString());
}

bool CompoundFileImpl::validStream(quint32 id, quint32 gen) {
  if (m_open && id < m_dir.size() && m_generation[id] == gen && m_dir[id].type == 2) return true;
  return fail(CompoundError::Closed, QString());
}

CompoundStream CompoundFileImpl::openStream(quint32 storage, const QString& name) {
  if (!checkLookupName(name)) return {};
  const quint32 id = findChild(storage, name);
  if (id == kNoStream) return fail(CompoundError::NotFound, name), CompoundStream();
  if (m_dir[id].type != 2) return fail(CompoundError::WrongKind, name), CompoundStream();
  return CompoundStream(shared_from_this(), id, m_generation[id]);
}

CompoundStream CompoundFileImpl::createStream(quint32 storage, const QString& name, bool replace) {
  if (!guardWrite() || !checkName(name)) return {};
  quint32 id = findChild(storage, name);
  if (id != kNoStream) {
    if (!replace || m_dir[id].type != 2) return fail(CompoundError::AlreadyExists, name), CompoundStream();
    // Replacing a stream empties it and keeps its entry, so handles that are already open stay
    // valid and see the new contents.
    if (!setStreamSize(id, 0)) return {};
    return CompoundStream(shared_from_this(), id, m_generation[id]);
  }
  id = allocEntry();
  if (id == kNoStream) return {};
  DirEntry& e = m_dir[id];
  e.name = name;
  e.key = keyOf(name);
  e.type = 2;
  e.start = kEnd;
  e.size = 0;
  treeInsert(storage, id);
  return CompoundStream(shared_from_this(), id, m_generation[id]);
}

CompoundStorage CompoundFileImpl::openStorage(quint32 storage, const QString& name) {
  if (!checkLookupName(name)) return {};
  const quint32 id = findChild(storage, name);
  if (id == kNoStream) return fail(CompoundError::NotFound, name), CompoundStorage();
  if (m_dir[id].type != 1) return fail(CompoundError::WrongKind, name), CompoundStorage();
  return CompoundStorage(shared_from_this(), id, m_generation[id]);
}

CompoundStorage CompoundFileImpl::createStorage(quint32 storage, const QString& name, bool replace) {
  if (!guardWrite() || !checkName(name)) return {};
  quint32 id = findChild(storage, name);
  if (id != kNoStream) {
    if (!replace) return fail(CompoundError::AlreadyExists, name), CompoundStorage();
    // Unlike a replaced stream, a replaced storage is destroyed and made anew. Handles to the old
    // one and to its contents stop matching, even if the new storage gets the same entry number.
    treeErase(storage, id);
    destroyRecursive(id);
  }
  id = allocEntry();
  if (id == kNoStream) return {};
  DirEntry& e = m_dir[id];
  e.name = name;
  e.key = keyOf(name);
  e.type = 1;
  e.start = 0;
  e.size = 0;
  m_children[id];
  treeInsert(storage, id);
  return CompoundStorage(shared_from_this(), id, m_generation[id]);
}

bool CompoundFileImpl::destroyElement(quint32 storage, const QString& name) {
  if (!guardWrite() || !checkLookupName(name)) return false;
  const quint32 id = findChild(storage, name);
  if (id == kNoStream) return fail(CompoundError::NotFound, name);
  treeErase(storage, id);
  destroyRecursive(id);
  return true;
}

bool CompoundFileImpl::renameElement(quint32 storage, const QString& oldName, const QString& newName) {
  if (!guardWrite() || !checkLookupName(oldName) || !checkName(newName)) return false;
  const quint32 id = findChild(storage, oldName);
  if (id == kNoStream) return fail(CompoundError::NotFound, oldName);
  const quint32 other = findChild(storage, newName);
  // Finding the element itself under the new name is allowed: this happens when only the case of
  // letters changes.
  if (other != kNoStream && other != id) return fail(CompoundError::AlreadyExists, newName);
  if (m_dir[id].name == newName) return true;
  // The entry must leave the tree under its old key, since treeErase looks it up in the map by the
  // key stored in the entry. Number, generation and chain stay the same, so open handles survive a
  // rename.
  treeErase(storage, id);
  m_dir[id].name = newName;
  m_dir[id].key = keyOf(newName);
  treeInsert(storage, id);
  return true;
}

// Only asks, so a name that is not found or not possible gives None without recording an error.
CompoundEntryKind CompoundFileImpl::elementKind(quint32 storage, const QString& name) {
  if (name.isEmpty() || name.size() > 31) return CompoundEntryKind::None;
  const quint32 id = findChild(storage, name);
  if (id == kNoStream) return CompoundEntryKind::None;
  return m_dir[id].type == 1 ? CompoundEntryKind::Storage : CompoundEntryKind::Stream;
}

QList<CompoundEntry> CompoundFileImpl::entries(quint32 storage) {
  QList<CompoundEntry> out;
  auto it = m_children.find(storage);
  if (it == m_children.end()) return out;
  out.reserve(qsizetype(it->second.size()));
  for (const auto& [key, id] : it->second) {
    const DirEntry& e = m_dir[id];
    out.append(CompoundEntry{e.name, e.type == 1 ? CompoundEntryKind::Storage : CompoundEntryKind::Stream,
                             e.type == 2 ? e.size : 0});
  }
  return out;
}

// Steps through a storage by name instead of by position. upper_bound finds the next key even if
// the element called after has been removed meanwhile. A null string with kind None marks the end.
QString CompoundFileImpl::enumNext(quint32 storage, bool first, const QString& after, CompoundEntryKind* kind) {
  *kind = CompoundEntryKind::None;
  auto it = m_children.find(storage);
  if (it == m_children.end()) return QString();
  auto pos = first ? it->second.begin() : it->second.upper_bound(keyOf(after));
  if (pos == it->second.end()) return QString();
  const DirEntry& e = m_dir[pos->second];
  *kind = e.type == 1 ? CompoundEntryKind::Storage : CompoundEntryKind::Stream;
  return e.name;
}

// ---------------------------------------------------------------------------
// Streams

qint64 CompoundFileImpl::readStream(quint32 id, quint64 offset, char* buf, qint64 len) {
  if (len < 0) return fail(CompoundError::InvalidArgument, QString()), -1;
  const DirEntry& e = m_dir[id];
  if (offset >= e.size || len == 0) return 0;
  const qint64 n = qint64(std::min<quint64>(quint64(len), e.size - offset));
  if (!isMini(id)) return readChain(m_chains[id], offset, buf, n) ? n : -1;
  const Chain& mc = m_chains[id];
  qint64 done = 0;
  while (done < n) {
    const quint64 o = offset + quint64(done);
    const quint64 k = o >> kMiniShift;
    if (k >= mc.size()) return fail(CompoundError::Damaged, QStringLiteral("read beyond a stream's mini sectors")), -1;
    const quint32 inner = quint32(o & (kMiniSize - 1));
    // Mini sectors that follow each other in the mini stream are read in one go.
    qint64 part = std::min<qint64>(n - done, kMiniSize - inner);
    // Example: a stream in mini sectors 5, 6, 9 is read for 150 bytes from offset 10. Sectors 5
    // and 6 are neighbours and give 54 + 64 = 118 bytes from place 330 of the mini stream; the
    // other 32 come from place 576.
    for (quint64 kk = k; done + part < n && kk + 1 < mc.size() && mc[size_t(kk + 1)] == mc[size_t(kk)] + 1; ++kk)
      part += std::min<qint64>(n - done - part, kMiniSize);
    if (!readChain(m_chains[0], (quint64(mc[size_t(k)]) << kMiniShift) + inner, buf + done, part)) return -1;
    done += part;
  }
  return n;
}

// Makes the mini stream at least the given number of bytes long. The result is its sector count
// before growing, which writeChain needs as firstNew to tell sectors with old contents from new
// ones.
quint64 CompoundFileImpl::ensureMiniStream(quint64 bytes, bool* ok) {
  DirEntry& root = m_dir[0];
  const quint64 firstNew = m_chains[0].size();
  *ok = true;
  if (root.size >= bytes) return firstNew;
  *ok = resizeChain(m_chains[0], std::max<quint64>(m_chains[0].size(), ceilDiv(bytes, m_sectorSize)), root.start, 0);
  root.size = bytes;
  markDir(0);
  return firstNew;
}

// Gives a stream a new size and writes pieces into it; writeStream and setStreamSize both end
// here. The caller passes the pieces with rising offsets and within newSize, and covers any growth
// with data or zeros. The stream moves between mini and regular sectors when the size crosses the
// cut-off.
bool CompoundFileImpl::setContents(quint32 id, quint64 newSize, const std::vector<Piece>& pieces) {
  DirEntry& e = m_dir[id];
  Chain& ch = m_chains[id];
  const quint64 oldSize = e.size;
  const bool wasMini = oldSize < m_cutoff;
  const bool willMini = newSize < m_cutoff;
  QByteArray keep;
  std::vector<Piece> all;
  quint64 firstNew = ch.size();
  if (wasMini != willMini) {
    // Crossing the cut-off: the kept bytes are below it, so they are few.
    const quint64 keepLen = std::min(oldSize, newSize);
    keep.resize(qsizetype(keepLen));
    // The old bytes are copied out before the chain is freed, because freeing a fresh sector also
    // drops its held contents.
    if (keepLen > 0 && readStream(id, 0, keep.data(), qint64(keepLen)) != qint64(keepLen)) return false;
    if (wasMini) freeMiniChain(ch);
    else freeRegularChain(ch);
    e.start = kEnd;
    firstNew = 0;
    // The kept bytes go first in the list, so new data wins where both overlap. Example: writing
    // 200 bytes at offset 3950 of a 4000-byte stream makes it 4150 long; all 4000 old bytes are
    // kept, and the last 50 of them are then overwritten.
    if (keepLen > 0) all.push_back(Piece{0, keep.constData(), quint32(keepLen)});
  }
  all.insert(all.end(), pieces.begin(), pieces.end());
  bool ok;
  if (willMini) {
    ok = resizeMiniChain(ch, ceilDiv(newSize, kMiniSize), e.start);
    if (ok && !ch.empty()) {
      // The mini stream has to reach the highest mini sector of the chain, which need not be the
      // last one. If that is number 9, it needs 10 * 64 = 640 bytes.
      const quint32 top = *std::max_element(ch.begin(), ch.end());
      const quint64 rootFirstNew = ensureMiniStream((quint64(top) + 1) << kMiniShift, &ok);
      std::vector<Piece> mapped;
      for (const Piece& p : all) {
        quint64 o = p.offset;
        quint64 left = p.len;
        const char* src = p.data;
        while (ok && left > 0) {
          const quint64 k = o >> kMiniShift;
          const quint32 inner = quint32(o & (kMiniSize - 1));
          const quint32 part = quint32(std::min<quint64>(left, kMiniSize - inner));
          // Translates a place in the stream into one in the mini stream. The results may come out
          // of order when the chain does not rise, and writeChain then sorts the sectors itself.
          const quint64 to = (quint64(ch[size_t(k)]) << kMiniShift) + inner;
          // Pieces that continue each other both here and in the mini stream are one.
          if (!mapped.empty() && mapped.back().offset + mapped.back().len == to &&
              mapped.back().data + mapped.back().len == src && mapped.back().len <= 0x40000000u)
            mapped.back().len += part;
          else
            mapped.push_back(Piece{to, src, part});
          o += part;
          src += part;
          left -= part;
        }
      }
      if (ok) ok = writeChain(m_chains[0], m_dir[0].start, 0, mapped, rootFirstNew);
    }
  } else {
    ok = resizeChain(ch, ceilDiv(newSize, m_sectorSize), e.start, id);
    if (ok) ok = writeChain(ch, e.start, id, all, firstNew);
  }
  e.size = newSize;
  markDir(id);
  return ok;
}

bool CompoundFileImpl::writeStream(quint32 id, quint64 offset, const char* data, qint64 len) {
  if (!guardWrite()) return false;
  if (len < 0) return fail(CompoundError::InvalidArgument, QString());
  if (len == 0) return true;
  const quint64 end = offset + quint64(len);
  const quint64 limit = m_version == 3 ? kMaxV3Stream : (kMaxSectors << m_sectorShift);
  // The second test catches an offset so large that the sum wraps around.
  if (end > limit || end < offset) return fail(CompoundError::TooLarge, QString());
  const quint64 oldSize = m_dir[id].size;
  std::vector<Piece> pieces;
  QByteArray zeros;
  // A write beyond the end fills the gap with zeros. Writing 20 bytes at offset 150 of a 100-byte
  // stream gives a zero piece for bytes 100 to 149 and a data piece for 150 to 169.
  if (offset > oldSize) {
    zeros = QByteArray(qsizetype(offset - oldSize), '\0');
    pieces.push_back(Piece{oldSize, zeros.constData(), quint32(zeros.size())});
  }
  // Pieces hold at most 4 GiB; a stream below the version 3 limit fits in one.
  for (quint64 done = 0; done < quint64(len);) {
    const quint32 part = quint32(std::min<quint64>(quint64(len) - done, 0x40000000ull));
    pieces.push_back(Piece{offset + done, data + done, part});
    done += part;
  }
  return setContents(id, std::max(oldSize, end), pieces);
}

bool CompoundFileImpl::setStreamSize(quint32 id, quint64 size) {
  if (!guardWrite()) return false;
  const quint64 limit = m_version == 3 ? kMaxV3Stream : (kMaxSectors << m_sectorShift);
  if (size > limit) return fail(CompoundError::TooLarge, QString());
  const quint64 oldSize = m_dir[id].size;
  if (size == oldSize) return true;
  std::vector<Piece> pieces;
  QByteArray zeros;
  // Growth is written out as zeros, since the last sector may still hold bytes from before an
  // earlier cut, and reused mini sectors hold bytes of other streams. Shrinking needs no pieces.
  if (size > oldSize) {
    zeros = QByteArray(qsizetype(size - oldSize), '\0');
    pieces.push_back(Piece{oldSize, zeros.constData(), quint32(zeros.size())});
  }
  return setContents(id, size, pieces);
}

}  // namespace ky
