#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "AppTestEnv.h"
#include "CatalogueTestFiles.h"
#include "TestRoot.h"
#include "app/CGblSiteList.h"
#include "app/CKyAppCfg.h"
#include "app/ISiteHost.h"
#include "app/UserDataFile.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/CUtlDebugOn.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrProfileItem.h"
#include "listings/CUsrProfileItemSite.h"
#include "listings/CUsrProfileList.h"

using namespace ky;

namespace {

// The plug-in host as the windows library installs it: every site but the
// storefront and eBay Motors gets its plug-in's defaults.
class FakeSiteHost : public ISiteHost {
 public:
  // The host registers its own address and the destructor clears it, so no pointer to a dead stack
  // object stays behind. Keep one alive at a time: the first to go would clear the registration
  // for both.
  FakeSiteHost() { setSiteHost(this); }
  ~FakeSiteHost() override { setSiteHost(nullptr); }
  bool setupProfileItemSiteDefault(const std::vector<SitePlugInName>& sites, IProfileSiteDefaults& item,
                                   QString&) override {
    // Counted once per call and not per site, so filling four sites in one go still gives 1.
    ++calls;
    for (const SitePlugInName& s : sites) {
      // A skipped site gets no dictionary, so its record keeps the field defaults.
      if (s.Id == QLatin1String("ky_sf") || s.Id == QLatin1String("ebaymotors")) continue;
      auto d = std::make_shared<Dictionary>();
      // The site's own id goes into the dictionary, which lets a test see that each record got its
      // own defaults and not a neighbour's, for example "plugin=ebay".
      d->setItem(QStringLiteral("plugin"), s.Id);
      item.setSiteDefaults(s.Id, d, 0, QStringLiteral("Blank Template"));
    }
    return true;
  }
  void initValidation(const std::vector<SitePlugInName>&) override {}
  void Validate(const QString&, std::shared_ptr<Dictionary>, bool& isValid, ISiteNotifier*, ObjectRef,
                const QString&) override {
    // Validation by plug-ins passes at once, so a refusal seen in these tests comes from the
    // profile's own checks.
    isValid = true;
  }
  int calls = 0;
};

// The category values 253 and 99 are the ones the category test relies on; changing them here
// breaks it.
const QByteArray kEbay = R"(<site num="1" id="ebay"><fullName>eBay</fullName><GUIClassName>KySiteEbay.Ebay</GUIClassName>
  <categories><cat name="Coins" value="253"/><cat name="Other" value="99"/></categories></site>)";
const QByteArray kMotors = R"(<site num="87" id="ebaymotors"><fullName>eBay Motors</fullName>
  <GUIClassName>KySiteEbayMotors.EbayMotors</GUIClassName><categories><cat name="Cars" value="6001"/></categories></site>)";
const QByteArray kYahoo = R"(<site num="3" id="yahoo"><fullName>Yahoo!</fullName><GUIClassName>KySiteYahoo.Yahoo</GUIClassName>
  <categories><cat name="Toys" value="t1"/></categories></site>)";
// Unlike the other three sites, this one has no GUIClassName element.
const QByteArray kStore = R"(<site num="78" id="ky_sf"><fullName>My Store</fullName><categories><cat name="Books" value="s1"/></categories></site>)";

