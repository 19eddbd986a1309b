#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "foundation/base/InstanceRegistry.h"

namespace ky {

class ServiceLogMask;

// The session cookies of the web service: an ordered map from cookie name to value
// (names compare exactly; insertion order is kept). Cookies are read from the raw
// header text of an answer and sent back as one "Cookie: " line. The attributes
// behind a cookie's value (path, expiry, domain) are not kept.
class RemoteCookieJar {
 public:
  RemoteCookieJar() = default;

  // Takes every "Set-Cookie: " line of the header text (name case ignored): a
  // value holding "=" and a ";" after it adds or replaces the cookie. Values are
  // registered with mask and never logged in the clear.
  void takeFromHeader(const QString& header, ServiceLogMask& mask);

  // "Cookie: " and the pairs name=value joined by "; ", in jar order; empty when the
  // jar is empty or the line would end in "=" (the last cookie has no value).
  QString cookieLine() const;

  int count() const { return static_cast<int>(m_cookies.size()); }
  QString value(const QString& name) const;
  QStringList names() const;
  void clear() { m_cookies.clear(); }

 private:
  std::vector<std::pair<QString, QString>> m_cookies;
  InstanceCount mvarCount{"RemoteCookieJar"};
};

}  // namespace ky
