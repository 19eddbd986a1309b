/*
 * Keeps one key for the whole process in a function-local static that starts as the default, hands
 * out copies of it, and replaces it only after a check of length and letters.
 */
#include "foundation/storage/StorageScrambleKey.h"

#include "foundation/base/DebugSink.h"

namespace ky {
namespace {
QByteArray& keySlot() {
  static QByteArray key(StorageScrambleKey::kDefault);
  return key;
}
}  // namespace

QByteArray StorageScrambleKey::value() { return keySlot(); }

bool StorageScrambleKey::isValid(const QByteArray& key) {
  if (key.size() != kLength) return false;
  for (char c : key)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

bool StorageScrambleKey::setValue(const QByteArray& key) {
  // Handled before isValid, whose length test would refuse an empty key.
  if (key.isEmpty()) {
    keySlot() = QByteArray(kDefault);
    return true;
  }
  if (!isValid(key)) {
    // The value itself stays out of the log.
    kyErr(QStringLiteral("StorageScrambleKey: the storage key setting is not 12 ASCII letters; the key in force is kept"));
    return false;
  }
  keySlot() = key;
  return true;
}

}  // namespace ky
