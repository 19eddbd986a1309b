#pragma once

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "foundation/storage/CompoundBacking.h"
#include "foundation/storage/CompoundEntry.h"
#include "foundation/storage/CompoundError.h"
#include "foundation/storage/CompoundFreeMap.h"

namespace ky {

class CompoundStorage;
class CompoundStream;

// The engine behind CompoundFile and its handles: the in-memory picture of the FAT,
// DIFAT, mini FAT and directory of one open compound file, and the copy-on-write
// rules that keep the last committed state intact on disk until the next header
// write switches to the new one.
//
// Sector states: a sector is "fresh" when it was allocated since the last commit (the
// committed state does not use it, so it may be written in place); a sector the
// working state gave up is "pending" until the next commit, and only then becomes
// free, because the committed state may still use it.
class CompoundFileImpl : public std::enable_shared_from_this<CompoundFileImpl> {
 public:
  // Sort key of an element name: the format orders by length, then by the upper-case
  // form's code units.
  struct NameKey {
    int length = 0;
    QString upper;
    bool operator<(const NameKey& o) const { return length != o.length ? length < o.length : upper < o.upper; }
    bool operator==(const NameKey& o) const { return length == o.length && upper == o.upper; }
  };
  static NameKey keyOf(const QString& name);

  struct DirEntry {
    QString name;
    quint8 type = 0;   // 0 unused, 1 storage, 2 stream, 5 root
    quint8 color = 1;  // 0 red, 1 black
    quint32 left = 0xFFFFFFFFu;
    quint32 right = 0xFFFFFFFFu;
    quint32 child = 0xFFFFFFFFu;
    std::array<char, 36> meta{};  // class id, state bits and times, kept as read
    quint32 start = 0xFFFFFFFEu;
    quint64 size = 0;
    NameKey key;  // sort key of name, kept with it
  };

  CompoundFileImpl();
  ~CompoundFileImpl();

  // Setting up. Each gives false and sets the error when it fails.
  bool openFd(int fd, const QString& path, bool readOnly);
  bool openMemory(const QByteArray& bytes);
  bool createOnFd(int fd, const QString& path);  // fd of an empty new file
  bool createMemory();
  void close();
  bool isOpen() const { return m_open; }

  bool commit();
  bool hasChanges() const { return m_changed; }

  // Handles.
  CompoundStorage rootHandle();
  bool validStorage(quint32 id, quint32 gen);
  bool validStream(quint32 id, quint32 gen);
  QString entryName(quint32 id) const { return m_dir[id].name; }
  quint64 streamSize(quint32 id) const { return m_dir[id].size; }

  // Storage operations (the storage handle checked its validity first).
  CompoundStream openStream(quint32 storage, const QString& name);
  CompoundStream createStream(quint32 storage, const QString& name, bool replace);
  CompoundStorage openStorage(quint32 storage, const QString& name);
  CompoundStorage createStorage(quint32 storage, const QString& name, bool replace);
  bool destroyElement(quint32 storage, const QString& name);
  bool renameElement(quint32 storage, const QString& oldName, const QString& newName);
  CompoundEntryKind elementKind(quint32 storage, const QString& name);
  QList<CompoundEntry> entries(quint32 storage);
  // The first element after `after` in name order (the first of all when first).
  QString enumNext(quint32 storage, bool first, const QString& after, CompoundEntryKind* kind);

  // Stream operations.
  qint64 readStream(quint32 id, quint64 offset, char* buf, qint64 len);
  bool writeStream(quint32 id, quint64 offset, const char* data, qint64 len);
  bool setStreamSize(quint32 id, quint64 size);

  // Error of the last call.
  void setError(CompoundError e, const QString& text = QString());
  void clearError() { m_error = CompoundError::None; m_errorText.clear(); }
  CompoundError error() const { return m_error; }
  QString errorText() const;

  bool readOnly() const { return m_readOnly; }
  bool inMemory() const { return m_inMemory; }
  QString path() const { return m_path; }
  int version() const { return m_open ? m_version : 0; }
  int sectorSize() const { return m_open ? int(m_sectorSize) : 0; }
  QByteArray image() const { return m_inMemory ? m_backing.memory() : QByteArray(); }
  quint64 bytesWritten() const { return m_backing.bytesWritten(); }

 private:
  // A chain of sectors whose first sector is named somewhere else (a directory entry,
  // or a header field).
  using Chain = std::vector<quint32>;

