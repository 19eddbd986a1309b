// The preferences group in standard runs against the fake service: the first run
// without a map takes the service's objects and sends nothing for them, a global
// flag takes True only from "true", a site object replaces the default profile's
// site options, the Yahoo security key and the site password arrive encrypted
// and leave only encrypted, and a run without changes sends nothing.
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include "FakeServiceKey.h"
#include "ServiceTestEnv.h"
#include "SyncRunTest.h"
#include "app/AppMembers.h"
#include "app/CGblSiteList.h"
#include "app/CKyApp.h"
#include "app/CRSA.h"
#include "app/CUsrPrefs.h"
#include "app/KyGlobals.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldSiteInfo.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrPartner.h"
#include "listings/CUsrPartnerList.h"
#include "listings/CUsrProfileItem.h"
#include "listings/CUsrProfileItemSite.h"
#include "listings/CUsrProfileList.h"
#include "service/CSync.h"
#include "service/CSyncGroup.h"
#include "service/CSyncGroupPrefs.h"

using namespace ky;
using namespace ky::test;

namespace {

constexpr qint64 kServiceTime = 1700000000;

fake::FakeGroupObject pref(const QString& name, const QByteArray& inner, qint64 ts = kServiceTime) {
  fake::FakeGroupObject o;
  o.name = name;
  o.timestamp = ts;
  o.inline_ = true;
  o.withoutChecksum = true;
  o.inner = inner;
  return o;
}

class PrefsRun : public SyncRunTest {
 protected:
  void SetUp() override {
    SyncRunTest::SetUp();
    if (HasFatalFailure()) return;
    CKyApp& app = KyGlobals::KyApp();
    prefs = app.memberAs<CUsrPrefs>(AppMember::UsrPrefs);
    profiles = app.memberAs<CUsrProfileList>(AppMember::UsrProfileList);
    partners = app.memberAs<CUsrPartnerList>(AppMember::UsrPartnerList);
    ASSERT_TRUE(prefs && profiles && partners);
    ASSERT_TRUE(profiles->GetDefaultProfile());
  }
  // Three sites, no counters.
  void writeRootFiles() override {
    SyncRunTest::writeRootFiles();
    writeFile(rootFile(QStringLiteral("sites/sites5.xml")),
              "<sites><s file='ebay.xml'/><s file='yahoo.xml'/><s file='ky_sf.xml'/></sites>");
    writeFile(rootFile(QStringLiteral("sites/ebay.xml")),
              "<site num=\"1\" id=\"ebay\"><fullName>eBay</fullName><categories><cat name=\"Coins\" value=\"253\"/>"
              "<cat name=\"Stamps\" value=\"99\"/></categories></site>");
    writeFile(rootFile(QStringLiteral("sites/yahoo.xml")),
              "<site num=\"4\" id=\"yahoo\"><fullName>Yahoo</fullName><categories/></site>");
    writeFile(rootFile(QStringLiteral("sites/ky_sf.xml")),
              "<site num=\"9\" id=\"ky_sf\"><fullName>Storefront</fullName><categories/></site>");
    writeFile(rootFile(QStringLiteral("counters/counters.xml")), "<c/>");
  }
  void TearDown() override {
    prefs.reset();
    profiles.reset();
    partners.reset();
    SyncRunTest::TearDown();
  }
  bool run() {
    return runSync([this] { return sync->SyncPrefs(); }) && completes == QList<bool>{true};
  }
  // The objects whose copies went up (the updates of the action requests).
  QStringList uploaded() const {
    QStringList n;
    for (const auto& a : service->groupActions(QStringLiteral("PREFS")))
      if (a.action == QLatin1String("Update")) n << a.name;
    return n;
  }
  void setMap(const QList<fake::FakeGroupObject>& objects, qint64 ts = kServiceTime) {
    fake::FakeGroup g;
    g.tag = QStringLiteral("Preferences");
    g.itemTag = QStringLiteral("Preference");
    g.timestamp = ts;
    g.objects = objects;
    service->setGroupMap(QStringLiteral("PREFS"), g);
  }
  // A value encrypted for the client, as the service sends it.
  static QByteArray forClient(const QString& plain) {
    const std::shared_ptr<CRSA> rsa = KyGlobals::KyApp().RSA();
    return fake::FakeServiceKey::encryptFor(plain, rsa->SecretKeyN(), rsa->SecretKeyE()).toLatin1();
  }
  std::shared_ptr<CUsrProfileItemSite> siteOf(const QString& id) const {
    return profiles->GetDefaultProfile()->ItemSiteById(id);
  }

