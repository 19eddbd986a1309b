#include "app/KyGlobals.h"

#include <QFile>
#include <gtest/gtest.h>

#include "TestRoot.h"
#include "app/CKyAppConst.h"
#include "app/CRSA.h"

using ky::KyGlobals;

namespace {

TEST(KyGlobals, EncryptionRoundTripAndLengthLimits) {
  ky::test::TestRoot root;
  ky::CRSA keys;
  ASSERT_TRUE(keys.init());
  const QString n = keys.SecretKeyN(), e = keys.SecretKeyE(), d = keys.SecretKeyD();
  for (const QString& text : {QStringLiteral("security key 42"), QString(499, QLatin1Char('k')),
                              QStringLiteral("caf\u00e9")}) {
    const QString cipher = KyGlobals::KyEncrypt(text, n, e);
    ASSERT_FALSE(cipher.isEmpty()) << text.size();
    EXPECT_NE(cipher, text);
    EXPECT_EQ(KyGlobals::KyDecrypt(cipher, n, d), text);
  }
  EXPECT_EQ(KyGlobals::KyEncrypt(QString(500, QLatin1Char('k')), n, e), QString());
  EXPECT_EQ(KyGlobals::KyDecrypt(QString(2048, QLatin1Char('a')), n, d), QString());
  EXPECT_EQ(KyGlobals::KyEncrypt(QStringLiteral("x"), QString(), QString()), QString()) << "no key, no cipher";
}

TEST(KyGlobals, NoImageSet) {
  KyGlobals::ClearNoImage();
  EXPECT_FALSE(KyGlobals::NoImage("a.jpg", true, false, false));
  EXPECT_TRUE(KyGlobals::NoImage("a.jpg", false, false, false));
  EXPECT_TRUE(KyGlobals::NoImage("b.jpg", false, false, false));
  EXPECT_TRUE(KyGlobals::NoImage("a.jpg", true, false, false));
  EXPECT_TRUE(KyGlobals::NoImage("a.jpg", true, false, true)) << "test and take out";
  EXPECT_FALSE(KyGlobals::NoImage("a.jpg", true, false, false));
  EXPECT_TRUE(KyGlobals::NoImage("b.jpg", false, false, true));
  EXPECT_FALSE(KyGlobals::NoImage("b.jpg", false, false, true)) << "no longer there";
  EXPECT_TRUE(KyGlobals::NoImage("c.jpg", false, false, false));
  EXPECT_FALSE(KyGlobals::ClearNoImage());
  EXPECT_FALSE(KyGlobals::NoImage("c.jpg", true, false, false));
}

TEST(KyGlobals, SmallWebImages) {
  ky::test::TestRoot root;
  const struct {
    const char* name;
    qint64 size;
    bool expected;
  } cases[] = {{"big.PNG", 358400, true},  {"big2.png", 358401, false}, {"a.JPG", 10, true},
               {"a.jpeg", 10, true},       {"a.gif", 10, false},        {"noext", 10, false}};
  for (const auto& c : cases) {
    QFile f(root.filePath(c.name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(c.size));
    f.close();
    EXPECT_EQ(KyGlobals::IsSmallWebImage(c.name, root.path()), c.expected) << c.name;
  }
  EXPECT_FALSE(KyGlobals::IsSmallWebImage("missing.png", root.path()));
}

TEST(KyGlobals, ConstantsObject) {
  const ky::CKyAppConst& c = KyGlobals::KyAppConst();
  EXPECT_EQ(&KyGlobals::KyAppConst(), &c);
  EXPECT_EQ(c.USR_BATCH_TITLE(), c.USR_INVITEM_TITLE());
  EXPECT_EQ(c.USR_INVITEM_SHIP_AMOUNT_CUSTOM(), c.USR_INVITEM_SHIP_CARRIER_CUSTOM());
  EXPECT_EQ(c.USR_INVITEM_SHIP_AMOUNT_CUSTOM1(), QStringLiteral("Carrier_Custom_1"));
  EXPECT_EQ(c.USR_BATCH_WINNING_BIDDER_NOTIFICATION(), QStringLiteral("wb_auto_send"));
  EXPECT_EQ(c.MSG_NO_SITE(),
            QStringLiteral("QdPro is unable to execute this operation.\r\n\r\nTo continue, please save your work, close "
                           "other running programs or restart QdPro, and try the command again."));
  EXPECT_EQ(KyGlobals::STOREFRONT(), QStringLiteral("ky_sf"));
  EXPECT_EQ(KyGlobals::STOREFRONT_ID(), 78);
  EXPECT_EQ(KyGlobals::EBAYMOTORS_ID(), 87);
}

}  // namespace
