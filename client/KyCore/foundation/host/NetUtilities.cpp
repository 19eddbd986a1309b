/*
 * Finds the system's proxy, builds and opens signed-in web addresses, and copies files and creates
 * folders. Proxy lookup reads the environment first and then asks a replaceable query, with one
 * shared port rule. Opening a page runs from browsego through BuildURL to LoginCode, all relying
 * on the installed service login. BackupFile takes its target from BackupName and leaves the
 * copying to CopyFileSafely.
 */
#include "foundation/host/NetUtilities.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QSaveFile>
#include <QUrl>

#include "foundation/base/DebugSink.h"
#include "foundation/host/IAppHost.h"
#include "foundation/host/IBrowser.h"
#include "foundation/host/IServiceLogin.h"
#include "foundation/base/Win1252.h"

namespace ky {
namespace {

constexpr int kDefaultProxyPort = 80;
constexpr int kMaxPort = 65535;
constexpr int kMaxBackupNumber = 1000000;

// The port rule of every proxy answer: 80 unless the text is a port from 1 to 65535.
bool applyPortText(const QString& portText, int& port) {
  // Set before parsing, so a refused text such as "70000" or "abc" still leaves port at 80 while
  // the result is false.
  port = kDefaultProxyPort;
  bool ok = false;
  const int n = portText.toInt(&ok);
  if (!ok || n < 1 || n > kMaxPort) return false;
  port = n;
  return true;
}

bool qtSystemProxy(QString& host, int& port) {
  // Proxy rules can depend on the address asked for, so the service's own address is used when
  // known; localhost only stands in without one.
  QString target = QStringLiteral("http://localhost/");
  if (IServiceLogin* login = serviceLogin()) {
    const QString server = login->ServerURL();
    if (!server.isEmpty()) target = server;
  }
  const QList<QNetworkProxy> proxies =
      QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(QUrl(target)));
  for (const QNetworkProxy& p : proxies) {
    // Other kinds, such as SOCKS or "no proxy", are passed over; the first HTTP proxy with a host
    // name decides the answer.
    if (p.type() != QNetworkProxy::HttpProxy && p.type() != QNetworkProxy::HttpCachingProxy) continue;
    if (p.hostName().isEmpty()) continue;
    host = p.hostName();
    return applyPortText(QString::number(p.port()), port);
  }
  return false;
}

SystemProxyQuery& proxyQuerySlot() {
  static SystemProxyQuery query;
  return query;
}

}  // namespace

void setSystemProxyQuery(SystemProxyQuery query) { proxyQuerySlot() = std::move(query); }

bool ParseProxyText(const QString& text, QString& host, int& port) {
  port = kDefaultProxyPort;
  QString t = text.trimmed();
  if (t.isEmpty()) return false;
  if (!t.contains(QStringLiteral("://"))) t.prepend(QStringLiteral("http://"));
  // The port is read from the text itself: QUrl refuses ports above 65535 as a
  // whole, and such a setting must still give its host.
  const int schemeEnd = t.indexOf(QStringLiteral("://")) + 3;
  QString authority = t.mid(schemeEnd);
  const int slash = authority.indexOf(QLatin1Char('/'));
  if (slash >= 0) authority.truncate(slash);
  // The last "@" ends the credentials, so a password that itself contains "@" does not spill into
  // the host.
  const int at = authority.lastIndexOf(QLatin1Char('@'));
  if (at >= 0) authority = authority.mid(at + 1);
  QString portText = QStringLiteral("80");
  QString hostPart = authority;
  // An IPv6 address has colons of its own, so the port is looked for only after the bracket:
  // "[::1]:3128" gives host "::1" and port text "3128".
  if (authority.startsWith(QLatin1Char('['))) {  // [IPv6]:port
    const int close = authority.indexOf(QLatin1Char(']'));
    if (close < 0) return false;
    hostPart = authority.mid(1, close - 1);
    const QString rest = authority.mid(close + 1);
    if (rest.startsWith(QLatin1Char(':'))) portText = rest.mid(1);
  } else {
    const int colon = authority.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
      hostPart = authority.left(colon);
      portText = authority.mid(colon + 1);
    }
  }
  if (hostPart.isEmpty()) return false;
  host = hostPart;
  return applyPortText(portText, port);
}

