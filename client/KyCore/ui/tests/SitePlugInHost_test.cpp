/*
 * Tests how site plug-ins are found, refused, loaded and used, with a fake plug-in copied into a
 * temporary folder for each test. The fixture points the host at that folder and allows the fake's
 * ProgID; the tests then create controls directly, or go through the validation form and the
 * profile defaults that build on the same host. Small recording classes turn each callback into a
 * line of text, so that order and content can be compared at once. Refusals are checked through
 * the returned error, the log and the files mapped into the process.
 */
#include "ui/SitePlugInHost.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

#include "SitePlugInHostTestAccess.h"
#include "TestRoot.h"
#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/CKyAppConst.h"
#include "app/IProfileSiteDefaults.h"
#include "app/ISite.h"
#include "app/ISiteHost.h"
#include "app/ISiteNotifier.h"
#include "app/ISitePlugInList.h"
#include "app/KyGlobals.h"
#include "ui/CoreWindows.h"
#include "ui/SiteHostBridge.h"
#include "ui/frmSiteSpecificValidation.h"
#include "TestPaths.h"

using namespace ky;

namespace {

// Collects what a plug-in reports, one line per call.
class Notes : public ISiteNotifier {
 public:
  // A line holds the field's key, the label's object name and the message, as in "invalid fake_qty
  // lblQty ..."; a call without a label is written with "-" in its place.
  void DataInvalid(const QString& Name, QObject* label, const QString& msg) override {
    lines << QStringLiteral("invalid %1 %2 %3").arg(Name, label ? label->objectName() : QStringLiteral("-"), msg);
  }
  void DataClear(QObject* label) override {
    lines << QStringLiteral("clear ") + (label ? label->objectName() : QStringLiteral("-"));
  }
  QStringList lines;
};

// Stands in for the application's site list, so that a test decides which sites there are and in
// which order they come.
class SiteCatalogue : public KyObject, public ISitePlugInList {
 public:
  explicit SiteCatalogue(std::vector<SitePlugInName> sites) : m_sites(std::move(sites)) {}
  QString typeName() const override { return QStringLiteral("SiteCatalogue"); }
  std::vector<SitePlugInName> SitePlugIns() const override { return m_sites; }

