/*
 * Steps through an inventory list, skips what is not an inventory item or has another profile key,
 * and hands the rest to the visitor one by one. The overload without a list fetches the
 * application's inventory and passes it on.
 */
#include "windows/ProfileInventoryWalk.h"

#include "app/CKyApp.h"
#include "app/KyGlobals.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrInvItem.h"
#include "listings/CUsrInvList.h"
#include "listings/CUsrProfileItem.h"

namespace ky {

int ProfileInventoryWalk::forEachItemOf(CUsrInvList& inventory, const QSet<QString>& profileKeys,
                                        const Visit& visit) {
  if (profileKeys.isEmpty()) return 0;
  int visited = 0;
  for (DatItemRef i = inventory.GetFirst(IAllocItem::kTNOPRESERVE); i;
       i = inventory.GetNext(IAllocItem::kTNOPRESERVE)) {
    const auto item = std::dynamic_pointer_cast<CUsrInvItem>(i);
    if (!item) continue;
    QString key = item->ProfileKey()->text();
    // Replaced before the lookup, so an item without a key is visited exactly when the set holds
    // kDefaultKey.
    if (key.isEmpty()) key = CUsrProfileItem::kDefaultKey;
    if (!profileKeys.contains(key)) continue;
    // Counted before the visit: a visitor that stops at its second item yields 2.
    ++visited;
    if (!visit(item)) break;
  }
  return visited;
}

int ProfileInventoryWalk::forEachItemOf(const QSet<QString>& profileKeys, const Visit& visit) {
  const std::shared_ptr<CUsrInvList> list = inventory();
  return list ? forEachItemOf(*list, profileKeys, visit) : 0;
}

std::shared_ptr<CUsrInvList> ProfileInventoryWalk::inventory() {
  return std::dynamic_pointer_cast<CUsrInvList>(KyGlobals::KyApp().UsrInvList());
}

}  // namespace ky
