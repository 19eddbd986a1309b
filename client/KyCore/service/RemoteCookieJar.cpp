/*
 * Collects cookies from raw answer headers into an ordered list of pairs and joins them into the
 * line for the next request. Values pass through the log mask on the way in, so takeFromHeader
 * needs the mask that the log output relies on.
 */
#include "service/RemoteCookieJar.h"

#include "foundation/base/DebugSink.h"
#include "service/ServiceLogMask.h"

namespace ky {

void RemoteCookieJar::takeFromHeader(const QString& header, ServiceLogMask& mask) {
  if (!header.contains(QLatin1Char(' '))) return;
  static const QString kSetCookie = QStringLiteral("Set-Cookie: ");
  qsizetype at = 0;
  while ((at = header.indexOf(kSetCookie, at, Qt::CaseInsensitive)) >= 0) {
    const qsizetype colon = header.indexOf(QLatin1Char(':'), at);
    // Moves past the prefix, so the next search cannot find the same line again and the loop ends.
    at += kSetCookie.size();
    qsizetype end = header.indexOf(QLatin1Char('\n'), colon);
    if (end < 0) end = header.size();
    // "Set-Cookie: sid=abc; path=/" leaves "sid=abc; path=/", from which come the name "sid" and
    // the value "abc". The two skipped characters are the colon and the space.
    QString text = header.mid(colon + 2, end - colon - 2);
    if (text.endsWith(QLatin1Char('\r'))) text.chop(1);
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    const qsizetype semi = eq < 0 ? -1 : text.indexOf(QLatin1Char(';'), eq);
    QString name, value;
    if (eq >= 0 && semi >= 0) {
      name = text.left(eq);
      value = text.mid(eq + 1, semi - eq - 1);
      mask.addSecret(value);
    }
    // The value itself never reaches the log: name and attributes only.
    const QString shown = eq < 0 ? mask.mask(text)
                                 : text.left(eq + 1) + QString::fromLatin1(ServiceLogMask::kStars) +
                                       (semi < 0 ? QString() : mask.mask(text.mid(semi)));
    kyLog(QStringLiteral("Start receive cookies: \r\n") + shown + QStringLiteral("\r\nEnd receive cookies: \r\n"));
    // Without a "=" followed by a ";" the line has been logged but changes nothing in the jar.
    if (semi < 0) continue;
    const QString logged = name + QLatin1Char('=') + QString::fromLatin1(ServiceLogMask::kStars);
    bool replaced = false;
    for (auto& c : m_cookies) {
      if (c.first == name) {
        // Replacing in place keeps the cookie's position in the line sent back. An empty value, as
        // in "sid=;", is stored too and does not remove the cookie.
        c.second = value;
        replaced = true;
        break;
      }
    }
    if (replaced) {
      kyLog(QStringLiteral("replacing cookie '") + logged + QLatin1Char('\''));
    } else {
      m_cookies.emplace_back(name, value);
      kyLog(QStringLiteral("adding cookie '") + logged + QLatin1Char('\''));
    }
  }
}

QString RemoteCookieJar::cookieLine() const {
  if (m_cookies.empty()) return QString();
  QStringList pairs;
  for (const auto& c : m_cookies) pairs << c.first + QLatin1Char('=') + c.second;
  const QString line = QStringLiteral("Cookie: ") + pairs.join(QStringLiteral("; "));
  if (line.endsWith(QLatin1Char('='))) return QString();
  return line;
}

QString RemoteCookieJar::value(const QString& name) const {
  for (const auto& c : m_cookies)
    if (c.first == name) return c.second;
  // An unknown name gives an empty string, as does a cookie stored with an empty value; names()
  // tells the two apart.
  return QString();
}

QStringList RemoteCookieJar::names() const {
  QStringList n;
  for (const auto& c : m_cookies) n << c.first;
  return n;
}

}  // namespace ky
