#pragma once

#include <QString>

#include "app/ISiteNotifier.h"

namespace ky {

class IDatField;

// The editors' collector of validation messages as the listing controls use it:
// the plug-ins' side (DataInvalid, DataClear) and the fields of the preferences,
// whose refusals are recorded under the field's key. The listing windows' own
// notifier implements it; every recorded message blocks the editor's save.
class IFormNotifier : public ISiteNotifier {
 public:
  virtual void FieldInvalid(IDatField* field, const QString& msg) = 0;
};

}  // namespace ky
