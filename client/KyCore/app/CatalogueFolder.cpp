/*
 * Applies the file changes of a synchronisation run to one local folder. Each change first turns
 * the service's name into a path with targetOf, then stores or deletes the file, and reports to
 * the run's detail log and to the program's log. The two counters add up over the calls until
 * resetCounts, so that the caller can tell at the end of a run whether files changed or failed.
 */
#include "app/CatalogueFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "foundation/base/DebugSink.h"
#include "foundation/host/NetUtilities.h"
#include "foundation/host/ServiceObjectPath.h"

namespace ky {
namespace {

QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// Makes what was written to a file (or a folder's entries) durable; errors are ignored.
void syncToDisk(const QString& path) {
  // Read-only access is enough for fsync and also works for a folder, which cannot be opened for
  // writing.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

QString folderOf(const QString& path) {
  const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
  // "/a/b" gives "/a"; "/a" has its slash at 0 and gives "/".
  return cut <= 0 ? QStringLiteral("/") : path.left(cut);
}

}  // namespace

// The texts are held by reference, so they must outlive this object.
CatalogueFolder::CatalogueFolder(QString folder, const CatalogueSyncTexts& texts)
    : m_folder(std::move(folder)), m_texts(texts) {}

void CatalogueFolder::setNotices(NotifierMessage message, CurrStatus status) {
  m_message = std::move(message);
  m_status = std::move(status);
}

void CatalogueFolder::notice(const QString& text, int indent) const {
  if (m_message) m_message(text, indent);
}

QString CatalogueFolder::targetOf(const QString& Name, QString* reason) const {
  return ServiceObjectPath::resolve(m_folder, Name, m_texts.allowRecurse, reason);
}

bool CatalogueFolder::replaceFile(const QString& from, const QString& to, QString* error) {
  const QByteArray src = QFile::encodeName(from);
  const QByteArray dst = QFile::encodeName(to);
  if (!QFileInfo(from).isFile()) {
    if (error) *error = QStringLiteral("the downloaded file ") + from + QStringLiteral(" is missing");
    return false;
  }
  // The bytes reach the disk before the name points at them.
  syncToDisk(from);
  if (std::rename(src.constData(), dst.constData()) == 0) {
    syncToDisk(folderOf(to));
    return true;
  }
  // errno is saved at once, before another call can change it.
  const int err = errno;
  // Only a move across file systems is retried as a copy; other errors are final.
  if (err != EXDEV) {
    if (error) *error = systemError(err);
    return false;
  }
  // Another file system: a copy beside the target, renamed over it.
  if (!CopyFileSafely(from, to, true)) {
    if (error) *error = QStringLiteral("the copy to ") + to + QStringLiteral(" could not be written");
    return false;
  }
  // Removing the source makes the copy end like a rename. Its result is ignored because the new
  // file is already in place.
  QFile::remove(from);
  return true;
}

bool CatalogueFolder::AddFile(const QString& Name, const QString& path) {
  notice(QStringLiteral("Saving ") + noun() + QStringLiteral(" '") + Name + QStringLiteral("' locally."), 1);
  // Whichever step fails leaves its reason here for the log: the name, the download check or the
  // move. The check is not asked about a refused name.
  QString why;
  const QString target = targetOf(Name, &why);
  if (!target.isEmpty() && (!m_check || m_check(Name, path, &why))) {
    const QString dir = folderOf(target);
    // A folder that cannot be made is only logged here; the move into it then fails and supplies
    // the reason.
    if (!QFileInfo(dir).isDir()) {
      if (CreatePath(dir))
        kyLog(QStringLiteral("CREATING ") + logNoun() + QStringLiteral(" FOLDER ") + dir);
      else
        kyErr(QStringLiteral("CREATING ") + logNoun() + QStringLiteral(" FOLDER FAILED ") + dir);
    }
    // This must be asked before the move, because afterwards the target exists in either case.
    const bool existed = QFileInfo(target).exists();
    if (replaceFile(path, target, &why)) {
      if (existed) kyLog(QString::fromLatin1(m_texts.logDeleting) + Name);
      kyLog(QStringLiteral("WRITING ") + logNoun() + QStringLiteral(" FILE ") + Name);
      ++m_changed;
      return true;
    }
  }
  notice(QStringLiteral("Error on saving ") + noun() + QStringLiteral(" '") + Name + QStringLiteral("' locally."), 1);
  kyErr(QStringLiteral("Error saving downloaded ") + noun() + QStringLiteral(" '") + Name + QLatin1Char('\''));
  kyErr(QStringLiteral("  ") + why + QStringLiteral("; the local file of that name is unchanged"));
  ++m_failed;
  return false;
}

// The same path serves both cases because the rename replaces an existing file.
bool CatalogueFolder::ModFile(const QString& Name, const QString& path) { return AddFile(Name, path); }

bool CatalogueFolder::DelFile(const QString& Name) {
  if (m_status) m_status(QString::fromLatin1(m_texts.deleteStatus));
  notice(QStringLiteral("Deleting local ") + noun() + QStringLiteral(" '") + Name + QStringLiteral("'."), 1);
  QString why;
  const QString target = targetOf(Name, &why);
  if (!target.isEmpty()) {
    const QFileInfo fi(target);
    // exists() follows links, so a link whose target is gone counts as missing; the second test
    // lets it be removed too. A file that was already absent is a success but not counted as a
    // change.
    if (!fi.exists() && !fi.isSymLink()) return true;
    // For a link, the link itself is removed and not the file it points to. A folder of that name
    // is refused and counted as failed.
    if (fi.isFile() || fi.isSymLink()) {
      if (QFile::remove(target)) {
        kyLog(QStringLiteral("Deleted local ") + noun() + QStringLiteral(" file ") + Name +
              QStringLiteral(": the service no longer has it"));
        ++m_changed;
        return true;
      }
      why = QStringLiteral("the file cannot be removed");
    } else {
      why = QStringLiteral("it is not a file");
    }
  }
  notice(QStringLiteral("Error on deleting local ") + noun() + QStringLiteral(" '") + Name + QStringLiteral("'."), 1);
  kyErr(QStringLiteral("Error deleting ") + noun() + QStringLiteral(" '") + Name + QLatin1Char('\''));
  kyErr(QStringLiteral("  ") + why);
  ++m_failed;
  return false;
}

}  // namespace ky
