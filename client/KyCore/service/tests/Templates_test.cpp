/*
 * Checks how listing templates become HTML pages, and how the saved templates and their details
 * texts are kept on disk. Tests on the Templates fixture write small site, counter and partner
 * files under a test root, then call tables, parsing rules and single builder steps directly.
 * Tests on TemplatePages add themes, layouts, a frame and preferences, render whole pages and
 * compare them with golden files. The last tests follow the template list through saving,
 * reloading and replacement by a received list. The fixtures' SetUp must finish before a test body
 * runs, because results depend on those files and on the shared preferences object.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "CatalogueTestFiles.h"
#include "ServiceTestEnv.h"
#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/CUsrPrefs.h"
#include "app/IPreviewPicture.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/base/DictionaryObject.h"
#include "foundation/base/KyObject.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldGlintSet.h"
#include "foundation/records/CDatFieldImgSet.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/storage/CSysStorageOLE.h"
#include "service/CUsrTemplate.h"
#include "service/CUsrTemplateList.h"
#include "service/TemplateBuilder.h"
#include "service/TemplateDesign.h"
#include "service/TemplateDetails.h"
#include "service/TemplatesConsts.h"
#include "TestPaths.h"

using namespace ky;
using namespace ky::test;

namespace {

// Page text and table snippets break their lines with CR LF, so expected texts must be built with
// this and not with a bare \n.
const QString kCrlf = QStringLiteral("\r\n");

// Gives the preview a picture made of three fixed facts and no image data. The path is only handed
// back as text, so a test can use names of files that do not exist. The full width is separate
// from the preview size, which lets a test put a picture just above or at a width limit.
class Picture : public KyObject, public IPreviewPicture {
 public:
  Picture(QString path, int fullWidth, QSize preview) : m_path(std::move(path)), m_width(fullWidth), m_preview(preview) {}
  QString typeName() const override { return QStringLiteral("Picture"); }
  QSize PreviewSize() const override { return m_preview; }
  QString OrigImagePath() const override { return m_path; }
  int FullWidth() const override { return m_width; }

 private:
  QString m_path;
  int m_width;
  QSize m_preview;
};

// A text field of no record.
std::shared_ptr<CDatFieldString> textField(const QString& value) {
  // The field is initialised with a null record and its value set raw. Callers pass
  // textField(...).get() straight into a call: the temporary shared pointer lives until that whole
  // expression ends, so the raw pointer is valid during the call and must not be kept afterwards.
  auto f = CDatFieldString::create();
  f->init(nullptr, QStringLiteral("t"), QStringLiteral("t"));
  f->SetRawValue(value);
  return f;
}

// Common ground for the tests: a test root with a few catalogue files, the application's
// preferences, and helpers that build templates, listing data and golden comparisons. Paths are
// made with rootFile, so a test touches its own root and not an installed catalogue.
class Templates : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone. Without this check the
    // code below would go on and write files into a root that may not have been set up.
    if (HasFatalFailure()) return;
    // The index names the two site files written next, so a site added to this fixture needs both
    // its own file and an entry here. The ids ebay and ky_sf are the ones that tests pass as the
    // site of a listing.
    writeFile(rootFile(QStringLiteral("sites/sites5.xml")), "<sites><s file='ebay.xml'/><s file='ky.xml'/></sites>");
    writeFile(rootFile(QStringLiteral("sites/ebay.xml")),
              "<site num=\"1\" id=\"ebay\"><fullName>eBay</fullName><MaxImages>4</MaxImages>"
              "<ExtraImageForCounter>true</ExtraImageForCounter><MaxGlintlines>2</MaxGlintlines>"
              "<categories><cat name=\"Coins\" value=\"253\"/></categories></site>");
    writeFile(rootFile(QStringLiteral("sites/ky.xml")),
              "<site num=\"78\" id=\"ky_sf\"><fullName>My Store</fullName><categories><cat name=\"B\" value=\"s1\"/>"
              "</categories></site>");
    // The number 4 is what the page tests put into their counter field, so changing it here takes
    // the counter out of step with the golden pages.
    writeFile(rootFile(QStringLiteral("counters/counters.xml")),
              "<c><counter num=\"4\" mod=\"0\"><name>Blue</name><image>blue.gif</image></counter></c>");
    writeFile(rootFile(QStringLiteral("partners/partners.xml")),
              "<p><partner name=\"paypal_accepted\"><text>PayPal</text></partner></p>");
    // This is the application's own preferences object, not a copy: a flag set through it in a
    // test is seen by the code that renders pages. The ASSERT stops the test early, since later
    // lines use the pointer without a check.
    prefs = KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs);
    ASSERT_TRUE(prefs);
  }
  void TearDown() override {
    // Our reference is given up before the base class takes down its environment, so the fixture
    // does not keep the preferences alive past it.
    prefs.reset();
    ServiceTest::TearDown();
  }

  // A template of the test root (files made by the test).
  std::shared_ptr<CUsrTemplate> makeTemplate(const QString& name, qint16 version, qint32 localId,
                                             const QString& layout, const QString& group, const QString& theme) {
    // Only composes paths and hands them to init; no file or folder is made here. A template whose
    // layout or theme is never written is therefore a valid way to test missing files.
    auto t = std::make_shared<CUsrTemplate>();
    const QString folder = rootFile(QStringLiteral("customtemplates"));
    // Version 2 layouts live in their own v2 folder. Layout "Two" becomes /Layouts/v2/Two.html for
    // version 2 and /Layouts/Two.html for version 1, so the two versions can use the same layout
    // name with different content.
    const QString layoutPath = folder + (version == 2 ? QStringLiteral("/Layouts/v2/") : QStringLiteral("/Layouts/")) +
                               layout + QStringLiteral(".html");
    const QString themeFolder = folder + QStringLiteral("/Themes/") + group + QLatin1Char('/') + theme;
    // The 1234 is the time stamp that DetailsFileRoundTrip later looks for in the stored document.
    // The local id decides the name of the details file, so two templates of one test need
    // different ids unless they are meant to share it.
    t->init(name, themeFolder + QStringLiteral("/theme.gif"), layoutPath, themeFolder + QStringLiteral("/theme.html"),
            1234, localId, layout, group, theme, version, qint16(0));
    return t;
  }
  // The text with the test root written as <ROOT>.
  QString rooted(QString text) const { return text.replace(QDir::cleanPath(rootDir()), QStringLiteral("<ROOT>")); }

  // Compares with a golden file of the tests, byte for byte (JDPRO_UPDATE_GOLDEN=1 writes it).
  void expectGolden(const QString& name, const QString& text) {
    const QString path = ky::test::sourcePath("/client/KyCore/service/tests/golden/") + name;
    const QByteArray bytes = rooted(text).toUtf8();
    // In update mode the file is written and then read back below, so the comparison is made with
    // what was just written. Such a run renews the golden files and proves nothing about the page;
    // the changes have to be read as a diff.
    if (qEnvironmentVariableIsSet("JDPRO_UPDATE_GOLDEN")) {
      // The file object lives in this block so that its destructor closes and flushes it before
      // the same path is opened for reading.
      QFile out(path);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(bytes);
    }
    QFile in(path);
    // The ASSERT ends this helper only, not the test that called it. Checks placed after
    // expectGolden in a test still run when the golden file is missing.
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray golden = in.readAll();
    // The sizes are compared on their own so that a failure shows at once whether text was added
    // or lost. The full page is printed by the next check.
    EXPECT_EQ(bytes.size(), golden.size()) << name.toStdString();
    EXPECT_TRUE(bytes == golden) << name.toStdString() << "\n" << bytes.toStdString();
  }

  void setFlag(CDatFieldBoolean* f, bool on) { f->SetRawValue(on); }
  void setText(CDatFieldString* f, const QString& v) { f->SetRawValue(v); }

  // Listing data as the preview makes it, for the steps' own tests.
  static Dictionary data(std::initializer_list<std::pair<const char*, Variant>> entries) {
    Dictionary d;
    for (const auto& [k, v] : entries) d.setItem(QString::fromLatin1(k), v);
    return d;
  }
  // Packs strings into one flat array in the given order, the form in which the steps expect lists
  // such as pictures or shipping services. Pairs are not nested: name and cost simply follow each
  // other.
  static Variant texts(const QStringList& list) {
    auto a = CUtlArray::create();
    for (const QString& s : list) a->Add(s);
    return Variant(a);
  }

  std::shared_ptr<CUsrPrefs> prefs;
};

// ----- the tables

TEST_F(Templates, TablesHaveTheirSizesAndAreBuiltOnce) {
  const std::pair<const char*, int> sizes[] = {{"CT_PL_CONSTS", 85},         {"CT_CONSTS", 92},
                                               {"CTE_STYLE_PLACEHOLDERS", 19}, {"CTE_STYLE_FONTBLOCKS", 8},
                                               {"CTE_FONT_FAMILIES", 11},    {"CTE_STYLE_BOXES", 3},
                                               {"CTE_STYLE_BACKGROUNDS", 7}, {"CTE_STYLE_PATTERNS", 2},
                                               {"CTE_STYLE_DROPSHADOWS", 1}, {"CT_GROUPS_CONSTS", 10},
                                               {"ATI_GRAPHICS_PROPS", 4}};
  // The count has to be read before the first lookup. Asking for one table fills the registry with
  // all of them, which the comparison of the keys with tableNames() shows after just
  // CTE_STYLE_BOXES was requested.
  EXPECT_EQ(KyGlobals::KyApp().TemplatesConsts()->Count(), 0);
  const auto first = TemplatesConsts::table(QStringLiteral("CTE_STYLE_BOXES"));
  ASSERT_TRUE(first);
  EXPECT_EQ(KyGlobals::KyApp().TemplatesConsts()->Keys(), TemplatesConsts::tableNames());
  for (const auto& [name, size] : sizes) {
    const auto t = TemplatesConsts::table(QString::fromLatin1(name));
    ASSERT_TRUE(t) << name;
    EXPECT_EQ(t->dict.Count(), size) << name;
  }
  // This compares pointers, not contents: a second lookup must give the very same object. Code
  // that changes an entry in a table therefore changes it for later readers too.
  EXPECT_EQ(TemplatesConsts::table(QStringLiteral("CTE_STYLE_BOXES")), first);  // not built again
  EXPECT_FALSE(TemplatesConsts::table(QStringLiteral("NO_SUCH_TABLE")));
}

TEST_F(Templates, TableEntries) {
  // The order of this list matters, since the expected number comes from the position: TL is 4 + 0
  // = 4, BL is 4 + 3 = 7 and BR is 4 + 5 = 9.
  const char* accents[] = {"TL", "TC", "TR", "BL", "BC", "BR"};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(TemplatesConsts::plConst(QStringLiteral("CTS_ACCENTGRAPHIC_") + QLatin1String(accents[i])), 4 + i);
  EXPECT_EQ(TemplatesConsts::plConst(QStringLiteral("CTS_BORDER")), 12);
  EXPECT_EQ(TemplatesConsts::plConst(QStringLiteral("CTE_OVERALL")), 14);
  EXPECT_EQ(TemplatesConsts::plConst(QStringLiteral("CTP_TEMPLATE_NOTES_TEXT")), 37);
  EXPECT_EQ(TemplatesConsts::plConst(QStringLiteral("CTE_BGTYPE_LOGO")), 3);
  // An unknown name gives 0 and no error, so a misspelt constant shows up as a wrong number in a
  // details key and not as a failure.
  EXPECT_EQ(TemplatesConsts::plConst(QStringLiteral("CTS_NOTHING")), 0);

  // An unknown snippet compares equal to an empty string. QString treats null and empty as equal
  // here, so the check does not tell one from the other.
  EXPECT_EQ(TemplatesConsts::snippet(QStringLiteral("NO_SNIPPET")), QString());
  EXPECT_EQ(TemplatesConsts::snippet(QStringLiteral("LOGOS_SEPARATOR")), QStringLiteral("&nbsp;"));
  EXPECT_EQ(TemplatesConsts::snippet(QStringLiteral("ADDITIONAL_INFO_START_V2")), kCrlf + kCrlf);
  EXPECT_EQ(TemplatesConsts::snippet(QStringLiteral("CTE_ACCENTGRAPHICS_BOTTOM_IN_DESCRIPTIONBOX")),
            QStringLiteral("<tr><td>%%CTE_ACCENTGRAPHICS_BOTTOM%%</tr></td>"));
  EXPECT_EQ(TemplatesConsts::snippet(QStringLiteral("SKU_TEXT")), QStringLiteral("<br>&nbsp;<br>\r\nSKU: _SKU_"));
  const QString styles = TemplatesConsts::snippet(QStringLiteral("CTE_STYLES"));
  EXPECT_TRUE(styles.startsWith(kCrlf + kCrlf + QStringLiteral("<style type=\"text/css\">\r\n .copyright  {\r\n")));
  EXPECT_TRUE(styles.endsWith(QStringLiteral("}\r\n</style>")));
  // Two line breaks stand before the style tag and 127 follow inside the block. The count catches
  // a line that was lost or joined, which the checks on the start and the end would miss.
  EXPECT_EQ(styles.count(kCrlf), 2 + 127);
  EXPECT_TRUE(styles.contains(QStringLiteral("font-family: Arial, Helvetica, sans-serif;\r\n}.standardtext{\r\n")));

  const auto placeholders = TemplatesConsts::table(QStringLiteral("CTE_STYLE_PLACEHOLDERS"));
  const auto link = placeholders->dict.item(QStringLiteral("KY_Style_CustomHeader_Font_Color")).objectAs<CUtlArray>();
  ASSERT_TRUE(link);
  EXPECT_EQ(link->item(0).toLong(), 11);
  EXPECT_EQ(link->item(1).toLong(), 15);
  EXPECT_EQ(link->item(2).toLong(), 23);
  EXPECT_EQ(TemplatesConsts::table(QStringLiteral("CTE_FONT_FAMILIES"))->dict.item(QStringLiteral("Courier")).toString(),
            QStringLiteral("Courier New, Courier, monospace"));

  const auto groups = TemplatesConsts::table(QStringLiteral("CT_GROUPS_CONSTS"));
  const auto holiday = groups->dict.item(QStringLiteral("2")).objectAs<DictionaryObject>();
  ASSERT_TRUE(holiday);
  // A group can be found by its number and by its name, and both keys lead to the same object. A
  // change made through one key is seen through the other.
  EXPECT_EQ(groups->dict.item(QStringLiteral("Holiday")).objectAs<DictionaryObject>(), holiday);
  EXPECT_EQ(rooted(holiday->dict.item(QStringLiteral("dir")).toString()), QStringLiteral("<ROOT>/customtemplates/Themes/Holiday"));
  EXPECT_EQ(holiday->dict.item(QStringLiteral("name")).toString(), QStringLiteral("Original: Holiday"));
  // The Saved group has no "dir" entry, so code that walks the groups must ask Exists before it
  // reads one.
  EXPECT_FALSE(groups->dict.item(QStringLiteral("Saved")).objectAs<DictionaryObject>()->dict.Exists(QStringLiteral("dir")));
  const auto accent = TemplatesConsts::table(QStringLiteral("ATI_GRAPHICS_PROPS"))->dict.item(QStringLiteral("4")).objectAs<DictionaryObject>();
  EXPECT_EQ(accent->dict.item(QStringLiteral("c_dir")).toString(), QStringLiteral("accent"));
  EXPECT_EQ(accent->dict.item(QStringLiteral("name")).toString(), QStringLiteral("Accent Image"));
}

// ----- details

TEST_F(Templates, DetailsFileRoundTrip) {
  // Two templates with the same name and different local ids. Their details must not overwrite
  // each other, which works because the file is named after the id, 41.dtl and 42.dtl, and not
  // after the template.
  auto a = makeTemplate(QStringLiteral("Same"), 2, 41, QStringLiteral("l"), QStringLiteral("Saved"), QStringLiteral("t"));
  auto b = makeTemplate(QStringLiteral("Same"), 2, 42, QStringLiteral("l"), QStringLiteral("Saved"), QStringLiteral("t"));
  // The value holds an ampersand, angle brackets and quotes, which XML has to escape. The text
  // must come back from ReadDetails unchanged, while the stored form checked further down shows
  // the entities.
  const QString text = QStringLiteral("1.3.4=1;14.23.37=Notes & <b>\"quoted\"</b>;buttons=0");
  ASSERT_TRUE(a->SaveDetails(text));
  ASSERT_TRUE(b->SaveDetails(QStringLiteral("1.3.4=0")));
  EXPECT_NE(a->detailsPath(), b->detailsPath());
  EXPECT_EQ(rooted(a->detailsPath()), QStringLiteral("<ROOT>/templatedetails/41.dtl"));
  EXPECT_EQ(a->ReadDetails(), text);
  EXPECT_EQ(b->ReadDetails(), QStringLiteral("1.3.4=0"));

  // The stored document: the local id as its name, the time stamp, the escaped text.
  auto storage = std::make_shared<CSysStorageOLE>();
  ASSERT_TRUE(storage->init(QStringLiteral("details"), a->detailsPath()));
  SysStreamRef stream = storage->GetStream(QStringLiteral("details.xml"));
  ASSERT_TRUE(stream);
  const QString stored = stream->contents();
  stream->Finalize();
  storage->Finalize();
  EXPECT_TRUE(stored.startsWith(QStringLiteral("<TemplateDetails name=\"41\" timestamp=\"1234\">"))) << stored.toStdString();
  EXPECT_TRUE(stored.contains(QStringLiteral("Notes &amp; &lt;b&gt;&quot;quoted&quot;&lt;/b&gt;")));
  EXPECT_FALSE(stored.startsWith(QStringLiteral("<?xml")));

  // An empty text writes nothing and leaves the file there.
  const QByteArray before = fileBytes(a->detailsPath());
  // Saving an empty text succeeds but is no way to clear details: the old file keeps its bytes.
  // For a template that had no file none is made, which is why the folder still holds two files at
  // the end.
  EXPECT_TRUE(a->SaveDetails(QString()));
  EXPECT_EQ(fileBytes(a->detailsPath()), before);
  auto c = makeTemplate(QStringLiteral("New"), 2, 43, QStringLiteral("l"), QStringLiteral("Saved"), QStringLiteral("t"));
  EXPECT_TRUE(c->SaveDetails(QString()));
  EXPECT_FALSE(QFileInfo::exists(c->detailsPath()));
  EXPECT_EQ(c->ReadDetails(), QString());
  EXPECT_EQ(QDir(rootFile(QStringLiteral("templatedetails"))).entryList(QDir::Files).size(), 2);
}

TEST_F(Templates, DetailsFilesThatCannotBeRead) {
  auto t = makeTemplate(QStringLiteral("T"), 2, 7, QStringLiteral("l"), QStringLiteral("Saved"), QStringLiteral("t"));
  // The details folder does not come with the test root. Other tests get it from SaveDetails, but
  // here the storage file is made by hand, so the folder has to exist first.
  QDir().mkpath(rootFile(QStringLiteral("templatedetails")));
  // No stream of that name.
  {
    auto storage = std::make_shared<CSysStorageOLE>();
    ASSERT_TRUE(storage->init(QStringLiteral("details"), t->detailsPath()));
    // The storage itself can be opened but holds its text under another stream name. ReadDetails
    // gives an empty text for this, the same result as for a file that does not exist.
    SysStreamRef s = storage->GetOrCreateStream(QStringLiteral("other.xml"));
    ASSERT_TRUE(s->setContents(QStringLiteral("<x/>")) && s->WriteContents());
    s->Finalize();
    storage->Finalize();
  }
  EXPECT_EQ(t->ReadDetails(), QString());
  // Not XML.
  {
    auto storage = std::make_shared<CSysStorageOLE>();
    // Opens the same file again and adds the expected stream, this time with XML whose tags are
    // never closed. The result is empty again, but now a parsing error is logged, and that is the
    // one visible difference between a broken and an absent text.
    ASSERT_TRUE(storage->init(QStringLiteral("details"), t->detailsPath()));
    SysStreamRef s = storage->GetOrCreateStream(QStringLiteral("details.xml"));
    ASSERT_TRUE(s->setContents(QStringLiteral("<TemplateDetails><details>x")) && s->WriteContents());
    s->Finalize();
    storage->Finalize();
  }
  EXPECT_EQ(t->ReadDetails(), QString());
  EXPECT_TRUE(errorMentions(logLines(), QStringLiteral("Folder Parsing error:: ")));
  // A version-2 template without details gives no preview; the wrapper stays.
  EXPECT_EQ(t->GetPreviewString(Dictionary()), QString());
  // With null fields and no pictures the page is still a complete HTML frame with a single blank
  // as its body. Callers can show the result without testing for an empty string.
  EXPECT_EQ(t->BodyPreviewed(nullptr, nullptr, nullptr, nullptr, QStringLiteral("ebay"), false, {}, {}, nullptr, false,
                             QStringLiteral("false"), {}),
            QStringLiteral("<HTML><HEAD></HEAD><BODY bgcolor=white> </BODY></HTML>"));
}

TEST_F(Templates, DetailsTextAndReadingRules) {
  // Without the C++ escapes the text reads a\=b=c\;d;1.3.4=FALSE; and a backslash takes the
  // meaning from the sign after it. The first "=" belongs to the key, the second one splits, and
  // the escaped ";" stays in the value, giving a=b with value c;d. The closing ";" starts one more
  // entry with an empty key, so the count is 3 and not 2.
  const TemplateDetails d = TemplateDetails::parse(QStringLiteral("a\\=b=c\\;d;1.3.4=FALSE;"));
  ASSERT_EQ(d.values().Count(), 3);
  EXPECT_EQ(d.value(QStringLiteral("a=b")), QStringLiteral("c;d"));
  EXPECT_EQ(d.values().keyAt(2), QString());
  EXPECT_EQ(d.value(QStringLiteral("missing")), QString());
  // The three numbers are joined with dots, so this reads the key 1.3.4. The value comes back as
  // written; whether FALSE counts as off is decided by isSet.
  EXPECT_EQ(d.value(1, 3, 4), QStringLiteral("FALSE"));

  // A value is off when it is empty, "0" or the word false, in any of the three spellings tried.
  // Anything else is on, including "no". Blanks are not trimmed, so " 0" is on as well.
  const std::pair<const char*, bool> set[] = {{"", false},  {"0", false}, {"false", false}, {"False", false},
                                              {"FALSE", false}, {" 0", true}, {"1", true},    {"no", true}};
  for (const auto& [v, expected] : set) EXPECT_EQ(TemplateDetails::isSet(QString::fromLatin1(v)), expected) << v;
  // Text that is not a whole number gives 0 and is not cut down to its leading digits: "2.5"
  // becomes 0, not 2. A caller cannot tell a stored 0 from a missing or unreadable value.
  const std::pair<const char*, int> numbers[] = {{"", 0}, {"12", 12}, {"x", 0}, {"-3", -3}, {"2.5", 0}};
  for (const auto& [v, expected] : numbers) EXPECT_EQ(TemplateDetails::asNumber(QString::fromLatin1(v)), expected) << v;

  EXPECT_FALSE(CUsrTemplate::CheckVersion(0));
  EXPECT_TRUE(CUsrTemplate::CheckVersion(1));
  EXPECT_TRUE(CUsrTemplate::CheckVersion(2));
  EXPECT_FALSE(CUsrTemplate::CheckVersion(3));
  EXPECT_EQ(CUsrTemplate::cteKey(QStringLiteral("1"), 17, QStringLiteral("25")), QStringLiteral("1.17.25"));
}

TEST_F(Templates, ThemePictureIsLoadedOnce) {
  auto t = makeTemplate(QStringLiteral("P"), 1, 1, QStringLiteral("l"), QStringLiteral("Standard"), QStringLiteral("Blue"));
  QDir().mkpath(QFileInfo(t->ImagePath()).path());
  // The path ends in .gif, yet the picture is saved with PNG named as its format, because Qt reads
  // GIF but does not write it. Loading has to go by the content of the file and not by its suffix.
  QImage picture(4, 3, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(t->ImagePath(), "PNG"));
  EXPECT_EQ(t->image().size(), QSize(4, 3));
  // With the file gone, the right size can come only from the copy kept in the template. It also
  // means that a theme picture changed on disk is not picked up by a template that has already
  // loaded it.
  QFile::remove(t->ImagePath());
  EXPECT_EQ(t->Picture().size(), QSize(4, 3));  // cached
  auto missing = makeTemplate(QStringLiteral("M"), 1, 2, QStringLiteral("l"), QStringLiteral("Standard"), QStringLiteral("None"));
  EXPECT_TRUE(missing->image().isNull());
  EXPECT_EQ(missing->PictureCategory(), QStringLiteral("i"));
  EXPECT_EQ(missing->key(), QStringLiteral("M"));
}


// ----- the steps

TEST_F(Templates, StandardSectionsNumbersAndNavigationLinks) {
  auto t = makeTemplate(QStringLiteral("S"), 2, 1, QStringLiteral("l"), QStringLiteral("Saved"), QStringLiteral("t"));
  const TemplateDetails details;
  const Dictionary listing;
  TemplateBuilder b(*t, details, listing);
  QString text = QStringLiteral("%%KY_Standard_Sections%%|%%KY_Standard_Sections%%|%%KY_Shipping%%|%%KY_Navlinks%%");
  // The header text ids do not run 1, 2, 3, 4. Payment takes 1 and moves the number on by one,
  // while checkout and shipping move it on by two: checkout is 2, shipping 4 and additional
  // information 6. The section text ids do run without gaps, so the fourth section has
  // cte_standardtext4.
  b.replace_standard_sections(text, true, true, true, true);
  b.replace_navlinks(text, true, true, true, true, true);
  // N2 of payment, checkout, shipping, additional information.
  for (const char* n2 : {"cte_standardheadertext1>", "cte_standardheadertext2>", "cte_standardheadertext4>",
                         "cte_standardheadertext6>"})
    EXPECT_EQ(text.count(QLatin1String(n2)), 1) << n2;
  EXPECT_LT(text.indexOf(QStringLiteral("tsllnkpayment")), text.indexOf(QStringLiteral("tsllnkcheckout")));
  EXPECT_LT(text.indexOf(QStringLiteral("tsllnkcheckout")), text.indexOf(QStringLiteral("tsllnkshipping")));
  EXPECT_LT(text.indexOf(QStringLiteral("tsllnkshipping")), text.indexOf(QStringLiteral("tsllnkaddinfo")));
  EXPECT_TRUE(text.contains(QStringLiteral("id=cte_standardtext4>\r\n%%KY_Additional_Info_Text%%\r\n\r\n</td>")));
  // The details are empty here, so the sections must come out without their edit buttons.
  EXPECT_FALSE(text.contains(QStringLiteral("TW_EDIT_SECTION_BUTTON")));
  // Only the first sections mark is filled; the others become the "_Text" forms.
  EXPECT_TRUE(text.contains(QStringLiteral("|%%KY_Standard_Sections%%|%%KY_Shipping_Text%%|")));
  for (int k = 2; k <= 6; ++k)
    EXPECT_TRUE(text.contains(QStringLiteral("class=\"navlink\" id=cte_navlinks%1 >").arg(k))) << k;
  // The ids of the navigation links start at 2 and rise by one for each link shown, so five links
  // end at 6. The separator stands between links only, which the endsWith check proves by finding
  // nothing after the last one.
  EXPECT_TRUE(text.endsWith(QStringLiteral(">Additional Information</a> | <a href=\"#\" onclick=\"javascript:return "
                                           "false;\" class=\"navlink\" id=cte_navlinks6 >Other Info</a>")));

  // Checkout and shipping alone.
  text = QStringLiteral("%%KY_Standard_Sections%%%%KY_Navlinks%%");
  // Numbers follow the sections that are shown, not fixed places. With payment left out, checkout
  // starts at header text 1 and shipping gets 1 + 2 = 3, while the links become 2 and 3.
  b.replace_standard_sections(text, false, true, true, false);
  b.replace_navlinks(text, false, true, true, false, false);
  EXPECT_TRUE(text.contains(QStringLiteral("cte_standardheader1><tr>\r\n<td class=standardheadertd id=cte_standardheadertext1>"
                                           "<a name=\"tsllnkcheckout\"></a>Preferred Checkout")));
  EXPECT_TRUE(text.contains(QStringLiteral("id=cte_standardheadertext3><a name=\"tsllnkshipping\"></a>Shipping & Handling")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("id=cte_navlinks2 >Checkout</a> | <a href=\"#\" onclick=\"javascript:return "
                                           "false;\" class=\"navlink\" id=cte_navlinks3 >Shipping</a>")));
}

TEST_F(Templates, PaymentAndShippingTexts) {
  auto t = makeTemplate(QStringLiteral("S"), 1, 1, QStringLiteral("l"), QStringLiteral("Saved"), QStringLiteral("t"));
  const TemplateDetails details;
  setFlag(prefs->dispPayment(), true);
  setFlag(prefs->dispShipping(), true);
  setFlag(prefs->MasterAccepted(), true);
  setFlag(prefs->DiscoverAccepted(), true);
  setFlag(prefs->MoneyOrderAccepted(), true);
  setFlag(prefs->CODAccepted(), true);
  setFlag(prefs->CCDirectAccepted(), true);
  setFlag(prefs->otherAccepted(), true);
  setText(prefs->otherDescription(), QStringLiteral("Gold coins"));
  setText(prefs->TmplShippingText(), QStringLiteral("Ships fast"));
  {
    // An ordinary listing: the logos come first, joined by a non-breaking space, then the list.
    // The order of the list is fixed by the builder, money order, COD, cards, then the free text,
    // whatever order the preferences were set in. The Master flag yields the joint Visa/Master
    // entry.
    const Dictionary listing = data({{"autopayEnabled", false}, {"listingType", "false"}});
    const QString p = TemplateBuilder(*t, details, listing).GetPaymentStr();
    const QString S_ = TemplatesConsts::snippet(QStringLiteral("PAYMENT_START"));
    const QString logos = TemplatesConsts::snippet(QStringLiteral("VISA_MASTER_LOGO")) + QStringLiteral("&nbsp;") +
                          TemplatesConsts::snippet(QStringLiteral("DISCOVER_LOGO"));
    EXPECT_EQ(p, S_ + logos +
                     QStringLiteral("\r\n<br><font face=\"Arial, Helvetica, sans-serif\" size=\"2\">\r\nI accept the following "
                                    "forms of payment: <ul><li>Money Order<li>COD<li>Direct Offline Credit Card Payment: "
                                    "Visa/Master Card, Discover<li>Gold coins</ul></font><br>"));
  }
  {
    // Immediate payment on a fixed-price listing: that option alone, no logos.
    const Dictionary listing = data({{"autopayEnabled", true}, {"listingType", "true"}});
    const QString p = TemplateBuilder(*t, details, listing).GetPaymentStr();
    EXPECT_TRUE(p.contains(QStringLiteral("<ul><li>PayPal Immediate Payment Required</ul>")));
    // The logo snippets contain file names with "logo_", so the absence of that text shows that
    // none of them was added, although the card flags are still on from above.
    EXPECT_FALSE(p.contains(QStringLiteral("logo_")));
  }
  {
    // The list is read in pairs of service and cost. "USPS Priority (fixed)" with "5" loses its
    // suffix and becomes "$5 USPS Priority ", keeping the blank before the suffix. "UPS Ground"
    // has no suffix and gets its price in front too. A calculated service drops its cost of 0 and
    // says that it is worked out at checkout.
    const Dictionary listing =
        data({{"shipping", texts({"USPS Priority (fixed)", "5", "UPS Ground", "7.50", "USPS Priority (calculated)", "0"})}});
    EXPECT_EQ(TemplateBuilder(*t, details, listing).GetShippingStr(),
              TemplatesConsts::snippet(QStringLiteral("SHIPPING_START")) +
                  QStringLiteral("<p>Ships fast</p>$5 USPS Priority <br>$7.50 UPS Ground<br>USPS Priority (calculated at "
                                 "checkout)<br></font><br>"));
    // Without a shipping entry in the listing the whole section is empty, even though the
    // preference is on and a shipping text is set.
    EXPECT_EQ(TemplateBuilder(*t, details, Dictionary()).GetShippingStr(), QString());
  }
}

TEST_F(Templates, GlintWindowSizes) {
  // The given length goes to the longer side and the other is scaled by the ratio: 16:9 at 500
  // gives 500 * 9 / 16 = 281.25, so 281, and 3:2 at 101 gives 67.33, so 67. For upright ratios the
  // height keeps the full length and the width shrinks.
  const std::tuple<const char*, int, int, int> cases[] = {
      {"16:9", 500, 500, 281}, {"4:3", 500, 500, 375}, {"1:1", 500, 500, 500}, {"3:4", 500, 375, 500},
      {"9:16", 500, 281, 500}, {"3:2", 101, 101, 67}};
  for (const auto& [ratio, d, w, h] : cases)
    EXPECT_EQ(TemplateBuilder::glint_window_size(QString::fromLatin1(ratio), d), QSize(w, h)) << ratio;
}

// Template files are single-byte Windows-1252 text: its euro sign and quotes are not Latin-1's
// control characters. Every line ends in CR LF, whatever the file had.
TEST_F(Templates, TemplateFilesReadAsWindows1252WithCrLf) {
  const QString path = rootFile(QStringLiteral("customtemplates/Layouts/w.html"));
  // The three line endings differ on purpose: a bare LF, a CR LF and none at all. The first gains
  // a CR, the second must not be doubled, and the last line gets an ending it did not have.
  writeFile(path, QByteArray("Price \x80 5 \x93new\x94\nsecond\r\nlast"));
  EXPECT_EQ(CUsrTemplate::ReadTemplateFile(path),
            QStringLiteral("Price \u20ac 5 \u201cnew\u201d\r\nsecond\r\nlast\r\n"));
}

TEST_F(Templates, CustomLinksAndLeftoverPlaceholders) {
  auto t = makeTemplate(QStringLiteral("S"), 1, 1, QStringLiteral("l"), QStringLiteral("Saved"), QStringLiteral("t"));
  const TemplateDetails details;
  const Dictionary listing;
  const TemplateBuilder b(*t, details, listing);
  QString text = QStringLiteral(
      "<a href=\"http://x.example/a\" class=\"mine\">A</a> <A HREF=http://y.example>B</A> <a name=top>T</a> "
      "<a href=\"#\" class=navlink id=cte_navlinks2 >N</a> <a href=\"#\" class=standardheaderlink>S</a> "
      "<a href=\"http://x.example/a\" class=\"mine\">again</a>");
  // A link with an address loses its address and attributes and becomes an inert custom link,
  // whatever the case of its tag. Spared are the anchor that has a name and no href, and links
  // with the builder's own classes navlink and standardheaderlink. Replacing those would destroy
  // the ids that the earlier steps gave them.
  b.replace_custom_links(text);
  EXPECT_EQ(text, QStringLiteral(
                      "<a class=customlink id=cte_customlink1   href=# onclick=\"javascript:return false\" >A</a> "
                      "<a class=customlink id=cte_customlink1   href=# onclick=\"javascript:return false\">B</A> "
                      "<a name=top>T</a> <a href=\"#\" class=navlink id=cte_navlinks2 >N</a> "
                      "<a href=\"#\" class=standardheaderlink>S</a> "
                      "<a class=customlink id=cte_customlink1   href=# onclick=\"javascript:return false\" >again</a>"));

  const std::pair<const char*, const char*> leftovers[] = {
      {"a%%KY_X%%b%%KY_Y%%c", "abc"},
      {"a%%KY_open b%%N0%%c", "aN0%%c"},  // to the next "%%", the text between goes too
      {"a%%N0%%b%%CTE_X%%c", "a%%N0%%b%%CTE_X%%c"},
      {"a%%KY_never closed", "a%%KY_never closed"},
  };
  for (const auto& [in, out] : leftovers) {
    QString s = QString::fromLatin1(in);
    // A mark is removed only if it starts with KY_ and is closed by a later %%. Marks such as N0
    // or CTE_X stay as they are, and so does an opening without an end, so the rest of a page is
    // not swallowed by it.
    b.remove_KY_placeholders(s);
    EXPECT_EQ(s, QString::fromLatin1(out)) << in;
  }
}

TEST_F(Templates, PicturePlaces) {
  // A lone place 1 counts as none. The results fit a search that begins at 2 and stops at the
  // first number it misses: places 1, 2 and 4 give 2. The search goes by the beginning of the
  // number, so Image_20 also answers for 2, and together with 3 the count is 3.
  EXPECT_EQ(TemplateBuilder::count_image_placeholders(QStringLiteral("%%KY_Image_1%%")), 0);
  EXPECT_EQ(TemplateBuilder::count_image_placeholders(QStringLiteral("%%KY_Image_1%%%%KY_Image_2%%%%KY_Image_4%%")), 2);
  EXPECT_EQ(TemplateBuilder::count_image_placeholders(QStringLiteral("%%KY_Image_20%%%%KY_Image_3%%")), 3);

  auto t = makeTemplate(QStringLiteral("S"), 1, 1, QStringLiteral("l"), QStringLiteral("Saved"), QStringLiteral("t"));
  const TemplateDetails details;
  const Dictionary listing = data({{"itemImageRest", texts({"<P1>", "<P2>"})}});
  const TemplateBuilder b(*t, details, listing);
  QString text = QStringLiteral(
      "%%KY_Image_1%%%%KY_Image_2%%%%KY_Image_3%%%%KY_Image_4%%|%%KY_Image_Rest%%|<KY_IMG_COLUMNS>3</KY_IMG_COLUMNS>\n"
      "<KY_IMG_START><t></KY_IMG_START><KY_IMG_START_ROW><r></KY_IMG_START_ROW>\n<KY_IMG_START_CELL><c></KY_IMG_START_CELL>"
      "<KY_IMG_END_CELL></c></KY_IMG_END_CELL><KY_IMG_END_ROW></r></KY_IMG_END_ROW>\n<KY_IMG_END></t></KY_IMG_END>");
  // Two pictures fill places 1 and 2. Places 3 and 4 stay as marks and go in the next step,
  // remove_KY_placeholders. No picture is left for the rest table, which still comes out with its
  // start, one empty row and its end.
  b.replace_images(text);
  b.remove_KY_placeholders(text);
  EXPECT_EQ(text, QStringLiteral("<P1><P2>|<t><r></r></t>|<KY_IMG_START><t></KY_IMG_START><KY_IMG_END></t></KY_IMG_END>"));

  // A layout whose only numbered place is 1: every picture goes to the rest table.
  text = QStringLiteral("%%KY_Image_1%%|%%KY_Image_Rest%%|<KY_IMG_COLUMNS>1</KY_IMG_COLUMNS>\n"
                        "<KY_IMG_START_CELL>[</KY_IMG_START_CELL><KY_IMG_END_CELL>]</KY_IMG_END_CELL>");
  // The count of numbered places is 0 here, so both pictures go to the rest table and the mark for
  // place 1 stays for a later step. The layout gives cell tags but no row or table tags, and the
  // missing ones simply add nothing.
  b.replace_images(text);
  EXPECT_EQ(text, QStringLiteral("%%KY_Image_1%%|[<P1>][<P2>]|"));
}

TEST_F(Templates, ItemSpecificsOnlyForTheirSite) {
  auto t = makeTemplate(QStringLiteral("S"), 1, 1, QStringLiteral("l"), QStringLiteral("Saved"), QStringLiteral("t"));
  const TemplateDetails details;
  auto few = std::make_shared<DictionaryObject>();
  // The attribute set has an id and nothing else, so there are no specifics to list. What remains
  // is the spacer line, which is put in front of the page and not at its end.
  few->dict.Add(QStringLiteral("cs_id"), QStringLiteral("1"));
  const Dictionary listing = data({{"site_id", "ky_sf"}, {"attrs1", Variant(few)}});
  QString text = QStringLiteral("page");
  TemplateBuilder(*t, details, listing).replace_attributes(text);
  EXPECT_EQ(text, QStringLiteral("&nbsp;&nbsp;<BR>page"));
}

TEST_F(Templates, GraphicNamesStayInTheirFolders) {
  // Details come from stored text, so folder and file names in them can hold anything. Here
  // 1.18.26 is the frame's folder, given as "..", and 1.19.29 climbs out through its file name;
  // both are used by the checks at the end of this test.
  const TemplateDetails details(
      TemplateDetails::parse(QStringLiteral("1.18.26=..;1.18.27=x.gif;1.19.28=Classic;1.19.29=../../../etc.gif")));
  const TemplateDesign design(QStringLiteral("G"), details);
  // A name that would lead out of the library gives an empty address, whether it climbs with ".."
  // or starts at the root of the disk. The ordinary names below show the normal form, and the last
  // argument picks the small picture in the .thumbs folder.
  EXPECT_EQ(design.ati_get_system_graphics_url(1, QStringLiteral("a/../../.."), QStringLiteral("n.gif"), false), QString());
  EXPECT_EQ(design.ati_get_system_graphics_url(3, QStringLiteral("/etc"), QStringLiteral("passwd"), false), QString());
  EXPECT_EQ(rooted(design.ati_get_system_graphics_url(3, QStringLiteral("Light"), QStringLiteral("p.gif"), false)),
            QStringLiteral("file://<ROOT>/customtemplates/Patterns/Light/p.gif"));
  EXPECT_EQ(rooted(design.ati_get_system_graphics_url(2, QStringLiteral("Ribbons"), QStringLiteral("red.gif"), true)),
            QStringLiteral("file://<ROOT>/customtemplates/Frames/Ribbons/.thumbs/red.gif"));
  // The user's own pictures behave differently from the library: a refused file name is dropped
  // but the address of the folder stays. Callers must not take a non-empty result as proof that
  // there is a picture.
  EXPECT_EQ(rooted(design.ati_get_image_url(3, QStringLiteral("1"), QStringLiteral("../../../x.gif"), QString())),
            QStringLiteral("file://<ROOT>/graphics/.templates/pattern/"));
  EXPECT_EQ(rooted(design.ati_get_image_url(4, QStringLiteral("0"), QStringLiteral("mine.gif"), QStringLiteral("ignored"))),
            QStringLiteral("file://<ROOT>/graphics/.templates/accent/mine.gif"));
  // A link inside the library that points out of it.
  QDir().mkpath(rootFile(QStringLiteral("customtemplates/Patterns")));
  // The name "out" has no suspicious characters, so a check of the text alone would accept it. It
  // has to be refused because of where the link leads, which means that the path is resolved
  // before it is compared with the library folder.
  ASSERT_TRUE(QFile::link(rootDir(), rootFile(QStringLiteral("customtemplates/Patterns/out"))));
  EXPECT_EQ(design.ati_get_system_graphics_url(3, QStringLiteral("out"), QStringLiteral("p.gif"), false), QString());

  QString text = QStringLiteral("%%KY_Theme_Dir%%|%%KY_Stencil_Dir%%|%%KY_Frame_Dir%%");
  design.replace_theme_images(1, QStringLiteral("Standard"), QStringLiteral(".."), text);
  EXPECT_EQ(text, QStringLiteral("file://|file://%1/customtemplates/img/spacers/pixel.gif|").arg(QDir::cleanPath(rootDir())));
  EXPECT_EQ(design.GetFrameFile(), QString());
}

// ----- whole pages

class TemplatePages : public Templates {
 protected:
  // Adds what a whole page needs on top of the base fixture: theme, layouts, frame, storefront
  // page, preferences and listing fields. The golden files depend on these texts and values, so a
  // change here calls for new golden files.
  void SetUp() override {
    Templates::SetUp();
    if (HasFatalFailure()) return;
    const QString t = rootFile(QStringLiteral("customtemplates"));
    // The theme is the outer page and takes the layout at its %%KY_Layout%% mark. Its lines end in
    // a bare LF, which the reader turns into CR LF, so the golden pages do not match these strings
    // byte for byte.
    writeFile(t + QStringLiteral("/Themes/Standard/Blue/theme.html"),
              "<html><head><title>%%KY_Title_Data%%</title></head>\n"
              "<body background=\"%%KY_Theme_Dir%%bg.gif\" link=\"%%KY_Style_Link_Color%%\">\n"
              "<center>%%KY_Layout%%</center>\n%%KY_Standard_Sections%%\n%%KY_Custom_Sections%%\n"
              "<p>%%KY_Counter_Image%%</p>%%KY_Credit_Box%%%%KY_GLINT%%\n</body></html>\n");
    writeFile(t + QStringLiteral("/Layouts/Two.html"),
              "<table><tr><td>%%KY_Image_1%%</td><td>%%KY_Image_2%%</td><td>%%KY_Text_Data%%</td></tr></table>\n"
              "<KY_IMG_COLUMNS>2</KY_IMG_COLUMNS>\n<KY_IMG_START><table></KY_IMG_START>"
              "<KY_IMG_START_ROW><tr></KY_IMG_START_ROW>\n<KY_IMG_START_CELL><td></KY_IMG_START_CELL>"
              "<KY_IMG_END_CELL></td></KY_IMG_END_CELL><KY_IMG_END_ROW></tr></KY_IMG_END_ROW>\n<KY_IMG_END></table></KY_IMG_END>"
              "\n%%KY_Image_Rest%%\n%%KY_Misc_Text%% <a href=\"http://www.tarsel.com/more\" class=\"x\">more</a> "
              "<a name=\"top\">x</a>\n%%KY_SKU%%\r\n");
    writeFile(t + QStringLiteral("/Layouts/v2/Two.html"),
              "<table><tr><td>%%KY_Image_1%%</td><td>%%KY_Image_2%%</td></tr></table>\n%%KY_Text_Data%%\n");
    // The frame page is cut at %%TEMPLATE%%: the part before it opens the frame and the part after
    // it closes it. It lies in a folder named after the picture without its suffix, so red.gif
    // leads to .samples/red.
    writeFile(t + QStringLiteral("/Frames/Ribbons/.samples/red/frame.html"),
              "<div class=frame><img src=\"%%KY_Frame_Dir%%top.gif\">\n%%TEMPLATE%%\n</div>\n");
    // Storefront pages use marks without the KY_ prefix. The text also has marks that no field
    // fills, and a "100%%" that is a single mark and not the start of a placeholder.
    writeFile(t + QStringLiteral("/sftemplates/width_template.html"),
              "<h1>%%TitleData%%</h1>%%ItemImage%%<div>%%TextData%%</div><p>%%SF_Price%% x %%SF_Quantity%%</p>"
              " 100%% sure <i>%%Shelf%%</i><b>%%Other%%</b>\n%%KY_Layout%%");
    writeFile(rootFile(QStringLiteral("graphics/.logos/logo1.png")), "png");
    setFlag(prefs->dispPayment(), true);
    setFlag(prefs->dispShipping(), true);
    setFlag(prefs->MasterAccepted(), true);
    setFlag(prefs->MoneyOrderAccepted(), true);
    // The address holds an ampersand and quotes, which would break an HTML attribute if they were
    // written into it as they are.
    setText(prefs->storeLink(), QStringLiteral("http://store.example/s?a=1&b=\"2\""));
    setText(prefs->miscText(), QStringLiteral("Thanks for looking"));
    setText(prefs->KyCheckoutText(), QStringLiteral("Check out here"));
    setFlag(prefs->TmplDisplay2(), true);
    setText(prefs->TmplTitle2(), QStringLiteral("Returns"));
    setText(prefs->TmplText2(), QStringLiteral("<p>30 days</p>"));
    setText(prefs->TmplSectionHeader(), QStringLiteral("More"));
    images = CDatFieldImgSet::create();
    images->init(nullptr, QStringLiteral("Images"), QStringLiteral("Images"));
    const QString pics = rootFile(QStringLiteral("images/"));
    // The full widths lie around the limit of 250: 300 and 251 are above it, 250 is not. The
    // second name holds quotes, to show how a file name gets into an attribute.
    images->Add(QStringLiteral("a"), std::make_shared<Picture>(pics + QStringLiteral("a.jpg"), 300, QSize(250, 200)));
    images->Add(QStringLiteral("b"), std::make_shared<Picture>(pics + QStringLiteral("b \"x\".jpg"), 250, QSize(250, 180)));
    images->Add(QStringLiteral("c"), std::make_shared<Picture>(pics + QStringLiteral("c.jpg"), 251, QSize(250, 250)));
    glints = CDatFieldGlintSet::create();
    glints->init(nullptr, QStringLiteral("Glints"), QStringLiteral("Glints"));
    glints->Add(QStringLiteral("z:g1"), std::make_shared<Picture>(pics + QStringLiteral("g1.jpg"), 800, QSize(250, 250)));
    counter = CDatFieldLong::create();
    counter->init(nullptr, QStringLiteral("counter"), QStringLiteral("counter"));
    counter->SetRawValue(4);
  }
  void TearDown() override {
    // The fields are released before the base TearDown takes the environment away, in the same way
    // as the preferences there.
    images.reset();
    glints.reset();
    counter.reset();
    Templates::TearDown();
  }
  QString preview(CUsrTemplate& t, bool withPictures) {
    // One inner list with two pairs of service and cost, followed by a lone empty string. That
    // last entry has no partner, so code reading pairs must cope with an odd length.
    const std::vector<QStringList> shipping{{QStringLiteral("USPS Priority (fixed)"), QStringLiteral("5.00"),
                                             QStringLiteral("UPS Ground"), QStringLiteral("7.50"), QString()}};
    // Without pictures the page gets a null image set, not an empty one. The text fields are
    // temporaries that live until this return expression is complete, so the finished page must
    // not depend on them afterwards.
    return t.BodyPreviewed(counter.get(), withPictures ? images.get() : nullptr, textField(QStringLiteral("Old coin")).get(),
                           textField(QStringLiteral("<p>A <b>fine</b> coin.</p>")).get(), QStringLiteral("ebay"), true,
                           {}, {}, glints.get(), false, QStringLiteral("false"), shipping);
  }
  QString v2Details(const char* frameType) const {
    // A details text that turns on most of the design options together. The one open place is
    // 1.17.25, the frame type, so the four version 2 pages differ in their frame settings alone.
    return QStringLiteral(
               "1.3.4=1;1.17.25=%1;3.3.4=1;6.3.4=1;9.3.4=1;10.3.4=1;13.10.10=1;13.4.5=2;13.4.7=acc.gif;13.4.9=1;"
               "13.9.5=3;13.9.6=1;7.15.20=Verdana;7.15.21=10;7.15.22=Italic;7.15.23=#112233;7.12.14=2;7.12.15=#000000;"
               "7.12.16=1;2.21.31=2;2.21.33=pat.gif;2.21.34=Light;2.21.35=2;6.14.18=true;6.14.19=#888888;"
               "14.20.30=#0000ff;14.23.37=Use with care;1.18.26=Ribbons;1.18.27=red.gif;1.19.28=Classic;"
               "1.19.29=gold.gif;6.11.12=1;6.11.13=#eeeeee;buttons=1")
        .arg(QLatin1String(frameType));
  }

  std::shared_ptr<CDatFieldImgSet> images;
  std::shared_ptr<CDatFieldGlintSet> glints;
  std::shared_ptr<CDatFieldLong> counter;
};

TEST_F(TemplatePages, VersionOneTemplate) {
  auto t = makeTemplate(QStringLiteral("Blue One"), 1, 5, QStringLiteral("Two"), QStringLiteral("Standard"),
                        QStringLiteral("Blue"));
  const QString page = preview(*t, true);
  expectGolden(QStringLiteral("v1.html"), page);
  // Five pictures at most on this site with no counter and the extra picture; here the counter is set.
  // Over 250 pixels wide with the resize preference: size attributes and the link
  // to the full picture (made inert with the other links); 250 wide: neither.
  EXPECT_EQ(page.count(QStringLiteral("Click to view supersized image")), 2);
  // The picture's path is found once, in its SRC. The link to the full picture held it too, but
  // replace_custom_links has taken the address out of that link.
  EXPECT_EQ(page.count(QStringLiteral("/images/a.jpg\"")), 1);
  EXPECT_EQ(page.count(QStringLiteral("/images/b &quot;x&quot;.jpg\"")), 1);
  EXPECT_TRUE(page.contains(QStringLiteral("<IMG class=customimagelink id=cte_customimage  BORDER=1  WIDTH = 250 HEIGHT = 200 SRC=")));
  EXPECT_FALSE(page.contains(QStringLiteral("%%KY_")));
  EXPECT_FALSE(page.contains(QStringLiteral("b \"x\".jpg")));  // the quote of a file name stays inside its attribute
}

TEST_F(TemplatePages, VersionTwoTemplateWithEachFrame) {
  for (const char* type : {"1", "2", "3", "4"}) {
    auto t = makeTemplate(QStringLiteral("Designed"), 2, 9, QStringLiteral("Two"), QStringLiteral("Saved"),
                          QStringLiteral("t"));
    // Each round uses local id 9 again, so saving replaces the details of the round before. The
    // page is then built from the file, which is why the save must succeed first.
    ASSERT_TRUE(t->SaveDetails(v2Details(type)));
    const QString page = preview(*t, false);
    expectGolden(QStringLiteral("v2-frame%1.html").arg(QLatin1String(type)), page);
    EXPECT_FALSE(page.contains(QStringLiteral("%%KY_"))) << type;
    EXPECT_TRUE(page.contains(QStringLiteral("<p><b>Template Notes</b>: Use with care<p>"))) << type;
  }
  // The theme frame's halves stay in the shared table.
  EXPECT_EQ(rooted(TemplatesConsts::snippet(QStringLiteral("CTE_THEMEFRAME_START"))),
            QStringLiteral("<div class=frame><img src=\"%%KY_Frame_Dir%%top.gif\">\r\n"));
}

TEST_F(TemplatePages, ThemeFramesThatCannotBeUsed) {
  auto t = makeTemplate(QStringLiteral("D"), 2, 9, QStringLiteral("Two"), QStringLiteral("Saved"), QStringLiteral("t"));
  // Type 1 takes its frame from a theme file, and no folder exists for gone.gif. The replace works
  // on the temporary string returned by v2Details, so the other settings stay the same. The first
  // check also shows that no upper-case CTE_ marks remain in the result.
  ASSERT_TRUE(t->SaveDetails(v2Details("1").replace(QStringLiteral("1.18.27=red.gif"), QStringLiteral("1.18.27=gone.gif"))));
  EXPECT_EQ(t->GetPreviewString(Dictionary()).indexOf(QStringLiteral("CTE_")), -1);
  EXPECT_FALSE(t->GetPreviewString(Dictionary()).contains(QStringLiteral("cte_main")));  // the theme is empty
  // Type 2 needs no frame file, yet a buttons value that is not a number has the same effect: the
  // page comes without its cte_main part.
  ASSERT_TRUE(t->SaveDetails(v2Details("2").replace(QStringLiteral("buttons=1"), QStringLiteral("buttons=x"))));
  EXPECT_FALSE(t->GetPreviewString(Dictionary()).contains(QStringLiteral("cte_main")));
}

TEST_F(TemplatePages, StorefrontItem) {
  const auto width = std::dynamic_pointer_cast<CUsrTemplate>(KyGlobals::KyApp().StorefrontWidthTemplate());
  ASSERT_TRUE(width);
  EXPECT_EQ(width->Name(), QStringLiteral("1"));
  EXPECT_EQ(width->ImagePath(), QStringLiteral("width"));
  // The application makes this template once and hands out the same object again, so both calls
  // must give equal pointers.
  EXPECT_EQ(std::dynamic_pointer_cast<CUsrTemplate>(KyGlobals::KyApp().StorefrontWidthTemplate()), width);
  const QString page = width->StorefrontBodyPreviewed(textField(QStringLiteral("Old coin")).get(), images.get(),
                                                      textField(QStringLiteral("Fine")).get(),
                                                      textField(QStringLiteral("$12.50")).get(),
                                                      textField(QStringLiteral("3")).get());
  expectGolden(QStringLiteral("storefront.html"), page);
  // Other placeholders become "&nbsp;", the last first; the single mark left over stays.
  EXPECT_TRUE(page.contains(QStringLiteral(" 100%% sure <i>&nbsp;</i><b>&nbsp;</b>")));
}


// ----- the saved-templates list

TEST_F(Templates, SavedTemplatesBuiltInListUntilSaved) {
  const auto list = KyGlobals::KyApp().memberAs<CUsrTemplateList>(AppMember::TemplateList);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->count(), 26);
  const auto templates = list->Templates();
  for (int i = 0; i < 26; ++i) {
    // With no file on disk the list is built in, and each local id equals the position in the
    // list. Details files are named by that id, so the order of the list is part of the stored
    // data.
    EXPECT_EQ(templates[i]->localId(), i);
    EXPECT_EQ(templates[i]->version(), 1);
    EXPECT_EQ(templates[i]->IsSystem(), 0);
    EXPECT_EQ(templates[i]->ThemeGroup(), QStringLiteral("Standard"));
  }
  EXPECT_EQ(templates[0]->Name(), QStringLiteral("Blank Template"));
  EXPECT_EQ(templates[25]->Name(), QStringLiteral("Template 25"));
  EXPECT_EQ(templates[25]->Layout(), QStringLiteral("Stacked on bottom"));
  EXPECT_EQ(rooted(templates[5]->layoutPath()), QStringLiteral("<ROOT>/customtemplates/Layouts/Images on Right.html"));
  EXPECT_EQ(rooted(templates[5]->themePath()), QStringLiteral("<ROOT>/customtemplates/Themes/Standard/Standard 05/theme.html"));
  EXPECT_EQ(rooted(templates[5]->ImagePath()), QStringLiteral("<ROOT>/customtemplates/Themes/Standard/Standard 05/theme.gif"));
  // Asking for the built-in list must not write it. The file first appears with the Save below.
  EXPECT_FALSE(QFileInfo::exists(list->filePath()));
  EXPECT_TRUE(list->HasTemplate(QStringLiteral("Template 07")));
  // Names are compared with their case, so "template 07" is a different name from "Template 07".
  EXPECT_FALSE(list->HasTemplate(QStringLiteral("template 07")));

  ASSERT_TRUE(list->Save());
  // A second list object reads the saved file. A built-in list would also have 26 entries, so the
  // count alone does not prove that anything was stored; the check of the raw stream does.
  CUsrTemplateList again;
  ASSERT_EQ(again.count(), 26);
  EXPECT_EQ(again.Templates()[12]->Name(), QStringLiteral("Template 12"));
  EXPECT_EQ(again.Templates()[12]->localId(), 12);
  const QString stored = readDataStream(list->filePath(), QStringLiteral("custemps"), QStringLiteral("custemps.dat"));
  EXPECT_TRUE(stored.startsWith(QStringLiteral("<UserTemplate name=\"user\" timestamp=\"0\"><Template name=\"Blank Template\" "
                                               "layout=\"No Layout\" theme_group=\"Standard\" theme_name=\"No Theme\" "
                                               "timestamp=\"0\" version=\"1\" system=\"0\" localId=\"0\"/>")))
      << stored.toStdString();
}

TEST_F(Templates, SavedTemplatesReloadedFromTheService) {
  CUsrTemplateList list;
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(
      "<UserTemplate><Template name=\"Mine\" layout=\"Wide\" theme_group=\"Saved\" theme_name=\"Sunny  \" "
      "timestamp=\"77\" version=\"2\" localId=\"40\" details=\"1.3.4=1;buttons=0\"/>"
      "<Template name=\"Mine\" layout=\"Narrow\" theme_group=\"Standard\" theme_name=\"Blue\" timestamp=\"5\" localId=\"9\"/>"
      "<Template name=\"Bad\" layout=\"../../../x\" theme_group=\"..\" theme_name=\"Blue\"/></UserTemplate>"));
  // The local ids 40 and 9 in the text are not kept: templates are numbered by their position, 0
  // and 1. The details of the first are therefore saved and read under id 0. A missing version
  // counts as 1, which also sends the layout path to the folder without v2.
  ASSERT_TRUE(list.Reload(doc.document_element()));
  ASSERT_EQ(list.count(), 3);
  const auto t = list.Templates();
  EXPECT_EQ(t[0]->localId(), 0);
  EXPECT_EQ(t[1]->localId(), 1);
  EXPECT_EQ(t[0]->version(), 2);
  EXPECT_EQ(t[1]->version(), 1);
  EXPECT_EQ(rooted(t[0]->layoutPath()), QStringLiteral("<ROOT>/customtemplates/Layouts/v2/Wide.html"));
  // The theme name is shown without its closing blanks, but the path keeps them, since the folder
  // on disk may really be called that.
  EXPECT_EQ(t[0]->ThemeName(), QStringLiteral("Sunny"));
  EXPECT_EQ(rooted(t[0]->themePath()), QStringLiteral("<ROOT>/customtemplates/Themes/Saved/Sunny  /theme.html"));
  EXPECT_EQ(list.find(QStringLiteral("Mine")), t[0]);  // the first of two
  // Reload itself wrote this text to the details file, because the received element carried it as
  // an attribute.
  EXPECT_EQ(t[0]->ReadDetails(), QStringLiteral("1.3.4=1;buttons=0"));
  EXPECT_FALSE(QFileInfo::exists(t[1]->detailsPath()));  // no details text, no file
  // Names that would leave the templates folder give no path.
  EXPECT_EQ(t[2]->layoutPath(), QString());
  EXPECT_EQ(t[2]->themePath(), QString());

  // Loading new text destroys the nodes of the document before it. Templates already in the list
  // must hold their own copies of names and paths and no reference to the XML.
  ASSERT_TRUE(doc.load_string("<UserTemplate/>"));
  ASSERT_TRUE(list.Reload(doc.document_element()));
  // An element without children still leaves a list of one, so the count cannot serve as a test
  // for an empty list. The earlier templates are gone, and asking for one by name gives null.
  EXPECT_EQ(list.count(), 1);
  EXPECT_EQ(list.find(QStringLiteral("Mine")), nullptr);
  EXPECT_EQ(list.Template(QStringLiteral("Mine")), nullptr);
}

TEST_F(Templates, SavedTemplatesFileThatCannotBeRead) {
  CUsrTemplateList first;
  // Saves a good list first, so that the storage file exists with the right structure and only the
  // text in its stream is broken afterwards.
  ASSERT_TRUE(first.Save());
  ASSERT_TRUE(writeDataStream(first.filePath(), QStringLiteral("custemps"), QStringLiteral("custemps.dat"),
                              QStringLiteral("<UserTemplate><Template name=")));
  CUsrTemplateList list;  // the text is no XML: the list stays as made (empty)
  // The built-in list is used when there is no file, not when the file cannot be read. A damaged
  // file therefore gives 0 templates and not 26.
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.find(QStringLiteral("Template 01")), nullptr);
}


TEST_F(Templates, ReceivedListReplacesTheDetailsFolder) {
  CUsrTemplateList list;
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string("<UserTemplate><Template name=\"A\" layout=\"L\" theme_group=\"Saved\" theme_name=\"T\" "
                              "version=\"2\" details=\"1.3.4=1\"/><Template name=\"B\" layout=\"L\" theme_group=\"Saved\" "
                              "theme_name=\"T\" version=\"2\" details=\"1.3.4=0\"/><Template name=\"C\" layout=\"L\" "
                              "theme_group=\"Saved\" theme_name=\"T\"/></UserTemplate>"));
  // Templates A and B carry details and get 0.dtl and 1.dtl by position. C has none, so there is
  // no 2.dtl.
  ASSERT_TRUE(list.applyReceived(doc.document_element()));
  const QDir details(rootFile(QStringLiteral("templatedetails")));
  EXPECT_EQ(details.entryList(QDir::Files, QDir::Name), (QStringList{"0.dtl", "1.dtl"}));
  const QByteArray firstDetails = fileBytes(details.filePath(QStringLiteral("0.dtl")));

  // A shorter list: exactly its details files are left, and the list file is saved.
  ASSERT_TRUE(doc.load_string("<UserTemplate><Template name=\"B\" layout=\"L\" theme_group=\"Saved\" theme_name=\"T\" "
                              "version=\"2\" details=\"9.3.4=1\"/></UserTemplate>"));
  ASSERT_TRUE(list.applyReceived(doc.document_element()));
  EXPECT_EQ(details.entryList(QDir::Files, QDir::Name), QStringList{"0.dtl"});
  EXPECT_EQ(list.find(QStringLiteral("B"))->ReadDetails(), QStringLiteral("9.3.4=1"));
  // The new details are prepared in a folder beside the current one and then change places with
  // it. After success neither the prepared folder nor the one set aside may remain, or the next
  // apply would find it there.
  EXPECT_FALSE(QFileInfo::exists(rootFile(QStringLiteral("templatedetails.new"))));
  EXPECT_FALSE(QFileInfo::exists(rootFile(QStringLiteral("templatedetails.old"))));
  // Read by a fresh object, so the name B can come only from the list file that applyReceived
  // saved.
  CUsrTemplateList reread;
  ASSERT_EQ(reread.count(), 1);
  EXPECT_EQ(reread.Templates()[0]->Name(), QStringLiteral("B"));

  // An apply that cannot stage its folder changes nothing.
  const QByteArray kept = fileBytes(details.filePath(QStringLiteral("0.dtl")));
  const QByteArray keptList = fileBytes(list.filePath());
  // A plain file with the name of the preparation folder keeps that folder from being made. The
  // copies taken just before allow a comparison byte for byte after the failed call.
  writeFile(rootFile(QStringLiteral("templatedetails.new")), "in the way");
  ASSERT_TRUE(doc.load_string("<UserTemplate><Template name=\"Z\" layout=\"L\" theme_group=\"Saved\" theme_name=\"T\" "
                              "details=\"1.3.4=1\"/></UserTemplate>"));
  EXPECT_FALSE(list.applyReceived(doc.document_element()));
  EXPECT_EQ(details.entryList(QDir::Files, QDir::Name), QStringList{"0.dtl"});
  EXPECT_EQ(fileBytes(details.filePath(QStringLiteral("0.dtl"))), kept);
  EXPECT_EQ(fileBytes(list.filePath()), keptList);
  // The list in memory must stay as it was too, not just the files. Otherwise a later Save would
  // write templates whose details were never stored.
  EXPECT_TRUE(list.HasTemplate(QStringLiteral("B")));
  EXPECT_FALSE(list.HasTemplate(QStringLiteral("Z")));
  // Both versions of 0.dtl had the same name, so this shows that the second apply really changed
  // the content. Without it, the comparison with the kept bytes could pass on a file that was
  // never replaced.
  EXPECT_NE(kept, firstDetails);
}

}  // namespace