 private:
  std::vector<SitePlugInName> m_sites;
};

class ProfileDefaults : public IProfileSiteDefaults {
 public:
  void setSiteDefaults(const QString& siteId, std::shared_ptr<Dictionary> d, int counterStyle,
                       const QString& templateName) override {
    // One line per site: id, keys in dictionary order, quantity, counter style and template, as in
    // "ebay fake_title,fake_qty 1 0 Blank Template". A missing dictionary shows as "none" with an
    // empty quantity.
    lines << QStringLiteral("%1 %2 %3 %4 %5")
                 .arg(siteId, d ? d->Keys().join(QLatin1Char(',')) : QStringLiteral("none"))
                 .arg(d ? d->item(QStringLiteral("fake_qty")).toString() : QString())
                 .arg(counterStyle)
                 .arg(templateName);
  }
  QStringList lines;
};

// The quantity is text, so that a test can also pass something that is no number, such as "x".
std::shared_ptr<Dictionary> dict(const QString& title, const QString& qty) {
  auto d = std::make_shared<Dictionary>();
  d->setItem(QStringLiteral("fake_title"), title);
  d->setItem(QStringLiteral("fake_qty"), qty);
  return d;
}

// Whether a file is mapped into this process (a library that was loaded).
bool mapped(const QString& path) {
  // Linux lists the path of each file mapped into the process here, which shows whether a library
  // was loaded without calling into it.
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return false;
  return QString::fromLocal8Bit(maps.readAll()).contains(path);
}

// Both texts must stand on the same error line; two separate lines that hold one each do not
// count.
bool logHas(const test::TestRoot& root, const QString& a, const QString& b) {
  for (const QString& line : root.logLines())
    if (line.contains(QLatin1String(" ERR ")) && line.contains(a) && line.contains(b)) return true;
  return false;
}

// Each test gets its own temporary folder with two neighbours: "siteplugins", which the host
// searches, and "elsewhere", for files it must not accept.
class SitePlugInHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("siteplugins")));
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("elsewhere")));
    m_folder = m_dir.filePath(QStringLiteral("siteplugins"));
    // A copy is used because tests move the file and put others beside it, which must not touch
    // the built plug-in.
    ASSERT_TRUE(QFile::copy(ky::test::binaryPath(FAKE_SITE_PLUGIN), plugInPath(QStringLiteral("KySiteFake"))));
    SitePlugInHostTestAccess::setFolder(m_folder);
    // Links the ProgID to a file's base name. The ProgID is refused without such an entry, even
    // when the file lies in the folder.
    SitePlugInHostTestAccess::allow(QStringLiteral("KySiteFake.Fake"), QStringLiteral("KySiteFake"));
  }
  void TearDown() override {
    // The folder, the allowed ProgIDs, the site list factory and the application outlive a single
    // test, so they are put back here for the next one.
    SitePlugInHostTestAccess::reset();
    AppMembers::setFactory(AppMember::SiteList, {});
    KyGlobals::KyAppCleanup();
  }
  QString plugInPath(const QString& base) const {
    // Goes through the host's own naming, so the copies carry exactly the file names it looks for.
    return QDir(m_folder).filePath(SitePlugInHost::plugInFileName(base));
  }
  // Creation that must be refused: no control, the user's message, and a log line
  // naming the ProgID and the reason.
  void expectRefused(const QString& progId, const QString& reason) {
    // The user's message is the same for each refusal, so the reason can be told from the log
    // alone. On a mismatch the whole log is printed.
    QString error;
    QWidget* control = SitePlugInHost::createControl(progId, QStringLiteral("site"), &m_form, &error);
    EXPECT_EQ(control, nullptr) << progId.toStdString();
    EXPECT_EQ(error, KyGlobals::KyAppConst().MSG_NO_SITE()) << progId.toStdString();
    EXPECT_TRUE(logHas(m_root, progId, reason)) << progId.toStdString() << " / " << reason.toStdString() << "\n"
                                                << m_root.logLines().join(QLatin1Char('\n')).toStdString();
  }

  test::TestRoot m_root;
  CoreWindows m_windows;
  QTemporaryDir m_dir;
  QString m_folder;
  // Parent of the controls the tests create, so they are deleted with it. As the last member it is
  // destroyed first, while the windows and the temporary folder still exist.
  QWidget m_form;
};

}  // namespace

TEST_F(SitePlugInHostTest, LoadsTheFakePlugInByProgIdAndItsMessagesReachTheNotifier) {
  // Filled beforehand to show that a successful creation empties it.
  QString error = QStringLiteral("left over");
  // ProgIDs are matched without regard to letter case.
  QWidget* control = SitePlugInHost::createControl(QStringLiteral("kysitefake.FAKE"), QStringLiteral("fake"), &m_form,
                                                   &error);
  ASSERT_NE(control, nullptr) << m_root.logLines().join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(error.isEmpty());
  // The site id passed to createControl becomes the control's object name.
  EXPECT_EQ(control->objectName(), QStringLiteral("fake"));
  EXPECT_EQ(control->parentWidget(), &m_form);
  ISite* site = SitePlugInHost::siteOf(control);
  ASSERT_NE(site, nullptr);

  // A good dictionary: every field reported valid, the values read back through the controls.
  auto good = dict(QStringLiteral("  Brass lamp "), QStringLiteral("3"));
  // The fake keeps the dictionary given here and writes to it in ReadForm, which is why the
  // trimmed title can be read from good further down.
  site->init(good, nullptr, QStringLiteral("collectibles"));
  EXPECT_EQ(site->categoryType(), QStringLiteral("collectibles"));
  site->FillForm();
  bool valid = true;
  Notes notes;
  site->ReadForm(valid, &notes);
  EXPECT_TRUE(valid);
  EXPECT_EQ(notes.lines, (QStringList{QStringLiteral("clear lblTitle"), QStringLiteral("clear lblQty")}));
  EXPECT_EQ(good->item(QStringLiteral("fake_title")).toString(), QStringLiteral("Brass lamp"));

  // A bad one: each field's complaint with its key, its label control and its text.
  auto bad = dict(QString(), QStringLiteral("100"));
  // valid is still true from the first reading, so the false below comes from this one. The title
  // is empty, and 100 is one above the highest quantity allowed.
  site->init(bad, nullptr, QString());
  site->FillForm();
  Notes complaints;
  site->ReadForm(valid, &complaints);
  EXPECT_FALSE(valid);
  EXPECT_EQ(complaints.lines,
            (QStringList{QStringLiteral("invalid fake_title lblTitle Title is required"),
                         QStringLiteral("invalid fake_qty lblQty Quantity must be a whole number from 1 to 99")}));
}

