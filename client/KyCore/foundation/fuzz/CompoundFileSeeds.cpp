// Writes the seed corpus of the compound-file fuzz target into the folder given.
#include <QDir>
#include <QFile>
#include <cstdio>

#include "CfbTestFormat.h"
#include "foundation/storage/CompoundFile.h"

using namespace ky;

namespace {

// The folder has to exist, since opening a file does not create it. A short write counts as a
// failure too.
bool save(const QString& dir, const char* name, const QByteArray& bytes) {
  QFile out(QDir(dir).filePath(QLatin1String(name)));
  return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  // Collected with &=, which still evaluates the right side, so one failure does not keep the
  // later seeds from being written; the exit code then reports it.
  bool ok = true;
  {
    CompoundFile f;
    ok &= f.createInMemory();
    ok &= save(dir, "empty.cfs", f.image());
  }
  {
    CompoundFile f;
    ok &= f.createInMemory();
    CompoundStorage root = f.root();
    ok &= root.createStream(QStringLiteral("items.xml")).write(0, QByteArray("<items/>"));
    // Sizes run from 0 to 3300 bytes, all below the 4096 at which a compound file moves a stream
    // from the mini stream to sectors of its own. The 9000 bytes of "large" lie above it.
    for (int i = 0; i < 12; ++i)
      ok &= root.createStream(QStringLiteral("%1.xml").arg(i)).write(0, test::countingBytes(i * 300, i));
    ok &= root.createStream(QStringLiteral("large")).write(0, test::countingBytes(9000));
    ok &= f.commit();
    ok &= save(dir, "streams.cfs", f.image());
    // Changes the file already committed, so this seed has been through a removal and a rename.
    ok &= root.destroyElement(QStringLiteral("3.xml"));
    ok &= root.renameElement(QStringLiteral("4.xml"), QStringLiteral("four.xml"));
    ok &= f.commit();
    ok &= save(dir, "changed.cfs", f.image());
  }
  {
    CompoundFile f;
    ok &= f.createInMemory();
    CompoundStorage inv = f.root().createStorage(QStringLiteral("inv"));
    CompoundStorage deep = inv.createStorage(QStringLiteral("1")).createStorage(QStringLiteral("2"));
    ok &= deep.createStream(QStringLiteral("x")).write(0, QByteArray(700, 'x'));
    ok &= inv.createStream(QStringLiteral("y")).write(0, QByteArray(70, 'y'));
    ok &= f.commit();
    ok &= save(dir, "nested.cfs", f.image());
  }
  // Version 4 uses sectors of 4096 bytes; the two streams again lie on either side of the mini
  // stream limit.
  ok &= save(dir, "v4.cfs", test::writeV4File({{QStringLiteral("big"), test::countingBytes(5000)},
                                              {QStringLiteral("small"), test::countingBytes(100)}}));
  return ok ? 0 : 1;
}