class UsrProfileList : public ::testing::Test {
 protected:
  void SetUp() override {
    test::prepareAppTestEnv();
    setDebugSink(std::make_unique<CUtlDebugOn>());
    // The configuration must be set up before sites() is called, because the catalogue is built
    // with it.
    cfg = std::make_shared<CKyAppCfg>();
    cfg->init(root.filePath(QStringLiteral("JdPro")));
  }
  // A catalogue of the given site files (of ebay.xml, motors.xml, yahoo.xml, ky.xml), in that order.
  std::shared_ptr<CGblSiteList> sites(const QStringList& files) {
    // All four site files are written each time; the index alone decides which of them the
    // catalogue holds. With sites({"ebay.xml"}) the file yahoo.xml lies in the folder but is not
    // listed.
    const QString dir = root.filePath(QStringLiteral("sites"));
    test::writeTextFile(dir + QStringLiteral("/ebay.xml"), kEbay);
    test::writeTextFile(dir + QStringLiteral("/motors.xml"), kMotors);
    test::writeTextFile(dir + QStringLiteral("/yahoo.xml"), kYahoo);
    test::writeTextFile(dir + QStringLiteral("/ky.xml"), kStore);
    QByteArray index = "<sites>";
    // The order of the index entries matters, as the tests expect the site records of a profile in
    // this same order.
    for (const QString& f : files) index += "<site file=\"" + f.toUtf8() + "\"/>";
    test::writeTextFile(dir + QStringLiteral("/sites5.xml"), index + "</sites>");
    return std::make_shared<CGblSiteList>(root.path(), cfg);
  }
  std::shared_ptr<CUsrProfileList> list(std::shared_ptr<CGblSiteList> catalogue) {
    auto l = std::make_shared<CUsrProfileList>(std::move(catalogue));
    // Connected before the caller loads the list, so a save made during Load is counted too. Every
    // list made here adds to the same counter.
    QObject::connect(l.get(), &CUsrProfileList::ListChanged, [this] { ++writes; });
    return l;
  }
  QString file() const { return UserDataFile::dataDir() + QStringLiteral("/profile.dat"); }
  QString stream() const { return test::readDataStream(file(), QStringLiteral("profile"), QStringLiteral("profile.dat")); }
  // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
  // whatever file is there.
  void store(const QString& xml) {
    ASSERT_TRUE(test::writeDataStream(file(), QStringLiteral("profile"), QStringLiteral("profile.dat"), xml));
  }
  // The stored profiles: key=name:site ids, and the stored NextKey.
  QStringList storedProfiles(QString* nextKey = nullptr) const {
    const QByteArray text = stream().toUtf8();
    pugi::xml_document doc;
    // Text that does not parse gives one marker entry, so a comparison fails with a readable
    // message instead of looking like an empty list. In that case nextKey is left untouched.
    if (!doc.load_buffer(text.constData(), static_cast<size_t>(text.size()))) return {QStringLiteral("<no XML>")};
    // With another top element pugixml hands back an empty node. The loop below then finds
    // nothing, and the result is an empty list with an empty nextKey.
    const pugi::xml_node top = doc.child("ProfileList");
    if (nextKey) *nextKey = QString::fromUtf8(top.child("NextKey").text().get()).trimmed();
    QStringList out;
    for (pugi::xml_node p : top.children("ProfileItem")) {
      QStringList ids;
      for (pugi::xml_node s : p.children("ProfileItemSite")) ids << QString::fromUtf8(s.attribute("key").value());
      // An entry reads like "ProfileItem1=Shoes:ebay,yahoo". The name is trimmed, so blanks stored
      // around it do not show up here.
      out << QString::fromUtf8(p.attribute("key").value()) + QLatin1Char('=') +
                 QString::fromUtf8(p.child("Name").text().get()).trimmed() + QLatin1Char(':') + ids.join(QLatin1Char(','));
    }
    return out;
  }
  // A profile as stored, with one record per given site.
  static QString storedProfile(const char* key, const char* name, const QStringList& siteIds) {
    // Key and name go into the XML unescaped, so callers must pass text without markup characters.
    QString xml = QStringLiteral("<ProfileItem key=\"%1\"><Name>%2</Name><DateCreated>2024-05-01 10:00:00</DateCreated>")
                      .arg(QString::fromLatin1(key), QString::fromLatin1(name));
    // The values differ from the field defaults and carry the site id, so a record read from the
    // file can be told from a new one: for ebay the dictionary holds o=v-ebay, the template is
    // Mine and the duration 7. One arg() call fills every %1 in the text.
    for (const QString& id : siteIds)
      xml += QStringLiteral(
                 "<ProfileItemSite key=\"%1\"><Site>%1</Site><SiteSpecific><value key=\"o\">v-%1</value></SiteSpecific>"
                 "<CounterStyle>4</CounterStyle><template_name>Mine</template_name><Category></Category>"
                 "<Duration>7</Duration></ProfileItemSite>")
                 .arg(id);
    return xml + QStringLiteral("</ProfileItem>");
  }
  static QString storedList(int nextKey, const QString& profiles) {
    // The version 1 is not the one a save writes, so even a rewrite with equal profiles would
    // change the bytes of the file.
    return QStringLiteral("<ProfileList key=\"\" appVersion=\"1\"><NextKey>%1</NextKey>").arg(nextKey) + profiles +
           QStringLiteral("</ProfileList>");
  }

