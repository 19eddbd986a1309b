#pragma once

#include <QString>

#include "app/ISiteNotifier.h"
#include "foundation/base/InstanceRegistry.h"

namespace ky {

// Collects a site plug-in's complaints while a batch item's site options are
// checked without an editor: each message is appended after CR LF.
class CValidationNotifier : public ISiteNotifier {
 public:
  void DataInvalid(const QString& Name, QObject* label, const QString& msg) override;
  void DataClear(QObject* label) override { (void)label; }
  // The collected text; it begins with CR LF when anything was collected.
  const QString& GetMessage() const { return m_message; }

 private:
  QString m_message;
  InstanceCount mvarCount{"CValidationNotifier"};
};

}  // namespace ky
