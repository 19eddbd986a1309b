/*
 * Checks the user preferences of CUsrPrefs, which are stored as a UsrPrefs record in the stream
 * prefs.dat. The row table built from KY_USRPREFS_FIELDS drives the round trip of the fields,
 * while other tests look at defaults, derived values, signals and damaged files. The password
 * tests play several runs of the program one after the other: each run is a scope that sets up a
 * KeyOfRun, then a CUsrPrefs, and saves or loads. Between runs storedSecrets() reads the file
 * directly, so stored forms can be compared without CUsrPrefs decoding them. The protector is
 * shared by the whole process, so only one KeyOfRun may exist at a time.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "AppTestEnv.h"
#include "TestRoot.h"
#include "app/CUsrPrefs.h"
#include "app/UsrPrefsFields.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldSiteInfo.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/host/CUtlDebugOn.h"
#include "foundation/base/DebugSink.h"
#include "foundation/base/Win1252.h"
#include "foundation/records/DatSecrets.h"
#include "foundation/host/SecretProtector.h"

using namespace ky;

namespace {

struct Row {
  int number;
  const char* key;
  char kind;  // S L B C I(site accounts)
};

// The kind is turned into text and its second character is tested. A one-letter kind such as S has
// the closing zero there and keeps its letter; a longer name becomes 'I'. Rows must stand in
// number order starting at 1, because the round trip test uses number - 1 as an index.
constexpr Row kTable[] = {
#define KY_TEST_ROW(n, prop, key, kind, ...) {n, key, #kind[1] ? 'I' : #kind[0]},
    KY_USRPREFS_FIELDS(KY_TEST_ROW)
#undef KY_TEST_ROW
};

// One run of the program as far as its secrets go: the per-user key is the one in
// keyFile (made there on first use when it is missing).
class KeyOfRun {
 public:
  explicit KeyOfRun(const QString& keyFile) : protector(keyFile) { setDatSecretProtector(&protector); }
  // Runs before the member protector is destroyed, so the global pointer never outlives its
  // target. It sets null and does not restore an earlier protector, so two of these objects must
  // not overlap.
  ~KeyOfRun() { setDatSecretProtector(nullptr); }
  // A copy would clear the global pointer at its own end while the first object is still in use.
  KeyOfRun(const KeyOfRun&) = delete;
  KeyOfRun& operator=(const KeyOfRun&) = delete;
  SecretProtector protector;
};

// The stored forms of the service password and of the password of site 1 in prefs.dat.
struct StoredSecrets {
  QString password;
  QString sitePassword;
  // Not a secret: it is changed in a run without the key to prove that the run really wrote the
  // file.
  QString storeName;
};

class UsrPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override { test::prepareAppTestEnv(); }
  QString prefsStream(const QString& path) const {
    return test::readDataStream(path, QStringLiteral("prefs"), QStringLiteral("prefs.dat"));
  }
  // Missing elements and attributes come back from pugixml as empty text, so a password that was
  // left out reads as an empty string here.
  StoredSecrets storedSecrets(const QString& path) const {
    pugi::xml_document doc;
    const QByteArray utf8 = prefsStream(path).toUtf8();
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and does not compile
    // in a function that returns one.
    EXPECT_TRUE(doc.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size())));
    const pugi::xml_node record = doc.child("UsrPrefs");
    return {QString::fromUtf8(record.child("UserPasswd").text().get()).trimmed(),
            QString::fromUtf8(
                record.child("SiteInfo").find_child_by_attribute("SiteId", "site", "1").attribute("passwd").value()),
            QString::fromUtf8(record.child("StoreName").text().get()).trimmed()};
  }
  test::TestRoot root;
};

// A value for every field that differs from its default.
Variant sampleValue(const Row& row) {
  switch (row.kind) {
    case 'S':
      return QStringLiteral("v%1 <&> \"q\" \u00e9").arg(row.number);
    case 'L':
      return qint64(1000 + row.number);
    case 'C':
      return QStringLiteral("%1.25").arg(row.number);
    default:
      return Variant();
  }
}

}  // namespace

TEST_F(UsrPrefsTest, FirstStartDefaults) {
  CUsrPrefs prefs;
  // Without a file Load() reports false, but the object stays usable with its defaults, and
  // loading must not create the file, as the last check shows.
  EXPECT_FALSE(prefs.Load());
  EXPECT_TRUE(prefs.IsEmpty());
  EXPECT_TRUE(prefs.Proxy().isEmpty());
  EXPECT_EQ(prefs.proxyPort()->Value().toLong(), 80);
  for (CDatFieldBoolean* f : {prefs.resizeImages(), prefs.UseKyCheckout(), prefs.StatusStore(), prefs.PromoteStore(),
                              prefs.SqTradeAccepted(), prefs.WBNAutoSend()})
    EXPECT_TRUE(f->Value().toBool()) << f->key().toStdString();
  for (CDatFieldBoolean* f : {prefs.EnableBatchAutoSave(), prefs.hasStore(), prefs.ShipOption1()})
    EXPECT_FALSE(f->Value().toBool()) << f->key().toStdString();
  EXPECT_EQ(prefs.GlintDisplayWidth()->Value().toLong(), 500);
  EXPECT_EQ(prefs.ImagesExpireDays()->Value().toLong(), 45);
  EXPECT_EQ(prefs.extraPay()->Value().toString(), QStringLiteral("00001101"));
  EXPECT_EQ(prefs.RequiresWeightMode()->Value().toString(), QStringLiteral("calc"));
  EXPECT_EQ(prefs.GlintAspectRatio()->Value().toString(), QStringLiteral("4:3"));
  EXPECT_EQ(prefs.GlintBGColor()->Value().toString(), QStringLiteral("CFCFCF"));
  EXPECT_TRUE(prefs.EbayStoreCategs()->Value().toString().startsWith(QStringLiteral("1=Other;2=Category 1;")));
  // These four follow from the default "00001101" of extraPay and have no fields of their own
  // here; DerivedPaymentFlags shows which character counts for which flag.
  EXPECT_TRUE(prefs.SquareTrade());
  EXPECT_TRUE(prefs.Verisign());
  EXPECT_TRUE(prefs.c2it());
  EXPECT_FALSE(prefs.BidPay());
  EXPECT_FALSE(QFile::exists(prefs.filePath()));
}

TEST_F(UsrPrefsTest, SystemProxyBecomesTheDefault) {
  // The variable is read while the object is constructed, so it can be removed straight
  // afterwards, which keeps it from reaching later tests. Scheme and closing slash are dropped
  // from the address, leaving host and port.
  qputenv("http_proxy", "http://cache.local:3128/");
  CUsrPrefs prefs;
  qunsetenv("http_proxy");
  EXPECT_EQ(prefs.proxyHost()->Value().toString(), QStringLiteral("cache.local"));
  EXPECT_EQ(prefs.proxyPort()->Value().toLong(), 3128);
  EXPECT_EQ(prefs.Proxy(), QStringLiteral("cache.local:3128"));
}

TEST_F(UsrPrefsTest, EveryFieldRoundTripsThroughTheFile) {
  QStringList written;
  {
    // The inner scope ends the first object before the second one loads, so the values can only
    // come from the file.
    CUsrPrefs prefs;
    for (const Row& row : kTable) {
      IDatField* f = prefs.fieldAt(row.number);
      ASSERT_NE(f, nullptr) << row.number;
      EXPECT_EQ(f->key(), QString::fromLatin1(row.key));
      if (row.kind == 'B') {
        // Inverting the present value makes each boolean differ from its default, so a field that
        // was not stored would be noticed.
        ASSERT_TRUE(f->ValidateAndSet(!f->Value().toBool())) << row.key;
      } else if (row.kind == 'I') {
        auto* si = static_cast<CDatFieldSiteInfo*>(f);
        // Sites 1 and 3 are filled and 2 is skipped, so the check after loading also covers a gap
        // between accounts.
        si->AddSiteInfo(1, QStringLiteral("ebayer"), QStringLiteral("site-pass-1"), QStringLiteral("a@b.c"), true);
        si->AddSiteInfo(3, QStringLiteral("yahooer"), QStringLiteral("site-pass-3"), QString(), false);
      } else if (row.number != 64) {
        // Field 64 is not given a sample and keeps the value it has, but its text is still
        // compared after loading.
        ASSERT_TRUE(f->ValidateAndSet(sampleValue(row))) << row.key;
      }
    }
    ASSERT_TRUE(prefs.Save());
    for (const Row& row : kTable) written << prefs.fieldAt(row.number)->ValueText();
  }
  CUsrPrefs loaded;
  ASSERT_TRUE(loaded.Load());
  for (const Row& row : kTable)
    EXPECT_EQ(loaded.fieldAt(row.number)->ValueText(), written[row.number - 1]) << row.key;
  QString user, pass, email;
  bool seller = false;
  ASSERT_TRUE(loaded.SiteInfo()->GetSiteInfo(1, user, pass, email, seller));
  EXPECT_EQ(pass, QStringLiteral("site-pass-1"));
  EXPECT_TRUE(seller);
  ASSERT_TRUE(loaded.SiteInfo()->GetSiteInfo(3, user, pass, email, seller));
  EXPECT_EQ(user, QStringLiteral("yahooer"));
  EXPECT_FALSE(loaded.SiteInfo()->GetSiteInfo(2, user, pass, email, seller));

  // The file holds the record with one element per field, in table order.
  pugi::xml_document doc;
  const QByteArray utf8 = prefsStream(loaded.filePath()).toUtf8();
  ASSERT_TRUE(doc.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size())));
  const pugi::xml_node record = doc.child("UsrPrefs");
  ASSERT_TRUE(record);
  int i = 0;
  for (pugi::xml_node child : record.children()) {
    if (child.type() != pugi::node_element) continue;
    // Stops before kTable is read past its end if the record holds more elements than there are
    // fields.
    ASSERT_LT(i, CUsrPrefs::kFieldCount);
    EXPECT_STREQ(child.name(), kTable[i].key);
    ++i;
  }
  EXPECT_EQ(i, CUsrPrefs::kFieldCount);
}

TEST_F(UsrPrefsTest, DerivedPaymentFlags) {
  // Each flag hangs on one character, counted from 0: SquareTrade on 4, Verisign on 5, c2it on 7
  // and BidPay on 11. A position beyond the end counts as off, so "1111" gives four times false,
  // and "000001" reaches just far enough for Verisign.
  struct Case {
    const char* extraPay;
    bool squareTrade, verisign, c2it, bidPay;
  } cases[] = {
      {"00001101", true, true, true, false},
      {"1111", false, false, false, false},
      {"111111111111", true, true, true, true},
      {"000010000001", true, false, false, true},
      {"000001", false, true, false, false},
      {"", false, false, false, false},
  };
  // One object serves all cases, so a flag that was kept from the previous text instead of being
  // worked out again would fail.
  CUsrPrefs prefs;
  for (const auto& c : cases) {
    ASSERT_TRUE(prefs.extraPay()->ValidateAndSet(QString::fromLatin1(c.extraPay)));
    EXPECT_EQ(prefs.SquareTrade(), c.squareTrade) << c.extraPay;
    EXPECT_EQ(prefs.Verisign(), c.verisign) << c.extraPay;
    EXPECT_EQ(prefs.c2it(), c.c2it) << c.extraPay;
    EXPECT_EQ(prefs.BidPay(), c.bidPay) << c.extraPay;
  }
  // An empty host means no proxy whatever the port says, while port 0 behind a host is still
  // written out, as in "p:0".
  struct ProxyCase {
    const char* host;
    qint64 port;
    const char* proxy;
  } proxies[] = {{"", 8080, ""}, {"p.local", 8080, "p.local:8080"}, {"p", 0, "p:0"}};
  for (const auto& c : proxies) {
    prefs.proxyHost()->ValidateAndSet(QString::fromLatin1(c.host));
    prefs.proxyPort()->ValidateAndSet(c.port);
    EXPECT_EQ(prefs.Proxy(), QString::fromLatin1(c.proxy));
  }
}

TEST_F(UsrPrefsTest, ProxyPortCheck) {
  CUsrPrefs prefs;
  QSignalSpy invalid(&prefs, &CUsrPrefs::FieldInvalid);
  // The accepted range is 0 to 65535. The pair 32767 and 32768 guards against a signed 16-bit
  // limit. Text is accepted when it is a number after trimming; text that is no number has a
  // message of its own, which differs in its capital P from the one for a number that is too
  // large.
  struct Case {
    Variant value;
    bool accepted;
    const char* message;
  } cases[] = {
      {qint64(0), true, ""},
      {qint64(8080), true, ""},
      {qint64(32767), true, ""},
      {qint64(32768), true, ""},
      {qint64(65535), true, ""},
      {qint64(-1), false, "Proxy port can not be a negative number."},
      {qint64(65536), false, "Proxy port is not a valid number."},
      {QStringLiteral(" 3128 "), true, ""},
      {QStringLiteral("abc"), false, "Proxy Port is not a valid number."},
  };
  for (const auto& c : cases) {
    invalid.clear();
    // A refused value must leave the old one in place and raise exactly one FieldInvalid, whose
    // second argument is the message.
    const qint64 before = prefs.proxyPort()->Value().toLong();
    EXPECT_EQ(prefs.proxyPort()->ValidateAndSet(c.value), c.accepted) << c.value.toString().toStdString();
    if (c.accepted) {
      EXPECT_EQ(invalid.count(), 0);
      EXPECT_EQ(prefs.proxyPort()->Value().toLong(), c.value.toString().trimmed().toLongLong());
    } else {
      ASSERT_EQ(invalid.count(), 1) << c.value.toString().toStdString();
      EXPECT_EQ(invalid.at(0).at(1).toString(), QString::fromLatin1(c.message));
      EXPECT_EQ(prefs.proxyPort()->Value().toLong(), before);
    }
  }
}

TEST_F(UsrPrefsTest, UserChangesSetsTheLoginAndTells) {
  CUsrPrefs prefs;
  QSignalSpy changed(&prefs, &CUsrPrefs::UserChanged);
  // A password without a user name still counts as empty, yet the signal is sent; it goes out once
  // per call.
  prefs.UserChanges(QString(), QStringLiteral("pw"));
  EXPECT_TRUE(prefs.IsEmpty());
  EXPECT_EQ(changed.count(), 1);
  prefs.UserChanges(QStringLiteral("seller"), QStringLiteral("pw"));
  EXPECT_FALSE(prefs.IsEmpty());
  EXPECT_EQ(prefs.USERID()->Value().toString(), QStringLiteral("seller"));
  EXPECT_EQ(changed.count(), 2);
  EXPECT_FALSE(QFile::exists(prefs.filePath()));  // no save
}

TEST_F(UsrPrefsTest, PasswordsNeverReachFilesOrLogInTheClear) {
  setDebugSink(std::make_unique<CUtlDebugOn>());  // informational lines too
  // The accented letter gives this password different bytes in each encoding searched below: it is
  // one byte in Windows-1252 and two in UTF-8.
  const QString password = QStringLiteral("Pa55-w\u00f6rd-TopSecret");
  const QString sitePassword = QStringLiteral("Site-Secret-4711");
  {
    CUsrPrefs prefs;
    prefs.UserChanges(QStringLiteral("seller"), password);
    prefs.SiteInfo()->AddSiteInfo(1, QStringLiteral("ebayer"), sitePassword, QString(), false);
    ASSERT_TRUE(prefs.Save());
    ASSERT_TRUE(prefs.Save());  // also through the last good copy
    const QString stream = prefsStream(prefs.filePath());
    // An empty stream would pass the two checks below without proving anything.
    ASSERT_FALSE(stream.isEmpty());
    EXPECT_FALSE(stream.contains(password));
    EXPECT_FALSE(stream.contains(sitePassword));
  }
  CUsrPrefs loaded;
  ASSERT_TRUE(loaded.Load());
  EXPECT_EQ(loaded.UserPasswd()->Value().toString(), password);  // plain in memory
  QString u, p, e;
  bool s = false;
  ASSERT_TRUE(loaded.SiteInfo()->GetSiteInfo(1, u, p, e, s));
  EXPECT_EQ(p, sitePassword);

  const QStringList files = test::filesBelow(root.path());
  // Makes sure that the search below has files to look through, since a loop over an empty list
  // would pass.
  EXPECT_GE(files.size(), 3);  // prefs.dat, its copy and the log
  for (const QString& secret : {password, sitePassword}) {
    // The same secret as UTF-8, Windows-1252 and UTF-16 in the byte order of the machine, so that
    // it is found in whichever of these a file might hold it. The UTF-16 length is two bytes for
    // each unit, without the closing zero.
    const QByteArray forms[] = {secret.toUtf8(), toWin1252(secret),
                                QByteArray(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2)};
    for (const QString& file : files) {
      const QByteArray bytes = test::fileBytes(file);
      for (const QByteArray& form : forms) EXPECT_FALSE(bytes.contains(form)) << file.toStdString();
    }
    for (const QString& line : root.logLines()) EXPECT_FALSE(line.contains(secret)) << line.toStdString();
  }
}

TEST_F(UsrPrefsTest, PlainPasswordOfAnOlderFileIsTakenAndProtectedAtTheNextSave) {
  const QString path = UserDataFile::dataDir() + QStringLiteral("/prefs.dat");
  ASSERT_TRUE(test::writeDataStream(path, QStringLiteral("prefs"), QStringLiteral("prefs.dat"),
                                    QStringLiteral("<UsrPrefs key=\"\"><UserId>old</UserId>"
                                                   "<UserPasswd>plain-old-pw</UserPasswd></UsrPrefs>")));
  CUsrPrefs prefs;
  ASSERT_TRUE(prefs.Load());
  EXPECT_EQ(prefs.USERID()->Value().toString(), QStringLiteral("old"));
  EXPECT_EQ(prefs.UserPasswd()->Value().toString(), QStringLiteral("plain-old-pw"));
  EXPECT_EQ(prefs.ImagesExpireDays()->Value().toLong(), 45);  // missing elements keep defaults
  ASSERT_TRUE(prefs.Save());
  EXPECT_FALSE(prefsStream(path).contains(QStringLiteral("plain-old-pw")));
}

TEST_F(UsrPrefsTest, DamagedFileIsKeptAndTheUserIsTold) {
  const QString path = UserDataFile::dataDir() + QStringLiteral("/prefs.dat");
  struct Case {
    const char* what;
    bool compound;  // a readable compound file whose record is broken
    // For a compound case this is the text of the record, otherwise the whole content of the file.
    // The length 35 in the first case is 32 characters of text, two control bytes and the closing
    // zero of the literal.
    QByteArray bytes;
  } cases[] = {
      {"not a compound file", false, QByteArray("garbage that is no compound file\x01\x02", 35)},
      {"broken record", true, QByteArray("<UsrPrefs><UserId>x</Use")},
      {"other record", true, QByteArray("<UsrSets key=\"\"/>")},
  };
  for (const auto& c : cases) {
    // The questions are counted per case, so those of the previous case must go first.
    root.questions.clear();
    QFile::remove(path);
    if (c.compound)
      ASSERT_TRUE(test::writeDataStream(path, QStringLiteral("prefs"), QStringLiteral("prefs.dat"),
                                        QString::fromUtf8(c.bytes)));
    else
      test::putFileBytes(path, c.bytes);
    const QByteArray before = test::fileBytes(path);
    {
      CUsrPrefs prefs;
      EXPECT_FALSE(prefs.Load()) << c.what;
      EXPECT_TRUE(prefs.fileDamaged()) << c.what;
      // Gives Save() new data, which it must still refuse to write over the damaged file.
      prefs.UserChanges(QStringLiteral("new"), QStringLiteral("new-pw"));
      EXPECT_FALSE(prefs.Save()) << c.what;
      EXPECT_FALSE(prefs.Save()) << c.what;
      EXPECT_FALSE(prefs.Load()) << c.what;
    }
    EXPECT_EQ(test::fileBytes(path), before) << c.what;
    // Two loads and two saves failed on this object, but the user is asked once, with the path of
    // the file.
    ASSERT_EQ(root.questions.size(), 1) << c.what;
    EXPECT_TRUE(root.questions[0].contains(path)) << c.what;
  }
}

TEST_F(UsrPrefsTest, EverySaveKeepsALastGoodCopy) {
  CUsrPrefs prefs;
  prefs.UserChanges(QStringLiteral("seller"), QStringLiteral("pw"));
  ASSERT_TRUE(prefs.Save());
  const QString bak = prefs.filePath() + QStringLiteral(".bak");
  EXPECT_EQ(test::fileBytes(bak), test::fileBytes(prefs.filePath()));
  // The second save shows that the copy is renewed each time and does not stay at the first save.
  prefs.storeName()->ValidateAndSet(QStringLiteral("My Store"));
  ASSERT_TRUE(prefs.Save());
  EXPECT_EQ(test::fileBytes(bak), test::fileBytes(prefs.filePath()));

  // A damaged main file loads nothing, and the copy is left for the user.
  test::putFileBytes(prefs.filePath(), "broken");
  const QByteArray good = test::fileBytes(bak);
  // The new object neither falls back to the copy by itself nor overwrites it; the question has to
  // name the copy so that the user can find it.
  CUsrPrefs next;
  EXPECT_FALSE(next.Load());
  EXPECT_FALSE(next.Save());
  EXPECT_EQ(test::fileBytes(bak), good);
  ASSERT_EQ(root.questions.size(), 1);
  EXPECT_TRUE(root.questions[0].contains(bak));
}

// A run in which the per-user key cannot be read (the key file is missing and a new
// one is made elsewhere, the key file is damaged, no key file can be made) keeps
// every stored password as it is stored, and the next run with the key reads them
// back. The service password, the site account passwords and the seller's
// security key all follow that one rule.
TEST_F(UsrPrefsTest, PasswordsSurviveARunWithoutTheKey) {
  QTemporaryDir keys;
  // The folder home does not exist yet. The first run of the first case makes the key there, and
  // the later cases use that same key again.
  const QString key = keys.filePath(QStringLiteral("home/secrets.key"));
  const QString path = UserDataFile::dataDir() + QStringLiteral("/prefs.dat");
  const QString password = QStringLiteral("service-pw-4711");
  const QString sitePassword = QStringLiteral("site-pw-0815");
  test::putFileBytes(keys.filePath(QStringLiteral("damaged.key")), "too short for a key");
  // A plain file stands where the third case needs a folder, so the folder below it cannot be
  // made.
  test::putFileBytes(keys.filePath(QStringLiteral("a-file")), "not a folder");
  const struct {
    const char* what;
    const char* keyFile;  // below keys
  } cases[] = {
      {"key file missing", "elsewhere/secrets.key"},
      {"key file damaged", "damaged.key"},
      {"key folder cannot be made", "a-file/JdPro/secrets.key"},
  };
  for (const auto& c : cases) {
    // The copy goes too, so that each case starts without any earlier preferences.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".bak"));
    {
      // Declared before prefs and therefore destroyed after it, so the protector is there for the
      // whole life of the preferences.
      KeyOfRun run(key);
      CUsrPrefs prefs;
      prefs.UserChanges(QStringLiteral("seller"), password);
      prefs.SiteInfo()->AddSiteInfo(1, QStringLiteral("ebayer"), sitePassword, QString(), false);
      ASSERT_TRUE(prefs.Save()) << c.what;
    }
    const StoredSecrets before = storedSecrets(path);
    // If the passwords were stored plainly or not at all, finding them unchanged later would say
    // nothing about the key.
    ASSERT_TRUE(SecretProtector::isProtected(before.password)) << c.what;
    ASSERT_TRUE(SecretProtector::isProtected(before.sitePassword)) << c.what;
    {
      KeyOfRun run(keys.filePath(QString::fromLatin1(c.keyFile)));
      CUsrPrefs prefs;
      ASSERT_TRUE(prefs.Load()) << c.what;
      // An unrelated change, so that the save has something to write and its result can be seen in
      // the file.
      ASSERT_TRUE(prefs.storeName()->ValidateAndSet(QStringLiteral("Saved without the key")));
      ASSERT_TRUE(prefs.Save()) << c.what;
    }
    const StoredSecrets during = storedSecrets(path);
    EXPECT_EQ(during.storeName, QStringLiteral("Saved without the key")) << c.what;
    // The stored text must match character by character: a password that could not be read is
    // carried over as it was, not replaced by an empty or newly protected one.
    EXPECT_EQ(during.password, before.password) << c.what;
    EXPECT_EQ(during.sitePassword, before.sitePassword) << c.what;
    {
      KeyOfRun run(key);
      CUsrPrefs prefs;
      ASSERT_TRUE(prefs.Load()) << c.what;
      EXPECT_EQ(prefs.UserPasswd()->Value().toString(), password) << c.what;
      QString u, p, e;
      bool s = false;
      ASSERT_TRUE(prefs.SiteInfo()->GetSiteInfo(1, u, p, e, s)) << c.what;
      EXPECT_EQ(p, sitePassword) << c.what;
      EXPECT_EQ(prefs.storeName()->Value().toString(), QStringLiteral("Saved without the key")) << c.what;
    }
  }
}

// A password typed in a run that has no usable key is never written in the clear:
// the file keeps the protected form it held, which the next run with the key reads;
// a first password that cannot be protected is left out.
TEST_F(UsrPrefsTest, APasswordThatCannotBeProtectedLeavesTheStoredOne) {
  QTemporaryDir keys;
  const QString key = keys.filePath(QStringLiteral("home/secrets.key"));
  const QString noKey = keys.filePath(QStringLiteral("damaged.key"));
  test::putFileBytes(noKey, "too short for a key");
  const QString path = UserDataFile::dataDir() + QStringLiteral("/prefs.dat");
  {
    KeyOfRun run(noKey);
    CUsrPrefs prefs;
    prefs.UserChanges(QStringLiteral("seller"), QStringLiteral("first-pw"));
    prefs.SiteInfo()->AddSiteInfo(1, QStringLiteral("ebayer"), QStringLiteral("first-site-pw"), QString(), false);
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(prefs.UserPasswd()->Value().toString(), QStringLiteral("first-pw"));  // memory keeps it
  }
  StoredSecrets stored = storedSecrets(path);
  // Empty because nothing was stored: there was no earlier protected form to fall back on.
  EXPECT_EQ(stored.password, QString());
  EXPECT_EQ(stored.sitePassword, QString());
  {
    // The readable key is first made in this run, which stores the protected forms that the next
    // run without a key has to preserve.
    KeyOfRun run(key);
    CUsrPrefs prefs;
    ASSERT_TRUE(prefs.Load());
    prefs.UserChanges(QStringLiteral("seller"), QStringLiteral("old-pw"));
    prefs.SiteInfo()->AddSiteInfo(1, QStringLiteral("ebayer"), QStringLiteral("old-site-pw"), QString(), false);
    ASSERT_TRUE(prefs.Save());
  }
  const StoredSecrets before = storedSecrets(path);
  {
    KeyOfRun run(noKey);
    CUsrPrefs prefs;
    ASSERT_TRUE(prefs.Load());
    // Unlike in the test above, the passwords are changed here, so the save must choose between
    // the new text that it cannot protect and the old stored form; it keeps the old one.
    prefs.UserChanges(QStringLiteral("seller"), QStringLiteral("new-pw"));
    prefs.SiteInfo()->AddSiteInfo(1, QStringLiteral("ebayer"), QStringLiteral("new-site-pw"), QString(), false);
    ASSERT_TRUE(prefs.Save());
  }
  stored = storedSecrets(path);
  EXPECT_EQ(stored.password, before.password);
  EXPECT_EQ(stored.sitePassword, before.sitePassword);
  // The copy and the log are searched as well, since a plain password could end up there even when
  // the main file holds none.
  const QString text = prefsStream(path) + prefsStream(path + QStringLiteral(".bak")) + root.logLines().join('\n');
  for (const char* secret : {"first-pw", "first-site-pw", "new-pw", "new-site-pw"})
    EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret;
  // The earlier runs have all ended with their scopes, so this one can last until the end of the
  // test.
  KeyOfRun run(key);
  CUsrPrefs prefs;
  ASSERT_TRUE(prefs.Load());
  // The password typed without a key is gone with its run; what comes back is the last one that
  // could be protected.
  EXPECT_EQ(prefs.UserPasswd()->Value().toString(), QStringLiteral("old-pw"));
  QString u, p, e;
  bool s = false;
  ASSERT_TRUE(prefs.SiteInfo()->GetSiteInfo(1, u, p, e, s));
  EXPECT_EQ(p, QStringLiteral("old-site-pw"));
}
