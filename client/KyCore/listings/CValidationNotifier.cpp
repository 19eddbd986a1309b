/*
 * Only the message is kept; the name and label go unread.
 */
#include "listings/CValidationNotifier.h"

namespace ky {

void CValidationNotifier::DataInvalid(const QString& Name, QObject* label, const QString& msg) {
  (void)Name, (void)label;
  m_message += QStringLiteral("\r\n") + msg;
}

}  // namespace ky
