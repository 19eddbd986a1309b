#include "app/CGblEbayDomainList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "app/CGblEbayDomain.h"
#include "app/EbayXml.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/NetUtilities.h"

namespace ky {
namespace {

QString folderOf(const QString& path) {
  const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
  return cut <= 0 ? QStringLiteral("/") : path.left(cut);
}

// Makes what was written to a file (or a folder's entries) durable; errors are ignored.
void syncToDisk(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Moves `from` over `to`: one rename on one file system, else a copy written
// beside `to` and renamed over it. The old `to` stays when this fails.
bool replaceFile(const QString& from, const QString& to, QString* error) {
  if (!QFileInfo(from).isFile()) {
    *error = QStringLiteral("the downloaded file ") + from + QStringLiteral(" is missing");
    return false;
  }
  syncToDisk(from);
  if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
    syncToDisk(folderOf(to));
    return true;
  }
  const int err = errno;
  if (err != EXDEV) {
    *error = QString::fromLocal8Bit(std::strerror(err));
    return false;
  }
  if (!CopyFileSafely(from, to, true)) {
    *error = QStringLiteral("the copy to ") + to + QStringLiteral(" could not be written");
    return false;
  }
  QFile::remove(from);
  return true;
}

// A domain id that names a file of the folder and nothing else.
bool plainFileName(const QString& id) {
  return !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..") && !id.contains(QLatin1Char('/')) &&
         !id.contains(QLatin1Char('\\')) && !id.contains(QChar(0));
}

}  // namespace

CGblEbayDomainList::CGblEbayDomainList(const QString& rootDir)
    : m_folder(rootDir + QStringLiteral("/ebayattrv2")), m_mapPath(m_folder + QLatin1Char('/') + mapName()) {
  readMap();
}

CGblEbayDomainList::~CGblEbayDomainList() {
  ObjectCleanup();
  kyLog(QStringLiteral("CGblEbayDomainList TERMINATE"));
}

bool CGblEbayDomainList::readMapFile(const QString& path, QHash<QString, std::shared_ptr<CGblEbayDomain>>& byId,
                                     QHash<QString, QString>& domainOfCateg, QString* why) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_file(QFile::encodeName(path).constData());
  if (!parsed) {
    *why = QStringLiteral("the map does not parse: ") + QString::fromUtf8(parsed.description());
    return false;
  }
  for (pugi::xml_node d = doc.document_element().first_child(); d; d = d.next_sibling()) {
    if (d.type() != pugi::node_element) continue;
    const QString domainId = ebayxml::attribute(d, "name");
    if (byId.contains(domainId)) {
      *why = QStringLiteral("the map names the domain ") + domainId + QStringLiteral(" twice");
      return false;
    }
    byId.insert(domainId, nullptr);
    for (pugi::xml_node c = d.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      const QString categ = ebayxml::text(c);
      if (domainOfCateg.contains(categ)) {
        *why = QStringLiteral("the map names the category ") + categ + QStringLiteral(" twice");
        return false;
      }
      domainOfCateg.insert(categ, domainId);
    }
  }
  return true;
}

void CGblEbayDomainList::readMap() {
  m_byId.clear();
  m_domainOfCateg.clear();
  m_loaded.clear();
  if (!QFileInfo(m_mapPath).isFile()) return;
  QString why;
  if (!readMapFile(m_mapPath, m_byId, m_domainOfCateg, &why)) {
    m_byId.clear();
    m_domainOfCateg.clear();
    kyErr(QStringLiteral("Item specifics map ") + m_mapPath + QStringLiteral(" not used: ") + why);
  }
}

std::shared_ptr<CGblEbayDomain> CGblEbayDomainList::GetEbayDomainAt(int nindex) const {
  if (nindex < 0 || static_cast<size_t>(nindex) >= m_loaded.size()) return nullptr;
  return m_loaded[static_cast<size_t>(nindex)];
}

std::shared_ptr<CGblEbayDomain> CGblEbayDomainList::ebayDomainById(const QString& domainId) const {
  return m_byId.value(domainId);
}

QString CGblEbayDomainList::CheckEbayDomain(const QString& categId) const { return m_domainOfCateg.value(categId); }

std::shared_ptr<CGblEbayDomain> CGblEbayDomainList::ebayDomainByCateg(const QString& categId) {
  if (categId.trimmed().isEmpty()) return nullptr;
  const auto categ = m_domainOfCateg.constFind(categId);
  if (categ == m_domainOfCateg.constEnd()) return nullptr;
  const QString domainId = *categ;
  const auto it = m_byId.find(domainId);
  if (it == m_byId.end()) return nullptr;
  if (*it) return *it;

  if (!plainFileName(domainId)) return nullptr;
  const QString path = m_folder + QLatin1Char('/') + domainId + QStringLiteral(".xml");
  const QFileInfo info(path);
  if (!info.isFile()) return nullptr;
  const std::pair<qint64, QDateTime> stamp{info.size(), info.lastModified()};
  const auto refused = m_refused.constFind(path);
  if (refused != m_refused.constEnd() && *refused == stamp) return nullptr;
  auto domain = std::make_shared<CGblEbayDomain>();
  QString why;
  if (!domain->load(path, domainId, &why)) {
    m_refused.insert(path, stamp);
    kyErr(QStringLiteral("Item specifics domain ") + domainId + QStringLiteral(" not loaded: ") + why);
    return nullptr;
  }
  m_refused.remove(path);
  m_loaded.push_back(domain);
  *it = domain;
  return domain;
}

