/*
 * Maps eBay categories to item-specifics domains and hands out the domain objects, reading a
 * domain's file only when a category first needs it. The map fills two tables, category id to
 * domain id and domain id to domain, where an empty pointer stands for a known domain not loaded
 * yet. A lookup goes through both tables, then to the file, and stores the result in the second
 * table and in the load-order list. The same map reader and domain loader also test downloaded
 * files, working on temporary objects so that the tables in use stay untouched.
 */
#include "app/CGblEbayDomainList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "app/CGblEbayDomain.h"
#include "app/EbayXml.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/NetUtilities.h"

namespace ky {
namespace {

const CatalogueSyncTexts kDomainTexts{
    "EATTR",
    "EAttrv2",
    "File",
    1,
    false,
    "Checking item specifics descriptions",
    "Comparing local and online item specifics descriptions.",
    "Start updating item specifics descriptions.",
    "No update necessary.",
    "Item specifics descriptions compared, update will follow.",
    "Local and online item specifics descriptions are identical.",
    "Item specifics descriptions updated.",
    "Error on item specifics synchronization.",
    "domain",
    "Deleting local domains",
    "DOMAIN",
    "DELETING DOMAIN FILE ",
};

// A domain id that names a file of the folder and nothing else.
bool plainFileName(const QString& id) {
  // The id comes from the map's text and becomes part of a path, so an id such as ".." or "a/b",
  // which would lead out of the folder, is refused.
  return !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..") && !id.contains(QLatin1Char('/')) &&
         !id.contains(QLatin1Char('\\')) && !id.contains(QChar(0));
}

}  // namespace

const CatalogueSyncTexts& CGblEbayDomainList::syncTexts() { return kDomainTexts; }

CGblEbayDomainList::CGblEbayDomainList(const QString& rootDir)
    : SyncedCatalogue(rootDir + QStringLiteral("/ebayattrv2"), kDomainTexts),
      m_folder(m_files.folder()),
      m_mapPath(m_folder + QLatin1Char('/') + mapName()) {
  // Set before initSync, so the check is in place before the synchronisation is set up.
  m_files.setDownloadCheck(
      [this](const QString& Name, const QString& path, QString* why) { return checkDownload(Name, path, why); });
  initSync([this] { readMap(); });
}

CGblEbayDomainList::~CGblEbayDomainList() {
  ObjectCleanup();
  kyLog(QStringLiteral("CGblEbayDomainList TERMINATE"));
}

// Works on two levels: each element under the root is a domain, each element inside it a category,
// whatever the elements are called. A domain "10" holding 111 and 112 gives byId {10: none} and
// domainOfCateg {111: 10, 112: 10}; a later domain that lists 111 again makes the whole map fail.
// On failure the tables keep what was read so far, so the caller must drop them. `why` must point
// to a string.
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
    // The empty pointer marks the id as known but not loaded; ebayDomainByCateg fills it in later.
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
  // A missing map is not an error: the tables stay empty and nothing is logged.
  if (!QFileInfo(m_mapPath).isFile()) return;
  QString why;
  if (!readMapFile(m_mapPath, m_byId, m_domainOfCateg, &why)) {
    // Both tables may be partly filled at this point; half a map must not be used.
    m_byId.clear();
    m_domainOfCateg.clear();
    kyErr(QStringLiteral("Item specifics map ") + m_mapPath + QStringLiteral(" not used: ") + why);
  }
}

std::shared_ptr<CGblEbayDomain> CGblEbayDomainList::GetEbayDomainAt(int nindex) const {
  if (nindex < 0 || static_cast<size_t>(nindex) >= m_loaded.size()) return nullptr;
  return m_loaded[static_cast<size_t>(nindex)];
}

// An id the map lacks and an id whose domain is not loaded yet both give none; mind this before
// taking none to mean unknown.
std::shared_ptr<CGblEbayDomain> CGblEbayDomainList::ebayDomainById(const QString& domainId) const {
  return m_byId.value(domainId);
}

QString CGblEbayDomainList::CheckEbayDomain(const QString& categId) const { return m_domainOfCateg.value(categId); }

// Returns the loaded domain if there is one, otherwise tries its file. The result is stored only
// after a full load, so a failed attempt leaves the map entry empty and the load order unchanged.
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
  // A missing file is neither logged nor remembered as refused, so one that arrives later is found
  // by the next call.
  if (!info.isFile()) return nullptr;
  // Taken before loading, so a refusal is recorded for the state the file had before it was read.
  // If either the size or the time differs at the next lookup, the file is read again.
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
  // Drops the stamp of an earlier, refused state of this file now that it loads.
  m_refused.remove(path);
  m_loaded.push_back(domain);
  *it = domain;
  return domain;
}

// Clears the synchronisation before the tables. Callers that still hold a domain's shared pointer
// keep that domain alive.
void CGblEbayDomainList::ObjectCleanup() {
  m_sync.ObjectCleanup();
  m_byId.clear();
  m_domainOfCateg.clear();
  m_loaded.clear();
  m_refused.clear();
}

// ----- the group's files

bool CGblEbayDomainList::checkDownload(const QString& Name, const QString& path, QString* why) const {
  // What is downloaded must read as what it replaces: a map or a domain file that
  // would not load leaves the file in use as it is.
  if (Name == mapName()) {
    // Local tables take the result, so the test does not disturb the map in use. The map's name
    // also ends in ".xml", so this case must come before the domain case.
    QHash<QString, std::shared_ptr<CGblEbayDomain>> byId;
    QHash<QString, QString> domainOfCateg;
    return readMapFile(path, byId, domainOfCateg, why);
  }
  if (Name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) && !Name.contains(QLatin1Char('/'))) {
    // A throwaway domain does a full load; "123.XML" is tested under the id "123".
    CGblEbayDomain check;
    return check.load(path, Name.chopped(4), why);
  }
  return true;
}

}  // namespace ky
