#pragma once

#include <QString>

namespace ky::test {

// Marks the FAT's own sector as free in the FAT of a compound file of 512-byte
// sectors: a fault the compound-file engine mends quietly, in memory, when it opens
// the file, and writes back with its next commit. False (why says it) when the file
// is not such a file.
bool unmarkFatSector(const QString& file, QString* why);

}  // namespace ky::test
