/*
 * Holds the texts of one payment partner, moved in at construction, and logs when the object ends.
 */
#include "app/CGblPartner.h"

#include "foundation/base/DebugSink.h"

namespace ky {

CGblPartner::CGblPartner(QString name, QString text, QString htmlText)
    : m_name(std::move(name)), m_text(std::move(text)), m_htmlText(std::move(htmlText)) {}

CGblPartner::~CGblPartner() { kyLog(QStringLiteral("CGblPartner TERMINATE")); }

}  // namespace ky
