#pragma once

#include <QString>

#include "foundation/base/Dictionary.h"

namespace ky {

// On/off options of the eBay site dictionary: an option is on while its key holds
// exactly "on" and off while the key is absent; any other value ("On", "true")
// reads as off.
class EbayFlags {
 public:
  static bool IsOn(const Dictionary& d, const QString& key);
  // The check-box value of the option: 1 ticked, 0 clear.
  static int FlagCheckValue(const Dictionary& d, const QString& key) { return IsOn(d, key) ? 1 : 0; }
  // On: the key holds "on" (added or replaced). Off: the key is removed when present.
  static void SetFlag(Dictionary& d, const QString& key, bool on);
};

}  // namespace ky
