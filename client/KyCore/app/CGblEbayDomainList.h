#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "app/SyncedCatalogue.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

class CGblEbayDomain;

// The eBay item-specifics catalogue: the folder "ebayattrv2" under the root, with
// the map "attrmapv2.xml" (which domain applies to which eBay category) and one
// file per domain ("<domain id>.xml"). The map is read when the catalogue is made
// and only then; each domain file is loaded the first time a category asks for it
// and stays loaded. The EATTR synchronisation group keeps the folder in step with
// the service through the file handlers below.
//
// A map or domain file that breaks the files' rules (an id named twice; attribute
// ids or orders that repeat, orders not 0 to count - 1) is refused with a log
// entry: a map so made leaves the catalogue empty, a domain so made is not loaded,
// and neither replaces the file in use when it comes from the service.
class CGblEbayDomainList : public KyObject, public SyncedCatalogue {
 public:
  explicit CGblEbayDomainList(const QString& rootDir);
  ~CGblEbayDomainList() override;

  QString typeName() const override { return QStringLiteral("CGblEbayDomainList"); }

  static QString mapName() { return QStringLiteral("attrmapv2.xml"); }
  const QString& folder() const { return m_folder; }
  const QString& mapPath() const { return m_mapPath; }

  // The loaded domain at that place of the load order; none outside it.
  std::shared_ptr<CGblEbayDomain> GetEbayDomainAt(int nindex) const;
  // A copy of the loaded domains in load order.
  std::vector<std::shared_ptr<CGblEbayDomain>> ebayDomains() const { return m_loaded; }
  // The domain of a map id when it is loaded (this lookup never loads).
  std::shared_ptr<CGblEbayDomain> ebayDomainById(const QString& domainId) const;
  // The domain of a category, loaded on first use; none when the category has none
  // or its file cannot be loaded (the next call tries again).
  std::shared_ptr<CGblEbayDomain> ebayDomainByCateg(const QString& categId);
  std::shared_ptr<CGblEbayDomain> ebayDomainForListing(const QString& cat) { return ebayDomainByCateg(cat); }
  // The domain id of a category in the map, or empty; loads nothing.
  QString CheckEbayDomain(const QString& categId) const;
  int loadedCount() const { return static_cast<int>(m_loaded.size()); }
  // How many domains and categories the map named.
  int mapDomainCount() const { return static_cast<int>(m_byId.size()); }
  int mapCategoryCount() const { return static_cast<int>(m_domainOfCateg.size()); }

  void ObjectCleanup() override;

  // ----- the EATTR group's files (messages at indent 1 to the run's detail log)

  // The run's detail log (text, indent level) and status line, given while a run
  // is active; unset, the messages are not shown (the log lines are written).
  using NotifierMessage = CatalogueFolder::NotifierMessage;
  using CurrStatus = CatalogueFolder::CurrStatus;
  void setNotices(NotifierMessage message, CurrStatus status) { m_files.setNotices(std::move(message), std::move(status)); }

  // The group downloaded `Name` to the temporary file `path`. A downloaded map or
  // domain file is read first and refused when it would not load; otherwise it
  // replaces the folder's file of that name in one rename (CatalogueFolder). False
  // when it was not stored; the old file is then unchanged.
  // A changed file: stored as AddFile stores a new one.
  // The service no longer has `Name`: the local file goes. True when it is gone.
  // The folder's file of a name from the service, or empty (with the reason) when
  // the name is refused (ServiceObjectPath; the folder keeps no sub-folders).
  QString targetOf(const QString& Name, QString* reason = nullptr) const { return m_files.targetOf(Name, reason); }
  static const CatalogueSyncTexts& syncTexts();


 private:
  // Reads a map file into the two tables; false with the reason when it does not
  // parse or names a domain or a category twice.
  static bool readMapFile(const QString& path, QHash<QString, std::shared_ptr<CGblEbayDomain>>& byId,
                          QHash<QString, QString>& domainOfCateg, QString* why);
  void readMap();
  // Whether a downloaded map or domain file would load (before it replaces the old one).
  bool checkDownload(const QString& Name, const QString& path, QString* why) const;

  QString m_folder, m_mapPath;
  QHash<QString, std::shared_ptr<CGblEbayDomain>> m_byId;  // every map id; none while not loaded
  QHash<QString, QString> m_domainOfCateg;                   // category id -> domain id
  std::vector<std::shared_ptr<CGblEbayDomain>> m_loaded;    // in load order
  // Domain files refused at a lookup, by path, with the size and time they had:
  // the same file is not read (or logged) again until it changes.
  QHash<QString, std::pair<qint64, QDateTime>> m_refused;
  InstanceCount mvarCount{"CGblEbayDomainList"};
};

}  // namespace ky
