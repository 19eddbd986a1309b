// Pictures of the core's windows for a person to look at: written into the build
// folder's "screenshots" folder.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QProgressBar>
#include <gtest/gtest.h>

#include "TestRoot.h"
#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/CUtlDebugOff.h"
#include "foundation/host/CUtlDebugOn.h"
#include "ui/CoreWindows.h"
#include "ui/DebugViewAdapter.h"
#include "ui/frmDebug.h"
#include "ui/frmProgress.h"
#include "TestPaths.h"

using namespace ky;

namespace {

QString shotPath(const QString& name) {
  const QString folder = ky::test::binaryPath("/screenshots");
  QDir().mkpath(folder);
  return folder + QLatin1Char('/') + name;
}

// Saves the picture and reads it back: the file is a PNG of the window's size.
void saveAndCheck(QWidget& w, const QString& name) {
  // grab renders the widget into a pixmap, so the window need not be uncovered on a screen.
  const QPixmap shot = w.grab();
  ASSERT_FALSE(shot.isNull());
  const QString path = shotPath(name);
  ASSERT_TRUE(shot.save(path, "PNG")) << path.toStdString();
  const QImage back(path);
  ASSERT_FALSE(back.isNull());
  // The saved picture is in device pixels: at a ratio of 2, a window of 300 by 50 gives a picture
  // of 600 by 100.
  EXPECT_EQ(back.size(), w.size() * w.devicePixelRatio());
}

}  // namespace

TEST(Screenshots, ProgressWindow) {
  test::TestRoot root;
  CoreWindows windows;
  frmProgress w;
  w.setMax(200);
  w.setText(QStringLiteral("Loading inventory"));
  // The force flag shows the window even when the application is not starting up.
  w.init(true);
  // 90 is over the threshold of 10 and 0 + 90 stays within 200, so the bar moves at once and
  // nothing is left pending.
  w.Increase(90);
  ASSERT_EQ(w.value(), 90);
  QApplication::processEvents();
  saveAndCheck(w, QStringLiteral("frmProgress.png"));
  KyGlobals::KyAppCleanup();
}

TEST(Screenshots, DebugWindow) {
  test::TestRoot root;
  CoreWindows windows;
  setDebugSink(std::make_unique<CUtlDebugOn>());
  // Neither cast is checked at run time: the first relies on the CUtlDebugOn installed just above,
  // the second on its view being a DebugViewAdapter.
  auto* view = static_cast<DebugViewAdapter*>(static_cast<CUtlDebugOn*>(debugSink())->view());
  ASSERT_NE(view, nullptr);
  frmDebug* w = view->window();
  kyLog(QStringLiteral("CKyApp init: root folder ") + root.path());
  kyLog(QStringLiteral("Reading sites5.xml"));
  kyLog(QStringLiteral("Reading ebay.xml"));
  kyErr(QStringLiteral("frmSiteSpecificValidation-init: the plug-in of site yahoo could not be created"));
  for (int i = 1; i <= 12; ++i) kyLog(QStringLiteral("Loading batch item %1 of 12").arg(i));
  QApplication::processEvents();
  saveAndCheck(*w, QStringLiteral("frmDebug.png"));
  // After a switch, the second box.
  w->AddText(QString(frmDebug::kBoxLimit - 100, QLatin1Char('.')));
  w->AddText(QStringLiteral("the entry that filled the first box"));
  QApplication::processEvents();
  saveAndCheck(*w, QStringLiteral("frmDebug-box2.png"));
  // Takes the logging sink away again, so that later tests do not log into this window; w must not
  // be used after this.
  setDebugSink(std::make_unique<CUtlDebugOff>());
}
