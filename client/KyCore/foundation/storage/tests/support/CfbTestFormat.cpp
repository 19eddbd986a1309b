/*
 * Reads and writes compound-file bytes by hand as a counterpart to the engine. inspectCfb builds
 * the FAT first, then follows the directory and mini stream chains, and last walks the child tree
 * of each storage, because each stage finds its data through the one before. It stops at the first
 * broken rule and then returns no paths. writeV4File goes the other way with a fixed layout: it
 * places the streams first, since the header, FAT and directory need their start sectors.
 */
#include "CfbTestFormat.h"

#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace ky::test {

namespace {

// Little-endian read. An offset outside the data gives 0xFFFFFFFF, which is also the format's
// "none" value and fails the sector range checks below.
quint32 u32(const QByteArray& b, qint64 off) {
  if (off < 0 || off + 4 > b.size()) return 0xFFFFFFFFu;
  const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + off);
  return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
// Has no bounds check, unlike u32: the caller must keep both bytes inside the data.
quint16 u16(const QByteArray& b, qint64 off) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + off);
  return quint16(p[0] | p[1] << 8);
}
// Writes in place, low byte first; the array must already reach past off + 3.
void p32(QByteArray& b, qint64 off, quint32 v) {
  for (int i = 0; i < 4; ++i) b[off + i] = char((v >> (8 * i)) & 0xFF);
}
void p16(QByteArray& b, qint64 off, quint16 v) {
  b[off] = char(v & 0xFF);
  b[off + 1] = char(v >> 8);
}

// The format's sibling order: the shorter name first, and the uppercased text only between equal
// lengths. So "Z" comes before "AB".
struct Key {
  int len;
  QString up;
  bool operator<(const Key& o) const { return len != o.len ? len < o.len : up < o.up; }
};

}  // namespace

QByteArray countingBytes(qsizetype length, int seed) {
  QByteArray out(length, '\0');
  for (qsizetype i = 0; i < length; ++i) out[i] = char((i + seed) & 0xFF);
  return out;
}

