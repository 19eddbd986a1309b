#pragma once

#include <QString>
#include <QStringList>

#include "foundation/base/InstanceRegistry.h"

namespace ky {

// The one routine through which every request and answer of the web-service client
// reaches the log. It replaces by asterisks:
// - the values of XML attributes and the texts of XML elements whose name ends in
//   "password", "passwd" or "pwd" (any letter case);
// - the values of the query parameters "code" (the login code of signed-in
//   addresses), "password", "passwd" and "pwd";
// - the values of the pairs of "Cookie:" header lines and the value of
//   "Set-Cookie:" lines;
// - every occurrence of a text registered as secret (the password given for the
//   login, the cookie values received), in its plain, XML-escaped and
//   percent-encoded forms. Texts shorter than 4 characters are left to the rules
//   above, so that a short value does not blank out the rest of the log.
class ServiceLogMask {
 public:
  static constexpr const char* kStars = "********";

  ServiceLogMask() = default;

  // The text with every secret replaced.
  QString mask(const QString& text) const;
  // Only the rules on names (no registered secrets).
  static QString maskByRules(const QString& text);

  void addSecret(const QString& secret);
  void clear() { m_secrets.clear(); }
  int secretCount() const { return static_cast<int>(m_secrets.size()); }

 private:
  QStringList m_secrets;
  InstanceCount mvarCount{"ServiceLogMask"};
};

}  // namespace ky