bool GetSystemProxy(QString& host, int& port) {
  port = kDefaultProxyPort;
  for (const char* name : {"http_proxy", "https_proxy"}) {
    const QString value = qEnvironmentVariable(name);
    // The first variable that is not blank decides, even when its text is refused; neither the
    // second variable nor the desktop is asked then.
    if (!value.trimmed().isEmpty()) return ParseProxyText(value, host, port);
  }
  QString h;
  int p = kDefaultProxyPort;
  const bool found = proxyQuerySlot() ? proxyQuerySlot()(h, p) : qtSystemProxy(h, p);
  // The host is passed on even if the query returned false, as it does for a proxy with an
  // unusable port; an empty one never overwrites the caller's.
  if (!h.isEmpty()) host = h;
  port = p;
  return found;
}

QString EncodeUrlValue(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

QString MD5Hex(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(toWin1252(text), QCryptographicHash::Md5).toHex().toUpper());
}

QString LoginCode() {
  IServiceLogin* login = serviceLogin();
  if (!login) return QString();
  const QString user = login->UserId();
  // The digest covers the raw user id, while the address carries it percent-encoded. Encoding it
  // before hashing would change the code.
  const QString code = MD5Hex(login->LoginCodePrefix() + user + login->UserPassword() + login->LoginCodeSuffix());
  return QStringLiteral("&prouser=") + EncodeUrlValue(user) + QStringLiteral("&code=") + code +
         QStringLiteral("&build=") + EncodeUrlValue(appHost().AppVersion());
}

QString BuildURL(const QString& dest) {
  IServiceLogin* login = serviceLogin();
  if (!login) {
    kyErr(QStringLiteral("BuildURL: no service login available"));
    return QString();
  }
  return login->ServerURL() + QStringLiteral("/client_redirect.x?dest=") + EncodeUrlValue(dest) + LoginCode();
}

void browsego(const QString& dest, const QString& extra) {
  QString address = BuildURL(dest);
  // BuildURL has already logged the reason.
  if (address.isEmpty()) return;
  if (!extra.isEmpty()) address += QLatin1Char('&') + extra;
  const bool ok = browser().OpenAddress(address);
  kyLog(QStringLiteral("Browser start returned ") + (ok ? QStringLiteral("True") : QStringLiteral("False")));
}

QString BackupName(const QString& path, bool overwrite) {
  if (path.isEmpty()) return QString();
  const QFileInfo info(path);
  // The suffix goes after the full file name: "/a/list.dat" gives "/a/list.dat.bck", then
  // "/a/list.dat0.bck".
  const QString stem = info.path() + QLatin1Char('/') + info.fileName();
  const QString name = stem + QStringLiteral(".bck");
  if (overwrite || !QFileInfo::exists(name)) return name;
  for (int n = 0; n <= kMaxBackupNumber; ++n) {
    const QString numbered = stem + QString::number(n) + QStringLiteral(".bck");
    if (!QFileInfo::exists(numbered)) return numbered;
  }
  return QString();
}

QString BackupFile(const QString& path, bool overwrite) {
  if (!QFileInfo(path).isFile()) return QString();
  const QString name = BackupName(path, overwrite);
  if (name.isEmpty()) return QString();
  // The copy checks for an existing target again, so without overwrite a file that appeared after
  // the name was chosen is normally kept.
  if (!CopyFileSafely(path, name, overwrite)) kyLog(QStringLiteral("Backup copy failed: ") + name);
  return QString();
}

// Works upwards by recursion: for "/a/b/c" with only "/a" present, it first creates "/a/b" and
// then "c" in it.
bool CreatePath(const QString& path) {
  QString p = path;
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  const int cut = p.lastIndexOf(QLatin1Char('/'));
  if (cut < 0) return false;
  const QString parent = cut == 0 ? QStringLiteral("/") : p.left(cut);
  // The result is ignored because the mkdir below fails anyway if the parent is still missing.
  if (!QFileInfo::exists(parent)) CreatePath(parent);
  if (QFileInfo::exists(p)) return false;
  return QDir().mkdir(p);
}

bool CopyFileSafely(const QString& from, const QString& to, bool overwrite) {
  if (!overwrite && QFileInfo::exists(to)) return false;
  QFile src(from);
  if (!src.open(QIODevice::ReadOnly)) return false;
  QSaveFile dst(to);
  if (!dst.open(QIODevice::WriteOnly)) return false;
  constexpr qint64 kChunk = 1 << 16;
  while (!src.atEnd()) {
    const QByteArray block = src.read(kChunk);
    // An empty block alone is no failure; only the file's error state tells a read error from the
    // end of the data.
    if (block.isEmpty() && src.error() != QFileDevice::NoError) {
      dst.cancelWriting();
      return false;
    }
    if (dst.write(block) != block.size()) {
      dst.cancelWriting();
      return false;
    }
  }
  // Only here does the target change; every earlier return leaves an existing file as it was.
  return dst.commit();
}

}  // namespace ky
