#pragma once

#include <QString>

class QObject;

namespace ky {

// Whoever collects a site plug-in's complaints while it reads its form back: each
// field is reported invalid (with its key, its label control and the message) or
// valid again. The label may be null when the plug-in runs on a hidden host.
class ISiteNotifier {
 public:
  virtual ~ISiteNotifier() = default;

  virtual void DataInvalid(const QString& Name, QObject* label, const QString& msg) = 0;
  virtual void DataClear(QObject* label) = 0;
};

}  // namespace ky
