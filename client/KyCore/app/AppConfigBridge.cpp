/*
 * Forwards each configuration call through cfg() and keeps no configuration pointer of its own.
 */
#include "app/AppConfigBridge.h"

#include "app/CKyApp.h"

namespace ky {

// A missing difference reads as 0, like a real 0; only ok tells them apart, and it may be null.
qint64 AppConfigBridge::TimeDiff(bool* ok) const {
  const std::optional<int> v = m_app.cfg()->TimeDiff();
  if (ok) *ok = v.has_value();
  return v.value_or(0);
}

bool AppConfigBridge::AutoUpNeedToUpdate() const { return m_app.cfg()->AutoUpNeedToUpdate(); }

void AppConfigBridge::setAutoUpNeedToUpdate(bool value) { m_app.cfg()->setAutoUpNeedToUpdate(value); }

QString AppConfigBridge::AutoUpBuildNum() const { return m_app.cfg()->AutoUpBuildNum(); }

}  // namespace ky
