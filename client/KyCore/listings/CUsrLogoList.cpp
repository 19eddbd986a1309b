/*
 * Sets up the folder of template logos; the base class TemplateGraphicsFolder gets the path and
 * the message texts from here.
 */
#include "listings/CUsrLogoList.h"

#include "foundation/base/DebugSink.h"

namespace ky {
namespace {

// Filled by position, so the entries must keep the field order of CatalogueSyncTexts; two swapped
// strings would still compile.
const CatalogueSyncTexts kTexts{
    "LOGOS",
    "Logos",
    "Logo",
    1,
    false,
    "Checking logos",
    "Comparing local and online logos.",
    "Start updating logos.",
    "No update necessary.",
    "Logos compared, update will follow.",
    "Local and online logos are identical.",
    "Logos updated.",
    "Error on logo synchronization.",
    "logo",
    "Deleting local logos",
    "LOGOS",
    "DELETING LOGO FILE ",
};

}  // namespace

CUsrLogoList::CUsrLogoList(const QString& rootDir) : TemplateGraphicsFolder(rootDir + QStringLiteral("/logos"), kTexts) {}

CUsrLogoList::~CUsrLogoList() { kyLog(QStringLiteral("CUsrLogoList TERMINATE")); }

}  // namespace ky