  std::shared_ptr<CUsrPrefs> prefs;
  std::shared_ptr<CUsrProfileList> profiles;
  std::shared_ptr<CUsrPartnerList> partners;
};

TEST_F(PrefsRun, AFirstRunTakesTheServicesObjectsAndUploadsOnlyWhatTheServiceLacks) {
  ASSERT_TRUE(siteOf(QStringLiteral("ebay")));
  siteOf(QStringLiteral("ebay"))->SiteSpecific()->Dict().setItem(QStringLiteral("old_option"), Variant("1"));
  setMap({pref(QStringLiteral("personal"), "<email>me@example.org</email>"),
          pref(QStringLiteral("global"),
               "<def_image_sizing>false</def_image_sizing><misc_text>Thanks</misc_text>"
               "<partner name=\"paypal_accepted\" accepted=\"true\"/><crm>x</crm>"),
          pref(QStringLiteral("site_ebay"),
               "<template_name>Plain</template_name><category>253</category><duration>7</duration>"
               "<var name=\"gallery\">line1\nline2</var><auto_resubmit>1</auto_resubmit><unknown>z</unknown>")});
  ASSERT_TRUE(run()) << errors.join(QLatin1Char('|')).toStdString();

  EXPECT_EQ(prefs->UserEmail()->Value().toString(), QStringLiteral("me@example.org"));
  EXPECT_FALSE(prefs->resizeImages()->Value().toBool());
  EXPECT_EQ(prefs->miscText()->Value().toString(), QStringLiteral("Thanks"));
  EXPECT_TRUE(partners->Partner(QStringLiteral("paypal_accepted"))->Accepted()->Value().toBool());
  const auto ebay = siteOf(QStringLiteral("ebay"));
  EXPECT_EQ(ebay->TemplateName()->Value().toString(), QStringLiteral("Plain"));
  EXPECT_EQ(ebay->Category()->Value().toString(), QStringLiteral("253"));
  EXPECT_EQ(ebay->Duration()->Value().toString(), QStringLiteral("7"));
  // The site object replaces the whole dictionary: the old option is gone.
  const Dictionary& d = ebay->SiteSpecific()->Dict();
  EXPECT_EQ(d.Keys(), (QStringList{QStringLiteral("gallery"), QStringLiteral("auto_resubmit")}));
  EXPECT_EQ(d.item(QStringLiteral("gallery")).toString(), QStringLiteral("line1\r\nline2"));

  // Nothing is sent for the objects the service listed; yahoo, which it lacks, is
  // uploaded; the storefront is never reported and so never uploaded.
  EXPECT_EQ(uploaded(), QStringList{QStringLiteral("site_yahoo")});
  EXPECT_TRUE(lines.contains(QStringLiteral("Comparing local and online preferences."))) << lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("Online preferences updated.")));

  // What was applied was saved: a fresh read of the files holds it.
  CUsrPrefs again;
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.UserEmail()->Value().toString(), QStringLiteral("me@example.org"));
  EXPECT_EQ(again.miscText()->Value().toString(), QStringLiteral("Thanks"));

  // A second run with the same service copies sends nothing.
  ASSERT_TRUE(run()) << errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(uploaded(), QStringList{});
}

