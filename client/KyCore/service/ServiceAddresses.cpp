/*
 * Answers whether a URL belongs to the service, may receive secrets or may be followed as a
 * redirect. The first two compare with the addresses collected by the constructor; the redirect
 * rule looks at its two URLs alone.
 */
#include "service/ServiceAddresses.h"

#include "app/CKyAppCfg.h"

namespace ky {
namespace {

int effectivePort(const QUrl& u) {
  return u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

bool sameHost(const QUrl& a, const QUrl& b) {
  return !a.host().isEmpty() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0;
}

bool isScheme(const QUrl& u, const char* scheme) {
  return u.scheme().compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0;
}

}  // namespace

ServiceAddresses::ServiceAddresses(const CKyAppCfg* cfg) {
  // Without a configuration the list stays empty: no host is the service's, and secrets may go to
  // https URLs alone.
  if (!cfg) return;
  for (const QString& a : {cfg->ServerURL(), cfg->SecureServerURL(), cfg->ServerRpcURL()}) {
    const QUrl u(a);
    if (u.isValid() && !u.host().isEmpty()) m_addresses << u;
  }
}

ServiceAddresses::ServiceAddresses(const QStringList& addresses) {
  for (const QString& a : addresses) {
    const QUrl u(a);
    if (u.isValid() && !u.host().isEmpty()) m_addresses << u;
  }
}

bool ServiceAddresses::isServiceHost(const QUrl& url) const {
  for (const QUrl& a : m_addresses)
    if (sameHost(a, url)) return true;
  return false;
}

bool ServiceAddresses::secretsAllowedTo(const QUrl& url) const {
  if (isScheme(url, "https")) return true;
  if (!isScheme(url, "http")) return false;
  for (const QUrl& a : m_addresses)
    if (isScheme(a, "http") && sameHost(a, url) && effectivePort(a) == effectivePort(url)) return true;
  return false;
}

bool ServiceAddresses::redirectAllowed(const QUrl& from, const QUrl& to) {
  if (!to.isValid() || !sameHost(from, to)) return false;
  const bool fromHttps = isScheme(from, "https");
  // From http, https is accepted on any port of the same host; from https the port must stay, so
  // 443 to 8443 is refused.
  if (isScheme(to, "https")) return fromHttps ? effectivePort(from) == effectivePort(to) : true;
  if (!isScheme(to, "http") || fromHttps) return false;
  return effectivePort(from) == effectivePort(to);
}

}  // namespace ky
