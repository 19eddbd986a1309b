/*
 * Both entry points compare the ProgID without regard to letter case and answer null for a
 * different one, before anything is built or read.
 */
#include "EbaySitePlugIn.h"

#include "EBay.h"
#include "EbaySiteLogic.h"

namespace ky::ebay {

QWidget* EbaySitePlugIn::createControl(const QString& progId, QWidget* parent) {
  if (progId.compare(kProgId, Qt::CaseInsensitive) != 0) return nullptr;
  return new EBay(parent);
}

std::shared_ptr<Dictionary> EbaySitePlugIn::siteDefault(const QString& progId) {
  if (progId.compare(kProgId, Qt::CaseInsensitive) != 0) return nullptr;
  return EbaySiteLogic::GetSiteDefault();
}

}  // namespace ky::ebay
