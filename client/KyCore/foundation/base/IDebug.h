#pragma once

#include <QString>

namespace ky {

// The one diagnostic sink of the core: informational entries and error entries.
// A sink never fails towards its caller.
class IDebug {
 public:
  virtual ~IDebug() = default;
  virtual void log(const QString& msg) = 0;
  virtual void err(const QString& msg) = 0;
  // An informational entry that normal use keeps too: something the program did to
  // the seller's files without being asked (a file moved to the trash).
  virtual void note(const QString& msg) { log(msg); }
};

}  // namespace ky
