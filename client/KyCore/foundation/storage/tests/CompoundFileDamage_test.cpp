// Damaged and truncated compound files are refused with a reason, never read out of
// bounds, never looped over.
#include <gtest/gtest.h>

#include <functional>

#include "CfbTestFormat.h"
#include "foundation/storage/CompoundFile.h"

using namespace ky;

namespace {

quint32 get32(const QByteArray& b, qsizetype at) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
  return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
void put32(QByteArray& b, qsizetype at, quint32 v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}
qsizetype sectorAt(quint32 s) { return (qsizetype(s) + 1) * 512; }

// A small file made by the engine: "a" (100 bytes, in the mini stream) and "big" (5000
// bytes, in regular sectors) at the root.
QByteArray sample() {
  CompoundFile f;
  f.createInMemory();
  f.root().createStream(QStringLiteral("a")).write(0, test::countingBytes(100));
  f.root().createStream(QStringLiteral("big")).write(0, test::countingBytes(5000));
  f.commit();
  return f.image();
}

// Byte offset of directory entry i (the directory's first sector holds entries 0 to 3).
qsizetype entryAt(const QByteArray& file, int i) { return sectorAt(get32(file, 48)) + 128 * i; }
int entryNamed(const QByteArray& file, const char* name) {
  for (int i = 0; i < 4; ++i)
    if (file.mid(entryAt(file, i), 2 * qsizetype(qstrlen(name))) ==
        QByteArray::fromRawData(reinterpret_cast<const char*>(QString::fromLatin1(name).utf16()), 2 * qsizetype(qstrlen(name))))
      return i;
  return -1;
}

}  // namespace

