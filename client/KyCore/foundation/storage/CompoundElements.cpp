/*
 * Carries out what the storage and stream handles ask for: finding, creating, renaming, listing
 * and destroying elements, and moving stream bytes. An element is an index into m_dir, and a
 * handle pairs that id with the entry's generation. Changes pass guardWrite and the argument
 * checks before they touch the tree or the directory. writeStream and setStreamSize turn a change
 * into pieces for setContents, which keeps a stream shorter than m_cutoff in mini sectors inside
 * entry 0's chain and a longer one in its own chain.
 */
#include "foundation/storage/CompoundFileImpl.h"

#include <algorithm>

#include "foundation/storage/CompoundFormat.h"
#include "foundation/storage/CompoundStorage.h"
#include "foundation/storage/CompoundStream.h"

namespace ky {

using namespace cfb;

// The operations behind the storage and stream handles.

bool CompoundFileImpl::guardWrite() {
  if (m_readOnly) return fail(CompoundError::ReadOnly, QString());
  return true;
}

// ---------------------------------------------------------------------------
// Handles and storage operations

CompoundStorage CompoundFileImpl::rootHandle() {
  if (!m_open) return {};
  return CompoundStorage(shared_from_this(), 0, m_generation[0]);
}

// The file has to be open and id in range before the entry is looked at. A generation that no
// longer matches means the handle belongs to an earlier use of the entry. Types 1 and 5, storage
// and root, can both hold children.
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
  // The comma drops fail()'s result and returns an empty handle.
  if (id == kNoStream) return fail(CompoundError::NotFound, name), CompoundStream();
  if (m_dir[id].type != 2) return fail(CompoundError::WrongKind, name), CompoundStream();
  return CompoundStream(shared_from_this(), id, m_generation[id]);
}

