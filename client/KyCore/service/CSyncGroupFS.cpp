/*
 * Ties one folder of files to a CSyncGroup: the owner's file calls become object calls on m_group,
 * and the events m_group raises come back here and are turned into file calls on m_owner. init has
 * to run first, because fileOf and scan work from the folder and the recurse flag it stores.
 * QueryObjs walks the folder and reports the name and checksum of what it finds, while received
 * objects arrive through AddObj and ModObj, which share place. Deletions and progress counts are
 * passed on to the owner; an upload is answered here by adding the file's path to the request's
 * list.
 */
#include "service/CSyncGroupFS.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <pugixml.hpp>

#include "app/CKyApp.h"
#include "app/ISyncFileGroupOwner.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/IAppHost.h"
#include "foundation/host/ServiceObjectPath.h"
#include "service/CSync.h"

namespace ky {
namespace {

// The synchronisation engine's module makes the folder groups of the owners below it.
const ISyncFileGroup::Registration fileGroups{[](ISyncFileGroupOwner& owner) -> std::unique_ptr<ISyncFileGroup> {
  return std::make_unique<CSyncGroupFS>(owner);
}};

// The cast gives null when the host is not a CKyApp, and the step is then simply not counted.
void advanceProgress() {
  if (auto* app = dynamic_cast<CKyApp*>(&appHost())) app->IncreaseProgress(1);
}

}  // namespace

CSyncGroupFS::CSyncGroupFS(ISyncFileGroupOwner& owner) : m_owner(owner), m_group(*this) {}

CSyncGroupFS::~CSyncGroupFS() { kyLog(QStringLiteral("CSyncGroupFS TERMINATE")); }

bool CSyncGroupFS::init(const QString& grpName, const QString& grpTag, const QString& grpItemTag, int chunkSize,
                        const QString& dir, bool allowRecurse, bool AllowUpload, bool bMultiSlice, bool bUpdateMap,
                        const Dictionary* presetMap) {
  // Trailing slashes are cut, so "/data/pics//" is kept as "/data/pics"; the size test leaves a
  // bare "/" standing.
  m_folder = dir;
  while (m_folder.size() > 1 && m_folder.endsWith(QLatin1Char('/'))) m_folder.chop(1);
  m_recurse = allowRecurse;
  m_updateMap = bUpdateMap;
  m_multiSlice = bMultiSlice;
  // Only the pointer is stored: QueryObjsDat reads the map's current content through it, and
  // getSize takes a non-null pointer as the sign that checksums are not sizes.
  m_preset = presetMap;
  return m_group.init(grpName, grpTag, grpItemTag, chunkSize, AllowUpload, QString(), false, bMultiSlice, bUpdateMap);
}

void CSyncGroupFS::ObjectCleanup() {
  m_scan.RemoveAll();
  m_preset = nullptr;
  m_group.ObjectCleanup();
}

QString CSyncGroupFS::checksumOf(const QString& path) {
  // A folder or a missing path gives "0", the same text as an empty file, so "0" alone does not
  // tell these cases apart.
  const QFileInfo fi(path);
  return fi.isFile() ? QString::number(fi.size()) : QStringLiteral("0");
}

QString CSyncGroupFS::servedChecksum(const QString& path, const QString& served) const {
  const QString local = checksumOf(path);
  // Only downloads are rewritten; a group that uploads counts its files as they are.
  if (m_group.UploadAllowed() || served.isEmpty() || local == served) return local;
  bool ok = false;
  // A served checksum that is not a positive number cannot be compared as a size, and a file no
  // longer than it cannot have gained bytes, so both cases keep the local size without opening the
  // file.
  const qint64 want = served.toLongLong(&ok);
  const qint64 size = local.toLongLong();
  if (!ok || want <= 0 || size <= want) return local;
  // The transport wrote each line feed of a text answer as CR LF: the file is what the
  // service sent when it is one byte longer for each CR LF it holds.
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return local;
  // The whole file is held in memory for the count. With "100" served and 103 bytes holding three
  // CR LF pairs, 103 - 3 = 100 and "100" is returned; with only two pairs the result is 101, so
  // the file counts as "103".
  const QByteArray bytes = f.readAll();
  return bytes.size() - bytes.count("\r\n") == want ? served : local;
}

QString CSyncGroupFS::fileOf(const QString& name) const {
  QString why;
  const QString path = ServiceObjectPath::resolve(m_folder, name, m_recurse, &why);
  if (path.isEmpty())
    kyErr(QStringLiteral("Group ") + m_group.groupName() + QStringLiteral(": the name '") + name +
          QStringLiteral("' is refused (") + why + QStringLiteral("); nothing is done with it"));
  return path;
}

void CSyncGroupFS::AddNotifierMessage(CSync& sync, const QString& message, int indent) {
  sync.AddNotifierMessage(message, indent);
}

void CSyncGroupFS::SyncSetCurrStatus(CSync& sync, const QString& status) { sync.SyncSetCurrStatus(status); }

void CSyncGroupFS::setImagesDeleted(CSync& sync) { sync.setImagesDeleted(true); }

// ----- the owner's own changes

void CSyncGroupFS::AddFile(const QString& Name, bool addtoActionsMap) {
  const QString path = fileOf(Name);
  if (path.isEmpty()) return;
  const QString checksum = checksumOf(path);
  if (addtoActionsMap) m_group.AddObj(Name, checksum, -1);
  else m_group.AddObjToMap(Name, checksum, -1);
}

void CSyncGroupFS::ModFile(const QString& Name) {
  const QString path = fileOf(Name);
  if (path.isEmpty()) return;
  m_group.ModObj(Name, checksumOf(path), -1);
}

void CSyncGroupFS::DelFile(const QString& Name) { m_group.DelObj(Name, -1); }

void CSyncGroupFS::RemoveFile(const QString& Name) { m_group.RemoveObj(Name, -1); }

// ----- the inner group's events

bool CSyncGroupFS::acceptName(const QString& name, QString* reason) {
  // Makes the same decision as fileOf, but hands the reason to the caller instead of logging it.
  return !ServiceObjectPath::resolve(m_folder, name, m_recurse, reason).isEmpty();
}

void CSyncGroupFS::place(const QString& name, pugi::xml_node& node, QString& checksum, bool changed) {
  // "0" stands until the owner reports success, so a refused name or a failed placement never
  // hands the served checksum back to the group.
  checksum = QStringLiteral("0");
  const QString path = QString::fromUtf8(node.attribute("path").as_string());
  const QString target = fileOf(name);
  bool placed = false;
  if (!target.isEmpty()) {
    placed = changed ? m_owner.ModFile(name, path) : m_owner.AddFile(name, path);
    // With m_updateMap off the owner is also given the node itself, whatever the result in placed.
    if (!m_updateMap) {
      if (changed) m_owner.ModFileObj(name, path, node);
      else m_owner.AddFileObj(name, path, node);
    }
    if (!changed) appHost().DoEvents();
  }
  if (placed) {
    // The size is read from the target file at this point, so the owner must have the file in
    // place before its AddFile or ModFile returns true.
    checksum = servedChecksum(target, QString::fromUtf8(node.attribute("checksum").as_string()));
  } else {
    kyErr(QString::fromLatin1(changed ? "KyCore.CSyncGroupFS.mvarBase_ModObj error"
                                      : "KyCore.CSyncGroupFS.mvarBase_AddObj error") +
          QStringLiteral(": '") + name + QStringLiteral("' was not placed; it is fetched again next time"));
  }
  // A download that was not moved into place leaves no temporary file behind.
  if (!path.isEmpty() && QFileInfo(path).isFile()) QFile::remove(path);
}

void CSyncGroupFS::AddObj(const QString& name, pugi::xml_node& node, QString& checksum) {
  place(name, node, checksum, false);
}

void CSyncGroupFS::ModObj(const QString& name, pugi::xml_node& node, QString& checksum) {
  place(name, node, checksum, true);
}

void CSyncGroupFS::DelObj(const QString& name, const QString& reason) {
  // The name is resolved before the owner is called, so a refused name never leads to a delete;
  // the path itself serves only the log line.
  const QString target = fileOf(name);
  if (target.isEmpty()) return;
  kyLog(QStringLiteral("Group ") + m_group.groupName() + QStringLiteral(": the local file ") + target +
        QStringLiteral(" goes because ") + reason);
  m_owner.DelFile(name);
}

void CSyncGroupFS::EraseFile(const QString& name) {
  if (fileOf(name).isEmpty()) return;
  kyLog(QStringLiteral("Group ") + m_group.groupName() + QStringLiteral(": the local file '") + name +
        QStringLiteral("' goes because the service was told to delete it"));
  m_owner.EraseFile(name);
}

void CSyncGroupFS::ChangeObj(const QString& name, pugi::xml_node& node) {
  if (!m_updateMap) m_owner.ChangeFileObj(name, node);
}

void CSyncGroupFS::RefreshList(const QStringList& names) { m_owner.RefreshList(names); }
void CSyncGroupFS::MapProcessStart() { m_owner.MapProcessStart(); }
void CSyncGroupFS::MapProcessEnd() { m_owner.MapProcessEnd(); }
void CSyncGroupFS::InitProgress(int count) { m_owner.InitProgress(count); }

void CSyncGroupFS::getSize(const QString& name, const QString& checksum, qint64& size) {
  (void)name;
  // In a group that lends its owner's map (the Glintline pictures) the checksum is a
  // fixed mark, not the size: the size is unknown.
  if (m_preset) {
    size = 0;
    return;
  }
  bool ok = false;
  // Text that is not a number, or is negative, counts as size 0.
  const qint64 n = checksum.toLongLong(&ok);
  size = ok && n >= 0 ? n : 0;
}

void CSyncGroupFS::GetUploadCmd(CUtlXMLWriter& writer, const QString& name, CUtlArray& fileList) {
  const QString path = fileOf(name);
  if (path.isEmpty()) {
    kyErr(QStringLiteral("KyCore.CSyncGroupFS.mvarBase_GetUploadCmd error: '") + name + QStringLiteral("' is not sent"));
    return;
  }
  // The variable name is numbered one above the value Add returns, so 0 gives "KyClientFile1"; the
  // element in the request refers to the file by that name.
  const int n = fileList.Add(Variant(path));
  const QString var = QStringLiteral("KyClientFile") + QString::number(n + 1);
  writer.TagEmpty(u"KyClientRequestFile", {{u"var", var}});
}

void CSyncGroupFS::QueryObjs(CSyncGroup& group) {
  // m_scan is emptied before the walk so that CleanMaps gets only what this walk found, and again
  // afterwards because nothing else needs it.
  if (m_multiSlice) m_scan.RemoveAll();
  // A folder that does not exist reports no files and is not treated as an error.
  if (QFileInfo(m_folder).isDir()) scan(QString(), m_folder, group.CurrTime());
  if (m_multiSlice) {
    group.CleanMaps(m_scan);
    m_scan.RemoveAll();
  }
}

void CSyncGroupFS::scan(const QString& prefix, const QString& dir, qint64 now) {
  const QDir d(dir);
  // Hidden entries and symbolic links are no part of the group.
  const QFileInfoList files = d.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::NoSort);
  // Runs once for each folder visited, with that folder's own file count, not once for the whole
  // tree.
  m_owner.InitProgress(3 * int(files.size()));
  for (const QFileInfo& fi : files) {
    const QString name = prefix + fi.fileName();
    QString checksum = QString::number(fi.size());
    QString mapped;
    qint64 mappedTs = 0;
    // The map is asked first, so a file's content is read only when its size differs from the
    // mapped checksum. Without this step a fetched text file with rewritten line ends would be
    // reported as changed.
    if (m_group.checkMapEntry(name, mapped, mappedTs) && mapped != checksum)
      checksum = servedChecksum(fi.filePath(), mapped);
    m_group.QueryResult(name, checksum, now);
    // For "sub/a.txt" with 120 bytes the key is "sub/a.txt" and the value "120:a.txt".
    if (m_multiSlice) m_scan.setItem(name, Variant(checksum + QLatin1Char(':') + fi.fileName()));
    advanceProgress();
  }
  if (!m_recurse) return;
  const QFileInfoList subs = d.entryInfoList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& sub : subs) {
    if (sub.fileName().toUpper() == QLatin1String("CVS")) continue;
    // The prefix grows by one folder name at each level: "" becomes "a/", then "a/b/", so names
    // stay relative to m_folder.
    scan(prefix + sub.fileName() + QLatin1Char('/'), sub.filePath(), now);
  }
}

void CSyncGroupFS::QueryObjsDat(Dictionary& map) {
  map.RemoveAll();
  if (!m_preset) return;
  for (const auto& e : *m_preset) {
    QString why;
    const QString path = ServiceObjectPath::resolve(m_folder, e.first, m_recurse, &why);
    // Entries of the owner's map whose file is not on disk are left out, so the group does not
    // take them for local objects.
    if (!path.isEmpty() && QFileInfo(path).isFile()) map.setItem(e.first, e.second);
  }
}

}  // namespace ky
