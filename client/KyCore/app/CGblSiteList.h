#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "app/SyncedCatalogue.h"
#include "app/ISitePlugInList.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

class CGblSite;
class CKyAppCfg;

// The site catalogue: every site the program serves, read once when the catalogue
// is made from the index "sites5.xml" and the site files it names, in the folder
// "sites" under the root. The synchronisation of the SITES group keeps that folder
// in step with the service; the sites in memory are not read again during the run
// (Updated tells the windows that files changed).
class CGblSiteList : public QObject, public KyObject, public ISitePlugInList, public SyncedCatalogue {
  Q_OBJECT
 public:
  using Progress = std::function<void(const QString& msg)>;

  // Reads the catalogue under rootDir. cfg keeps the recent categories; progress
  // receives "Reading <file>" for each site file.
  CGblSiteList(const QString& rootDir, std::shared_ptr<CKyAppCfg> cfg, Progress progress = {});
  ~CGblSiteList() override;

  QString typeName() const override { return QStringLiteral("CGblSiteList"); }

  // The site at a 1-based position; none outside.
  std::shared_ptr<CGblSite> GetSiteAt(int nindex) const;
  // A copy of the sites: position 0 empty, the sites from 1 in index order.
  std::vector<std::shared_ptr<CGblSite>> sites() const;
  int count() const { return static_cast<int>(m_sites.size()); }
  // The first site with that number; none when there is none.
  std::shared_ptr<CGblSite> SiteByNum(qint16 siteNum) const;
  // By exact id (letter case counts); none when not found.
  std::shared_ptr<CGblSite> SiteById(const QString& siteId) const;
  void ObjectCleanup() override;

  // The sites whose plug-ins the hosts load: number, id and ProgID, in catalogue order.
  std::vector<SitePlugInName> SitePlugIns() const override;
  // True after a synchronisation that changed site files; false from the start of the next.
  bool Updated() const { return m_updated; }
  void setUpdated(bool v) { m_updated = v; }

  // Whether the index could be read (when not, the program was told to stop).
  bool indexRead() const { return m_indexRead; }

  // ----- the SITES group's files
  static const CatalogueSyncTexts& syncTexts();


 signals:
  // For a reading that replaces sites already loaded; the catalogue reads only when
  // made, so nothing raises it yet.
  void Refresh();

 private:
  void load(const Progress& progress);

  std::shared_ptr<CKyAppCfg> m_cfg;
  std::vector<std::shared_ptr<CGblSite>> m_sites;
  QHash<QString, std::shared_ptr<CGblSite>> m_byId;
  bool m_updated = false;
  bool m_indexRead = false;
  InstanceCount mvarCount{"CGblSiteList"};
};

}  // namespace ky
