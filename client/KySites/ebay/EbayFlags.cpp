/*
 * Reads and writes options held as "on"; SetFlag() never stores "off".
 */
#include "EbayFlags.h"

namespace ky {

bool EbayFlags::IsOn(const Dictionary& d, const QString& key) {
  const int i = d.indexOf(key);
  if (i < 0) return false;
  const Variant& v = d.valueAt(i);
  // Only a value that is not already a string goes through toString().
  return (v.type() == Variant::Type::String ? v.stringRef() : v.toString()) == QLatin1String("on");
}

void EbayFlags::SetFlag(Dictionary& d, const QString& key, bool on) {
  if (on) d.setItem(key, QStringLiteral("on"));
  else d.Remove(key);
}

}  // namespace ky