  // Declared first and so destroyed last, after the configuration that was set up with a path
  // inside it.
  test::TestRoot root;
  test::RecordedQuestions questions;
  std::shared_ptr<CKyAppCfg> cfg;
  // Number of ListChanged signals so far. Tests set it back to 0 after the first Load to count
  // only what follows.
  int writes = 0;
};

// Renders a dictionary as "key=value" pairs joined by semicolons, in the order the dictionary
// gives them. An empty one yields an empty text, which Qt treats as equal to QString().
QString dictText(const CDatFieldDict* d) {
  QStringList out;
  for (const auto& [k, v] : d->Dict()) out << k + QLatin1Char('=') + v.toString();
  return out.join(QLatin1Char(';'));
}

}  // namespace

// With no file present, Load asks the host once for the defaults of all sites, builds the default
// profile and saves it once.
TEST_F(UsrProfileList, AFreshRootGetsTheDefaultProfileWithOneRecordPerSite) {
  FakeSiteHost host;
  auto l = list(sites({"ebay.xml", "motors.xml", "yahoo.xml", "ky.xml"}));
  ASSERT_TRUE(l->Load());
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(host.calls, 1);
  EXPECT_TRUE(QFileInfo::exists(file()));
  QString nextKey;
  EXPECT_EQ(storedProfiles(&nextKey), QStringList{"ProfileItem0=Default Profile:ebay,ebaymotors,yahoo,ky_sf"});
  // The default profile used number 0, so the next one to hand out is 1.
  EXPECT_EQ(nextKey, QStringLiteral("1"));
  EXPECT_TRUE(stream().startsWith(QStringLiteral("<ProfileList key=\"\" appVersion=\"1.0.100\">")));

  const auto def = l->GetDefaultProfile();
  ASSERT_TRUE(def);
  EXPECT_TRUE(def->IsDefault());
  EXPECT_EQ(def->Name()->text(), QStringLiteral("Default Profile"));
  EXPECT_EQ(l->ProfileByName(QStringLiteral("Default Profile")), def);
  EXPECT_EQ(l->GetDefaultProfileKey(), QStringLiteral("ProfileItem0"));
  // The plug-ins' defaults, but not for the storefront and eBay Motors.
  EXPECT_EQ(dictText(def->ItemSiteById(QStringLiteral("ebay"))->SiteSpecific()), QStringLiteral("plugin=ebay"));
  EXPECT_EQ(dictText(def->ItemSiteById(QStringLiteral("yahoo"))->SiteSpecific()), QStringLiteral("plugin=yahoo"));
  EXPECT_EQ(dictText(def->ItemSiteById(QStringLiteral("ky_sf"))->SiteSpecific()), QString());
  EXPECT_EQ(dictText(def->ItemSiteById(QStringLiteral("ebaymotors"))->SiteSpecific()), QString());
  // The two sites the host skips show the same template name, because the field's own default is
  // also "Blank Template". Only the dictionaries checked above tell the two sources apart.
  for (const char* id : {"ebay", "ebaymotors", "yahoo", "ky_sf"}) {
    const auto rec = def->ItemSiteById(QString::fromLatin1(id));
    EXPECT_EQ(rec->site()->text(), QString::fromLatin1(id));
    EXPECT_EQ(rec->TemplateName()->text(), QStringLiteral("Blank Template"));
    EXPECT_EQ(rec->CounterStyle()->number(), 0);
  }
  EXPECT_TRUE(questions.entries().empty());
  EXPECT_TRUE(root.questions.isEmpty());

  // The next start reads it back unchanged and writes nothing.
  const QByteArray before = test::fileBytes(file());
  auto again = list(l->siteCatalogue());
  // The counter still holds the save of the first list, so it is cleared before the second one
  // loads.
  writes = 0;
  again->Load();
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(test::fileBytes(file()), before);
  ASSERT_TRUE(again->GetDefaultProfile());
  EXPECT_TRUE(again->GetDefaultProfile()->IsDefault());
  EXPECT_EQ(again->GetDefaultProfile()->siteKeys(), (QStringList{"ebay", "ebaymotors", "yahoo", "ky_sf"}));
  // This value came from the host at the first start; finding it again shows that it went through
  // the file.
  EXPECT_EQ(dictText(again->GetDefaultProfile()->ItemSiteById(QStringLiteral("yahoo"))->SiteSpecific()),
            QStringLiteral("plugin=yahoo"));
}

