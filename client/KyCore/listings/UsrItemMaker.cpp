/*
 * Registers a maker with the item allocator during static initialisation and answers its requests
 * with a newly constructed shared item, its class chosen by the domain. Any other domain is
 * reported through kyErr and yields null, so callers must check.
 */
#include "listings/UsrItemMaker.h"

#include "foundation/base/DebugSink.h"
#include "foundation/items/CItemAllocator.h"
#include "foundation/items/IAllocItem.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrInvItem.h"

namespace ky {
namespace {

// Installed when the core loads, before any allocator is made.
const bool installed = [] {
  CItemAllocator::setDefaultItemMaker(std::make_shared<UsrItemMaker>());
  return true;
}();

}  // namespace

DatItemRef UsrItemMaker::NewItem(qint32 domain) {
  if (domain == IAllocItem::kTBATCH) return std::make_shared<CUsrBatchItem>();
  if (domain == IAllocItem::kTINVENTORY) return std::make_shared<CUsrInvItem>();
  kyErr(QStringLiteral("UsrItemMaker: no item class for domain ") + QString::number(domain));
  return nullptr;
}

}  // namespace ky
