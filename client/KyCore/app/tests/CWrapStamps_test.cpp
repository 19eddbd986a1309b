/*
 * Checks that a CWrapStamps object refuses to connect, asks the user to connect first for each
 * action tried, and leaves no instance counted once released.
 */
#include "app/CWrapStamps.h"

#include <gtest/gtest.h>

#include "TestRoot.h"
#include "app/KyGlobals.h"
#include "foundation/base/InstanceRegistry.h"

using namespace ky;

TEST(CWrapStamps, SaysPlainlyThatPostageIsNotInstalledAndNeverConnects) {
  test::TestRoot root;
  // Compared with a starting count, so instances alive elsewhere do not matter.
  const int before = getNoOfAliveInstances(QStringLiteral("CWrapStamps"));
  {
    std::shared_ptr<CWrapStamps> stamps = KyGlobals::CWrapStamps();
    EXPECT_NE(stamps, KyGlobals::CWrapStamps());  // a new one on every call
    // The second object from the comparison above is already destroyed, so just the one held here
    // is added.
    EXPECT_EQ(getNoOfAliveInstances(QStringLiteral("CWrapStamps")), before + 1);
    EXPECT_FALSE(stamps->IsConnected());
    EXPECT_FALSE(stamps->Connect());
    EXPECT_FALSE(stamps->IsConnected());
    ASSERT_EQ(root.questions.size(), 1);
    EXPECT_TRUE(root.questions[0].contains(QStringLiteral("not installed on this platform")));

    // Each member that needs the software asks to connect first.
    stamps->PrintPostage(QStringLiteral("1 Main St"), QStringLiteral("2 High St"));
    stamps->ViewLicenseInfo();
    stamps->PurchasePostage();
    stamps->ViewPostalRates();
    stamps->ViewReportLog();
    stamps->ViewReportPurchase();
    stamps->ViewAboutBox();
    // One message from Connect() and one from each of the seven calls make eight. Index 0 holds
    // the "not installed" text, so the loop starts at 1.
    ASSERT_EQ(root.questions.size(), 8);
    for (int i = 1; i < 8; ++i) EXPECT_TRUE(root.questions[i].contains(CWrapStamps::connectFirstText()));
    stamps->Disconnect();
    EXPECT_FALSE(stamps->IsConnected());
  }
  EXPECT_EQ(getNoOfAliveInstances(QStringLiteral("CWrapStamps")), before);
}