TEST_F(SitePlugInHostTest, ProgIdsOutsideTheShippedListAndMissingFilesAreRefusedAndLogged) {
  expectRefused(QStringLiteral("KySiteEvil.Evil"), QStringLiteral("not a site plug-in of this program"));
  // The storefront has no plug-in of ours.
  expectRefused(QStringLiteral("KySiteKy.Ky"), QStringLiteral("not a site plug-in of this program"));
  // A path in place of a ProgID is no ProgID either.
  expectRefused(ky::test::binaryPath(FAKE_SITE_PLUGIN), QStringLiteral("not a site plug-in of this program"));
  // Shipped, but its file is not in the plug-in folder.
  expectRefused(QStringLiteral("KySiteEbay.Ebay"), QStringLiteral("no file"));
}

TEST_F(SitePlugInHostTest, APlugInFileOutsideThePlugInFolderIsRefusedAndNotLoaded) {
  const QString outside = QDir(m_dir.filePath(QStringLiteral("elsewhere"))).filePath(QStringLiteral("KySiteFake.so"));
  // Moved and not copied, so that the plug-in folder is left without the file.
  ASSERT_TRUE(QFile::rename(plugInPath(QStringLiteral("KySiteFake")), outside));

  // Only outside: the folder has no such file.
  expectRefused(QStringLiteral("KySiteFake.Fake"), QStringLiteral("no file"));

  // A link in the folder that leads outside it.
  ASSERT_TRUE(QFile::link(outside, plugInPath(QStringLiteral("KySiteFake"))));
  // The name in the folder is right this time, so the refusal has to come from where the link
  // leads.
  expectRefused(QStringLiteral("KySiteFake.Fake"), QStringLiteral("lies outside the plug-in folder"));
  // The process map shows the real file and not the link, so the target's path is the one to look
  // for.
  EXPECT_FALSE(mapped(outside));
}

