/*
 * Makes a FakeSite, owned by parent, for one program id in any letter case; other ids give null.
 */
#include "FakeSitePlugIn.h"

#include "FakeSite.h"

namespace ky::test {

QWidget* FakeSitePlugIn::createControl(const QString& progId, QWidget* parent) {
  if (progId.compare(QLatin1String("KySiteFake.Fake"), Qt::CaseInsensitive) != 0) return nullptr;
  return new FakeSite(parent);
}

}  // namespace ky::test
