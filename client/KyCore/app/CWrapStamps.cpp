/*
 * The commands end in a message box instead of a postage action, because the connected flag starts
 * false and nothing in the class sets it to true. Connect shows one text and requireConnection the
 * other, both through the application host. GoToStamps is the exception: it skips the check, since
 * opening a page does not depend on the flag.
 */
#include "app/CWrapStamps.h"

#include "foundation/base/DebugSink.h"
#include "foundation/host/IAppHost.h"
#include "foundation/host/NetUtilities.h"

namespace ky {

CWrapStamps::CWrapStamps() = default;

CWrapStamps::~CWrapStamps() { m_connected = false; }

QString CWrapStamps::notInstalledText() {
  return QStringLiteral(
      "Electronic stamps need the Stamps postage software, which is not installed on this platform.\r\n\r\n"
      "Postage cannot be printed from QdPro here.");
}

QString CWrapStamps::connectFirstText() {
  return QStringLiteral("Please connect to the Stamps postage service first.");
}

bool CWrapStamps::Connect() {
  if (m_connected) return false;
  m_connected = false;
  kyLog(QStringLiteral("CWrapStamps-Connect: the postage software is not installed on this platform"));
  appHost().MsgBox(notInstalledText(), IAppHost::Buttons::Ok, IAppHost::Icon::Information);
  return false;
}

// The callers ignore the result because nothing follows their check; a command that did real work
// would have to stop on false.
bool CWrapStamps::requireConnection() const {
  if (m_connected) return true;
  appHost().MsgBox(connectFirstText(), IAppHost::Buttons::Ok, IAppHost::Icon::Information);
  return false;
}

// Without the software nothing ever connects, so each of these ends at the check.
void CWrapStamps::ViewLicenseInfo() { requireConnection(); }
// Both arguments are unnamed because they are not used.
void CWrapStamps::PrintPostage(const QString&, const QString&) { requireConnection(); }
void CWrapStamps::PurchasePostage() { requireConnection(); }
void CWrapStamps::ViewPostalRates() { requireConnection(); }
void CWrapStamps::ViewReportLog() { requireConnection(); }
void CWrapStamps::ViewReportPurchase() { requireConnection(); }
void CWrapStamps::ViewAboutBox() { requireConnection(); }

void CWrapStamps::GoToStamps() { browsego(QStringLiteral("stamps")); }

}  // namespace ky
