#pragma once

#include <QString>

namespace ky {

// What the synchronisation engine asks of the saved-templates list before an
// upload run goes on: whether a template of that name exists.
class ISyncTemplateLookup {
 public:
  virtual ~ISyncTemplateLookup() = default;
  virtual bool HasTemplate(const QString& name) const = 0;
};

}  // namespace ky
