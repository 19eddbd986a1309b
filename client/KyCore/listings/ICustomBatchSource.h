#pragma once

#include <QString>
#include <optional>

#include "listings/CustomBatchRecord.h"

namespace ky {

// A reader of another listing program's batch file: it opens the file, hands out one
// listing at a time and keeps the description of its last error. Readers never
// throw.
class ICustomBatchSource {
 public:
  virtual ~ICustomBatchSource() = default;

  // Opens the file and positions at the first record.
  virtual bool OpenFile(const QString& sFileName) = 0;
  // Back to the first record.
  virtual bool GoTop() = 0;
  // The next record; nothing after the last record and on an error. A reader tells
  // the two apart by its last error.
  virtual std::optional<CustomBatchRecord> Fetch() = 0;
  virtual bool CloseFile() = 0;
  virtual bool IsOpen() const = 0;
  // The file given to OpenFile.
  virtual QString FileName() const = 0;
  // The last error description kept (an empty one never replaces a kept one);
  // reading it clears it.
  QString GetLastError() {
    QString e = m_lastError;
    m_lastError.clear();
    return e;
  }
  // The kept description without clearing it.
  const QString& lastError() const { return m_lastError; }
  // Whether the reader changed values of the records it read.
  virtual bool ValidationChangedValues() const { return false; }

 protected:
  void keepError(const QString& description) {
    if (!description.isEmpty()) m_lastError = description;
  }

 private:
  QString m_lastError;
};

}  // namespace ky