// NewItem takes a number from NextKey at once, while the profile enters the list and the file only
// with CommitAdd.
TEST_F(UsrProfileList, NewProfilesTakeTheNextKeysAndJoinOnlyWhenCommitted) {
  FakeSiteHost host;
  auto l = list(sites({"ebay.xml", "yahoo.xml"}));
  l->Load();
  const auto p1 = l->NewItem(false, false);
  // True as the first argument makes the new profile start with the values of the default one.
  const auto p2 = l->NewItem(true, false);
  EXPECT_EQ(p1->key(), QStringLiteral("ProfileItem1"));
  EXPECT_EQ(p2->key(), QStringLiteral("ProfileItem2"));
  EXPECT_FALSE(p1->IsDefault());
  // Load left NextKey at 1 and the two calls took 1 and 2, although the list still counts a single
  // profile.
  EXPECT_EQ(l->NextKey()->number(), 3);
  EXPECT_EQ(l->count(), 1);
  EXPECT_EQ(l->ProfileByKey(QStringLiteral("ProfileItem1")), nullptr);
  // The copy of the default takes its values; the plain one the field defaults.
  EXPECT_EQ(dictText(p2->ItemSiteById(QStringLiteral("ebay"))->SiteSpecific()), QStringLiteral("plugin=ebay"));
  EXPECT_EQ(dictText(p1->ItemSiteById(QStringLiteral("ebay"))->SiteSpecific()), QString());
  EXPECT_EQ(p1->siteKeys(), (QStringList{"ebay", "yahoo"}));

  writes = 0;
  p1->Name()->setValue(QStringLiteral("Shoes"));
  ASSERT_TRUE(p1->CommitAdd());
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(l->ProfileByName(QStringLiteral("Shoes")), p1);
  QString nextKey;
  EXPECT_EQ(storedProfiles(&nextKey),
            (QStringList{"ProfileItem0=Default Profile:ebay,yahoo", "ProfileItem1=Shoes:ebay,yahoo"}));
  // The stored counter is 3 though the highest stored key is ProfileItem1: number 2 went to the
  // profile that was never committed, and the gap stays.
  EXPECT_EQ(nextKey, QStringLiteral("3"));

  // A deleted key is never given again.
  ASSERT_TRUE(p1->CommitDelete());
  EXPECT_EQ(l->ProfileByName(QStringLiteral("Shoes")), nullptr);
  // Neither 1, which was deleted, nor 2, which was never added, comes back.
  EXPECT_EQ(l->NewItem(false, false)->key(), QStringLiteral("ProfileItem3"));
}