  // Loading.
  bool load();
  bool fail(CompoundError e, const QString& text);
  bool walkChain(quint32 start, quint64 minLength, Chain* out, const char* what);
  bool walkMiniChain(quint32 start, quint64 minLength, Chain* out);
  bool loadTree();
  void checkTreeShape(quint32 storage);
  void initEmpty(int version);
  // A new empty version 3 file on the attached backing, committed once (closed when that fails).
  bool startEmpty();

  // Sector input and output.
  quint64 sectorOffset(quint32 s) const { return (quint64(s) + 1) << m_sectorShift; }
  bool readSector(quint32 s, char* buf);
  bool readSectorPart(quint32 s, quint32 inner, char* buf, quint32 len);

  // New contents of fresh sectors wait here until the commit (or until they grow too
  // many) and then go out sorted, in runs of consecutive sectors. Only fresh sectors
  // are ever held, so writing them early never touches the committed state.
  char* heldSector(quint32 s);  // nullptr when s is not held
  char* holdSector(quint32 s);  // the buffer of s, held from now on (a new one is not cleared)
  void dropSector(quint32 s);
  bool writeHeld();

  // Allocation.
  bool isFresh(quint32 s) const { return s < m_state.size() && (m_state[s] & kFresh); }
  quint32 allocSector();  // fresh; its FAT entry is left for the caller (0xFFFFFFFF on error)
  bool ensureFatCovers(quint64 count);
  void setFat(quint32 index, quint32 value);
  void freeSector(quint32 s);
  void markState(quint32 s, quint8 flag);
  void setMiniFat(quint32 index, quint32 value) {
    if (m_miniFat[index] == value) return;
    m_miniFat[index] = value;
    m_dirtyMiniFat.insert(index / m_perSector);
    m_changed = true;
  }
  quint32 allocMiniSector();
  void freeMiniChain(Chain& chain);
  void freeRegularChain(Chain& chain);

  // Chains with copy-on-write. head is where the first sector is named.
  bool resizeChain(Chain& chain, quint64 sectors, quint32& head, quint32 headEntry);
  bool resizeMiniChain(Chain& chain, quint64 sectors, quint32& head);
  struct Piece {
    quint64 offset;  // in the chain's bytes
    const char* data;
    quint32 len;
  };
  // Writes the pieces (applied in order) into the chain's sectors; sectors from index
  // firstNew on were just added and hold nothing yet.
  bool writeChain(Chain& chain, quint32& head, quint32 headEntry, const std::vector<Piece>& pieces, quint64 firstNew);
  void relocate(Chain& chain, size_t k, quint32 n, quint32& head, quint32 headEntry);
  bool readChain(const Chain& chain, quint64 offset, char* buf, qint64 len);

  // Streams.
  bool isMini(quint32 id) const { return id != 0 && m_dir[id].size < m_cutoff; }
  bool setContents(quint32 id, quint64 newSize, const std::vector<Piece>& pieces);
  // Grows the mini stream to hold bytes; gives the index of its first new sector.
  quint64 ensureMiniStream(quint64 bytes, bool* ok);

  // Directory.
  void markDir(quint32 id);
  quint32 allocEntry();
  void freeEntry(quint32 id);
  bool checkName(const QString& name);        // a name a new element may take
  bool checkLookupName(const QString& name);  // a name an existing element may have
  quint32 findChild(quint32 storage, const QString& name) const;
  void destroyRecursive(quint32 id);
  // Red-black tree of a storage's children.
  quint32& treeRoot(quint32 storage) { return m_dir[storage].child; }
  void setLeft(quint32 x, quint32 v) { m_dir[x].left = v; markDir(x); }
  void setRight(quint32 x, quint32 v) { m_dir[x].right = v; markDir(x); }
  void setColor(quint32 x, quint8 c) {
    if (m_dir[x].color != c) {
      m_dir[x].color = c;
      markDir(x);
    }
  }
  bool isRed(quint32 x) const { return x != kNoStream && m_dir[x].color == 0; }
  void replaceInParent(quint32 storage, quint32 x, quint32 y);
  // A side of a tree node: each mirrored pair of balancing cases is one code path.
  enum Side : bool { kLeft = false, kRight = true };
  static Side other(Side s) { return s == kLeft ? kRight : kLeft; }
  quint32 childOf(quint32 x, Side s) const { return s == kLeft ? m_dir[x].left : m_dir[x].right; }
  void setChild(quint32 x, Side s, quint32 v) { s == kLeft ? setLeft(x, v) : setRight(x, v); }
  // Moves x down to side `down`; its child on the other side takes its place.
  void rotate(quint32 storage, quint32 x, Side down);
  void treeInsert(quint32 storage, quint32 z);
  void treeErase(quint32 storage, quint32 z);
  void rebuildTree(quint32 storage);
  quint32 buildBalanced(const std::vector<quint32>& ids, int lo, int hi, int depth, int redDepth, quint32 parent);
  bool guardWrite();

