#pragma once

#include <QByteArray>
#include <QString>
#include <map>

#include "foundation/storage/CompoundFile.h"

namespace ky::test {

// Every element of a file as the engine shows it, by path ("a/b/c"): storages end
// in "/" and hold no bytes, streams hold their contents. Tests compare it with a
// model of what the file should hold.
using CompoundContents = std::map<QString, QByteArray>;
CompoundContents compoundContents(const CompoundFile& file);

}  // namespace ky::test