// Validate checks the name against the other profiles of the list, while the length limit is
// enforced earlier, when the field is set.
TEST_F(UsrProfileList, TheNameMustBeSetShortAndNotAnotherProfiles) {
  FakeSiteHost host;
  auto l = list(sites({"ebay.xml"}));
  l->Load();
  const auto shoes = l->NewItem(false, false);
  shoes->Name()->setValue(QStringLiteral("Shoes"));
  shoes->CommitAdd();
  // Names are compared without surrounding blanks but with regard to case: " Shoes " clashes with
  // "Shoes", whereas "shoes" is a different name.
  struct Case {
    QString name;
    bool valid;
    QString message;
  } cases[] = {
      {QStringLiteral(" Shoes "), false, QStringLiteral("Name is already in use by another profile")},
      {QStringLiteral("Default Profile"), false, QStringLiteral("Name is already in use by another profile")},
      {QString(), false, QStringLiteral("Name should not be empty.")},
      {QStringLiteral("shoes"), true, QString()},
      {QStringLiteral("Boots"), true, QString()},
  };
  for (const Case& c : cases) {
    // These profiles are never committed, so an accepted name such as "Boots" does not become a
    // clash for a later case.
    const auto p = l->NewItem(false, false);
    QStringList messages;
    // Connected before the name is set, so the expected single message covers both setting the
    // field and validating the profile.
    QObject::connect(p.get(), &CUsrProfileItem::FieldInvalid,
                     [&](IDatField* f, const QString& m) { messages << f->key() + QStringLiteral(": ") + m; });
    p->Name()->setValue(c.name);
    EXPECT_EQ(p->Validate(), c.valid) << c.name.toStdString();
    EXPECT_EQ(messages, c.valid ? QStringList() : QStringList{QStringLiteral("Name: ") + c.message}) << c.name.toStdString();
  }
  // A profile's own name is no clash, nor is it for the editor's copy of it.
  EXPECT_TRUE(shoes->Validate());
  const auto copy = std::dynamic_pointer_cast<CUsrProfileItem>(shoes->Copy());
  ASSERT_TRUE(copy);
  // The copy belongs to no list, yet it must still know the names of the other profiles, as the
  // refusal below shows.
  EXPECT_EQ(copy->list(), nullptr);
  EXPECT_TRUE(copy->Validate());
  // The trailing blank does not get the name past the check.
  copy->Name()->setValue(QStringLiteral("Default Profile "));
  EXPECT_FALSE(copy->Validate());

  // 46 characters are refused by the field itself.
  const auto p = l->NewItem(false, false);
  QStringList messages;
  QObject::connect(p.get(), &CUsrProfileItem::FieldInvalid, [&](IDatField*, const QString& m) { messages << m; });
  // Refused on setting, without a call to Validate. The limit is 45 characters: 46 fail here and
  // 45 pass below.
  EXPECT_FALSE(p->Name()->setValue(QString(46, QLatin1Char('x'))));
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Name"))) << messages[0].toStdString();
  EXPECT_TRUE(p->Name()->setValue(QString(45, QLatin1Char('x'))));
}

// The stored default profile has the sites gone and ebay, the catalogue has ebay and yahoo.
// Loading adapts the objects in memory and leaves the file as it is; the first commit then writes
// the adapted state.
TEST_F(UsrProfileList, ReadingFollowsTheCatalogueAndTheFileKeepsItsRecordsUntilTheNextSave) {
  FakeSiteHost host;
  store(storedList(2, storedProfile("ProfileItem0", "Default Profile", {"gone", "ebay"}) +
                          storedProfile("ProfileItem1", "Shoes", {"ebay"})));
  const QByteArray before = test::fileBytes(file());
  auto l = list(sites({"ebay.xml", "yahoo.xml"}));
  ASSERT_TRUE(l->Load());
  // Reading an existing file does not ask the plug-in host, so a site added by the catalogue
  // starts with the field defaults and not with plug-in values.
  EXPECT_EQ(host.calls, 0);
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(test::fileBytes(file()), before);
  ASSERT_EQ(l->count(), 2);
  const auto def = l->GetDefaultProfile();
  ASSERT_TRUE(def);
  EXPECT_TRUE(def->IsDefault());
  EXPECT_FALSE(l->ProfileByKey(QStringLiteral("ProfileItem1"))->IsDefault());
  // The unknown site is dropped and the missing one added, in catalogue order.
  EXPECT_EQ(def->siteKeys(), (QStringList{"ebay", "yahoo"}));
  EXPECT_EQ(def->ItemSiteById(QStringLiteral("gone")), nullptr);
  // The stored record keeps its values; the new site has the field defaults.
  const auto ebay = def->ItemSiteById(QStringLiteral("ebay"));
  EXPECT_EQ(ebay->TemplateName()->text(), QStringLiteral("Mine"));
  EXPECT_EQ(ebay->Duration()->number(), 7);
  EXPECT_EQ(dictText(ebay->SiteSpecific()), QStringLiteral("o=v-ebay"));
  const auto yahoo = def->ItemSiteById(QStringLiteral("yahoo"));
  EXPECT_EQ(yahoo->TemplateName()->text(), QStringLiteral("Blank Template"));
  EXPECT_EQ(dictText(yahoo->SiteSpecific()), QString());
  // Site ids are looked up with regard to case.
  EXPECT_EQ(def->ItemSiteById(QStringLiteral("EBAY")), nullptr);

  // Found under a new name once the list has committed.
  const auto shoes = l->ProfileByName(QStringLiteral("Shoes"));
  ASSERT_TRUE(shoes);
  shoes->Name()->setValue(QStringLiteral("Boots"));
  // Setting the field alone does not update the lookup by name; that happens with CommitModify.
  EXPECT_EQ(l->ProfileByName(QStringLiteral("Boots")), nullptr);
  ASSERT_TRUE(shoes->CommitModify());
  EXPECT_EQ(l->ProfileByName(QStringLiteral("Boots")), shoes);
  EXPECT_EQ(l->ProfileByName(QStringLiteral("Shoes")), nullptr);
  // The whole list is written, not just the renamed profile, so the default profile loses its
  // record for gone and both profiles gain one for yahoo.
  EXPECT_EQ(storedProfiles(), (QStringList{"ProfileItem0=Default Profile:ebay,yahoo", "ProfileItem1=Boots:ebay,yahoo"}));
}

