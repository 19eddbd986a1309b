#pragma once

#include <QObject>

#include "ui/ISitePlugIn.h"

namespace ky::test {

// The tests' site plug-in: makes FakeSite for "KySiteFake.Fake".
class FakeSitePlugIn : public QObject, public ISitePlugIn {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID KY_SITE_PLUGIN_IID FILE "FakeSite.json")
  Q_INTERFACES(ky::ISitePlugIn)
 public:
  QWidget* createControl(const QString& progId, QWidget* parent) override;
};

}  // namespace ky::test