CfbShape inspectCfb(const QByteArray& f) {
  CfbShape r;
  if (f.size() < 512 || u32(f, 0) != 0xE011CFD0u) return {QStringLiteral("no header"), {}};
  const int shift = u16(f, 30);
  if (shift != 9 && shift != 12) return {QStringLiteral("sector shift"), {}};
  const qint64 ss = qint64(1) << shift;
  if (f.size() % ss != 0) return {QStringLiteral("file size is no whole number of sectors"), {}};
  // The header takes up the first sector's worth of the file and is not numbered. With 512-byte
  // sectors a file of 2560 bytes has sectors 0 to 3, and sector 3 starts at (3 + 1) * 512 = 2048.
  const qint64 nsec = f.size() / ss - 1;
  auto sec = [&](quint32 s) { return (qint64(s) + 1) * ss; };
  // FAT through the DIFAT.
  std::vector<quint32> fatSecs;
  const quint32 nfat = u32(f, 44);
  // The header has room for 109 FAT sector numbers. Further ones come from DIFAT sectors, whose
  // last four bytes name the next DIFAT sector; with 512-byte sectors each holds 127 numbers.
  for (int i = 0; i < 109 && fatSecs.size() < nfat; ++i) fatSecs.push_back(u32(f, 76 + 4 * i));
  quint32 d = u32(f, 68);
  for (int guard = 0; fatSecs.size() < nfat && guard < 100000; ++guard) {
    if (d >= nsec) return {QStringLiteral("DIFAT sector out of range"), {}};
    for (qint64 i = 0; i < ss / 4 - 1 && fatSecs.size() < nfat; ++i) fatSecs.push_back(u32(f, sec(d) + 4 * i));
    d = u32(f, sec(d) + ss - 4);
  }
  std::vector<quint32> fat;
  for (quint32 s : fatSecs) {
    if (s >= nsec) return {QStringLiteral("FAT sector out of range"), {}};
    for (qint64 i = 0; i < ss / 4; ++i) fat.push_back(u32(f, sec(s) + 4 * i));
  }
  for (quint32 s : fatSecs)
    if (fat[s] != 0xFFFFFFFDu) return {QStringLiteral("FAT sector not marked in the FAT"), {}};
  // Shared by all chains, so a sector claimed by two chains is caught just like a chain that
  // loops.
  std::vector<char> used(size_t(nsec), 0);
  // Collects sectors until the end mark 0xFFFFFFFE. Free and FAT marks are above any sector
  // number, so a chain that runs into one fails the range check.
  auto chain = [&](quint32 s, std::vector<quint32>& out) -> bool {
    while (s != 0xFFFFFFFEu) {
      if (s >= nsec || s >= fat.size() || used[s]) return false;
      used[s] = 1;
      out.push_back(s);
      s = fat[s];
    }
    return true;
  };
  std::vector<quint32> dirChain;
  if (!chain(u32(f, 48), dirChain)) return {QStringLiteral("directory chain"), {}};
  const qint64 per = ss / 128;
  const qint64 nent = qint64(dirChain.size()) * per;
  // File offset of a directory entry; id must be below nent. With 512-byte sectors there are 4
  // entries per sector, so id 5 is the second entry of the second directory sector.
  auto ent = [&](quint32 id) { return sec(dirChain[size_t(id / per)]) + (id % per) * 128; };
  auto name = [&](quint32 id) {
    const qint64 e = ent(id);
    // The stored length is in bytes and includes the closing zero: "abc" stores 8, and 8 / 2 - 1 =
    // 3.
    const int n = u16(f, e + 64) / 2 - 1;
    QString s;
    for (int i = 0; i < n && i < 31; ++i) s.append(QChar(u16(f, e + 2 * i)));
    return s;
  };
  std::vector<quint32> miniFatChain;
  if (u32(f, 60) != 0xFFFFFFFEu && !chain(u32(f, 60), miniFatChain)) return {QStringLiteral("mini FAT chain"), {}};
  std::vector<quint32> mini;
  // Entry 0 is the root, whose start and size fields describe the mini stream that holds the small
  // streams.
  if (u32(f, ent(0) + 120) > 0 && !chain(u32(f, ent(0) + 116), mini)) return {QStringLiteral("mini stream chain"), {}};
  std::vector<char> seen(size_t(nent), 0);
  // Walk storages; check each child tree.
  std::vector<std::pair<quint32, QString>> storages{{0, QString()}};
  while (!storages.empty()) {
    auto [st, prefix] = storages.back();
    storages.pop_back();
    const quint32 rootId = u32(f, ent(st) + 76);
    if (rootId == 0xFFFFFFFFu) continue;
    // Byte 67 of an entry is its colour, 1 for black and 0 for red.
    if (f[ent(rootId) + 67] != 1) return {QStringLiteral("red tree root under ") + prefix, {}};
    // In-order walk with black heights.
    struct Frame {
      quint32 id;
      int blacks;
    };
    std::vector<Frame> stack{{rootId, 0}};
    int bh = -1;
    std::vector<Key> order;
    std::map<quint32, std::pair<quint32, int>> nodes;
    // Visits a node before its children and the right child before the left, since the last one
    // pushed is popped first. This fixes the order of r.paths.
    while (!stack.empty()) {
      Frame fr = stack.back();
      stack.pop_back();
      // seen covers the whole file, so an entry reached from two storages is reported here too.
      if (fr.id >= nent || seen[fr.id]) return {QStringLiteral("tree loops"), {}};
      seen[fr.id] = 1;
      const qint64 e = ent(fr.id);
      const bool black = f[e + 67] == 1;
      const int here = fr.blacks + (black ? 1 : 0);
      const QString nm = name(fr.id);
      r.paths.append(prefix.isEmpty() ? nm : prefix + QLatin1Char('/') + nm);
      if (f[e + 66] == 1) storages.push_back({fr.id, r.paths.last()});
      if (f[e + 66] == 2) {
        const quint64 size = u32(f, e + 120);
        // Smaller streams lie in the mini stream, and their mini FAT chains are not followed here.
        if (size >= 4096) {
          std::vector<quint32> c;
          // The chain must hold at least the stated size: 5000 bytes in 512-byte sectors need 10
          // sectors.
          if (!chain(u32(f, e + 116), c) || quint64(c.size()) * quint64(ss) < size)
            return {QStringLiteral("stream chain of ") + r.paths.last(), {}};
        }
      }
      for (qint64 off : {qint64(68), qint64(72)}) {
        const quint32 c = u32(f, e + off);
        // Each missing child ends a path, and all such paths must pass the same number of black
        // nodes. A black root with a single red child gives 1 everywhere; with a single black
        // child it would give 1 and 2.
        if (c == 0xFFFFFFFFu) {
          if (bh < 0) bh = here;
          else if (bh != here) return {QStringLiteral("black heights differ under ") + prefix, {}};
        } else {
          if (c >= nent) return {QStringLiteral("child out of range"), {}};
          if (!black && f[ent(c) + 67] != 1) return {QStringLiteral("red node with red child"), {}};
          stack.push_back({c, here});
        }
      }
    }
    // Binary-search order: an in-order walk must be sorted.
    std::vector<quint32> st2;
    // This walk has no loop check of its own. It relies on the walk above having already refused
    // repeated or out-of-range entries.
    quint32 x = rootId;
    const Key* prev = nullptr;
    Key pk;
    while (x != 0xFFFFFFFFu || !st2.empty()) {
      while (x != 0xFFFFFFFFu) {
        st2.push_back(x);
        x = u32(f, ent(x) + 68);
      }
      x = st2.back();
      st2.pop_back();
      const QString nm = name(x);
      Key k{int(nm.size()), nm.toUpper()};
      // Equal keys fail as well, so two siblings that differ only in case are reported.
      if (prev && !(pk < k)) return {QStringLiteral("names out of order under ") + prefix, {}};
      pk = k;
      prev = &pk;
      x = u32(f, ent(x) + 72);
    }
  }
  return r;
}

