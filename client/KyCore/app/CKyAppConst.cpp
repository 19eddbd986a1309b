/*
 * Defines the constructor, a destructor that logs its run, and the one long message, whose
 * paragraphs are separated by CR LF pairs.
 */
#include "app/CKyAppConst.h"

#include "foundation/base/DebugSink.h"

namespace ky {

CKyAppConst::CKyAppConst() = default;

CKyAppConst::~CKyAppConst() { kyLog(QStringLiteral("CKyAppConst TERMINATE")); }

QString CKyAppConst::MSG_NO_SITE() const {
  return QStringLiteral(
      "QdPro is unable to execute this operation.\r\n\r\n"
      "To continue, please save your work, close other running programs or restart QdPro, and try the command "
      "again.");
}

}  // namespace ky