TEST(CompoundFileDamage, EachKindOfDamageIsReported) {
  const QByteArray good = sample();
  {
    CompoundFile f;
    ASSERT_TRUE(f.openFromMemory(good));
  }
  const int big = entryNamed(good, "big");
  const int small = entryNamed(good, "a");
  ASSERT_GE(big, 0);
  ASSERT_GE(small, 0);
  const quint32 bigStart = get32(good, entryAt(good, big) + 116);
  const quint32 fat0 = get32(good, 76);
  struct Case {
    const char* what;
    std::function<void(QByteArray&)> damage;
    CompoundError expected;
  } cases[] = {
      {"wrong signature", [](QByteArray& b) { b[0] = 'X'; }, CompoundError::NotCompoundFile},
      {"header cut short", [](QByteArray& b) { b.truncate(300); }, CompoundError::Damaged},
      {"unknown sector shift", [](QByteArray& b) { b[30] = 10; }, CompoundError::Damaged},
      {"FAT sector beyond the end", [](QByteArray& b) { put32(b, 76, 5000); }, CompoundError::Damaged},
      {"more FAT sectors than the file", [](QByteArray& b) { put32(b, 44, 400); }, CompoundError::Damaged},
      {"directory beyond the end", [](QByteArray& b) { put32(b, 48, 77777); }, CompoundError::Damaged},
      {"file cut inside a stream", [&](QByteArray& b) { b.truncate(sectorAt(bigStart) + 100); }, CompoundError::Damaged},
      {"FAT chain loops", [&](QByteArray& b) { put32(b, sectorAt(fat0) + 4 * (bigStart + 1), bigStart); },
       CompoundError::Damaged},
      {"stream larger than its chain", [&](QByteArray& b) { put32(b, entryAt(b, big) + 120, 50000); }, CompoundError::Damaged},
      {"mini stream chain leaves the mini stream", [&](QByteArray& b) { put32(b, entryAt(b, small) + 116, 9999); },
       CompoundError::Damaged},
      {"tree loops back to the root", [&](QByteArray& b) { put32(b, entryAt(b, big) + 68, 0); }, CompoundError::Damaged},
      {"tree points past the directory", [&](QByteArray& b) { put32(b, entryAt(b, big) + 72, 1000); }, CompoundError::Damaged},
      {"two elements of one name", [&](QByteArray& b) { b.replace(entryAt(b, small), 68, b.mid(entryAt(b, big), 68)); },
       CompoundError::Damaged},
      {"no root entry", [&](QByteArray& b) { b[entryAt(b, 0) + 66] = 1; }, CompoundError::Damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QByteArray bad = good;
    c.damage(bad);
    CompoundFile f;
    EXPECT_FALSE(f.openFromMemory(bad));
    EXPECT_EQ(f.error(), c.expected);
    EXPECT_FALSE(f.errorText().isEmpty());
  }
}

// Version 4 keeps sizes in 64 bits: a size near the top of that range names more
// sectors than any chain can hold, so the file is refused rather than opened with a
// stream or mini stream that no write can reach.
TEST(CompoundFileDamage, HugeVersion4SizesAreRefused) {
  const QByteArray good = test::writeV4File({{QStringLiteral("a"), test::countingBytes(100)},
                                             {QStringLiteral("big"), test::countingBytes(5000)}});
  {
    CompoundFile f;
    ASSERT_TRUE(f.openFromMemory(good)) << f.errorText().toStdString();
  }
  const qsizetype dir = 2 * 4096;  // the directory is sector 1, after the 4096-byte header
  auto put64 = [](QByteArray& b, qsizetype at, quint64 v) {
    put32(b, at, quint32(v));
    put32(b, at + 4, quint32(v >> 32));
  };
  struct Case {
    const char* what;
    int entry;
    quint64 size;
  } cases[] = {
      {"mini stream of the largest size", 0, ~0ull},
      {"mini stream a little below it", 0, ~0ull - 4000},
      {"stream of the largest size", 2, ~0ull},
      {"stream of 2^63 bytes", 2, 1ull << 63},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QByteArray bad = good;
    put64(bad, dir + 128 * c.entry + 120, c.size);
    CompoundFile f;
    EXPECT_FALSE(f.openFromMemory(bad));
    EXPECT_EQ(f.error(), CompoundError::Damaged);
  }
}

// Cuts of the file and single-byte changes in its header and directory either are
// refused or opens into a file whose streams read within their sizes.
TEST(CompoundFileDamage, CutsAndFlippedBytesNeverBreakTheReader) {
  const QByteArray good = sample();
  auto tryOpen = [](const QByteArray& bytes) {
    CompoundFile f;
    if (!f.openFromMemory(bytes)) return;
    for (const CompoundEntry& e : f.root().entries()) {
      if (e.kind != CompoundEntryKind::Stream) continue;
      const QByteArray data = f.root().openStream(e.name).readAll();
      EXPECT_LE(quint64(data.size()), e.size);
    }
  };
  for (qsizetype cut = 0; cut < good.size(); cut += 37) tryOpen(good.left(cut));
  // Every byte of the header and of the directory's first sector inverted in turn (the
  // fuzz target covers the rest).
  const qsizetype dir = sectorAt(get32(good, 48));
  for (qsizetype at = 0; at < 1024; ++at) {
    QByteArray bad = good;
    const qsizetype pos = at < 512 ? at : dir + at - 512;
    bad[pos] = char(~bad[pos]);
    tryOpen(bad);
  }
}

// Another program's file may hold a name a new element may not take ("!"): the element
// is still read, renamed and destroyed by that name.
TEST(CompoundFileDamage, ForeignNamesOutsideTheRulesStayReachable) {
  QByteArray bytes = sample();
  const int small = entryNamed(bytes, "a");
  ASSERT_GE(small, 0);
  bytes[entryAt(bytes, small)] = '!';
  CompoundFile f;
  ASSERT_TRUE(f.openFromMemory(bytes)) << f.errorText().toStdString();
  EXPECT_EQ(f.root().openStream(QStringLiteral("!")).readAll(), test::countingBytes(100));
  EXPECT_FALSE(f.root().createStream(QStringLiteral("b!")).isValid());
  EXPECT_EQ(f.error(), CompoundError::InvalidName);
  EXPECT_TRUE(f.root().renameElement(QStringLiteral("!"), QStringLiteral("c")));
  EXPECT_TRUE(f.root().destroyElement(QStringLiteral("c")));
}
