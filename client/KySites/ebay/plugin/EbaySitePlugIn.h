#pragma once

#include <QObject>

#include "ui/ISiteDefaults.h"
#include "ui/ISitePlugIn.h"

namespace ky::ebay {

// The root object of the eBay plug-in: makes the eBay control for
// "KySiteEbay.Ebay" and gives the eBay defaults of a new profile without one.
class EbaySitePlugIn : public QObject, public ISitePlugIn, public ISiteDefaults {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID KY_SITE_PLUGIN_IID FILE "KySiteEbay.json")
  Q_INTERFACES(ky::ISitePlugIn ky::ISiteDefaults)
 public:
  static inline const QString kProgId = QStringLiteral("KySiteEbay.Ebay");

  QWidget* createControl(const QString& progId, QWidget* parent) override;
  std::shared_ptr<Dictionary> siteDefault(const QString& progId) override;
};

}  // namespace ky::ebay