TEST_F(PrefsRun, GlobalFlagsTakeTrueOnlyFromTheExactTextTrue) {
  struct Case {
    const char* element;
    const char* text;
    CDatFieldBoolean* (CUsrPrefs::*field)();
    bool expected;
  };
  const Case cases[] = {
      {"disp_pmt_box", "true", &CUsrPrefs::dispPayment, true},
      {"disp_shipp_details", "True", &CUsrPrefs::dispShipping, false},
      {"c2it_accepted", "1", &CUsrPrefs::c2itAccepted, false},
      {"other_accepted", "yes", &CUsrPrefs::otherAccepted, false},
      {"ts_status", "TRUE", &CUsrPrefs::StatusStore, false},  // default true: set back
      {"amazon_accepted", "true", &CUsrPrefs::AmazonAccepted, true},
  };
  QByteArray inner;
  for (const Case& c : cases) inner += QByteArray("<") + c.element + ">" + c.text + "</" + c.element + ">";
  inner += "<shop name=\"hasShop\">True</shop><shop name=\"ts_title\">My shop</shop>"
           "<template name=\"display_2\">true</template><glint name=\"gl_display\">640</glint>"
           "<shipping_1_amount>12.5</shipping_1_amount><require_weight>ALL</require_weight>";
  setMap({pref(QStringLiteral("global"), inner), pref(QStringLiteral("personal"), "")});
  ASSERT_TRUE(run()) << errors.join(QLatin1Char('|')).toStdString();
  for (const Case& c : cases)
    EXPECT_EQ(((*prefs).*(c.field))()->Value().toBool(), c.expected) << c.element << " = " << c.text;
  EXPECT_FALSE(prefs->hasStore()->Value().toBool());
  EXPECT_EQ(prefs->storeName()->Value().toString(), QStringLiteral("My shop"));
  EXPECT_TRUE(prefs->TmplDisplay2()->Value().toBool());
  EXPECT_EQ(prefs->GlintDisplayWidth()->Value().toString(), QStringLiteral("640"));
  EXPECT_DOUBLE_EQ(prefs->ShipAmount1()->Value().toDouble(), 12.5);
  // Only "all" chooses the weight mode "all".
  EXPECT_EQ(prefs->RequiresWeightMode()->Value().toString(), QStringLiteral("calc"));
}

TEST_F(PrefsRun, EncryptedAccountAndYahooKeyArriveProtectedAndLeaveOnlyEncrypted) {
  setMap({pref(QStringLiteral("global"), ""), pref(QStringLiteral("personal"), ""),
          pref(QStringLiteral("site_ebay"), ""),
          pref(QStringLiteral("site_yahoo"),
               "<account_id login=\"" + forClient(QStringLiteral("yseller")) + "\" password=\"" +
                   forClient(kSitePassword) + "\" email=\"" + forClient(QStringLiteral("y@example.org")) +
                   "\" seller=\"True\"/>"
                   "<yahoo_security_key>" + forClient(kYahooSecurityKey) + "</yahoo_security_key>"
                   "<var name=\"store\">main</var>")});
  ASSERT_TRUE(run()) << errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(uploaded(), QStringList{});
  QString user, pw, mail;
  bool seller = false;
  ASSERT_TRUE(prefs->SiteInfo()->GetSiteInfo(4, user, pw, mail, seller));
  EXPECT_EQ(user, QStringLiteral("yseller"));
  EXPECT_EQ(pw, kSitePassword);
  EXPECT_EQ(mail, QStringLiteral("y@example.org"));
  EXPECT_TRUE(seller);
  const auto yahoo = siteOf(QStringLiteral("yahoo"));
  EXPECT_EQ(yahoo->SiteSpecific()->Dict().item(QStringLiteral("yahoo_security_key")).toString(), kYahooSecurityKey);

  // A local change of the yahoo settings goes up with the key encrypted for the service.
  ASSERT_TRUE(yahoo->TemplateName()->setValue(Variant("Gold")));
  ASSERT_TRUE(run()) << errors.join(QLatin1Char('|')).toStdString();
  const auto actions = service->groupActions(QStringLiteral("PREFS"));
  ASSERT_EQ(actions.size(), 1);
  EXPECT_EQ(actions[0].action + actions[0].name, QStringLiteral("Updatesite_yahoo"));
  EXPECT_FALSE(actions[0].body.contains(kYahooSecurityKey.toLatin1()));
  EXPECT_TRUE(actions[0].body.contains("<template_name>Gold</template_name>")) << actions[0].body.toStdString();
  EXPECT_TRUE(actions[0].body.contains("<var name=\"store\">main</var>"));
  const qsizetype from = actions[0].body.indexOf("<yahoo_security_key>");
  ASSERT_GE(from, 0);
  const qsizetype start = from + qsizetype(qstrlen("<yahoo_security_key>"));
  const QString cipher = QString::fromLatin1(actions[0].body.mid(start, actions[0].body.indexOf("</", start) - start));
  EXPECT_EQ(service->key().decrypt(cipher), kYahooSecurityKey);

  // The service now holds that copy, with the time it was sent under.
  setMap({pref(QStringLiteral("global"), ""), pref(QStringLiteral("personal"), ""),
          pref(QStringLiteral("site_ebay"), ""),
          pref(QStringLiteral("site_yahoo"), "<template_name>Gold</template_name>", actions[0].timestamp.toLongLong())});
  // A partner's flag changed locally uploads "global", and nothing else goes up.
  partners->Partner(QStringLiteral("paypal_accepted"))->Accepted()->setValue(Variant(true));
  ASSERT_TRUE(run());
  EXPECT_EQ(uploaded(), QStringList{QStringLiteral("global")});
  // The yahoo copy the service sent did not name the key: the dictionary is the
  // service's, so the key is gone locally too.
  EXPECT_FALSE(yahoo->SiteSpecific()->Dict().Exists(QStringLiteral("yahoo_security_key")));
  // The plain key and password are nowhere in the files or logs: the scan after
  // the service tests reads every file of the roots for them.
}

