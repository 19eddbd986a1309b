#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace ky::test {

// Independent helpers for compound-file tests: they read and write the format's bytes
// directly, without the engine, so that the engine is checked against them.

// What a tree walk over the directory found, and the first rule the bytes break.
struct CfbShape {
  QString problem;        // empty when the file keeps the format's rules
  QList<QString> paths;   // every element, "a/b/c", in walk order
};
// Checks the header, follows every chain through the FAT, and checks that each storage's
// children form a red-black tree in the format's name order.
CfbShape inspectCfb(const QByteArray& file);

// A version 4 file (4096-byte sectors) holding the named streams at its root, written
// without the engine. Streams below 4096 bytes go to the mini stream.
QByteArray writeV4File(const QList<std::pair<QString, QByteArray>>& streams);

// The bytes 0, 1, 2, ... 255, 0, 1, ... of the given length.
QByteArray countingBytes(qsizetype length, int seed = 0);

}  // namespace ky::test
