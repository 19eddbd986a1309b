#pragma once

#include <QString>
#include <memory>

#include "foundation/base/IDebug.h"

namespace ky {

// The global sink. None exists until the application object installs one; until
// then entries go nowhere. Installing a sink replaces (and destroys) the old one.
IDebug* debugSink();
void setDebugSink(std::unique_ptr<IDebug> sink);

// Entries through the global sink.
void kyLog(const QString& msg);
void kyErr(const QString& msg);
// An informational entry kept in normal use as well (IDebug::note).
void kyNote(const QString& msg);

}  // namespace ky
