/*
 * Sets up the catalogue of custom templates, which consists of a folder under the root and the
 * texts its synchronisation uses. The constructor makes sure of the folder first and then starts
 * the set-up, without a reading callback, as no template is loaded into memory here.
 */
#include "app/CGblTemplateList.h"

#include <QFileInfo>

#include "foundation/base/DebugSink.h"
#include "foundation/host/NetUtilities.h"

namespace ky {
namespace {

const CatalogueSyncTexts kTemplateTexts{
    "CUSTOMTEMPLATES",
    "Customtemplates",
    "File",
    1,
    true,
    "Checking templates",
    "Comparing local and online templates.",
    "Start updating templates.",
    "No update necessary.",
    "Templates compared, update will follow.",
    "Local and online templates are identical.",
    "Templates updated.",
    "Error on template synchronization.",
    "template",
    "Deleting local templates",
    "TEMPLATE",
    "DELETING TEMPLATE FILE ",
};

}  // namespace

const CatalogueSyncTexts& CGblTemplateList::syncTexts() { return kTemplateTexts; }

CGblTemplateList::CGblTemplateList(const QString& rootDir)
    : SyncedCatalogue(rootDir + QStringLiteral("/customtemplates"), kTemplateTexts) {
  const QString dir = m_files.folder();
  // Also true when a plain file has that name. A folder that cannot be made is logged, and the
  // set-up goes on.
  if (!QFileInfo(dir).isDir()) {
    if (CreatePath(dir))
      kyLog(QStringLiteral("CREATING TEMPLATE FOLDER ") + dir);
    else
      kyErr(QStringLiteral("CREATING TEMPLATE FOLDER FAILED ") + dir);
  }
  initSync();
}

CGblTemplateList::~CGblTemplateList() { kyLog(QStringLiteral("CGblTemplateList TERMINATE")); }

}  // namespace ky