TEST_F(SitePlugInHostTest, TheMetadataIsCheckedBeforeTheLibraryIsLoaded) {
  // The fake plug-in again, asked for a ProgID its metadata does not list.
  ASSERT_TRUE(QFile::copy(ky::test::binaryPath(FAKE_SITE_PLUGIN), plugInPath(QStringLiteral("KySiteOther"))));
  // With the ProgID allowed and the file in place, the metadata is what is left to refuse it.
  SitePlugInHostTestAccess::allow(QStringLiteral("KySiteOther.Other"), QStringLiteral("KySiteOther"));
  expectRefused(QStringLiteral("KySiteOther.Other"), QStringLiteral("does not make this ProgID"));
  // The copy has a path of its own, so a KySiteFake library loaded by another test cannot be
  // mistaken for it.
  EXPECT_FALSE(mapped(plugInPath(QStringLiteral("KySiteOther"))));

  // A plug-in of an earlier contract (its metadata lists the fake's ProgID).
  ASSERT_TRUE(QFile::copy(ky::test::binaryPath(OLD_CONTRACT_PLUGIN), plugInPath(QStringLiteral("KySiteOld"))));
  // Starts the allowed list afresh, so that KySiteFake.Fake now leads to the KySiteOld file; the
  // folder has to be set again after the reset.
  SitePlugInHostTestAccess::reset();
  SitePlugInHostTestAccess::setFolder(m_folder);
  SitePlugInHostTestAccess::allow(QStringLiteral("KySiteFake.Fake"), QStringLiteral("KySiteOld"));
  // The expected reason is the contract identifier, which shows that the version was refused and
  // not the ProgID.
  expectRefused(QStringLiteral("KySiteFake.Fake"), QStringLiteral("net.quendal.JdPro.ISitePlugIn/0"));
  EXPECT_FALSE(mapped(plugInPath(QStringLiteral("KySiteOld"))));

  // Not a plug-in at all.
  QFile junk(plugInPath(QStringLiteral("KySiteJunk")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a library\n");
  // Closing writes the buffered text out before the host opens the file.
  junk.close();
  SitePlugInHostTestAccess::allow(QStringLiteral("KySiteJunk.Junk"), QStringLiteral("KySiteJunk"));
  expectRefused(QStringLiteral("KySiteJunk.Junk"), QStringLiteral("is not a plug-in"));
}

TEST_F(SitePlugInHostTest, TheValidationFormLoadsTheCatalogueSitesAndValidatesWithThem) {
  // The catalogue's order; eBay's plug-in is not in the folder, so loading stops
  // there and the site after it stays unloaded.
  AppMembers::setFactory(AppMember::SiteList, [](CKyApp&) -> ObjectRef {
    // Yahoo uses the fake plug-in, which would load. Its absence from the loaded sites therefore
    // shows that init stopped at eBay, and not that yahoo failed too.
    return std::make_shared<SiteCatalogue>(std::vector<SitePlugInName>{
        {78, QStringLiteral("ky_sf"), QStringLiteral("KySiteKy.Ky")},
        {99, QStringLiteral("fake"), QStringLiteral("KySiteFake.Fake")},
        {1, QStringLiteral("ebay"), QStringLiteral("KySiteEbay.Ebay")},
        {3, QStringLiteral("yahoo"), QStringLiteral("KySiteFake.Fake")}});
  });
  // The factory has to be set before this call, since the form takes its sites from the
  // application's list.
  KyGlobals::KyApp().InitFormForSiteSpecificValidation();
  ASSERT_NE(m_windows.siteHost().validationForm(), nullptr);
  EXPECT_EQ(m_windows.siteHost().validationForm()->loadedSites(), QStringList{QStringLiteral("fake")});
  EXPECT_FALSE(m_windows.siteHost().validationForm()->isVisible());
  EXPECT_TRUE(logHas(m_root, QStringLiteral("frmSiteSpecificValidation-init: "), QStringLiteral("ebay")));

  bool valid = true;
  Notes notes;
  const auto checked = dict(QStringLiteral("  Lamp "), QStringLiteral("2"));  // the reader trims it
  // Copies the dictionary itself; a second shared pointer would only compare it with itself.
  const Dictionary before = *checked;
  ValidateSiteSpecific(QStringLiteral("fake"), checked, valid, &notes, nullptr, QString());
  EXPECT_TRUE(valid);
  EXPECT_EQ(notes.lines.size(), 2);
  // The plug-in read its form into a copy: the checked dictionary is as it was.
  EXPECT_EQ(*checked, before);
  // valid is true from the check above, so a false afterwards is the work of this call.
  ValidateSiteSpecific(QStringLiteral("fake"), dict(QStringLiteral("Lamp"), QStringLiteral("x")), valid, &notes,
                       nullptr, QString());
  EXPECT_FALSE(valid);
  // notes still holds the two lines of the first check; the quantity is reported after the title,
  // so its complaint comes last.
  EXPECT_EQ(notes.lines.last(), QStringLiteral("invalid fake_qty lblQty Quantity must be a whole number from 1 to 99"));

  // Three ways to be unknown: the storefront is skipped, yahoo comes after the stop, and eBay's
  // plug-in could not be made. v starts as true each time, so the call itself must turn it to
  // false.
  for (const QString& unknown : {QStringLiteral("ky_sf"), QStringLiteral("yahoo"), QStringLiteral("ebay")}) {
    bool v = true;
    Notes none;
    ValidateSiteSpecific(unknown, dict(QStringLiteral("Lamp"), QStringLiteral("2")), v, &none, nullptr, QString());
    EXPECT_FALSE(v) << unknown.toStdString();
    EXPECT_TRUE(none.lines.isEmpty());
  }
  EXPECT_TRUE(logHas(m_root, QStringLiteral("Site ID not known"), QString()));
}

// Both remaining sites use the fake plug-in and so get equal defaults; the site id at the start of
// each line tells them apart and shows the order.
TEST_F(SitePlugInHostTest, ProfileDefaultsComeFromEachSiteButTheStorefrontAndEbayMotors) {
  ProfileDefaults item;
  QString error;
  // The storefront's and eBay Motors' plug-ins are not even in the folder: they are skipped, not loaded.
  EXPECT_TRUE(m_windows.siteHost().setupProfileItemSiteDefault(
      {{78, QStringLiteral("ky_sf"), QStringLiteral("KySiteKy.Ky")},
       {1, QStringLiteral("ebay"), QStringLiteral("KySiteFake.Fake")},
       {87, QStringLiteral("ebaymotors"), QStringLiteral("KySiteEbayMotors.EbayMotors")},
       {2, QStringLiteral("amazon"), QStringLiteral("KySiteFake.Fake")}},
      item, error));
  EXPECT_EQ(item.lines, (QStringList{QStringLiteral("ebay fake_title,fake_qty 1 0 Blank Template"),
                                     QStringLiteral("amazon fake_title,fake_qty 1 0 Blank Template")}));

  // A plug-in that cannot be made ends the call with the error; the sites before it are filled.
  ProfileDefaults partial;
  // Yahoo's plug-in could be made, so its missing line shows that the loop ended at amazon.
  EXPECT_FALSE(m_windows.siteHost().setupProfileItemSiteDefault(
      {{1, QStringLiteral("ebay"), QStringLiteral("KySiteFake.Fake")},
       {2, QStringLiteral("amazon"), QStringLiteral("KySiteAmazon.Amazon")},
       {3, QStringLiteral("yahoo"), QStringLiteral("KySiteFake.Fake")}},
      partial, error));
  EXPECT_EQ(error, KyGlobals::KyAppConst().MSG_NO_SITE());
  EXPECT_EQ(partial.lines, QStringList{QStringLiteral("ebay fake_title,fake_qty 1 0 Blank Template")});
}

// A plain TEST, because the fixture owns a CoreWindows and this case needs siteHost() to be null.
// The call must then answer by itself, setting valid to false and logging the same text as for an
// unknown site.
TEST(SiteHostWithoutWindows, ValidationWithoutAHostIsNotValid) {
  test::TestRoot root;
  ASSERT_EQ(siteHost(), nullptr);
  bool valid = true;
  ValidateSiteSpecific(QStringLiteral("ebay"), std::make_shared<Dictionary>(), valid, nullptr, nullptr, QString());
  EXPECT_FALSE(valid);
  EXPECT_TRUE(root.logLines().join(QLatin1Char('\n')).contains(QStringLiteral("Site ID not known")));
}
