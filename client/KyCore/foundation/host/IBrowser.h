#pragma once

#include <QString>

namespace ky {

// Opens a web address in the user's default browser. The default implementation
// hands the address to the desktop (QDesktopServices); tests install one that
// records the address instead.
class IBrowser {
 public:
  virtual ~IBrowser() = default;
  // True when the desktop accepted the address.
  virtual bool OpenAddress(const QString& address) = 0;
};

// The installed browser, or the desktop's. Never null.
IBrowser& browser();
// Installs a browser (not owned; it must outlive its use). nullptr restores the desktop's.
void setBrowser(IBrowser* b);

}  // namespace ky