// With replace, a stream of that name is cut to zero bytes and keeps its entry, id and place in
// the tree. A storage of that name still fails.
CompoundStream CompoundFileImpl::createStream(quint32 storage, const QString& name, bool replace) {
  if (!guardWrite() || !checkName(name)) return {};
  quint32 id = findChild(storage, name);
  if (id != kNoStream) {
    if (!replace || m_dir[id].type != 2) return fail(CompoundError::AlreadyExists, name), CompoundStream();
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

// Unlike createStream, replace here removes whatever holds the name, stream or storage, and the
// new storage then gets its entry from allocEntry.
CompoundStorage CompoundFileImpl::createStorage(quint32 storage, const QString& name, bool replace) {
  if (!guardWrite() || !checkName(name)) return {};
  quint32 id = findChild(storage, name);
  if (id != kNoStream) {
    if (!replace) return fail(CompoundError::AlreadyExists, name), CompoundStorage();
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
  // Unlinked first, while the entry's key is still there for treeErase to look up.
  treeErase(storage, id);
  destroyRecursive(id);
  return true;
}

bool CompoundFileImpl::renameElement(quint32 storage, const QString& oldName, const QString& newName) {
  if (!guardWrite() || !checkLookupName(oldName) || !checkName(newName)) return false;
  const quint32 id = findChild(storage, oldName);
  if (id == kNoStream) return fail(CompoundError::NotFound, oldName);
  // The lookup may find the element itself when both names give the same key; that rename goes
  // ahead.
  const quint32 other = findChild(storage, newName);
  if (other != kNoStream && other != id) return fail(CompoundError::AlreadyExists, newName);
  if (m_dir[id].name == newName) return true;
  // The key decides the place in the map and the tree, so the entry leaves under the old key and
  // comes back under the new one. Its id and generation stay, so handles to it remain good.
  treeErase(storage, id);
  m_dir[id].name = newName;
  m_dir[id].key = keyOf(newName);
  treeInsert(storage, id);
  return true;
}

// An empty or overlong name answers None here without setting an error.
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

QString CompoundFileImpl::enumNext(quint32 storage, bool first, const QString& after, CompoundEntryKind* kind) {
  *kind = CompoundEntryKind::None;
  auto it = m_children.find(storage);
  if (it == m_children.end()) return QString();
  // upper_bound takes the first key past that of after, so the enumeration goes on even when that
  // element has been destroyed meanwhile.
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
    for (quint64 kk = k; done + part < n && kk + 1 < mc.size() && mc[size_t(kk + 1)] == mc[size_t(kk)] + 1; ++kk)
      part += std::min<qint64>(n - done - part, kMiniSize);
    // With 64-byte mini sectors and the chain 5, 6, 9, reading 150 bytes from offset 10 takes 118
    // bytes at 330 of the mini stream, then 32 at 576.
    if (!readChain(m_chains[0], (quint64(mc[size_t(k)]) << kMiniShift) + inner, buf + done, part)) return -1;
    done += part;
  }
  return n;
}

// Grows the mini stream, kept in entry 0's chain, to at least the given bytes; it never shrinks
// here. Returns the chain's sector count from before, so the caller knows which sectors are new.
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

bool CompoundFileImpl::setContents(quint32 id, quint64 newSize, const std::vector<Piece>& pieces) {
  DirEntry& e = m_dir[id];
  Chain& ch = m_chains[id];
  const quint64 oldSize = e.size;
  // An empty stream counts as mini, so a first write of m_cutoff bytes or more crosses over with
  // nothing to keep.
  const bool wasMini = oldSize < m_cutoff;
  const bool willMini = newSize < m_cutoff;
  QByteArray keep;
  std::vector<Piece> all;
  quint64 firstNew = ch.size();
  if (wasMini != willMini) {
    // Crossing the cut-off: the kept bytes are below it, so they are few.
    const quint64 keepLen = std::min(oldSize, newSize);
    keep.resize(qsizetype(keepLen));
    // Must run before the chain is freed and while e.size is still the old size, because
    // readStream relies on both.
    if (keepLen > 0 && readStream(id, 0, keep.data(), qint64(keepLen)) != qint64(keepLen)) return false;
    if (wasMini) freeMiniChain(ch);
    else freeRegularChain(ch);
    e.start = kEnd;
    firstNew = 0;
    // The piece only points into keep, which therefore has to live until the write is done. It
    // goes ahead of the caller's pieces, which may cover part of the same range.
    if (keepLen > 0) all.push_back(Piece{0, keep.constData(), quint32(keepLen)});
  }
  all.insert(all.end(), pieces.begin(), pieces.end());
  bool ok;
  if (willMini) {
    ok = resizeMiniChain(ch, ceilDiv(newSize, kMiniSize), e.start);
    if (ok && !ch.empty()) {
      // A chain need not run in order, so its highest mini sector sets the size needed: with
      // 64-byte mini sectors, 9 as the highest asks for 640 bytes.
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
  // end < offset catches a sum that wraps past 64 bits.
  if (end > limit || end < offset) return fail(CompoundError::TooLarge, QString());
  const quint64 oldSize = m_dir[id].size;
  std::vector<Piece> pieces;
  QByteArray zeros;
  // A gap past the old end is filled with zeros. Size 100 and ten bytes written at 150 give zeros
  // for 100 to 149 and a new size of 160.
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
  // Writing inside the stream never shortens it.
  return setContents(id, std::max(oldSize, end), pieces);
}

bool CompoundFileImpl::setStreamSize(quint32 id, quint64 size) {
  if (!guardWrite()) return false;
  const quint64 limit = m_version == 3 ? kMaxV3Stream : (kMaxSectors << m_sectorShift);
  if (size > limit) return fail(CompoundError::TooLarge, QString());
  const quint64 oldSize = m_dir[id].size;
  // Returning here keeps an unchanged size from marking the entry as changed.
  if (size == oldSize) return true;
  std::vector<Piece> pieces;
  QByteArray zeros;
  // Growth writes zeros; shrinking passes no pieces and leaves it to setContents to shorten the
  // chain.
  if (size > oldSize) {
    zeros = QByteArray(qsizetype(size - oldSize), '\0');
    pieces.push_back(Piece{oldSize, zeros.constData(), quint32(zeros.size())});
  }
  return setContents(id, size, pieces);
}

}  // namespace ky