TEST_F(UsrProfileList, AGroupOfWorkWritesOnceAtItsEnd) {
  FakeSiteHost host;
  auto l = list(sites({"ebay.xml"}));
  l->Load();
  writes = 0;
  // From here commits only mark the list as needing a save. EndGroupWork must follow, since it
  // does the writing.
  l->StartGroupWork();
  for (const char* name : {"A", "B", "C"}) {
    const auto p = l->NewItem(false, false);
    p->Name()->setValue(QString::fromLatin1(name));
    p->CommitAdd();
  }
  // Committing a single site record also leads to a save of the whole list, and the group holds
  // that back as well.
  l->GetDefaultProfile()->ItemSiteById(QStringLiteral("ebay"))->CommitModify();
  EXPECT_EQ(writes, 0);
  EXPECT_TRUE(l->savePending());
  l->EndGroupWork();
  EXPECT_EQ(writes, 1);
  // The default profile and A, B and C.
  EXPECT_EQ(storedProfiles().size(), 4);
}

// Setting a field runs its check at once: a refused value leaves the old one in place and reports
// a message. Cleaning puts a record back to its defaults while it stays tied to its site.
TEST_F(UsrProfileList, SiteRecordsCheckTheirSiteAndCategoryAndCleanUp) {
  FakeSiteHost host;
  auto l = list(sites({"ebay.xml", "yahoo.xml"}));
  l->Load();
  const auto rec = l->GetDefaultProfile()->ItemSiteById(QStringLiteral("ebay"));
  QStringList invalid, modified;
  // The callbacks refer to the two local lists, so the record must not be changed once those are
  // gone.
  rec->setOnFieldInvalid([&](IDatField* f, const QString& m) { invalid << f->key() + QStringLiteral(": ") + m; });
  rec->setOnFieldModified([&](IDatField* f) { modified << f->key(); });

  EXPECT_FALSE(rec->site()->setValue(QStringLiteral("nowhere")));
  EXPECT_FALSE(rec->site()->setValue(QString()));
  // The value has to be among the categories of the record's own site; for ebay these are 253 and
  // 99.
  EXPECT_FALSE(rec->Category()->setValue(QStringLiteral("12345")));
  EXPECT_TRUE(rec->Category()->setValue(QStringLiteral("253")));
  // The second category is not looked up in the catalogue, so free text is accepted.
  EXPECT_TRUE(rec->SecondCategory()->setValue(QStringLiteral("anything")));
  // An empty category is allowed, while an empty site is not.
  EXPECT_TRUE(rec->Category()->setValue(QString()));
  EXPECT_EQ(invalid, (QStringList{"Site: Invalid site 'nowhere'", "Site: Site must be set",
                                  "Category: Category is invalid for eBay"}));
  EXPECT_EQ(rec->site()->text(), QStringLiteral("ebay"));

  // Every field is given a value other than its default, so that cleaning has something to change
  // in each. The second category still holds "anything" from above.
  rec->Category()->setValue(QStringLiteral("99"));
  rec->Duration()->setValue(7);
  rec->CounterStyle()->setValue(3);
  rec->TemplateName()->setValue(QStringLiteral("Mine"));
  for (CDatFieldDict* d : {rec->SiteSpecific(), rec->ItemSpecific(), rec->ItemSpecific1(), rec->ItemSpecific2()})
    d->Dict().setItem(QStringLiteral("k"), QStringLiteral("v"));
  // Forgets the changes made by the setup, leaving only what the cleaning itself reports.
  modified.clear();
  rec->CleanProfileItemSite();
  EXPECT_EQ(rec->TemplateName()->text(), QStringLiteral("Blank Template"));
  EXPECT_EQ(rec->Category()->text(), QString());
  EXPECT_EQ(rec->SecondCategory()->text(), QString());
  EXPECT_EQ(rec->CounterStyle()->number(), 0);
  EXPECT_EQ(rec->Duration()->number(), 0);
  for (CDatFieldDict* d : {rec->SiteSpecific(), rec->ItemSpecific(), rec->ItemSpecific1(), rec->ItemSpecific2()})
    EXPECT_TRUE(d->Dict().isEmpty());
  // Fields are reported in the order they are cleaned. The four dictionaries are emptied too, but
  // without a report.
  EXPECT_EQ(modified, (QStringList{"template_name", "Category", "SecondCategory", "CounterStyle", "Duration"}));
}

