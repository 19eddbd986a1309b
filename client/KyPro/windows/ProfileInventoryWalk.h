#pragma once

#include <QSet>
#include <QString>
#include <functional>
#include <memory>

namespace ky {

class CUsrInvItem;
class CUsrInvList;

// The walk of the profile windows over the seller's whole inventory: every item,
// read without keeping changes (lock type 2), whose profile key is one of the keys
// given. An item that names no profile counts as the default profile's.
class ProfileInventoryWalk {
 public:
  // visit answers false to end the walk early. The number of items visited.
  using Visit = std::function<bool(const std::shared_ptr<CUsrInvItem>& item)>;
  static int forEachItemOf(CUsrInvList& inventory, const QSet<QString>& profileKeys, const Visit& visit);
  // The same over the application's inventory; none read, 0, when it cannot be loaded.
  static int forEachItemOf(const QSet<QString>& profileKeys, const Visit& visit);
  // The application's inventory, or none.
  static std::shared_ptr<CUsrInvList> inventory();
};

}  // namespace ky