  // Serialising.
  void encodeHeader(char* out) const;
  void encodeEntry(const DirEntry& e, char* out) const;
  bool decodeEntry(const char* in, DirEntry* e) const;

 public:
  static constexpr quint32 kFree = 0xFFFFFFFFu;
  static constexpr quint32 kEnd = 0xFFFFFFFEu;
  static constexpr quint32 kFatSect = 0xFFFFFFFDu;
  static constexpr quint32 kDifSect = 0xFFFFFFFCu;
  static constexpr quint32 kMaxRegSect = 0xFFFFFFFAu;
  static constexpr quint32 kNoStream = 0xFFFFFFFFu;

 private:
  static constexpr quint8 kFresh = 1;
  static constexpr quint8 kPending = 2;

  CompoundBacking m_backing;
  bool m_open = false;
  bool m_readOnly = false;
  bool m_inMemory = false;
  QString m_path;
  CompoundError m_error = CompoundError::None;
  QString m_errorText;

  int m_version = 3;
  quint32 m_sectorShift = 9;
  quint32 m_sectorSize = 512;
  quint32 m_perSector = 128;  // 4-byte entries per sector
  quint32 m_dirPerSector = 4;
  quint32 m_cutoff = 4096;
  QByteArray m_headerTemplate;  // the header as read (class id, transaction signature)

  std::vector<quint32> m_fat;
  std::vector<quint32> m_fatSectors;
  std::vector<quint32> m_difatSectors;
  std::vector<quint32> m_miniFat;
  Chain m_miniFatChain;
  quint32 m_miniFatStart = kEnd;
  Chain m_dirChain;
  quint32 m_dirStart = kEnd;
  std::vector<DirEntry> m_dir;
  std::vector<quint32> m_parent;      // tree parent of each entry (kNoStream at a tree's root)
  std::vector<quint32> m_container;   // storage holding each entry
  std::vector<quint32> m_generation;  // bumped when an entry is freed
  std::vector<Chain> m_chains;        // sectors (or mini sectors) of each stream; entry 0: the mini stream
  std::unordered_map<quint32, std::map<NameKey, quint32>> m_children;
  std::set<quint32> m_needsRebuild;   // storages whose tree, as read, breaks the red-black rules
  CompoundFreeMap m_freeEntries;
  CompoundFreeMap m_freeMini;

  quint64 m_sectorCount = 0;  // sectors the file addresses (allocation frontier)
  quint64 m_physSectors = 0;  // sectors present in the file at opening
  quint64 m_syncedSize = 0;   // file size at the last flush
  std::vector<quint8> m_state;
  std::vector<quint32> m_touched;  // sectors with a state flag
  std::vector<char> m_physSeen;    // while loading: sectors some chain uses
  std::vector<char> m_miniSeen;    // while loading: mini sectors some chain uses
  CompoundFreeMap m_freeSectors;

  // Numbers marked since the last commit, in the order they were first marked.
  struct DirtySet {
    std::vector<char> flag;
    std::vector<quint32> list;
    void insert(quint32 i) {
      if (i >= flag.size()) flag.resize(std::max<size_t>(size_t(i) + 1, flag.size() * 2), 0);
      if (!flag[i]) {
        flag[i] = 1;
        list.push_back(i);
      }
    }
    void clear() {
      for (quint32 i : list) flag[i] = 0;
      list.clear();
    }
    bool empty() const { return list.empty(); }
    std::vector<quint32>::const_iterator begin() const { return list.begin(); }
    std::vector<quint32>::const_iterator end() const { return list.end(); }
  };
  DirtySet m_dirtyFat;      // FAT sector indices
  DirtySet m_dirtyMiniFat;  // mini FAT sector indices
  DirtySet m_dirtyDir;      // directory sector indices

  // Held sectors: per sector its slot + 1 (0: not held); slots live in blocks that
  // never move. m_heldList names every held sector (and perhaps some dropped since).
  static constexpr quint32 kSlotsPerBlock = 64;
  std::vector<quint32> m_heldSlot;
  std::vector<quint32> m_heldList;
  size_t m_heldCount = 0;
  std::vector<std::unique_ptr<char[]>> m_heldBlocks;
  std::vector<quint32> m_freeSlots;
  bool m_difatDirty = false;
  bool m_changed = false;
};

}  // namespace ky
