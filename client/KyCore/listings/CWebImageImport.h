#pragma once

#include <QString>

#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

// Imports one picture from a web address: downloads it into the temporary folder
// and adds the file to the picture library (whose own message boxes tell the user
// when it refuses the file).
class CWebImageImport : public KyObject {
 public:
  // Every picture from a web address is at most this large.
  static constexpr qint32 kMaxPictureSize = 358400;
  // Seconds without data after which a download gives up.
  static constexpr qint16 kIdleSeconds = 60;

  CWebImageImport() = default;
  ~CWebImageImport() override = default;

  QString typeName() const override { return QStringLiteral("CWebImageImport"); }
  void ObjectCleanup() override {}

  // Empty on success (also when the library refused the file), else the error text.
  QString insertWebImage(const QString& strURL, const QString& strImageName);
  static QString getErrorMessage(int iErrorCode);

  // The file in `tempDir` for a picture that a web address names `name`. A name
  // that would leave the folder, name a sub-folder or keep no usable letters
  // ("..", "a/b", "?") gets a clean generated name ("webimage1", with the
  // name's picture extension when it has one), never used by another file.
  static QString SafeTempPath(const QString& tempDir, const QString& name);

 private:
  InstanceCount mvarCount{"CWebImageImport"};
};

}  // namespace ky
