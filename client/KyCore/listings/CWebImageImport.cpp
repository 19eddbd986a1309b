/*
 * Downloads a picture from the web into the temporary folder, offers it to the picture library and
 * then deletes the download. A usable file name is settled first, because the name given with the
 * picture may not fit the folder. The result is a message text, which is empty unless the download
 * reported an error code.
 */
#include "listings/CWebImageImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/IAppHost.h"
#include "foundation/host/ServiceObjectPath.h"
#include "listings/CKyInetImg.h"
#include "listings/CUsrImg.h"
#include "listings/CUsrImgFolder.h"
#include "listings/CUsrImgList.h"

namespace ky {

QString CWebImageImport::getErrorMessage(int iErrorCode) {
  if (iErrorCode == CKyInetImg::ErrTooLarge) return QStringLiteral("The length is greater than max allowed size!");
  return QStringLiteral("An error occured retriving image!");
}

QString CWebImageImport::SafeTempPath(const QString& tempDir, const QString& name) {
  const QString dir = QDir::cleanPath(tempDir);
  if (!CUsrImgList::SanitizeName(name).isEmpty()) {
    const QString path = ServiceObjectPath::resolve(dir, name, false);
    if (!path.isEmpty()) return path;
  }
  // The fallback keeps only the extension of the cleaned name: "a.b.jpg" gives ".jpg", while a
  // name with no dot, or only a leading one, gives none.
  const QString clean = CUsrImgList::SanitizeName(name);
  const qsizetype dot = clean.lastIndexOf(QLatin1Char('.'));
  const QString ext = dot > 0 ? clean.mid(dot) : QString();
  QString path;
  for (int n = 1;; ++n) {
    path = dir + QStringLiteral("/webimage") + QString::number(n) + ext;
    const QFileInfo fi(path);
    // exists() follows links, so a link with a missing target needs the second test to count as
    // taken. If webimage1.jpg is there, webimage2.jpg is tried next.
    if (!fi.exists() && !fi.isSymLink()) break;
  }
  kyLog(QStringLiteral("The picture name '") + name + QStringLiteral("' is not used; the download is kept as ") +
        QFileInfo(path).fileName());
  return path;
}

QString CWebImageImport::insertWebImage(const QString& strURL, const QString& strImageName) {
  try {
    auto* app = dynamic_cast<CKyApp*>(&appHost());
    if (!app) return QString();
    const QString file = SafeTempPath(app->cfg()->tempDir(false), strImageName);
    CKyInetImg download;
    download.setTimeout(kIdleSeconds);
    download.RetrieveUrlBinaryFile(strURL, kMaxPictureSize, 0, 0, file);
    if (download.ErrorCode() != 0) return getErrorMessage(download.ErrorCode());
    if (auto library = app->memberAs<CUsrImgList>(AppMember::ImgList)) {
      bool exists = false;
      library->AddFile(file, true, std::shared_ptr<CUsrImgFolder>(), false, exists);
    }
    // The removal waits until AddFile has returned, since the library is given this path to read
    // from.
    QFile::remove(file);
    return QString();
  } catch (...) {
    return QString();
  }
}

}  // namespace ky
