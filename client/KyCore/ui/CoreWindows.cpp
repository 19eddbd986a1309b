/*
 * Plugs the window implementations into the hooks through which the core opens them, and unplugs
 * them on destruction. The site host and batch views hooks get raw pointers to objects owned here,
 * so both are dealt with before the members are destroyed.
 */
#include "ui/CoreWindows.h"

#include <QApplication>
#include <QWidget>

#include "app/AppQuestions.h"
#include "app/IProgressView.h"
#include "app/ISiteHost.h"
#include "foundation/host/IDebugView.h"
#include "listings/ICustomBatchViews.h"
#include "ui/CustomBatchViews.h"
#include "ui/DebugViewAdapter.h"
#include "ui/MessageBoxQuestions.h"
#include "ui/SiteHostBridge.h"
#include "ui/frmDebug.h"
#include "ui/frmProgress.h"

namespace ky {

CoreWindows::CoreWindows()
    : m_siteHost(std::make_unique<SiteHostBridge>()), m_customBatchViews(std::make_unique<CustomBatchViews>()) {
  setDebugViewFactory([] { return std::make_unique<DebugViewAdapter>(); });
  setProgressViewFactory([] { return std::make_unique<frmProgress>(); });
  AppQuestions::setHandler(&MessageBoxQuestions::ask);
  setSiteHost(m_siteHost.get());
  setCustomBatchViews(m_customBatchViews.get());
}

CoreWindows::~CoreWindows() {
  // Cleared only while the hook still points to this object's views, so a replacement installed
  // later stays in place; the site host below is treated alike.
  if (customBatchViews() == m_customBatchViews.get()) setCustomBatchViews(nullptr);
  if (ky::siteHost() == m_siteHost.get()) setSiteHost(nullptr);
  AppQuestions::setHandler({});
  setProgressViewFactory({});
  setDebugViewFactory({});
  // A test-mode sink may outlive the windows: its window goes now, and the sink
  // goes on writing the file only.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<frmDebug*>(w)) delete w;
}

}  // namespace ky