// Streams must come in the format's name order, because their order here becomes the tree order.
// The single FAT sector has 1024 entries, so all sectors together must stay within that number.
QByteArray writeV4File(const QList<std::pair<QString, QByteArray>>& streams) {
  const qint64 ss = 4096;
  // Layout: sector 0 FAT, 1 directory, 2 mini FAT, 3 mini stream (one sector is enough
  // for the small streams of a test), then the large streams.
  QByteArray miniStream;
  std::vector<quint32> miniFat;
  struct Placed {
    QString name;
    quint32 start;
    quint64 size;
  };
  std::vector<Placed> placed;
  QByteArray large;
  std::vector<quint32> fat(1024, 0xFFFFFFFFu);
  fat[0] = 0xFFFFFFFDu;
  fat[1] = 0xFFFFFFFEu;
  fat[2] = 0xFFFFFFFEu;
  quint32 next = 4;
  for (const auto& [nm, data] : streams) {
    if (data.size() == 0) {
      placed.push_back({nm, 0xFFFFFFFEu, 0});
    } else if (data.size() < 4096) {
      const quint32 first = quint32(miniStream.size() / 64);
      // Mini sectors are 64 bytes. A first stream of 100 bytes takes two, padded to 128 bytes,
      // with mini FAT entries 1 and end; the next small stream starts at 2.
      const quint32 count = quint32((data.size() + 63) / 64);
      for (quint32 i = 0; i < count; ++i) miniFat.push_back(i + 1 < count ? first + i + 1 : 0xFFFFFFFEu);
      QByteArray padded = data;
      padded.resize(qsizetype(count) * 64, '\0');
      miniStream += padded;
      placed.push_back({nm, first, quint64(data.size())});
    } else {
      // A first large stream of 5000 bytes gets sectors 4 and 5, and next becomes 6. large must
      // grow in step with next, since a sector's number fixes its place in the file.
      const quint32 count = quint32((data.size() + ss - 1) / ss);
      for (quint32 i = 0; i < count; ++i) fat[next + i] = i + 1 < count ? next + i + 1 : 0xFFFFFFFEu;
      placed.push_back({nm, next, quint64(data.size())});
      QByteArray padded = data;
      padded.resize(qsizetype(count) * ss, '\0');
      large += padded;
      next += count;
    }
  }
  // One directory sector has 32 entries, and the root takes one of them.
  Q_ASSERT(miniStream.size() <= ss && placed.size() <= 31);
  fat[3] = 0xFFFFFFFEu;
  // Header and sectors 0 to 2, zero-filled; sector 3 and the large streams are appended at the
  // end.
  QByteArray f(ss * 4, '\0');
  const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(f.data(), sig, 8);
  p16(f, 24, 0x3E);
  p16(f, 26, 4);
  p16(f, 28, 0xFFFE);
  p16(f, 30, 12);
  p16(f, 32, 6);
  // These counts and start sectors repeat the layout above, so moving a sector means changing both
  // places.
  p32(f, 40, 1);
  p32(f, 44, 1);
  p32(f, 48, 1);
  p32(f, 56, 4096);
  p32(f, 60, 2);
  p32(f, 64, 1);
  p32(f, 68, 0xFFFFFFFEu);
  for (int i = 0; i < 109; ++i) p32(f, 76 + 4 * i, i == 0 ? 0 : 0xFFFFFFFFu);
  for (int i = 0; i < 1024; ++i) p32(f, ss + 4 * i, fat[size_t(i)]);
  // Directory: the root, then the streams as a chain of right children (all black is
  // not a red-black tree, so every node but the root is red on a chain of length 1).
  // A chain keeps this writer simple; it only ever holds one or two streams in order.
  auto putEntry = [&](int idx, const QString& nm, int type, quint32 child, quint32 right, quint32 start, quint64 size,
                      int color) {
    const qint64 e = 2 * ss + 128 * idx;
    for (int i = 0; i < nm.size(); ++i) p16(f, e + 2 * i, nm[i].unicode());
    p16(f, e + 64, quint16((nm.size() + 1) * 2));
    f[e + 66] = char(type);
    f[e + 67] = char(color);
    p32(f, e + 68, 0xFFFFFFFFu);
    p32(f, e + 72, right);
    p32(f, e + 76, child);
    p32(f, e + 116, start);
    p32(f, e + 120, quint32(size));
  };
  // Unused entries need this too, because a link of 0 would point at the root. It must run before
  // putEntry, which sets the real links.
  for (int i = 0; i < 32; ++i) {
    p32(f, 2 * ss + 128 * i + 68, 0xFFFFFFFFu);
    p32(f, 2 * ss + 128 * i + 72, 0xFFFFFFFFu);
    p32(f, 2 * ss + 128 * i + 76, 0xFFFFFFFFu);
  }
  putEntry(0, QStringLiteral("Root Entry"), 5, placed.empty() ? 0xFFFFFFFFu : 1, 0xFFFFFFFFu,
           miniStream.isEmpty() ? 0xFFFFFFFEu : 3, quint64(miniStream.size()), 1);
  // The first stream is black and later ones red. Two streams make a valid tree, while a third
  // would be a red child of a red node.
  for (size_t i = 0; i < placed.size(); ++i)
    putEntry(int(i) + 1, placed[i].name, 2, 0xFFFFFFFFu, i + 1 < placed.size() ? quint32(i) + 2 : 0xFFFFFFFFu,
             placed[i].start, placed[i].size, i == 0 ? 1 : 0);
  for (size_t i = 0; i < 1024; ++i) p32(f, 3 * ss + 4 * qint64(i), i < miniFat.size() ? miniFat[i] : 0xFFFFFFFFu);
  QByteArray ms = miniStream;
  // Sector 3 is written even without small streams, so that the large streams still begin at
  // sector 4.
  ms.resize(ss, '\0');
  f += ms;
  f += large;
  return f;
}

}  // namespace ky::test
