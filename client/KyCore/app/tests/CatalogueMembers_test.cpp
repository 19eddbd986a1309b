// The catalogues as the application object makes them on first use.
#include <QFileInfo>
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "CatalogueTestFiles.h"
#include "TestRoot.h"
#include "app/CGblCounter.h"
#include "app/CGblCounterList.h"
#include "app/CGblPartnerList.h"
#include "app/CGblSite.h"
#include "app/CGblSiteList.h"
#include "app/CGblTemplateList.h"
#include "app/CKyApp.h"
#include "app/CUsrPrefs.h"
#include "app/IUserPartners.h"
#include "app/KyGlobals.h"
#include "foundation/records/CDatFieldBoolean.h"

using namespace ky;

namespace {

// Starts the real application object on a root with small catalogues of known content. Files are
// written before init, and the catalogues are then read on first use inside the tests.
class CatalogueMembers : public ::testing::Test {
 protected:
  void SetUp() override {
    test::prepareAppTestEnv();
    // Keeps a value from the caller's environment out of the run.
    qunsetenv("KYPRO_ROOT");
    test::writeTextFile(root.filePath(QStringLiteral("sites/sites5.xml")), "<sites><s file='ky.xml'/><s file='ebay.xml'/></sites>");
    // Books lies below two nested groups, Shelf and Top, which gives three levels. The depth test
    // relies on that.
    test::writeTextFile(root.filePath(QStringLiteral("sites/ky.xml")), R"(<site num="78" id="ky_sf"><fullName>Store</fullName>
        <categories><g name="Shelf"><g name="Top"><cat name="Books" value="1"/></g></g></categories></site>)");
    test::writeTextFile(root.filePath(QStringLiteral("sites/ebay.xml")), R"(<site num="1" id="ebay"><fullName>eBay</fullName>
        <categories><cat name="Coins" value="253"/></categories></site>)");
    test::writeTextFile(root.filePath(QStringLiteral("counters/counters.xml")),
                        R"(<c><counter num="4" mod="0"><name>Blue</name><image>blue.gif</image></counter></c>)");
    test::writeTextFile(root.filePath(QStringLiteral("partners/partners.xml")),
                        R"(<p><partner name="paypal_accepted"><text>PayPal</text></partner>
                           <partner name="propay_accepted"><text>ProPay</text></partner></p>)");
    QString dir = root.path();
    // A fatal failure in SetUp keeps the test body from running on an application that did not
    // start.
    ASSERT_TRUE(app().init(dir, QStringLiteral("JdPro"), QStringLiteral("100"), false));
  }
  // Comes before root is destroyed, so the application closes while its folder still exists.
  void TearDown() override { KyGlobals::KyAppCleanup(); }
  static CKyApp& app() { return KyGlobals::KyApp(); }

  test::TestRoot root;
  test::RecordedQuestions questions;
};

}  // namespace

TEST_F(CatalogueMembers, TheApplicationMakesEachCatalogueOnceOnFirstUse) {
  QStringList progress;
  // Connected before the first request, because the files are read during that call and their
  // messages would otherwise be missed.
  QObject::connect(&app(), &CKyApp::ProgressMsg, [&](const QString& m) { progress << m; });
  const auto sites = app().memberAs<CGblSiteList>(AppMember::SiteList);
  ASSERT_TRUE(sites);
  EXPECT_EQ(app().SiteList(), sites);
  // Checked after the second access, so reading the files again would show up as repeated names.
  // The order is that of sites5.xml.
  EXPECT_EQ(progress, (QStringList{"Reading ky.xml", "Reading ebay.xml"}));
  EXPECT_EQ(sites->count(), 2);

  const auto counters = app().memberAs<CGblCounterList>(AppMember::CounterList);
  ASSERT_TRUE(counters);
  EXPECT_EQ(counters->counter(4)->Name(), QStringLiteral("Blue"));
  EXPECT_EQ(counters->counter(4)->ImagePath(), root.filePath(QStringLiteral("counters/blue.gif")));
  const auto partners = app().memberAs<CGblPartnerList>(AppMember::PartnerList);
  ASSERT_TRUE(partners);
  EXPECT_EQ(partners->Partners().size(), 2u);
  const auto templates = app().memberAs<CGblTemplateList>(AppMember::GblTemplateList);
  ASSERT_TRUE(templates);
  EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("customtemplates"))).isDir());
  EXPECT_TRUE(questions.entries().empty());
  EXPECT_TRUE(root.quitMessages.isEmpty());

  // Recent categories go to the program's configuration file.
  sites->SiteById(QStringLiteral("ebay"))->AddMRUCats(QStringLiteral("253"));
  // The section is the site's id followed by "category", and the latest category stands under "a".
  // The next check looks at the file itself, so the value must have been written at once and not
  // just kept in memory.
  EXPECT_EQ(app().cfg()->CfgValue(QStringLiteral("ebaycategory"), QStringLiteral("a")), QStringLiteral("253"));
  EXPECT_TRUE(test::readTextFile(root.filePath(QStringLiteral("JdPro.ini"))).contains("[ebaycategory]"));
}

TEST_F(CatalogueMembers, TheGlobalObjectsTextRoutinesReadTheApplicationsCatalogues) {
  EXPECT_EQ(KyGlobals::SFCategDepth(), 3);

  // The seller's partner list follows the partner catalogue when it is made.
  const ObjectRef usrPartners = app().UsrPartnerList();
  // A plain pointer into the object that usrPartners keeps alive, so it must not outlive that
  // reference.
  auto* accepted = dynamic_cast<IUserPartners*>(usrPartners.get());
  ASSERT_TRUE(accepted);
  // Being in the partner catalogue does not make a partner accepted; that is the seller's own
  // setting.
  EXPECT_FALSE(accepted->partnerAccepted(QStringLiteral("paypal_accepted")));
  EXPECT_TRUE(QFileInfo::exists(app().cfg()->DataDir() + QStringLiteral("/partner.dat")));

  const auto prefs = app().memberAs<CUsrPrefs>(AppMember::UsrPrefs);
  ASSERT_TRUE(prefs);
  // COD is switched on first because the text lists it among the accepted payments. The second
  // argument, a comma and a blank, is what joins it to the PayPal part.
  prefs->CODAccepted()->ValidateAndSet(true);
  EXPECT_EQ(KyGlobals::GetPaymentBySiteNum(QStringLiteral("ebay"), QStringLiteral(", "), true, QStringLiteral("auction")),
            QStringLiteral("PayPal Immediate Payment Required, COD"));
}
