#pragma once

#include <QString>

namespace ky {

// The few configuration values that the foundation's shared routines read and
// write: the clock difference to the web service and the update announcement.
// The application core's configuration implements it and installs it at
// start-up; until then a fallback answers with the configuration's defaults
// (no clock difference, no update pending).
class IAppConfig {
 public:
  virtual ~IAppConfig() = default;

  // Clock difference to the web service in seconds (server minus client); *ok is
  // false when the stored value is not a number.
  virtual qint64 TimeDiff(bool* ok) const = 0;
  virtual bool AutoUpNeedToUpdate() const = 0;
  virtual void setAutoUpNeedToUpdate(bool value) = 0;
  // The build number announced by the web service; empty when none.
  virtual QString AutoUpBuildNum() const = 0;
};

// The installed configuration, or the fallback. Never null.
IAppConfig& appConfig();
// Installs a configuration (not owned; it must outlive its use). nullptr restores the fallback.
void setAppConfig(IAppConfig* config);

}  // namespace ky
