#pragma once

#include <memory>

namespace ky {

class CustomBatchViews;
class SiteHostBridge;

// Installs the core's windows for as long as it lives: the "Debug Output" window of
// test mode (setDebugViewFactory), the progress window (setProgressViewFactory),
// message boxes for the core's questions (AppQuestions), the hidden hosts of the
// site plug-ins (setSiteHost) and the windows of reading other programs' batch
// files (setCustomBatchViews). A program makes one after its QApplication and lets
// it go before the QApplication ends; the windows still open then are closed.
class CoreWindows {
 public:
  CoreWindows();
  ~CoreWindows();
  CoreWindows(const CoreWindows&) = delete;
  CoreWindows& operator=(const CoreWindows&) = delete;

  SiteHostBridge& siteHost() { return *m_siteHost; }

 private:
  std::unique_ptr<SiteHostBridge> m_siteHost;
  std::unique_ptr<CustomBatchViews> m_customBatchViews;
};

}  // namespace ky
