/*
 * Checks, edits and rebuilds the red-black tree that orders a storage's children in the directory.
 * Child links and colours live in m_dir (color 0 is red, 1 black), parent links in m_parent, and
 * m_children holds the same children as a sorted map. checkTreeShape only flags a broken tree in
 * m_needsRebuild; the next treeInsert or treeErase on that storage updates m_children and has
 * rebuildTree make a fresh tree from it. With a sound tree both edit in place and repair the
 * colours.
 */
#include "foundation/storage/CompoundFileImpl.h"

#include <algorithm>

#include "foundation/storage/CompoundFormat.h"

namespace ky {

using namespace cfb;

// ---------------------------------------------------------------------------
// Red-black trees of the storages' children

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
        if (c == kNoStream) {
          // The first empty link sets the black count that the others must match. A black root
          // with one black child fails: its empty side counts 1, the child's empty links count 2.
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

// Hangs y, which may be kNoStream, where x hung. x must still be linked there with m_parent[x]
// right; x's own links are left for the caller to set.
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

// Moves x down to the side down and lifts its child from the other side, which must exist. With
// down == kLeft, x's right child y rises and y's left subtree becomes x's right one.
void CompoundFileImpl::rotate(quint32 storage, quint32 x, Side down) {
  const Side up = other(down);
  const quint32 y = childOf(x, up);
  const quint32 inner = childOf(y, down);
  setChild(x, up, inner);
  if (inner != kNoStream) m_parent[inner] = x;
  // Has to come before m_parent[x] changes, since it finds the place to fill through that link.
  replaceInParent(storage, x, y);
  setChild(y, down, x);
  m_parent[x] = y;
}

void CompoundFileImpl::treeInsert(quint32 storage, quint32 z) {
  // The map comes first because rebuildTree takes its ids from it, z included.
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
  // z is red here, and the rule that may be broken is a red z under a red parent. Adding A, B and
  // C in order to an empty tree ends with B black above red A and C.
  while (z != treeRoot(storage) && isRed(m_parent[z])) {
    quint32 p = m_parent[z];
    const quint32 g = m_parent[p];
    if (g == kNoStream) break;
    const Side side = p == m_dir[g].left ? kLeft : kRight;  // of p under g
    const quint32 u = childOf(g, other(side));
    if (isRed(u)) {
      setColor(p, 1);
      setColor(u, 1);
      setColor(g, 0);
      z = g;
    } else {
      // An inner z is first turned to the outer side, so that one rotation at g finishes the
      // repair.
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

void CompoundFileImpl::treeErase(quint32 storage, quint32 z) {
  m_children[storage].erase(m_dir[z].key);
  if (m_needsRebuild.count(storage)) {
    rebuildTree(storage);
  } else {
    quint32 y = z;
    // x fills the gap and may be kNoStream, which has no parent link of its own, so xp carries the
    // parent.
    quint32 x;
    quint32 xp;
    if (m_dir[y].left == kNoStream) {
      x = m_dir[y].right;
    } else if (m_dir[y].right == kNoStream) {
      x = m_dir[y].left;
    } else {
      y = m_dir[y].right;
      while (m_dir[y].left != kNoStream) y = m_dir[y].left;
      x = m_dir[y].right;
    }
    quint8 removedColor;
    // Ids name entries in m_children and in handles, so y is relinked instead of having its
    // contents copied into z.
    if (y != z) {
      // The successor y takes z's place.
      m_parent[m_dir[z].left] = y;
      setLeft(y, m_dir[z].left);
      if (y != m_dir[z].right) {
        xp = m_parent[y];
        if (x != kNoStream) m_parent[x] = xp;
        setLeft(xp, x);
        setRight(y, m_dir[z].right);
        m_parent[m_dir[z].right] = y;
      } else {
        xp = y;
      }
      replaceInParent(storage, z, y);
      removedColor = m_dir[y].color;
      setColor(y, m_dir[z].color);
    } else {
      xp = m_parent[y];
      removedColor = m_dir[z].color;
      replaceInParent(storage, z, x);
    }
    // Taking out a red entry leaves the black counts alone; a black one leaves x's side one short.
    if (removedColor == 1) {
      while (x != treeRoot(storage) && !isRed(x) && xp != kNoStream) {
        const Side side = x == m_dir[xp].left ? kLeft : kRight;  // of x under xp
        const Side far = other(side);
        quint32 w = childOf(xp, far);
        if (w == kNoStream) break;
        if (isRed(w)) {
          setColor(w, 1);
          setColor(xp, 0);
          rotate(storage, xp, side);
          w = childOf(xp, far);
          if (w == kNoStream) break;
        }
        // w turns red to even out the two sides, and the shortage moves up to xp.
        if (!isRed(m_dir[w].left) && !isRed(m_dir[w].right)) {
          setColor(w, 0);
          x = xp;
          xp = m_parent[xp];
        } else {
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

void CompoundFileImpl::rebuildTree(quint32 storage) {
  std::vector<quint32> ids;
  for (const auto& [key, id] : m_children[storage]) ids.push_back(id);
  const int n = int(ids.size());
  int h = 0;
  while ((1ll << h) < qint64(n) + 1) ++h;  // levels of the balanced tree
  // Only a partly filled last level is red, which keeps the black counts equal. Five children give
  // h = 3 and redDepth = 2, so two red leaves; seven fill three levels and stay all black.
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

}  // namespace ky
