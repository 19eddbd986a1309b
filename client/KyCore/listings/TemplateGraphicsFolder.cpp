/*
 * Makes sure the folder exists before the synchronisation over it is set up, and hands a map reset
 * on to the sync group.
 */
#include "listings/TemplateGraphicsFolder.h"

#include <QFileInfo>

#include "foundation/base/DebugSink.h"
#include "foundation/host/NetUtilities.h"

namespace ky {

TemplateGraphicsFolder::TemplateGraphicsFolder(const QString& folder, const CatalogueSyncTexts& texts)
    : SyncedCatalogue(folder, texts) {
  const QString logNoun = QString::fromLatin1(texts.logNoun);
  if (!QFileInfo(folder).isDir()) {
    if (CreatePath(folder))
      kyLog(QStringLiteral("CREATING ") + logNoun + QStringLiteral(" FOLDER ") + folder);
    else
      kyErr(QStringLiteral("CREATING ") + logNoun + QStringLiteral(" FOLDER FAILED ") + folder);
  }
  initSync();
}

void TemplateGraphicsFolder::DeleteMap() {
  // Without a sync group there is no map to forget, and the call does nothing.
  if (ISyncFileGroup* g = SyncGroup()) g->DeleteMap();
}

}  // namespace ky