TEST_F(PrefsRun, AnObjectThatCannotBeAppliedIsNotSavedAndTheStorefrontIsNeverReported) {
  setMap({pref(QStringLiteral("global"), ""), pref(QStringLiteral("personal"), ""),
          pref(QStringLiteral("site_ebay"), "<template_name>Kept in memory</template_name>"
                                            "<account_exists>maybe</account_exists><category>99</category>"),
          pref(QStringLiteral("site_nosuch"), "<template_name>x</template_name>")});
  ASSERT_TRUE(run()) << errors.join(QLatin1Char('|')).toStdString();
  const auto ebay = siteOf(QStringLiteral("ebay"));
  // The apply stopped at the unreadable flag: the category after it was not taken.
  EXPECT_NE(ebay->Category()->Value().toString(), QStringLiteral("99"));
  CUsrProfileList fresh(KyGlobals::KyApp().memberAs<CGblSiteList>(AppMember::SiteList));
  ASSERT_TRUE(fresh.Load());
  EXPECT_NE(fresh.GetDefaultProfile()->ItemSiteById(QStringLiteral("ebay"))->TemplateName()->Value().toString(),
            QStringLiteral("Kept in memory"));
  const QStringList log = logLines();
  EXPECT_TRUE(log.filter(QStringLiteral("ADD ATTEMPTED FOR site_nosuch")).size() == 1) << log.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(log.filter(QStringLiteral("GroupPrefs QueryObjs site_ky_sf")).isEmpty());
  EXPECT_FALSE(log.filter(QStringLiteral("GroupPrefs QueryObjs site_yahoo")).isEmpty());

  // The object that stopped is asked for again: the next map request wants the
  // whole map, and the corrected copy is applied.
  setMap({pref(QStringLiteral("global"), ""), pref(QStringLiteral("personal"), ""),
          pref(QStringLiteral("site_ebay"), "<account_exists>true</account_exists><category>99</category>")});
  ASSERT_TRUE(run()) << errors.join(QLatin1Char('|')).toStdString();
  const auto asked = service->requestsNamed(QStringLiteral("GroupMapReq"));
  bool wholeMap = false;
  for (const auto& r : asked)
    if (r.attribute("group") == QLatin1String("PREFS")) wholeMap = r.attribute("timestamp").isEmpty();
  EXPECT_TRUE(wholeMap);
  EXPECT_EQ(ebay->Category()->Value().toString(), QStringLiteral("99"));
}

}  // namespace
