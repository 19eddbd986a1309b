/*
 * Builds the in-memory tree of storages and streams from the directory entries, and then
 * allocates, frees and looks up entries in it. Entry 0 is the root, and its chain holds the mini
 * stream. Loading follows each storage's stored binary tree once, filling a map by name key, the
 * parent and container of each entry and the chains of its streams. Later changes mark directory
 * sectors dirty for commit to write.
 */
#include "foundation/storage/CompoundFileImpl.h"

#include <algorithm>

#include "foundation/storage/CompoundFormat.h"

namespace ky {

using namespace cfb;

// ---------------------------------------------------------------------------
// Directory entries: loading the tree of storages, entries, names and lookups

bool CompoundFileImpl::loadTree() {
  const size_t n = m_dir.size();
  m_parent.assign(n, kNoStream);
  m_container.assign(n, kNoStream);
  // Only extended, not reset, so the counts of earlier frees survive loading again.
  m_generation.resize(std::max(m_generation.size(), n), 0);
  m_chains.assign(n, Chain{});
  m_children.clear();
  m_needsRebuild.clear();
  // One set of marks serves the whole directory, so an entry reached twice is an error even when
  // two different storages name it.
  std::vector<char> visited(n, 0);
  visited[0] = 1;

  // The mini stream first: the mini chains are checked against it.
  DirEntry& root = m_dir[0];
  // In version 3 only the low 32 bits of a size count; the upper half may hold leftovers.
  if (m_version == 3) root.size &= 0xFFFFFFFFull;
  if (root.size > 0) {
    if (!walkChain(root.start, ceilDiv(root.size, m_sectorSize), &m_chains[0], "mini stream")) return false;
  }
  m_miniSeen.assign(m_miniFat.size(), 0);

  // A work list replaces recursion, so deeply nested storages do not use up the call stack.
  std::vector<quint32> storages{0};
  std::vector<quint32> stack;
  while (!storages.empty()) {
    const quint32 st = storages.back();
    storages.pop_back();
    auto& kids = m_children[st];
    // In order (left side, node, right side): a tree in name order, as every writer
    // keeps it, goes into the map at its end without a search.
    stack.clear();
    const NameKey* last = nullptr;
    quint32 x = m_dir[st].child;
    quint32 parent = kNoStream;
    while (x != kNoStream || !stack.empty()) {
      while (x != kNoStream) {
        if (x >= n) return fail(CompoundError::Damaged, QStringLiteral("directory entry %1 does not exist").arg(x));
        if (visited[x]) return fail(CompoundError::Damaged, QStringLiteral("directory tree loops at entry %1").arg(x));
        visited[x] = 1;
        const DirEntry& e = m_dir[x];
        if (e.type != 1 && e.type != 2)
          return fail(CompoundError::Damaged, QStringLiteral("directory entry %1 has kind %2").arg(x).arg(e.type));
        if (e.name.isEmpty()) return fail(CompoundError::Damaged, QStringLiteral("directory entry %1 has no name").arg(x));
        m_parent[x] = parent;
        stack.push_back(x);
        parent = x;
        x = e.left;
      }
      x = stack.back();
      stack.pop_back();
      DirEntry& e = m_dir[x];
      // `last` is the greatest key so far, so a greater one belongs at the end of the map. Any
      // other key takes the normal insert, which also finds duplicates. The pointer stays valid
      // because m_dir is not resized here.
      if (last && *last < e.key) {
        kids.emplace_hint(kids.end(), e.key, x);
      } else if (!kids.emplace(e.key, x).second) {
        return fail(CompoundError::Damaged, QStringLiteral("the name \"%1\" appears twice in one storage").arg(e.name));
      }
      if (!last || *last < e.key) last = &e.key;
      m_container[x] = st;
      if (e.type == 1) {
        storages.push_back(x);
      } else {
        if (m_version == 3) e.size &= 0xFFFFFFFFull;
        bool ok;
        // The start field of an empty stream is not looked at.
        if (e.size == 0) {
          ok = true;
        } else if (e.size < m_cutoff) {
          // Streams below the cutoff live in the mini stream: 100 bytes with 64-byte mini sectors
          // need at least 2 of them.
          ok = walkMiniChain(e.start, ceilDiv(e.size, kMiniSize), &m_chains[x]);
        } else {
          ok = walkChain(e.start, ceilDiv(e.size, m_sectorSize), &m_chains[x], "stream");
        }
        if (!ok) {
          m_errorText = QStringLiteral("stream \"%1\": ").arg(e.name) + m_errorText;
          return false;
        }
      }
      parent = x;
      x = e.right;
    }
    checkTreeShape(st);
  }
  m_freeEntries.clear();
  // Entries that the tree does not reach become free whatever type they carry; the root is left
  // out.
  for (quint32 i = 1; i < n; ++i)
    if (!visited[i]) m_freeEntries.insert(i);
  return true;
}

void CompoundFileImpl::markDir(quint32 id) {
  m_dirtyDir.insert(id / m_dirPerSector);
  m_changed = true;
}

// Hands out the lowest free entry, adding a directory sector when none is left. The tables indexed
// by entry must grow together with m_dir. The generation of a reused entry is kept, so it still
// differs from the one before the entry was freed.
quint32 CompoundFileImpl::allocEntry() {
  if (m_freeEntries.empty()) {
    const quint32 n = allocMetaSector(m_dirRun, m_dirChain.size());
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

// Clears only the entry's own records. The sectors of its chain must be released first, as the
// list of them is lost here, and the entry is not removed from its container's map.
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

// The limit of 31 characters leaves room for the terminator in the stored name, and encodeEntry
// would cut anything longer.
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

// Frees a storage with all it contains, or a single stream. The caller has to take the top entry
// out of its container's map.
void CompoundFileImpl::destroyRecursive(quint32 id) {
  if (m_dir[id].type == 1) {
    auto it = m_children.find(id);
    if (it != m_children.end()) {
      std::vector<quint32> kids;
      // The children are copied out first because the map is erased before the recursion.
      for (const auto& [key, child] : it->second) kids.push_back(child);
      m_children.erase(id);
      for (quint32 c : kids) destroyRecursive(c);
    }
    m_needsRebuild.erase(id);
  } else if (m_dir[id].type == 2) {
    // isMini is asked while the entry and its chain are still intact; freeEntry below wipes both.
    if (isMini(id)) freeMiniChain(m_chains[id]);
    else freeRegularChain(m_chains[id]);
  }
  freeEntry(id);
}

}  // namespace ky
