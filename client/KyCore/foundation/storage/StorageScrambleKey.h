#pragma once

#include <QByteArray>
#include <string>

namespace ky {

// The key that scrambles the text of every stream record: 12 ASCII letters, the same
// for every stream of every file. It is a setting of the installation: the
// application's configuration installs its value at start-up; until then the
// built-in default applies. What was written with one key reads back only with the
// same key. The value is never written to the log.
class StorageScrambleKey {
 public:
  static constexpr int kLength = 12;
  // The value used when the installation sets none.
  static constexpr const char* kDefault = "JdProKyStore";
  static_assert(std::char_traits<char>::length(kDefault) == kLength);

  // The key in force.
  static QByteArray value();
  // Installs the installation's key. Anything but 12 ASCII letters is refused (false,
  // and the key in force stays). An empty value restores the default.
  static bool setValue(const QByteArray& key);
  // True for 12 ASCII letters.
  static bool isValid(const QByteArray& key);
};

}  // namespace ky
