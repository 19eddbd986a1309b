/*
 * Checks the fields that hold more than a single value, which are dictionaries, picture sets and
 * site accounts, mostly by filling them, writing them as XML and reading the text back. Each is
 * normally bound to an empty test record that collects the keys of modified fields and the
 * messages of refused ones. The protector for secrets and the picture libraries are installed for
 * the whole program by address, so guard objects put them in place for one test and take them out
 * when it ends.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <pugixml.hpp>

#include "DatTestRecords.h"
#include "TestRoot.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldGlintSet.h"
#include "foundation/records/CDatFieldImgSet.h"
#include "foundation/records/CDatFieldSiteInfo.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/records/DatSecrets.h"
#include "foundation/host/SecretProtector.h"

using namespace ky;
using ky::test::TestLibrary;
using ky::test::emptyRecord;
using ky::test::TestRecord;
using ky::test::written;

namespace {

// Parses a record's XML and gives its root to the field, which looks for its own element there.
// The return value and isValid say different things: a picture set that names a missing picture is
// read (true) but is not valid (false). isValid is set to true first, so a false comes from this
// read, and it must not be null.
bool readBack(IDatField& f, const QString& recordXml, bool* isValid) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(recordXml.toUtf8().constData()));
  *isValid = true;
  return f.ReadXML(doc.document_element(), *isValid);
}

// Installs a protector with a key of its own for one test.
class OwnKey {
 public:
  // The order of the members matters: dir has to exist before protector is given a path in it. The
  // destructor takes the address back before either member is gone.
  OwnKey() : protector(dir.filePath("key")) { setDatSecretProtector(&protector); }
  ~OwnKey() { setDatSecretProtector(nullptr); }
  QTemporaryDir dir;
  SecretProtector protector;
};

// Installs a picture and a Glintline library for one test.
class Libraries {
 public:
  // The parameters have the same names as the members, so without this-> the addresses passed on
  // would be those of the parameters, which end with the constructor.
  Libraries(QStringList images, QStringList glints) : images(std::move(images)), glints(std::move(glints)) {
    setImageLibrary(&this->images);
    setGlintLibrary(&this->glints);
  }
  ~Libraries() {
    setImageLibrary(nullptr);
    setGlintLibrary(nullptr);
  }
  TestLibrary images;
  TestLibrary glints;
};

}  // namespace

TEST(DatFieldDict, XmlKeepsOrderLineEndsAndTheFirstOfARepeatedKey) {
  OwnKey key;
  auto rec = emptyRecord();
  auto f = CDatFieldDict::create();
  f->init(rec.get(), "Site", "Site options");
  f->Dict().Add("zeta", "1");
  f->Dict().Add("alpha", "two\nlines");
  f->Dict().Add("mid", "<&>");
  const QString xml = written(*f);
  // Entries are written in the order they were added, not sorted, and the line feed inside a value
  // is written as it is. Reading is what turns it into a carriage return and line feed.
  EXPECT_EQ(xml, QStringLiteral("<Site><value key=\"zeta\">1</value>\r\n<value key=\"alpha\">two\nlines</value>\r\n"
                                "<value key=\"mid\">&lt;&amp;&gt;</value>\r\n</Site>\r\n"));

  auto other = CDatFieldDict::create();
  other->init(rec.get(), "Site", "Site options");
  // Reading replaces the contents, so this entry must be gone afterwards.
  other->Dict().Add("stale", "x");
  bool valid = false;
  EXPECT_TRUE(readBack(*other, "<Rec>" + xml + "</Rec>", &valid));
  EXPECT_TRUE(valid);
  EXPECT_EQ(other->Dict().Keys(), (QStringList{"zeta", "alpha", "mid"}));
  EXPECT_EQ(other->Dict().item("alpha").toString(), QStringLiteral("two\r\nlines"));
  // Neither filling the dictionary through Dict() nor reading it from XML is reported to the
  // record as a change.
  EXPECT_TRUE(rec->modified.isEmpty());

  EXPECT_TRUE(readBack(*other, "<Rec><Site><value key=\"a\">first</value><value key=\"a\">second</value></Site></Rec>",
                       &valid));
  EXPECT_EQ(other->Dict().Count(), 1);
  EXPECT_EQ(other->Dict().item("a").toString(), QStringLiteral("first"));
}

TEST(DatFieldDict, BackupRules) {
  // Each case starts from a=1 and b=2 with a backup taken. Keys added since then with an empty
  // value do not count as a change and are removed again, so the first case ends with a and b
  // only. A changed value, a removed key or a new key with a value does count.
  struct Case {
    const char* what;
    std::function<void(Dictionary&)> change;
    bool changed;
    QStringList keysAfter;
  } cases[] = {
      {"empty keys added", [](Dictionary& d) { d.Add("new1", ""), d.Add("new2", ""); }, false, {"a", "b"}},
      {"value changed", [](Dictionary& d) { d.setItem("b", "9"); }, true, {"a", "b"}},
      {"non-empty key added", [](Dictionary& d) { d.Add("c", "3"); }, true, {"a", "b", "c"}},
      {"key removed", [](Dictionary& d) { d.Remove("a"); }, true, {"b"}},
      {"nothing", [](Dictionary&) {}, false, {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto rec = emptyRecord();
    auto f = CDatFieldDict::create();
    f->init(rec.get(), "Site", "Site options");
    f->Dict().Add("a", "1");
    f->Dict().Add("b", "2");
    // The backup has to follow the two entries above, or they would themselves count as added keys
    // with values.
    f->MakeBackup();
    c.change(f->Dict());
    // The check does more than answer: it removes the new empty keys and reports the change to the
    // record, so the keys and the record are looked at after it.
    EXPECT_EQ(f->CheckIfChangedFromBackup(), c.changed);
    EXPECT_EQ(f->Dict().Keys(), c.keysAfter);
    EXPECT_EQ(rec->modified, c.changed ? QStringList{"Site"} : QStringList());
    EXPECT_EQ(rec->IsModified(), c.changed);
  }
}

TEST(DatFieldDict, DefaultResetAndSetters) {
  auto rec = emptyRecord();
  Dictionary def;
  // The default holds a number, but the field's copy of it holds the text "5".
  def.Add("n", 5);
  auto f = CDatFieldDict::create();
  f->init(rec.get(), "Opts", "Options", &def);
  EXPECT_EQ(f->Dict().item("n").toString(), QStringLiteral("5"));
  EXPECT_EQ(f->Dict().item("n").type(), Variant::Type::String);  // copies hold texts
  f->Dict().Add("x", "y");
  f->MakeBackup();
  // Reset goes back to the default, so x disappears, and it empties the backup as well.
  f->Reset();
  EXPECT_EQ(f->Dict().Keys(), QStringList{"n"});
  EXPECT_TRUE(f->backup().isEmpty());

  // Value let stores without the check; ValidateAndSet asks the record first.
  auto src = CDatFieldDict::create();
  // Without a record the field only carries a value to hand over.
  src->init(nullptr, "Opts", "Options");
  src->Dict().Add("k", "v");
  // From here on the record refuses every value it is asked about.
  rec->check = [](IDatField&, Variant&, bool& ok, QString& msg) { ok = false, msg = "Options refused"; };
  EXPECT_FALSE(f->ValidateAndSet(src->Value()));
  EXPECT_EQ(f->Dict().Keys(), QStringList{"n"});
  // letValue does not ask the record but still reports the change: modified gains Opts, while the
  // single refusal comes from the ValidateAndSet above.
  EXPECT_TRUE(f->letValue(src->Value()));
  EXPECT_EQ(f->Dict().Keys(), QStringList{"k"});
  EXPECT_EQ(rec->modified, QStringList{"Opts"});
  EXPECT_EQ(rec->invalid, QStringList{"Options refused"});
}

TEST(DatFieldDict, SecurityKeyIsStoredProtected) {
  OwnKey key;
  auto rec = emptyRecord();
  auto f = CDatFieldDict::create();
  f->init(rec.get(), "Site", "Site options");
  f->Dict().Add("yahoo_security_key", "s3cret-key");
  f->Dict().Add("other", "plain");
  const QString xml = written(*f);
  // Only the entry with this key is written protected; other entries stay readable.
  EXPECT_FALSE(xml.contains("s3cret-key"));
  EXPECT_TRUE(xml.contains("<value key=\"other\">plain</value>"));
  EXPECT_EQ(written(*f), xml);  // an unchanged key is written the same way again

  auto back = CDatFieldDict::create();
  back->init(rec.get(), "Site", "Site options");
  bool valid = false;
  ASSERT_TRUE(readBack(*back, "<Rec>" + xml + "</Rec>", &valid));
  EXPECT_EQ(back->Dict().item("yahoo_security_key").toString(), QStringLiteral("s3cret-key"));
  // Reading and writing again gives the same text, so saving without a change leaves the stored
  // key alone.
  EXPECT_EQ(written(*back), xml);

  // A key stored in the clear by an older version is taken as it stands.
  ASSERT_TRUE(readBack(*back, "<Rec><Site><value key=\"yahoo_security_key\">old</value></Site></Rec>", &valid));
  // The text is not in the protected form, so it is used directly and the read does not fail.
  EXPECT_EQ(back->Dict().item("yahoo_security_key").toString(), QStringLiteral("old"));

  // A key protected under another user's key stays as it was stored, so saving keeps it.
  QTemporaryDir otherDir;
  // This protector has a key file in another directory, so the installed one cannot open what it
  // protects.
  SecretProtector otherUser(otherDir.filePath("key"));
  const QString foreign = otherUser.protect("theirs");
  ASSERT_TRUE(readBack(*back, "<Rec><Site><value key=\"yahoo_security_key\">" + foreign + "</value></Site></Rec>",
                       &valid));
  // The stored text comes out unchanged, neither emptied nor protected a second time.
  EXPECT_TRUE(written(*back).contains(foreign));
}

TEST(DatPictureSets, ReadingKeepsNamesTheLibraryLacksAndReportsThem) {
  ky::test::TestRoot root;
  Libraries libs({"a.jpg", "b.jpg"}, {"g1"});
  auto rec = emptyRecord();
  auto imgs = CDatFieldImgSet::create();
  // The last argument makes the set mandatory. The Glintline set below leaves it out and is
  // optional, which decides what a missing element means at the end of this test.
  imgs->init(rec.get(), "Images", "Pictures", nullptr, QString(), QString(), true);
  auto glints = CDatFieldGlintSet::create();
  glints->init(rec.get(), "Glints", "Glintline pictures");

  bool valid = true;
  // The read itself succeeds although gone.jpg is not in the library. The missing picture is
  // reported in three ways: through valid, in a message to the record and in the log. The second
  // a.jpg is dropped.
  EXPECT_TRUE(readBack(*imgs, "<Rec><Images><image>a.jpg</image><image>gone.jpg</image><image>b.jpg</image>"
                              "<image>a.jpg</image></Images></Rec>",
                       &valid));
  EXPECT_FALSE(valid);
  EXPECT_EQ(imgs->names(), (QStringList{"a.jpg", "gone.jpg", "b.jpg"}));
  EXPECT_EQ(rec->invalid, QStringList{"Images not found: 'gone.jpg'"});
  EXPECT_EQ(root.logLines().filter("Image 'gone.jpg' not found.").size(), 1);
  // Saving keeps the name.
  EXPECT_EQ(written(*imgs), QStringLiteral("<Images><image>a.jpg</image>\r\n<image>gone.jpg</image>\r\n"
                                           "<image>b.jpg</image>\r\n</Images>\r\n"));

  EXPECT_TRUE(readBack(*glints, "<Rec><Glints><glint>g1</glint><glint>g2</glint></Glints></Rec>", &valid));
  EXPECT_EQ(rec->invalid.last(), QStringLiteral("Glintline images not found: 'g2'"));
  // A name is found with "z:" in front of it or without; the prefix with no name behind it matches
  // nothing.
  EXPECT_TRUE(glints->IsUsed("z:g1"));
  EXPECT_TRUE(glints->IsUsed("g1"));
  EXPECT_FALSE(glints->IsUsed("z:"));

  // Missing elements: the mandatory set fails, the optional one keeps what it holds.
  EXPECT_FALSE(readBack(*imgs, "<Rec/>", &valid));
  EXPECT_TRUE(readBack(*glints, "<Rec/>", &valid));
  // Both g1 and g2 are still there, and g2 counts even though the library does not have it.
  EXPECT_EQ(glints->count(), 2);
}

TEST(DatPictureSets, CheckReportsPicturesThatLeftTheLibraryAndKeepsThem) {
  Libraries libs({"a", "b", "c"}, {});
  auto rec = emptyRecord();
  auto imgs = CDatFieldImgSet::create();
  imgs->init(rec.get(), "Images", "Pictures");
  for (const char* n : {"a", "b", "c"}) EXPECT_TRUE(imgs->AddByName(n));
  // Reading keeps a name that the library lacks, but AddByName refuses it.
  EXPECT_FALSE(imgs->AddByName("zz"));
  EXPECT_TRUE(imgs->isValid());

  // The library is changed after the names were added, so pictures disappear while the set still
  // refers to them.
  libs.images.names = QStringList{"b"};
  EXPECT_FALSE(imgs->isValid());
  // Two missing pictures give the plural "Images ... are", a single one gives "Image ... is". The
  // names come in the order of the set.
  EXPECT_EQ(rec->invalid.last(), QStringLiteral("Images a, c are no longer available"));
  libs.images.names = QStringList{"a", "c"};
  EXPECT_FALSE(imgs->isValid());
  EXPECT_EQ(rec->invalid.last(), QStringLiteral("Image b is no longer available"));
  // Both checks failed, yet neither removed a name.
  EXPECT_EQ(imgs->names(), (QStringList{"a", "b", "c"}));

  auto glints = CDatFieldGlintSet::create();
  glints->init(rec.get(), "Glints", "Glintline pictures");
  // Unlike AddByName, Add takes a name that the library lacks; only the check below reports it.
  glints->Add("g", nullptr);
  EXPECT_FALSE(glints->isValid());
  EXPECT_EQ(rec->invalid.last(), QStringLiteral("Glintline image g is no longer available"));
}

TEST(DatPictureSets, EditingMembersTellTheRecord) {
  auto rec = emptyRecord();
  auto imgs = CDatFieldImgSet::create();
  imgs->init(rec.get(), "Images", "Pictures");
  imgs->Clear();  // even an empty set
  EXPECT_EQ(rec->modified, QStringList{"Images"});
  EXPECT_TRUE(rec->IsModified());
  EXPECT_TRUE(imgs->Add("p1", nullptr));
  EXPECT_FALSE(imgs->Add("p1", nullptr));
  EXPECT_TRUE(imgs->Add("p2", nullptr));
  EXPECT_TRUE(imgs->Add("p3", nullptr));
  EXPECT_FALSE(imgs->DelByName("nope"));
  // Clear and the three successful Add calls make four reports. The repeated p1 and the unknown
  // name changed nothing and reported nothing.
  EXPECT_EQ(rec->modified.size(), 4);

  QStringList walked;
  // GetNextImage takes no argument, so the set itself remembers the place of the walk. Two walks
  // over one set at the same time would disturb each other.
  for (auto* e = imgs->GetFirstImage(); e; e = imgs->GetNextImage()) walked << e->name;
  EXPECT_EQ(walked, (QStringList{"p1", "p2", "p3"}));

  auto copy = imgs->Copy();
  EXPECT_EQ(copy->Parent(), nullptr);
  // The copy has no record to tell, and removing p2 from it leaves the original at three.
  EXPECT_TRUE(copy->DelByName("p2"));
  EXPECT_EQ(imgs->count(), 3);
  // The new value replaces the set as a whole: p2 goes because the copy no longer has it.
  EXPECT_TRUE(imgs->ValidateAndSet(copy->Value()));
  EXPECT_EQ(imgs->names(), (QStringList{"p1", "p3"}));
}

TEST(DatFieldSiteInfo, AccountsAndTheirXml) {
  ky::test::TestRoot root;
  OwnKey key;
  auto rec = emptyRecord();
  auto f = CDatFieldSiteInfo::create();
  f->init(rec.get(), "SiteInfo", "Site accounts", nullptr, QString(), QString(), true);
  // Site 3 is added before site 1 on purpose, since the XML must list the sites by number.
  f->AddSiteInfo(3, "yuser", "pw3", "y@example.com", false);
  f->AddSiteInfo(1, "euser", "p\"w&1", "e@example.com", true);
  // AddSiteInfo does not tell the record, so a caller that edits accounts this way gets no
  // modified flag from it.
  EXPECT_TRUE(rec->modified.isEmpty());
  EXPECT_FALSE(rec->IsModified());

  QString user, pass, mail;
  bool seller = false;
  EXPECT_TRUE(f->GetSiteInfo(1, user, pass, mail, seller));
  EXPECT_EQ((QStringList{user, pass, mail}), (QStringList{"euser", "p\"w&1", "e@example.com"}));
  EXPECT_TRUE(seller);
  // There is no site 2. Besides returning false, the call empties all the results, which still
  // held the values of site 1.
  EXPECT_FALSE(f->GetSiteInfo(2, user, pass, mail, seller));
  EXPECT_EQ((QStringList{user, pass, mail}), (QStringList{"", "", ""}));
  EXPECT_FALSE(seller);

  const QString xml = written(*f);
  EXPECT_FALSE(xml.contains("pw3"));
  // In an attribute this password would appear escaped, so the escaped spelling is the one to look
  // for.
  EXPECT_FALSE(xml.contains("p&quot;w&amp;1"));
  EXPECT_LT(xml.indexOf("site=\"1\""), xml.indexOf("site=\"3\""));
  // The password is replaced by its protected form, which starts with a marker, while the user
  // name stays readable.
  EXPECT_TRUE(xml.contains("<SiteId site=\"1\" userid=\"euser\" passwd=\"jdpsec1:"));
  EXPECT_TRUE(xml.contains("email=\"e@example.com\" seller=\"true\"/>\r\n"));

  auto back = CDatFieldSiteInfo::create();
  back->init(rec.get(), "SiteInfo", "Site accounts");
  bool valid = true;
  ASSERT_TRUE(readBack(*back, "<Rec>" + xml + "</Rec>", &valid));
  EXPECT_TRUE(back->GetSiteInfo(1, user, pass, mail, seller));
  EXPECT_EQ(pass, QStringLiteral("p\"w&1"));
  EXPECT_EQ(back->sites(), (std::vector<int>{1, 3}));
  EXPECT_EQ(written(*back), xml);
  // Neither the password nor the user name may turn up in the log.
  for (const QString& line : root.logLines()) EXPECT_FALSE(line.contains("pw3") || line.contains("euser"));

  // An entry without email is an account with nothing in it; the next one reads whole.
  ASSERT_TRUE(readBack(*back,
                       "<Rec><SiteInfo><SiteId site=\"1\" userid=\"u\" passwd=\"p\"/>"
                       "<SiteId site=\"2\" userid=\"u2\" passwd=\"p2\" email=\"m2\"/></SiteInfo></Rec>",
                       &valid));
  // Site 1 is found, but without an email its user and password are dropped too. An incomplete
  // entry must not take values from its neighbour either.
  EXPECT_TRUE(back->GetSiteInfo(1, user, pass, mail, seller));
  EXPECT_EQ((QStringList{user, pass, mail}), (QStringList{"", "", ""}));
  EXPECT_FALSE(seller);
  EXPECT_TRUE(back->GetSiteInfo(2, user, pass, mail, seller));
  EXPECT_EQ((QStringList{user, pass, mail}), (QStringList{"u2", "p2", "m2"}));
  // The seller attribute is missing here, which reads as false.
  EXPECT_FALSE(seller);
  // Site 3 came from the earlier read, and a new read replaces all the accounts.
  EXPECT_FALSE(back->GetSiteInfo(3, user, pass, mail, seller));

  EXPECT_FALSE(readBack(*f, "<Rec/>", &valid));  // mandatory
  // Paste does report to the record, unlike AddSiteInfo and ReadXML, so this is the first entry in
  // modified.
  f->Paste(*back);
  EXPECT_EQ(rec->modified, QStringList{"SiteInfo"});
  EXPECT_TRUE(f->SameValue(*back));
}

// The site accounts and the security key follow the one rule of stored secrets: a
// value that does not open in this run is written back as it was stored, and a new
// value that cannot be protected leaves the protected form the field read (nothing
// when it read none), never the plain text.
TEST(DatStoredSecrets, ASecretThatCannotBeProtectedKeepsItsStoredForm) {
  ky::test::TestRoot root;
  QTemporaryDir dir;
  SecretProtector withKey(dir.filePath("key"));
  const QString damagedKey = dir.filePath("damaged.key");
  {
    QFile f(damagedKey);
    // The block ends the life of the QFile, which closes it, so the text is in the file before
    // noKey is given its path.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("too short for a key");
  }
  // Acts as a run without a usable key: it can neither open stored secrets nor protect new ones.
  SecretProtector noKey(damagedKey);
  // Declared after both protectors and so destroyed before them, which takes the installed address
  // away while they still exist, also when an ASSERT ends the test early.
  struct Restore {
    ~Restore() { setDatSecretProtector(nullptr); }
  } restore;
  // Both secrets are protected with the good key, so they are sound but cannot be opened while
  // noKey is installed.
  const QString storedSite = withKey.protect("old-site-pw");
  const QString storedKey = withKey.protect("old-security-key");
  const QString fileXml = "<Rec><SiteInfo><SiteId site=\"1\" userid=\"u\" passwd=\"" + storedSite +
                          "\" email=\"m\" seller=\"false\"/></SiteInfo><Site><value key=\"yahoo_security_key\">" +
                          storedKey + "</value></Site></Rec>";

  setDatSecretProtector(&noKey);
  auto rec = emptyRecord();
  auto accounts = CDatFieldSiteInfo::create();
  accounts->init(rec.get(), "SiteInfo", "Site accounts");
  auto options = CDatFieldDict::create();
  options->init(rec.get(), "Site", "Site options");
  bool valid = true;
  // Secrets that cannot be opened do not make the read fail.
  ASSERT_TRUE(readBack(*accounts, fileXml, &valid));
  ASSERT_TRUE(readBack(*options, fileXml, &valid));
  // Unchanged, they are written as they were stored.
  EXPECT_TRUE(written(*accounts).contains("passwd=\"" + storedSite + "\""));
  EXPECT_TRUE(written(*options).contains(">" + storedKey + "<"));
  // Changed in a run without the key: the stored forms stay.
  accounts->AddSiteInfo(1, "u", "new-site-pw", "m", false);
  options->Dict().setItem("yahoo_security_key", "new-security-key");
  // Both fields now hold new plain texts, but noKey cannot protect them, so the stored forms that
  // were read are written in their place.
  const QString accountsXml = written(*accounts);
  const QString optionsXml = written(*options);
  EXPECT_TRUE(accountsXml.contains("passwd=\"" + storedSite + "\"")) << accountsXml.toStdString();
  EXPECT_TRUE(optionsXml.contains(">" + storedKey + "<")) << optionsXml.toStdString();
  // A secret the fields never read is left out.
  accounts->AddSiteInfo(2, "v", "first-site-pw", "n", false);
  // This dictionary has read nothing from XML, so it has no stored form to fall back on.
  auto fresh = CDatFieldDict::create();
  fresh->init(rec.get(), "Fresh", "Site options");
  fresh->Dict().Add("yahoo_security_key", "first-security-key");
  const QString all = written(*accounts) + written(*fresh);
  // Only the password is left empty; the site and its user are still written.
  EXPECT_TRUE(all.contains("site=\"2\" userid=\"v\" passwd=\"\"")) << all.toStdString();
  // Either spelling of an empty element will do.
  EXPECT_TRUE(all.contains("<value key=\"yahoo_security_key\"></value>") ||
              all.contains("<value key=\"yahoo_security_key\"/>"))
      << all.toStdString();
  for (const char* plain : {"new-site-pw", "new-security-key", "first-site-pw", "first-security-key"}) {
    EXPECT_FALSE(all.contains(plain) || optionsXml.contains(plain)) << plain;
    for (const QString& line : root.logLines()) EXPECT_FALSE(line.contains(plain)) << line.toStdString();
  }

  // The next run with the key reads the old secrets back.
  setDatSecretProtector(&withKey);
  auto back = CDatFieldSiteInfo::create();
  back->init(rec.get(), "SiteInfo", "Site accounts");
  auto backOptions = CDatFieldDict::create();
  backOptions->init(rec.get(), "Site", "Site options");
  ASSERT_TRUE(readBack(*back, "<Rec>" + accountsXml + "</Rec>", &valid));
  ASSERT_TRUE(readBack(*backOptions, "<Rec>" + optionsXml + "</Rec>", &valid));
  QString user, pass, mail;
  bool seller = false;
  // The passwords set without the key are not kept: what comes back is the old pair that was
  // stored before.
  ASSERT_TRUE(back->GetSiteInfo(1, user, pass, mail, seller));
  EXPECT_EQ(pass, QStringLiteral("old-site-pw"));
  EXPECT_EQ(backOptions->Dict().item("yahoo_security_key").toString(), QStringLiteral("old-security-key"));
}
