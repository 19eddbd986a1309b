#pragma once

#include <QByteArray>
#include <QString>

#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "listings/ICustomBatchSource.h"

namespace ky {

// Reads Mister Lister batch files (".mrl"): a header with the number of records (at
// most 100 are read) and the format version, then the records one after another,
// little-endian throughout, texts in Windows-1252.
//
// The file is opened read-only and read whole; every length in it is checked against
// the bytes that are left, so a damaged or cut file ends with an error that names
// the file instead of a record made of whatever followed.
class CMrListerBatchSource : public ICustomBatchSource, public KyObject {
 public:
  // At most this many records are read, whatever the header says.
  static constexpr qint32 kMostRecords = 100;
  // Larger files are refused (100 records of this program are far smaller).
  static constexpr qint64 kLargestFile = 64ll * 1024 * 1024;
  // The records start here.
  static constexpr qsizetype kFirstRecord = 41;

  CMrListerBatchSource() = default;
  ~CMrListerBatchSource() override = default;
  QString typeName() const override { return QStringLiteral("CMrListerBatchSource"); }

  bool OpenFile(const QString& sFileName) override;
  // The same on bytes already read; `name` names them in errors.
  bool openData(const QByteArray& data, const QString& name);
  bool GoTop() override;
  std::optional<CustomBatchRecord> Fetch() override;
  bool CloseFile() override;
  bool IsOpen() const override { return m_open; }
  QString FileName() const override { return m_fileName; }

  // The number of records the header announces and the one that will be read.
  qint32 announcedRecords() const { return m_announced; }
  qint32 recordsToRead() const { return m_toRead; }

 private:
  InstanceCount mvarCount{"CMrListerBatchSource"};
  QByteArray m_data;
  QString m_fileName;
  bool m_open = false;
  qint32 m_announced = 0;
  qint32 m_toRead = 0;
  qint32 m_version = 0;
  qint32 m_counter = 0;
  qsizetype m_pos = 0;
};

}  // namespace ky
