/*
 * Holds what a scripted test run needs: the batch and picture names from a command line, a list of
 * server addresses, and signals that report progress. ParseCmd splits the line and hands up to two
 * parts to takeName, while SetServer and SetServerString each replace the whole address list.
 * Errors written to the debug sink are passed on as SyncDebugError.
 */
#include "app/CTester.h"

#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/CUtlDebugOff.h"
#include "foundation/host/CUtlDebugOn.h"

namespace ky {

CTester::CTester(QObject* parent) : QObject(parent) {
  IDebug* sink = debugSink();
  // The signal is connected on the concrete sink class, so each class is tried in turn; with no
  // sink or another kind, nothing is connected.
  if (auto* on = dynamic_cast<CUtlDebugOn*>(sink))
    connect(on, &CUtlDebugOn::errWritten, this, &CTester::SyncDebugError);
  else if (auto* off = dynamic_cast<CUtlDebugOff*>(sink))
    connect(off, &CUtlDebugOff::errWritten, this, &CTester::SyncDebugError);
}

CTester::~CTester() = default;

void CTester::takeName(const QString& part) {
  const QString name = part.trimmed();
  if (name.size() < 5) return;
  // The ending alone decides the use, so batch and picture may come in either order; a part with
  // another ending is ignored.
  if (name.endsWith(QLatin1String(".KYB"), Qt::CaseInsensitive)) {
    m_batch = name;
  } else if (name.endsWith(QLatin1String(".JPG"), Qt::CaseInsensitive) ||
             name.endsWith(QLatin1String(".JPEG"), Qt::CaseInsensitive) ||
             name.endsWith(QLatin1String(".PNG"), Qt::CaseInsensitive)) {
    m_image = name;
  }
}

bool CTester::ParseCmd(const QString& strCmdLine) {
  if (strCmdLine.trimmed().isEmpty()) return false;
  const QStringList parts = strCmdLine.split(QLatin1Char('&'));
  if (parts.at(0).toUpper() != QLatin1String("-TEST")) return false;
  if (parts.size() < 2) return true;
  takeName(parts.at(1));
  if (parts.size() < 3) return true;
  takeName(parts.at(2));
  return true;
}

QString CTester::testServerHostPattern() {
  const QString def = QStringLiteral("client%1.test.") + QStringLiteral(JDPRO_SERVICE_HOST);
  std::shared_ptr<CKyAppCfg> cfg = KyGlobals::KyApp().cfg();
  return cfg ? cfg->CfgValueWithDef(QStringLiteral("general"), QStringLiteral("testServerHost"), def) : def;
}

void CTester::SetServer(int nServersBegin, int nServersEnd) {
  m_servers.clear();
  const QString pattern = testServerHostPattern();
  // Both ends count: 1 to 3 gives three addresses, and a begin above the end leaves the list
  // empty.
  for (int n = nServersBegin; n <= nServersEnd; ++n)
    m_servers << QStringLiteral("http://") + pattern.arg(n) + QStringLiteral("/my/client");
}

void CTester::SetServerString(const QString& strServer) {
  m_servers = QStringList{QStringLiteral("http://") + strServer + QStringLiteral("/my/client")};
}

}  // namespace ky
