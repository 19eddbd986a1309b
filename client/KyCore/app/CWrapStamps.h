#pragma once

#include <QString>

#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

// The wrapper of the Stamps postage software for the main program's Stamps
// command. That software exists for Windows only: on this platform Connect says
// plainly that postage is not installed and never connects, so every member that
// needs the software asks the user to connect first. GoToStamps still opens the
// service's page.
class CWrapStamps : public KyObject {
 public:
  CWrapStamps();
  ~CWrapStamps() override;

  QString typeName() const override { return QStringLiteral("CWrapStamps"); }

  // Tells the user that the postage software is not installed on this platform;
  // stays disconnected. False: there is nothing to go on to.
  bool Connect();
  void Disconnect() { m_connected = false; }
  void ViewLicenseInfo();
  void PrintPostage(const QString& sTo, const QString& sFrom = QString());
  bool IsConnected() const { return m_connected; }
  void PurchasePostage();
  void ViewPostalRates();
  void ViewReportLog();
  void ViewReportPurchase();
  void ViewAboutBox();
  // Opens the service's page for "stamps", signed in.
  void GoToStamps();

  static QString notInstalledText();
  static QString connectFirstText();

 private:
  // False (after telling the user to connect) while not connected.
  bool requireConnection() const;

  InstanceCount mvarCount{"CWrapStamps"};
  bool m_connected = false;
};

}  // namespace ky
