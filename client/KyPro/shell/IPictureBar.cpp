/*
 * Keeps one process-wide pointer to the picture bar, null until one is set; it does not own the
 * bar.
 */
#include "shell/IPictureBar.h"

namespace ky {
namespace {
IPictureBar*& installed() {
  static IPictureBar* bar = nullptr;
  return bar;
}
}  // namespace

IPictureBar* IPictureBar::current() { return installed(); }
void IPictureBar::setCurrent(IPictureBar* bar) { installed() = bar; }
void IPictureBar::clear(IPictureBar* bar) {
  if (installed() == bar) installed() = nullptr;
}

}  // namespace ky
