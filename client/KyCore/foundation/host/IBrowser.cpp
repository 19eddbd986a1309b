#include "foundation/host/IBrowser.h"

#include <QDesktopServices>
#include <QUrl>

namespace ky {
namespace {

class DesktopBrowser final : public IBrowser {
 public:
  bool OpenAddress(const QString& address) override {
    // The address is already percent-encoded; strict parsing keeps it as it is.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid()) return false;
    return QDesktopServices::openUrl(url);
  }
};

IBrowser*& browserSlot() {
  static IBrowser* b = nullptr;
  return b;
}

}  // namespace

IBrowser& browser() {
  static DesktopBrowser desktop;
  IBrowser* b = browserSlot();
  return b ? *b : desktop;
}

void setBrowser(IBrowser* b) { browserSlot() = b; }

}  // namespace ky
