#pragma once

#include <QString>
#include <QStringList>

#include "foundation/storage/CompoundFile.h"

namespace ky::test {

// The listing of a compound file in the form of cfb_olefile_dump.py, made with the
// engine: "kind<TAB>size<TAB>sha1<TAB>path" sorted by path.
QStringList engineListing(const CompoundFile& file);
// The same listing made by python3-olefile; `ok` false when olefile refused the file.
QStringList olefileListing(const QString& path, bool* ok, QString* why = nullptr);
// True when /usr/bin/python3 can import olefile.
bool haveOlefile();
// True when the gsf program of libgsf-bin runs.
bool haveGsf();
// The listing made by `gsf list` and `gsf cat` (libgsf).
QStringList gsfListing(const QString& path, bool* ok, QString* why = nullptr);

}  // namespace ky::test
