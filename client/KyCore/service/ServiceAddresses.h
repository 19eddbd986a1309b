#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace ky {

class CKyAppCfg;

// The addresses of the web service as the configuration names them (serverURL,
// secureServerURL, serverRpcURL), and the rules the transport keeps with them:
// - cookies go only to, and are taken only from, the service's hosts;
// - a text that carries a password or a login code goes over https, or over plain
//   http only to an http address the configuration names itself;
// - a redirect stays on the host it answers for and never goes from https to http.
class ServiceAddresses {
 public:
  // The addresses of cfg; none without a configuration.
  explicit ServiceAddresses(const CKyAppCfg* cfg);
  // For tests and tools: the given addresses.
  explicit ServiceAddresses(const QStringList& addresses);

  bool isServiceHost(const QUrl& url) const;
  bool secretsAllowedTo(const QUrl& url) const;
  static bool redirectAllowed(const QUrl& from, const QUrl& to);

 private:
  QList<QUrl> m_addresses;
};

}  // namespace ky