// A file that cannot be read is never written over: it is put aside, the user is
// told where, and the profiles start again from a new default profile.
TEST_F(UsrProfileList, AnUnreadableFileIsKeptAsideAndANewDefaultProfileIsMade) {
  FakeSiteHost host;
  const auto catalogue = sites({"ebay.xml"});
  // The cases fail at different depths: the container cannot be opened, the XML inside a good
  // container breaks off, or the XML is complete but has a different top element.
  struct Case {
    const char* what;
    std::function<void()> damage;
  } cases[] = {
      {"not a compound file", [&] { test::putFileBytes(file(), QByteArray("this is no compound file at all\n").repeated(40)); }},
      {"no record in the stream", [&] { store(QStringLiteral("<ProfileList key=\"\"><NextKey>3</Next")); }},
      {"another record", [&] { store(QStringLiteral("<partners key=\"\"/>")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(file());
    // The name for the damaged file must be free in every round, or the later cases would get a
    // numbered one.
    QFile::remove(file() + QStringLiteral(".damaged"));
    c.damage();
    const QByteArray damaged = test::fileBytes(file());
    // The recorded questions pile up over the rounds, so each round checks that exactly one was
    // added.
    const qsizetype asked = root.questions.size();
    auto l = list(catalogue);
    // Load still reports success, because a new default profile has taken the place of the
    // unreadable one.
    ASSERT_TRUE(l->Load());
    EXPECT_EQ(l->keptAsidePath(), file() + QStringLiteral(".damaged"));
    EXPECT_EQ(test::fileBytes(file() + QStringLiteral(".damaged")), damaged);
    // Numbering starts again at 0; the NextKey of 3 in the broken text is not taken over.
    EXPECT_EQ(storedProfiles(), QStringList{"ProfileItem0=Default Profile:ebay"});
    ASSERT_TRUE(l->GetDefaultProfile());
    ASSERT_EQ(root.questions.size(), asked + 1);
    EXPECT_TRUE(root.questions.back().contains(file() + QStringLiteral(".damaged"))) << root.questions.back().toStdString();
  }
  // A second damaged file does not take the place of the first one put aside.
  test::putFileBytes(file(), QByteArray("again no compound file\n").repeated(40));
  const QByteArray first = test::fileBytes(file() + QStringLiteral(".damaged"));
  auto l = list(catalogue);
  l->Load();
  // With ".damaged" taken, a number is added to the name, and the earlier file keeps its bytes.
  EXPECT_EQ(l->keptAsidePath(), file() + QStringLiteral(".damaged2"));
  EXPECT_EQ(test::fileBytes(file() + QStringLiteral(".damaged")), first);
  EXPECT_EQ(storedProfiles(), QStringList{"ProfileItem0=Default Profile:ebay"});
}
