#pragma once

#include <QString>

#include "app/SyncedCatalogue.h"
#include "foundation/base/KyObject.h"

namespace ky {

// What the logo and graphics lists share: a folder under the root that the listing
// templates read, kept in step with the web service by a download-only folder group
// (the files come from the service, nothing goes up). The folder is made, with its
// missing parents, when the list is made.
class TemplateGraphicsFolder : public KyObject, public SyncedCatalogue {
 public:
  ~TemplateGraphicsFolder() override = default;

  void ObjectCleanup() override { m_sync.ObjectCleanup(); }
  QString folder() const { return m_files.folder(); }
  // Forgets the group's map (the service user changed).
  void DeleteMap();

 protected:
  TemplateGraphicsFolder(const QString& folder, const CatalogueSyncTexts& texts);
};

}  // namespace ky
