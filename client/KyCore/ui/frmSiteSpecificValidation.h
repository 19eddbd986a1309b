#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/SitePlugInName.h"
#include "foundation/base/Dictionary.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

class ISiteNotifier;

// The hidden form ("Site Specific Validation (Not Visible)", never shown, one per
// process) that keeps one plug-in per site loaded and checks site dictionaries
// with them.
class frmSiteSpecificValidation : public QWidget {
  Q_OBJECT
 public:
  explicit frmSiteSpecificValidation(QWidget* parent = nullptr);
  ~frmSiteSpecificValidation() override;

  // Loads the plug-in of every site but the storefront, in order. At the first
  // that cannot be made the log gets "frmSiteSpecificValidation-init: " and the
  // reason; the sites loaded so far stay.
  void init(const std::vector<SitePlugInName>& sites);
  // With the plug-in of sSite: init, FillForm and ReadForm, so the plug-in reads
  // the dictionary back through its own controls and reports each field. A site
  // without a plug-in is not valid ("Site ID not known" in the log).
  void Validate(const QString& sSite, std::shared_ptr<Dictionary> dicSiteData, bool& isValid,
                ISiteNotifier* notifier, ObjectRef batchItem, const QString& categoryType);

  QStringList loadedSites() const { return m_sites.keys(); }

 private:
  InstanceCount mvarCount{"frmSiteSpecificValidation"};
  QHash<QString, QPointer<QWidget>> m_sites;
};

}  // namespace ky
