// Writes the seed corpus of the Mister Lister reader: files of the tests' generator,
// in both format versions, with basic and extended records.
#include <QDir>
#include <cstdio>

#include "MrlFileWriter.h"

using ky::test::MrlFileWriter;
using ky::test::MrlRecord;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  MrlRecord basic;
  MrlRecord extended;
  extended.extended = true;
  extended.gift = 1;
  extended.secondCategory = "77";
  extended.binprice = "9.99";
  MrlRecord block = extended;
  block.extendedBlock = true;
  MrlRecord empty;
  empty.title.clear();
  empty.desc.clear();
  empty.picture = "HTTP://";
  int n = 0;
  bool ok = true;
  for (qint16 version : {2, 3}) {
    ok &= MrlFileWriter::write(dir.filePath(QStringLiteral("basic%1.mrl").arg(++n)),
                               MrlFileWriter::build({basic}, version));
    ok &= MrlFileWriter::write(dir.filePath(QStringLiteral("mixed%1.mrl").arg(++n)),
                               MrlFileWriter::build({basic, extended, block, empty}, version));
  }
  ok &= MrlFileWriter::write(dir.filePath(QStringLiteral("none.mrl")), MrlFileWriter::build({}));
  return ok ? 0 : 1;
}
