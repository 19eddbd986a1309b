/*
 * Gives each test a CSync engine whose signals are recorded in lists. SetUp connects the engine's
 * signals to lines, errors and completes; runSync empties those lists, starts a run and spins the
 * event loop until an outcome is recorded.
 */
#include "SyncRunTest.h"

#include <QTest>

#include "app/CKyApp.h"
#include "app/KyGlobals.h"
#include "service/CSync.h"

namespace ky::test {

void SyncRunTest::SetUp() {
  ServiceTest::SetUp();
  // A fatal assertion in the base SetUp only leaves that function, so without this check the code
  // below would go on with a half-made environment.
  if (HasFatalFailure()) return;
  writeRootFiles();
  sync = KyGlobals::KyApp().memberAs<CSync>(AppMember::sync);
  ASSERT_TRUE(sync);
  QObject::connect(sync.get(), &CSync::NotifierMessage, [this](const QString& m) { lines << m.trimmed(); });
  QObject::connect(sync.get(), &CSync::SyncErrorRaised, [this](const QString& m) { errors << m; });
  QObject::connect(sync.get(), &CSync::SyncComplete, [this](bool ok) { completes << ok; });
  QObject::connect(sync.get(), &CSync::FetchUser, [](bool&, QString& user, QString& pw, int& tried) {
    user = kUser;
    pw = kPassword;
    tried = 3;
  });
}

void SyncRunTest::writeRootFiles() {
  writeFile(rootFile(QStringLiteral("sites/sites5.xml")), "<sites><s file='ebay.xml'/></sites>");
  writeFile(rootFile(QStringLiteral("sites/ebay.xml")),
            "<site num=\"1\" id=\"ebay\"><fullName>eBay</fullName><categories/></site>");
  writeFile(rootFile(QStringLiteral("counters/counters.xml")),
            "<c><counter num=\"4\" mod=\"0\"><name>Blue</name><image>blue.gif</image></counter></c>");
  writeFile(rootFile(QStringLiteral("partners/partners.xml")),
            "<p><partner name=\"paypal_accepted\"><text>PayPal</text></partner></p>");
  writeFile(rootFile(QStringLiteral("ebayattrv2/attrmapv2.xml")), "<M/>");
}

void SyncRunTest::TearDown() {
  sync.reset();
  ServiceTest::TearDown();
}

bool SyncRunTest::runSync(const std::function<bool()>& start, bool clearRequests) {
  // Emptied before start is called, so that a report raised while start is still running is kept.
  lines.clear();
  errors.clear();
  completes.clear();
  if (clearRequests) service->clearRequests();
  if (!start()) return false;
  // A completion with false ends the wait as well: true means that the run reported something, not
  // that it succeeded. After 30 seconds without a report the answer is false.
  return QTest::qWaitFor([this] { return !errors.isEmpty() || !completes.isEmpty(); }, 30000);
}

}  // namespace ky::test
