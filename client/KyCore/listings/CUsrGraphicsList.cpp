/*
 * Sets up the graphics folder list by passing a folder and a fixed set of texts to
 * TemplateGraphicsFolder, which supplies the rest of its behaviour.
 */
#include "listings/CUsrGraphicsList.h"

#include "foundation/base/DebugSink.h"

namespace ky {
namespace {

// Matched to the members of CatalogueSyncTexts by position, so the order must be kept.
const CatalogueSyncTexts kTexts{
    "GRAPHICS",
    "Graphics",
    "Graphic",
    1,
    true,
    "Checking graphics",
    "Comparing local and online graphics.",
    "Start updating graphics.",
    "No update necessary.",
    "Graphics compared, update will follow.",
    "Local and online graphics are identical.",
    "Graphics updated.",
    "Error on graphics synchronization.",
    "graphic",
    "Deleting local graphics",
    "GRAPHICS",
    "DELETING GRAPHIC FILE ",
};

}  // namespace

CUsrGraphicsList::CUsrGraphicsList(const QString& rootDir) : TemplateGraphicsFolder(rootDir + QStringLiteral("/graphics"), kTexts) {}

CUsrGraphicsList::~CUsrGraphicsList() { kyLog(QStringLiteral("CUsrGraphicsList TERMINATE")); }

}  // namespace ky