void CGblEbayDomainList::ObjectCleanup() {
  m_byId.clear();
  m_domainOfCateg.clear();
  m_loaded.clear();
  m_refused.clear();
}

// ----- the group's files

void CGblEbayDomainList::setNotices(NotifierMessage message, CurrStatus status) {
  m_message = std::move(message);
  m_status = std::move(status);
}

void CGblEbayDomainList::notice(const QString& text, int indent) const {
  if (m_message) m_message(text, indent);
}

QString CGblEbayDomainList::targetOf(const QString& Name, QString* reason) const {
  auto refuse = [&](const char* why) {
    if (reason) *reason = QString::fromLatin1(why);
    return QString();
  };
  if (Name.isEmpty()) return refuse("the name is empty");
  if (Name.contains(QLatin1Char('\\')) || Name.contains(QChar(0))) return refuse("the name holds a backslash or NUL");
  if (Name.startsWith(QLatin1Char('/'))) return refuse("the name is absolute");
  for (const QString& p : Name.split(QLatin1Char('/')))
    if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String(".."))
      return refuse("the name has an empty, '.' or '..' part");
  const QString target = m_folder + QLatin1Char('/') + Name;
  // No symbolic link on the way may lead out of the folder: the deepest folder of
  // the target that exists must lie inside it.
  const QString base = QFileInfo(m_folder).canonicalFilePath();
  if (!base.isEmpty()) {
    QString dir = folderOf(target);
    while (dir.size() > m_folder.size() && !QFileInfo(dir).exists()) dir = folderOf(dir);
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    if (canonical.isEmpty() || (canonical != base && !canonical.startsWith(base + QLatin1Char('/'))))
      return refuse("the name leads out of the folder");
  }
  return target;
}

bool CGblEbayDomainList::AddFile(const QString& Name, const QString& path) {
  notice(QStringLiteral("Saving domain '") + Name + QStringLiteral("' locally."), 1);
  QString why;
  const QString target = targetOf(Name, &why);
  bool usable = !target.isEmpty();
  if (usable) {
    // What is downloaded must read as what it replaces: a map or a domain file
    // that would not load leaves the file in use as it is.
    if (Name == mapName()) {
      QHash<QString, std::shared_ptr<CGblEbayDomain>> byId;
      QHash<QString, QString> domainOfCateg;
      usable = readMapFile(path, byId, domainOfCateg, &why);
    } else if (Name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) && !Name.contains(QLatin1Char('/'))) {
      CGblEbayDomain check;
      usable = check.load(path, Name.chopped(4), &why);
    }
  }
  if (usable) {
    const QString dir = folderOf(target);
    if (!QFileInfo(dir).isDir()) {
      if (CreatePath(dir))
        kyLog(QStringLiteral("CREATING DOMAIN FOLDER ") + dir);
      else
        kyErr(QStringLiteral("CREATING DOMAIN FOLDER FAILED ") + dir);
    }
    const bool existed = QFileInfo::exists(target);
    if (replaceFile(path, target, &why)) {
      if (existed) kyLog(QStringLiteral("DELETING DOMAIN FILE ") + Name);
      kyLog(QStringLiteral("WRITING DOMAIN FILE ") + Name);
      return true;
    }
  }
  notice(QStringLiteral("Error on saving domain '") + Name + QStringLiteral("' locally."), 1);
  kyErr(QStringLiteral("Error saving downloaded domain '") + Name + QLatin1Char('\''));
  kyErr(QStringLiteral("  ") + why + QStringLiteral("; the local file of that name is unchanged"));
  return false;
}

bool CGblEbayDomainList::ModFile(const QString& Name, const QString& path) { return AddFile(Name, path); }

bool CGblEbayDomainList::DelFile(const QString& Name) {
  if (m_status) m_status(QStringLiteral("Deleting local domains"));
  notice(QStringLiteral("Deleting local domain '") + Name + QStringLiteral("'."), 1);
  QString why;
  const QString target = targetOf(Name, &why);
  if (!target.isEmpty()) {
    const QFileInfo fi(target);
    if (!fi.exists() && !fi.isSymLink()) return true;
    if (fi.isFile() || fi.isSymLink()) {
      if (QFile::remove(target)) return true;
      why = QStringLiteral("the file cannot be removed");
    } else {
      why = QStringLiteral("it is not a file");
    }
  }
  notice(QStringLiteral("Error on deleting local domain '") + Name + QStringLiteral("'."), 1);
  kyErr(QStringLiteral("Error deleting domain '") + Name + QLatin1Char('\''));
  kyErr(QStringLiteral("  ") + why);
  return false;
}

}  // namespace ky
