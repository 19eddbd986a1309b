// Other listing programs' batch files become batch-list documents: Mister Lister
// files made here byte for byte, the Access databases of VudozEzedoz and VudozEzedoz
// Pro through mdbtools (real databases from the fixtures, the programs' table layout
// as rows), damaged files refused whole.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <pugixml.hpp>

#include "MrlFileWriter.h"
#include "app/AppQuestions.h"
#include "listings/CMrListerBatchSource.h"
#include "listings/CVudozEzedozBatchSource.h"
#include "listings/CVudozEzedozProBatchSource.h"
#include "listings/CXMLFromCustom.h"
#include "listings/CustomBatchFormat.h"
#include "listings/ICustomBatchSource.h"
#include "listings/ICustomBatchViews.h"
#include "listings/MdbDatabase.h"
#include "TestPaths.h"

using namespace ky;
using test::MrlFileWriter;
using test::MrlRecord;

namespace {

QString accessFixture(const char* name) { return ky::test::fixturesPath("/access/") + QLatin1String(name); }

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave the helper and the test would run on. It looks for the folder alone, so a
// single fixture missing from an existing folder still fails its test.
#define REQUIRE_ACCESS_FIXTURES()                                   \
  if (!QDir(ky::test::fixturesPath("/access")).exists()) \
  GTEST_SKIP() << "fixtures folder " << ky::test::fixturesPath("/access").toStdString() << " is absent"

// The windows, as the user would answer them: a state choice and the picture import.
class ScriptedViews : public ICustomBatchViews {
 public:
  // The offered states are kept before the answer is looked at, so a test can check them after a
  // cancel too. On a cancel the chosen list is left untouched.
  bool SelectStatusForAuctions(const QList<AuctionStatusEntry>& statuses, QList<qint16>* chosen) override {
    offered = statuses;
    if (!confirm) return false;
    *chosen = choice;
    return true;
  }
  // Each call appends one list, so the size of imports tells how often the window was asked for
  // and each entry what it was given. Picture errors travel through the flag; the return value
  // stays true.
  bool CopyImageFiles(const Dictionary& images, bool* withErrors) override {
    imports << images.Keys();
    *withErrors = pictureErrors;
    return true;
  }
  bool confirm = true;
  QList<qint16> choice;
  QList<AuctionStatusEntry> offered;
  QList<QStringList> imports;
  bool pictureErrors = false;
};

// Lends the converter a scripted user for the length of one test: window answers come from views,
// message boxes end up in messages and icons. Both hooks are set outside the fixture object and
// point into it, so they have to be taken back before it dies.
class XMLFromCustom : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    setCustomBatchViews(&views);
    // Answers Ok at once, so no test waits for a user. Title and text are joined with " | " so
    // that one string comparison covers both.
    AppQuestions::setHandler([this](const QString& title, const QString& text, IAppHost::Buttons, IAppHost::Icon icon) {
      messages << title + QStringLiteral(" | ") + text;
      icons << icon;
      return IAppHost::Answer::Ok;
    });
  }
  // The handler captures this and the views pointer is a member's address; left in place, both
  // would dangle once the test object is destroyed. GoogleTest calls TearDown even after a fatal
  // failure in SetUp, so the hooks are cleared then as well.
  void TearDown() override {
    AppQuestions::setHandler({});
    setCustomBatchViews(nullptr);
  }
  // With the default name a second call in the same test overwrites the first file, so each batch
  // has to be converted before the next one is written. EXPECT is used because ASSERT cannot
  // return from a function with a result.
  QString mrl(const QByteArray& bytes, const QString& name = QStringLiteral("batch.mrl")) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(MrlFileWriter::write(path, bytes));
    return path;
  }
  // Keys come in document order. A document without a BatchList gives an empty list, since pugixml
  // lets a null node be walked, but the pointer itself must be checked by the caller first.
  static QStringList itemKeys(const pugi::xml_document* doc) {
    QStringList keys;
    for (pugi::xml_node n : doc->child("BatchList").children("BatchItem"))
      keys << QString::fromUtf8(n.attribute("key").value());
    return keys;
  }
  // An index past the last item gives a null node, whose texts read as empty and not as a crash;
  // tests that depend on the item existing check the count or the text.
  static pugi::xml_node item(const pugi::xml_document* doc, int index) {
    int i = 0;
    for (pugi::xml_node n : doc->child("BatchList").children("BatchItem"))
      if (i++ == index) return n;
    return {};
  }
  static QString text(pugi::xml_node item, const char* child) {
    return QString::fromUtf8(item.child(child).text().get());
  }
  static QString option(pugi::xml_node item, const char* key) {
    pugi::xml_node v = item.child("SiteSpecific").find_child_by_attribute("value", "key", key);
    return v ? QString::fromUtf8(v.text().get()) : QStringLiteral("<none>");
  }
  // An image element without text adds an empty string, so a list of one empty name and an empty
  // list mean different things. An empty list does not tell whether the Images element is missing
  // or just has no children.
  static QStringList images(pugi::xml_node item) {
    QStringList out;
    for (pugi::xml_node n : item.child("Images").children("image")) out << QString::fromUtf8(n.text().get());
    return out;
  }

  QTemporaryDir dir;
  ScriptedViews views;
  QStringList messages;
  QList<IAppHost::Icon> icons;
};

// ----- the formats the readers write

TEST(CustomBatchFormat, PricesNumbersAndShortNames) {
  // Prices are whole numbers of ten-thousandths: 12345000 / 10000 = 1234.5, written with two
  // decimals and grouped thousands.
  EXPECT_EQ(custombatch::formatUnsignedPrice(12345000), QStringLiteral("1,234.50"));
  EXPECT_EQ(custombatch::formatUnsignedPrice(0), QStringLiteral("0.00"));
  // The third and fourth decimals are rounded, not cut: 9999 is 0.9999 and becomes 1.00, while
  // 10049 is 1.0049 and goes down to 1.00.
  EXPECT_EQ(custombatch::formatUnsignedPrice(9999), QStringLiteral("1.00"));
  EXPECT_EQ(custombatch::formatUnsignedPrice(10049), QStringLiteral("1.00"));
  // The largest unsigned 64-bit value, 1844674407370955.1615 after scaling. A rounding that first
  // added half a cent to the raw number would wrap round to almost nothing here.
  EXPECT_EQ(custombatch::formatUnsignedPrice(18446744073709551615ull), QStringLiteral("1,844,674,407,370,955.16"));
  EXPECT_EQ(custombatch::formatPrice(-12345000), QStringLiteral("-1,234.50"));
  EXPECT_EQ(custombatch::formatPrice(1234567890000), QStringLiteral("123,456,789.00"));
  // A number that is not negative gets a blank where the minus sign would stand, which is why
  // Mister Lister quantities and categories below start with one.
  EXPECT_EQ(custombatch::formatNumber(12), QStringLiteral(" 12"));
  EXPECT_EQ(custombatch::formatNumber(-1), QStringLiteral("-1"));

  qint64 v = 0;
  // The reverse direction: 12.5 becomes 125000 in ten-thousandths, and grouping commas are
  // accepted.
  EXPECT_TRUE(custombatch::parsePrice(QStringLiteral("12.5"), &v));
  EXPECT_EQ(v, 125000);
  EXPECT_TRUE(custombatch::parsePrice(QStringLiteral("1,234.5000"), &v));
  EXPECT_EQ(v, 12345000);
  // An empty text counts as a price of zero and not as an error, so a caller cannot tell from the
  // result that a cell was empty.
  EXPECT_TRUE(custombatch::parsePrice(QString(), &v));
  EXPECT_EQ(v, 0);
  EXPECT_FALSE(custombatch::parsePrice(QStringLiteral("twelve"), &v));
  // General number conversions take an exponent; a price must not, or a stray letter e would turn
  // 1e5 into a hundred thousand.
  EXPECT_FALSE(custombatch::parsePrice(QStringLiteral("1e5"), &v));

  // The name starts after the last slash or backslash, whichever comes later, and loses characters
  // such as blanks, brackets and the percent sign. Nothing is decoded: in Hat%20x.png the percent
  // sign goes and the 20 stays.
  const struct {
    const char* path;
    const char* name;
  } names[] = {
      {"C:\\My Pictures\\red shoe (1).jpg", "redshoe1.jpg"},
      {"http://example.invalid/a/b/Hat%20x.png", "Hat20x.png"},
      {"a/b\\c.gif", "c.gif"},
      {"", ""},
      // 40 allowed characters and "jpg": 28 of them, ".", the extension
      {"/p/abcdefghijklmnopqrstuvwxyz0123456789.jpg", "abcdefghijklmnopqrstuvwxyz01.jpg"},
      // no extension: the first 32
      {"abcdefghijklmnopqrstuvwxyz0123456789ABCD", "abcdefghijklmnopqrstuvwxyz012345"},
  };
  for (const auto& n : names)
    EXPECT_EQ(custombatch::shortPictureName(QString::fromUtf8(n.path)), QString::fromUtf8(n.name)) << n.path;
  // The limit covers the whole name: 28 characters, the dot and three for the extension make 32.
  EXPECT_EQ(custombatch::shortPictureName(QStringLiteral("/p/abcdefghijklmnopqrstuvwxyz0123456789.jpg")).size(), 32);
}

// ----- Mister Lister files

TEST_F(XMLFromCustom, MisterListerRecordsBecomeBatchItems) {
  // Fields that a test does not set keep the defaults of MrlRecord. The start bid of 1,234.50, the
  // duration, category 12, Springfield and the picture one.jpg expected for the first record all
  // come from there, so changing a default changes these expectations.
  MrlRecord a;
  a.title = "Red shoe";
  // The hex escape ends at the t because t is no hex digit; a letter from a to f in that place
  // would be swallowed into the escape. The byte e9 is é in this code page and must reach the
  // document as UTF-8.
  a.desc = "Size 9, \xe9t\xe9";  // Windows-1252
  a.shipping = 2;
  a.codeLetters = "DFPQZ";
  a.paymentCodes = "1,2,10,13,99";
  // The mode in the file is not the number in the document: mode 1 comes out as gallery 2, and
  // mode 3 of the second record as gallery 0.
  a.galleryMode = 1;
  a.galleryUrl = "http://example.invalid/g.jpg";
  a.flags[1] = 1;
  // Stored in ten-thousandths like every price here: 20000000 / 10000 gives 2,000.00.
  a.reserve = 20000000;
  a.gift = 5;
  MrlRecord b;
  b.title = "Blue hat";
  b.picture = "HTTP://";
  b.category = -1;
  b.galleryMode = 3;
  b.galleryUrl = "http://example.invalid/not-used.jpg";
  MrlRecord c;
  c.picture = "";
  c.extended = true;
  c.gift = 1;
  c.secondCategory = "77";
  c.binprice = "50.00";
  c.extendedBlock = true;
  const QString path = mrl(MrlFileWriter::build({a, b, c}));

  CXMLFromCustom conv;
  // The converter hands out a pointer that the tests read and do not free. It is null when the
  // file was refused.
  const pugi::xml_document* doc = conv.GetXML(path);
  ASSERT_NE(doc, nullptr) << qPrintable(conv.LastError());
  EXPECT_EQ(itemKeys(doc), (QStringList{"0", "1", "2"}));
  // The next free key: the items took 0 to 2, so it is 3.
  EXPECT_EQ(QString::fromUtf8(doc->child("BatchList").child("NextKey").text().get()), QStringLiteral("3"));
  EXPECT_STREQ(doc->child("BatchList").attribute("key").value(), "");

  pugi::xml_node first = item(doc, 0);
  QStringList children;
  for (pugi::xml_node n : first.children()) children << QString::fromUtf8(n.name());
  // Compared as a whole list, this fixes the order of the elements and also that an optional one
  // stays out: SecondCategory appears in the third record, which sets it, and not here.
  EXPECT_EQ(children,
            (QStringList{"Title", "Desc", "StartBid", "Reserve", "Qty", "Duration", "Category", "Launch", "Site",
                         "LUID", "AcceptXcom", "CounterStyle", "Template", "SiteSpecific", "Images"}));
  EXPECT_EQ(text(first, "Title"), QStringLiteral("Red shoe"));
  EXPECT_EQ(text(first, "Desc"), QStringLiteral("Size 9, \u00e9t\u00e9"));
  EXPECT_EQ(text(first, "StartBid"), QStringLiteral("1,234.50"));
  EXPECT_EQ(text(first, "Reserve"), QStringLiteral("2,000.00"));
  EXPECT_EQ(text(first, "Qty"), QStringLiteral(" 1"));
  EXPECT_EQ(text(first, "Duration"), QStringLiteral(" 7"));
  EXPECT_EQ(text(first, "Category"), QStringLiteral(" 12"));
  EXPECT_EQ(text(first, "Launch"), QStringLiteral("now"));
  EXPECT_EQ(text(first, "Site"), QStringLiteral("ebay"));
  EXPECT_EQ(option(first, "shippingInternationally"), QStringLiteral("siteplusregions"));
  EXPECT_EQ(option(first, "northamerica"), QStringLiteral("on"));
  EXPECT_EQ(option(first, "europe"), QStringLiteral("on"));
  EXPECT_EQ(option(first, "sellerPaysShipping"), QStringLiteral("on"));
  EXPECT_EQ(option(first, "buyerPaysShippingFixed"), QStringLiteral("on"));
  EXPECT_EQ(option(first, "asia"), QStringLiteral("<none>"));
  EXPECT_EQ(option(first, "moneyOrderAccepted"), QStringLiteral("on"));
  EXPECT_EQ(option(first, "personalChecksAccepted"), QStringLiteral("on"));
  EXPECT_EQ(option(first, "billpointAccepted"), QStringLiteral("on"));
  EXPECT_EQ(option(first, "onLineEscrow"), QStringLiteral("on"));
  EXPECT_EQ(option(first, "gallery"), QStringLiteral("2"));
  EXPECT_EQ(option(first, "galleryurl"), QStringLiteral("http://example.invalid/g.jpg"));
  EXPECT_EQ(option(first, "bold"), QStringLiteral("on"));
  EXPECT_EQ(option(first, "private"), QStringLiteral("<none>"));
  EXPECT_EQ(option(first, "giftIcon"), QStringLiteral("5"));
  EXPECT_EQ(option(first, "hilite"), QStringLiteral("<none>"));
  EXPECT_EQ(option(first, "location"), QStringLiteral("Springfield"));
  EXPECT_EQ(option(first, "zip"), QStringLiteral("12345"));
  // The document holds the shortened name, while the import further down gets the full path; the
  // two must not be mixed up.
  EXPECT_EQ(images(first), (QStringList{"one.jpg"}));

  // "HTTP://" in capitals: no picture at all; gallery "0" keeps no address.
  pugi::xml_node second = item(doc, 1);
  // Three cases are kept apart in this test: no Images element at all, one with a named picture,
  // and one with a picture whose name is empty.
  EXPECT_FALSE(second.child("Images"));
  // This reader passes a negative category on, unlike the two database readers, which turn it into
  // 0.
  EXPECT_EQ(text(second, "Category"), QStringLiteral("-1"));
  EXPECT_EQ(option(second, "gallery"), QStringLiteral("0"));
  EXPECT_EQ(option(second, "galleryurl"), QStringLiteral("<none>"));
  EXPECT_EQ(option(second, "giftIcon"), QStringLiteral("<none>"));  // G is -1

  // An empty picture field: one picture without a name. An extended record.
  pugi::xml_node third = item(doc, 2);
  ASSERT_TRUE(third.child("Images"));
  EXPECT_EQ(images(third), (QStringList{""}));
  EXPECT_EQ(text(third, "SecondCategory"), QStringLiteral("77"));
  EXPECT_EQ(option(third, "binprice"), QStringLiteral("50.00"));
  EXPECT_EQ(option(third, "hilite"), QStringLiteral("on"));
  // A gift value of 1 writes no option, just as -1 does not, while the 5 of the first record is
  // written.
  EXPECT_EQ(option(third, "giftIcon"), QStringLiteral("<none>"));

  // Only the named picture goes to the import; the empty one does not.
  ASSERT_EQ(views.imports.size(), 1);
  EXPECT_EQ(views.imports[0], (QStringList{"C:\\pictures\\one.jpg"}));
  EXPECT_FALSE(conv.CopyImageFilesWithErrors());
  EXPECT_FALSE(conv.BCancelPressed());
  EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(QLatin1Char('\n')));
  // Nothing is ever written to the other program's file.
  EXPECT_EQ(QFileInfo(path).size(), MrlFileWriter::build({a, b, c}).size());
}

// The header announces a number of records that need not match what follows. The smaller of that
// number and 100 is read: 250 announced with 100 present is no error, since reading stops before a
// record is missed, 3 announced with 5 present gives 3, and 0 gives a document without items.
TEST_F(XMLFromCustom, AtMostAHundredRecordsAreRead) {
  const struct {
    qint32 announced;
    int present;
    int expected;
  } cases[] = {{250, 100, 100}, {250, 120, 100}, {3, 5, 3}, {0, 2, 0}, {100, 100, 100}};
  for (const auto& c : cases) {
    QList<MrlRecord> records;
    for (int i = 0; i < c.present; ++i) {
      MrlRecord r;
      r.title = "Item " + QByteArray::number(i);
      records << r;
    }
    CXMLFromCustom conv;
    // The 2 is the format version; the last argument replaces the record count that the header
    // would otherwise announce.
    const pugi::xml_document* doc = conv.GetXML(mrl(MrlFileWriter::build(records, 2, c.announced)));
    ASSERT_NE(doc, nullptr) << c.announced << ": " << qPrintable(conv.LastError());
    EXPECT_EQ(itemKeys(doc).size(), c.expected) << c.announced;
    // The next key follows the records read and not the number announced: 250 in the header still
    // gives 100.
    EXPECT_EQ(QString::fromUtf8(doc->child("BatchList").child("NextKey").text().get()), QString::number(c.expected));
  }
}

TEST_F(XMLFromCustom, VersionThreeHasFourMoreBytesAfterSomeLengths) {
  MrlRecord r;
  r.title = "Version three";
  r.location = "Town";
  r.zip = "999";
  CXMLFromCustom conv;
  // Two equal records, because the second one is the real check: if the first were read four bytes
  // short or long anywhere, the second would start at the wrong place and its title, location and
  // zip would not match.
  const pugi::xml_document* doc = conv.GetXML(mrl(MrlFileWriter::build({r, r}, 3)));
  ASSERT_NE(doc, nullptr) << qPrintable(conv.LastError());
  ASSERT_EQ(itemKeys(doc).size(), 2);
  EXPECT_EQ(text(item(doc, 1), "Title"), QStringLiteral("Version three"));
  EXPECT_EQ(option(item(doc, 1), "location"), QStringLiteral("Town"));
  EXPECT_EQ(option(item(doc, 1), "zip"), QStringLiteral("999"));
}

TEST_F(XMLFromCustom, APictureNamedTwiceIsImportedOnce) {
  MrlRecord a, b, c;
  // Both listings keep their own reference to the picture; only the import list is made unique.
  a.picture = b.picture = "http://example.invalid/pics/shoe.jpg";
  c.picture = "http://example.invalid/pics/abcdefghijklmnopqrstuvwxyz0123456789.jpg";
  CXMLFromCustom conv;
  const pugi::xml_document* doc = conv.GetXML(mrl(MrlFileWriter::build({a, b, c})));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(images(item(doc, 0)), (QStringList{"shoe.jpg"}));
  EXPECT_EQ(images(item(doc, 1)), (QStringList{"shoe.jpg"}));
  EXPECT_EQ(images(item(doc, 2)), (QStringList{"abcdefghijklmnopqrstuvwxyz01.jpg"}));
  ASSERT_EQ(views.imports.size(), 1);
  // The comparison covers the order too: pictures are imported in the order in which the records
  // first name them, under their full addresses and not their shortened names.
  EXPECT_EQ(views.imports[0], (QStringList{"http://example.invalid/pics/shoe.jpg",
                                           "http://example.invalid/pics/abcdefghijklmnopqrstuvwxyz0123456789.jpg"}));

  // The import window's outcome reaches the converter.
  views.pictureErrors = true;
  CXMLFromCustom again;
  ASSERT_NE(again.GetXML(mrl(MrlFileWriter::build({a}))), nullptr);
  EXPECT_TRUE(again.CopyImageFilesWithErrors());
  // Without the window the pictures are not imported, and that counts as an error.
  setCustomBatchViews(nullptr);
  // The conversion itself still succeeds without the window: the document is returned and only the
  // flag tells that the pictures are missing.
  CXMLFromCustom alone;
  ASSERT_NE(alone.GetXML(mrl(MrlFileWriter::build({a}))), nullptr);
  EXPECT_TRUE(alone.CopyImageFilesWithErrors());
}

TEST_F(XMLFromCustom, PicturesGoThroughThePathGuard) {
  // The folder is made here for the relative pictures of the table below; the picture files
  // themselves are not created.
  QDir(dir.path()).mkpath(QStringLiteral("pics"));
  // No file stands at this path while the table runs. It supplies the folder against which
  // relative pictures are resolved.
  const QString batch = dir.filePath(QStringLiteral("batch.mrl"));
  // Web and ftp addresses and absolute paths come back unchanged, even with backslashes after a
  // drive letter. A relative path is joined to the batch file's folder and its backslashes become
  // slashes. Other schemes, an address without a host and the paths here that climb with two dots
  // are refused, absolute ones included.
  const struct {
    const char* picture;
    QString expected;  // empty: refused
  } cases[] = {
      {"http://example.invalid/a.jpg", QStringLiteral("http://example.invalid/a.jpg")},
      {"https://example.invalid/b.png", QStringLiteral("https://example.invalid/b.png")},
      {"ftp://example.invalid/c.jpg", QStringLiteral("ftp://example.invalid/c.jpg")},
      {"pics/d.jpg", QDir(dir.path()).filePath(QStringLiteral("pics/d.jpg"))},
      {"pics\\e.jpg", QDir(dir.path()).filePath(QStringLiteral("pics/e.jpg"))},
      {"/home/seller/pictures/f.jpg", QStringLiteral("/home/seller/pictures/f.jpg")},
      {"C:\\Pictures\\g.jpg", QStringLiteral("C:\\Pictures\\g.jpg")},
      {"../outside.jpg", QString()},
      {"pics/../../outside.jpg", QString()},
      {"/home/seller/../../etc/h.jpg", QString()},
      {"javascript://x/alert.jpg", QString()},
      {"file:///etc/i.jpg", QString()},
      {"http:///nohost.jpg", QString()},
      {"http://example.invalid/..", QString()},
      {"C:\\Pictures\\??", QString()},
  };
  for (const auto& c : cases) {
    QString reason;
    EXPECT_EQ(CXMLFromCustom::checkedPicture(QString::fromUtf8(c.picture), batch, &reason), c.expected) << c.picture;
    // A refusal shows as an empty result and must come with a reason, so that the caller has
    // something to report.
    if (c.expected.isEmpty()) {
      EXPECT_FALSE(reason.isEmpty()) << c.picture;
    }
  }

  // A refused picture is left out of the listing and never imported; the rest is.
  MrlRecord a, b;
  a.picture = "../../secret.jpg";
  b.picture = "pics/ok.jpg";
  CXMLFromCustom conv;
  const pugi::xml_document* doc = conv.GetXML(mrl(MrlFileWriter::build({a, b})));
  ASSERT_NE(doc, nullptr);
  // One refused picture does not refuse the file: the listing stays, without its picture, and the
  // next record is converted as usual.
  EXPECT_EQ(images(item(doc, 0)), QStringList());
  EXPECT_EQ(images(item(doc, 1)), (QStringList{"ok.jpg"}));
  ASSERT_EQ(views.imports.size(), 1);
  EXPECT_EQ(views.imports[0], (QStringList{QDir(dir.path()).filePath(QStringLiteral("pics/ok.jpg"))}));
}

TEST_F(XMLFromCustom, ADamagedFileIsRefusedWholeWithItsName) {
  MrlRecord r;
  r.title = "Whole";
  // Three equal records, so that the size of one is enough to work out where a cut from the end
  // falls.
  const QByteArray good = MrlFileWriter::build({r, r, r});
  const qsizetype one = MrlFileWriter::record(r, 2).size();
  // Offsets of the first record's fields in the generated layout.
  const qsizetype galleryLength = CMrListerBatchSource::kFirstRecord + 14;
  QByteArray hugeLength = good;
  // Lengths are little-endian: ff ff ff 7f is 2147483647, far beyond the end of the file. A reader
  // must compare it with the bytes left before it reserves or skips anything.
  hugeLength.replace(galleryLength, 4, QByteArray("\xff\xff\xff\x7f", 4));
  QByteArray negativeLength = good;
  // Read as a signed number, fe ff ff ff is -2. It needs its own check, because it would pass a
  // test that only asks whether the length exceeds the bytes left.
  negativeLength.replace(galleryLength, 4, QByteArray("\xfe\xff\xff\xff", 4));
  QByteArray negativeCount = good;
  // The record count sits at offset 35 of the header; four ff bytes make it -1, which the message
  // repeats.
  negativeCount.replace(35, 4, QByteArray("\xff\xff\xff\xff", 4));
  // Each entry names the piece of text that the error must contain. Records are counted from 1 in
  // messages, although item keys start at 0.
  const struct {
    const char* name;
    QByteArray bytes;
    const char* says;
  } cases[] = {
      {"cut in the third record", good.left(good.size() - one / 2), "record 3 of 3"},
      {"cut before the end marker", good.left(good.size() - 10), "record 3 of 3"},
      {"a length past the end", hugeLength, "record 1 of 3"},
      {"a negative length", negativeLength, "negative length"},
      {"more records announced than present", MrlFileWriter::build({r}, 2, 2), "record 2 of 2"},
      {"a header cut short", good.left(20), "header"},
      {"a negative record count", negativeCount, "-1 records"},
  };
  for (const auto& c : cases) {
    // One fixture serves all the cases, so what an earlier case left behind has to go before
    // messages and imports are counted.
    messages.clear();
    views.imports.clear();
    const QString path = mrl(c.bytes, QStringLiteral("damaged.mrl"));
    CXMLFromCustom conv;
    EXPECT_EQ(conv.GetXML(path), nullptr) << c.name;
    EXPECT_TRUE(conv.LastError().contains(path)) << c.name << ": " << qPrintable(conv.LastError());
    EXPECT_TRUE(conv.LastError().contains(QLatin1String(c.says))) << c.name << ": " << qPrintable(conv.LastError());
    // Damage and a cancel both give a null document; this flag is how a caller tells them apart.
    EXPECT_FALSE(conv.BCancelPressed()) << c.name;
    ASSERT_EQ(messages.size(), 1) << c.name;
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("External data error | "))) << c.name;
    EXPECT_EQ(icons.last(), IAppHost::Icon::Critical);
    EXPECT_TRUE(views.imports.isEmpty()) << c.name;  // nothing of a refused file is imported
  }
}

TEST_F(XMLFromCustom, AMissingFileIsAnErrorAndIsNotCreated) {
  const QString path = dir.filePath(QStringLiteral("missing.mrl"));
  CXMLFromCustom conv;
  EXPECT_EQ(conv.GetXML(path), nullptr);
  EXPECT_TRUE(conv.LastError().contains(path));
  EXPECT_FALSE(conv.BCancelPressed());
  // Opening a file in a writing mode would create it, so a missing batch must still be missing
  // afterwards.
  EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(XMLFromCustom, OtherEndingsAndXmlFiles) {
  // The ending of the name picks the reader, and none of these matches, not even batchaa3.mdb,
  // which is one digit away from the ending aa2.mdb.
  for (const char* name : {"batch.txt", "batch.mdb", "batchaa3.mdb", "batch.kyb"}) {
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("whatever");
    f.close();
    CXMLFromCustom conv;
    EXPECT_EQ(conv.GetXML(path), nullptr) << name;
  }
  // An ending that no reader takes gives a null document without a message box, unlike a damaged
  // file of a known kind.
  EXPECT_TRUE(messages.isEmpty());

  // The ending is written in capitals to show that its case does not matter.
  const QString xml = dir.filePath(QStringLiteral("batch.XML"));
  QFile f(xml);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<BatchList key=\"\"><NextKey>1</NextKey><BatchItem key=\"0\"><Title>T</Title></BatchItem></BatchList>");
  f.close();
  CXMLFromCustom conv;
  const pugi::xml_document* doc = conv.GetXML(xml);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(text(item(doc, 0), "Title"), QStringLiteral("T"));

  QFile bad(dir.filePath(QStringLiteral("bad.xml")));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("<BatchList><unclosed>");
  bad.close();
  CXMLFromCustom badConv;
  const pugi::xml_document* empty = badConv.GetXML(bad.fileName());
  // Broken XML is not reported like a damaged batch file: the caller gets a document, but an empty
  // one, so a null check alone does not detect it.
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->first_child());

  conv.ObjectCleanup();
  EXPECT_EQ(conv.LastError(), QString());
}

// A reader that plays back what a test tells it.
class ScriptedSource : public ICustomBatchSource {
 public:
  // A null openError lets the file open; any other text, a single blank included, is kept as the
  // error and refuses it.
  bool OpenFile(const QString& sFileName) override {
    name = sFileName;
    if (!openError.isNull()) {
      keepError(openError);
      return false;
    }
    open = true;
    return true;
  }
  bool GoTop() override { return open; }
  // The end of the records and a failure both return nothing. What tells them apart is the kept
  // error: endError is null for a normal end and holds the message for a damaged file.
  std::optional<CustomBatchRecord> Fetch() override {
    if (next >= records.size()) {
      keepError(endError);
      return std::nullopt;
    }
    return records[next++];
  }
  // Remembered so that a test can see that the converter closes its source after an error as well.
  bool CloseFile() override {
    closed = true;
    return true;
  }
  bool IsOpen() const override { return open; }
  QString FileName() const override { return name; }
  bool ValidationChangedValues() const override { return changed; }

  QString openError;  // null: opens
  QString endError;
  QList<CustomBatchRecord> records;
  bool changed = false;
  bool open = false;
  bool closed = false;
  int next = 0;
  QString name;
};

TEST_F(XMLFromCustom, CancelErrorAndChangedValuesReachTheCaller) {
  CustomBatchRecord r;
  r.setText(QStringLiteral("Title"), QStringLiteral("T"));
  // Each record carries a picture, so that an import wrongly started for a refused file would show
  // up in views.imports.
  r.hasImages = true;
  r.images << QStringLiteral("http://example.invalid/p.jpg");

  // A single blank from the reader is the user's cancel: no document, no message.
  ScriptedSource cancelled;
  cancelled.openError = QStringLiteral(" ");
  CXMLFromCustom conv;
  // The name is passed beside the source because its ending also matters to the converter, as the
  // changed-values check below shows.
  EXPECT_EQ(conv.GetXMLFrom(cancelled, QStringLiteral("shopaap.mdb")), nullptr);
  EXPECT_TRUE(conv.BCancelPressed());
  EXPECT_EQ(conv.LastError(), QString());
  EXPECT_TRUE(messages.isEmpty());

  // An error at the end of the records refuses the whole file, also the records before it.
  ScriptedSource damaged;
  damaged.records = {r, r};
  damaged.endError = QStringLiteral("The database 'shopaa2.mdb' is damaged.");
  // The same converter is used again on purpose: the cancel remembered from the previous call must
  // be gone, or the damaged file would pass for a cancelled one.
  EXPECT_EQ(conv.GetXMLFrom(damaged, QStringLiteral("shopaa2.mdb")), nullptr);
  EXPECT_FALSE(conv.BCancelPressed());
  EXPECT_EQ(conv.LastError(), damaged.endError);
  EXPECT_EQ(messages, (QStringList{"External data error | The database 'shopaa2.mdb' is damaged."}));
  EXPECT_TRUE(damaged.closed);
  EXPECT_TRUE(views.imports.isEmpty());

  // The changed-values flag is taken for "aa2.mdb" files only.
  for (const char* name : {"shopaa2.mdb", "shopaap.mdb"}) {
    ScriptedSource changed;
    changed.records = {r};
    changed.changed = true;
    const pugi::xml_document* doc = conv.GetXMLFrom(changed, QLatin1String(name));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(itemKeys(doc), (QStringList{"0"}));
    // The source reports changed values for both names; the flag is expected to be true for
    // shopaa2.mdb and false for shopaap.mdb.
    EXPECT_EQ(conv.ValidationChangedValues(), QLatin1String(name) == QLatin1String("shopaa2.mdb")) << name;
    EXPECT_FALSE(conv.BCancelPressed());
  }
  conv.ObjectCleanup();
}

// ----- Access databases

// What mdbtools' own programs say of a database: its user tables (mdb-tables) and
// the rows of a table (mdb-export, one separator a row, binary values left out).
QString runTool(const QString& tool, const QStringList& args) {
  // A tool that is missing, fails or takes longer than 30 seconds yields a text with its name in
  // place of output. For mdb-tables that text then stands as the only table name and shows up in
  // the failed comparison.
  QProcess p;
  p.start(tool, args);
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return QStringLiteral("<%1 failed>").arg(tool);
  return QString::fromUtf8(p.readAllStandardOutput());
}
// The option -1 prints one name a line, so names with blanks stay whole; skipping empty parts
// drops the piece after the last line break.
QStringList exportedTables(const QString& database) {
  return runTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), database})
      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
// Counts separators and not lines, because a text value may hold line breaks itself. The option -H
// leaves out the heading, which would otherwise count as a row.
qsizetype exportedRows(const QString& database, const QString& table) {
  return runTool(QStringLiteral("mdb-export"), {QStringLiteral("-H"), QStringLiteral("-b"), QStringLiteral("strip"),
                                                QStringLiteral("-R"), QStringLiteral("\x1e"), database, table})
      .count(QChar(0x1e));
}

TEST(MdbDatabase, RealDatabasesReadEveryTableAsMdbExportDoes) {
  REQUIRE_ACCESS_FIXTURES();
  for (const char* file : {"nwind.mdb", "DateTestDatabase.mdb"}) {
    MdbDatabase db;
    QString error;
    ASSERT_TRUE(db.open(accessFixture(file), &error)) << qPrintable(error);
    const QStringList tables = db.tableNames();
    ASSERT_FALSE(tables.isEmpty()) << file;
    // Names and their order must both agree with mdb-tables.
    EXPECT_EQ(tables, exportedTables(accessFixture(file))) << file;
    for (const QString& t : tables) {
      const auto table = db.readTable(t, {}, &error);
      ASSERT_TRUE(table.has_value()) << file << " " << qPrintable(t) << ": " << qPrintable(error);
      EXPECT_FALSE(table->columns.isEmpty());
      EXPECT_EQ(table->rows.size(), exportedRows(accessFixture(file), t)) << file << " " << qPrintable(t);
    }
  }
}

TEST(MdbDatabase, ValuesReadTheSameUnderEveryLocale) {
  REQUIRE_ACCESS_FIXTURES();
  MdbDatabase db;
  QString error;
  ASSERT_TRUE(db.open(accessFixture("nwind.mdb"), &error)) << qPrintable(error);
  // The column list does not limit what is read: Discontinued is not in it and its values are
  // checked below all the same.
  const auto products = db.readTable(QStringLiteral("Products"), {QStringLiteral("UnitPrice")}, &error);
  ASSERT_TRUE(products.has_value()) << qPrintable(error);
  ASSERT_FALSE(products->rows.isEmpty());
  // Columns are found without regard to case: unitprice finds UnitPrice.
  const int price = products->column(QStringLiteral("unitprice"));
  const int discontinued = products->column(QStringLiteral("Discontinued"));
  int parsed = 0;
  for (int i = 0; i < products->rows.size(); ++i) {
    qint64 v = 0;
    EXPECT_TRUE(custombatch::parsePrice(products->value(i, price), &v)) << qPrintable(products->value(i, price));
    parsed += v > 0;
    const QString d = products->value(i, discontinued);
    EXPECT_TRUE(d == QLatin1String("True") || d == QLatin1String("False")) << qPrintable(d);
  }
  // Guards the loop above: parsePrice takes an empty text as zero, so a column that came back
  // empty would pass every single check there. At least one price has to be greater than zero.
  EXPECT_GT(parsed, 0);
  const auto orders = db.readTable(QStringLiteral("Orders"), {QStringLiteral("OrderDate")}, &error);
  ASSERT_TRUE(orders.has_value());
  const QString date = orders->value(0, orders->column(QStringLiteral("OrderDate")));
  // Dates have to come in this one form whatever the locale; the StartDate cells of the hand-made
  // auction rows further down use it too.
  EXPECT_TRUE(QDateTime::fromString(date, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid()) << qPrintable(date);
}

TEST(MdbDatabase, MissingAndDamagedDatabasesNameTheFile) {
  QTemporaryDir dir;
  const QString missing = dir.filePath(QStringLiteral("none.mdb"));
  const QString garbage = dir.filePath(QStringLiteral("garbage.mdb"));
  QFile f(garbage);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(5000, 'x'));
  f.close();
  // A file that does not exist and one that is no database go through the same check: both must
  // fail to open with the path in the message.
  for (const QString& path : {missing, garbage}) {
    MdbDatabase db;
    QString error;
    EXPECT_FALSE(db.open(path, &error));
    EXPECT_TRUE(error.contains(path)) << qPrintable(error);
  }
}

TEST(MdbDatabase, ACutDatabaseIsRefusedAndNeverHangs) {
  REQUIRE_ACCESS_FIXTURES();
  QFile real(accessFixture("nwind.mdb"));
  ASSERT_TRUE(real.open(QIODevice::ReadOnly));
  const QByteArray whole = real.readAll();
  QTemporaryDir dir;
  // Written at test time from the fixture: cut within a page, and cut at a page end
  // before the tables' own pages.
  const struct {
    // Has to be smaller than the fixture, because left() returns the whole array for a larger size
    // and the file would then not be cut at all.
    qsizetype size;
    const char* says;
  } cuts[] = {{1500000, "cut short"}, {100 * 2048 + 7, "cut short"}, {2048, "cut short"}};
  // With pages of 2048 bytes, 1500000 ends 864 bytes into a page, 100 * 2048 + 7 leaves seven
  // bytes of the next one, and 2048 leaves just the first page. The last ends cleanly at a page,
  // so the size of the file alone does not give it away.
  for (const auto& c : cuts) {
    const QString path = dir.filePath(QStringLiteral("cut%1.mdb").arg(c.size));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(whole.left(c.size));
    f.close();
    MdbDatabase db;
    QString error;
    EXPECT_FALSE(db.open(path, &error)) << c.size;
    EXPECT_TRUE(error.contains(path) && error.contains(QLatin1String(c.says))) << qPrintable(error);
  }
  // Cut at a page end: what opens reads whole tables or names the damage.
  const QString path = dir.filePath(QStringLiteral("pages.mdb"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(whole.left(200 * 2048));
  f.close();
  MdbDatabase db;
  QString error;
  // Either outcome is accepted here, since it depends on which pages the cut took. What must not
  // happen is a table that reads without an error but with fewer rows than the uncut fixture has.
  if (db.open(path, &error)) {
    for (const char* t : {"Products", "Orders", "Customers"}) {
      // Cleared for each table, so that a message from the one before cannot satisfy the check for
      // the path.
      error.clear();
      const auto table = db.readTable(QLatin1String(t), {}, &error);
      if (table) {
        EXPECT_EQ(table->rows.size(), exportedRows(accessFixture("nwind.mdb"), QLatin1String(t))) << t;
      } else {
        EXPECT_TRUE(error.contains(path)) << qPrintable(error);
      }
    }
  } else {
    EXPECT_TRUE(error.contains(path)) << qPrintable(error);
  }
}

TEST_F(XMLFromCustom, ARealDatabaseOfAnotherLayoutIsRefusedWithItsName) {
  REQUIRE_ACCESS_FIXTURES();
  // The reader picks the database by its name's ending; a link gives the fixture one.
  for (const char* ending : {"aa2.mdb", "aap.mdb"}) {
    const QString link = dir.filePath(QStringLiteral("nwind") + QLatin1String(ending));
    ASSERT_TRUE(QFile::link(accessFixture("nwind.mdb"), link));
    messages.clear();
    CXMLFromCustom conv;
    EXPECT_EQ(conv.GetXML(link), nullptr);
    // The message must name the link, which is the file the user picked, and not the fixture that
    // it leads to.
    EXPECT_TRUE(conv.LastError().contains(link)) << qPrintable(conv.LastError());
    EXPECT_TRUE(conv.LastError().contains(QLatin1String("has no table"))) << qPrintable(conv.LastError());
    EXPECT_FALSE(conv.BCancelPressed());
    EXPECT_EQ(messages.size(), 1);
  }
}

// Builds a table in memory, so the readers' handling of rows can be tested without a database. The
// cells of a row go by position and must follow the order of the columns.
AccessTable table(const char* name, const QStringList& columns, const QList<QStringList>& rows) {
  return AccessTable{QLatin1String(name), columns, rows};
}

// The file is closed, and so written out, when f goes out of scope on return; the settings are
// therefore on disk before a source reads them.
QString writeDefaults(const QTemporaryDir& dir, const QByteArray& text) {
  const QString path = dir.filePath(QStringLiteral("otherprograms.ini"));
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(text);
  return path;
}

TEST_F(XMLFromCustom, VudozEzedozRowsWithTheSellersDefaults) {
  // The Pro section is there to be ignored: its shipping destination would come out as worldwide.
  // The doubled payment key differs in case and value, which shows that keys match without regard
  // to case and that the first one wins.
  const QString ini = writeDefaults(dir,
                                    "[ZuzudodEzarevide]\r\n"
                                    "ShippingDestination=HomeCountryPlus\r\n"
                                    "OtherCountry0=1\r\nOtherCountry8=1\r\nOtherCountry3=0\r\n"
                                    "PaymentOpt 1=1\r\nPaymentOpt 5=1\r\npaymentopt 5=0\r\n"
                                    "EscrowOptions=accept\r\n"
                                    "UseBillpoint=TRUE\r\n"
                                    "ShippingOpt 2=1\r\n"
                                    "Location=Springfield\r\n"
                                    "[ZuzudodEzarevide Pro]\r\nShippingDestination=Internationally\r\n");
  const QStringList cols = CVudozEzedozBatchSource::columns();
  // Picture1Path, Picture2Path, Picture3Path, ShortDescription, Description, MinBid, Reserve, AuctionLength,
  // CategoryNumber
  CVudozEzedozBatchSource source(ini);
  // The name given last opens nothing; it is what error messages call the database.
  ASSERT_TRUE(source.openTable(
      table("items", cols,
            {{" /p/a.jpg ", "", "http://example.invalid/b.png", "Lamp", "Brass lamp", "1234.5", "", "7", "-1"},
             {"", "", "", "Chair", "", "10", "20.0000", "5", "3"}}),
      QStringLiteral("shopaa2.mdb")));
  auto first = source.Fetch();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->text(QStringLiteral("Title")), QStringLiteral("Lamp"));
  EXPECT_EQ(first->text(QStringLiteral("Desc")), QStringLiteral("Brass lamp"));
  // The cell holds plain text: 1234.5 is parsed to 12345000 ten-thousandths and written again as
  // 1,234.50.
  EXPECT_EQ(first->text(QStringLiteral("StartBid")), QStringLiteral("1,234.50"));
  EXPECT_EQ(first->text(QStringLiteral("Reserve")), QStringLiteral("0.00"));
  // Without the leading blank that the Mister Lister reader puts before its numbers.
  EXPECT_EQ(first->text(QStringLiteral("Qty")), QStringLiteral("1"));
  EXPECT_EQ(first->text(QStringLiteral("Category")), QStringLiteral("0"));  // -1 becomes 0
  // Three picture columns give two pictures: the blanks around the first path are trimmed and the
  // empty column is skipped.
  EXPECT_EQ(first->images, (QStringList{"/p/a.jpg", "http://example.invalid/b.png"}));
  EXPECT_EQ(first->option(QStringLiteral("shippingInternationally")), QStringLiteral("siteplusregions"));
  EXPECT_EQ(first->option(QStringLiteral("northamerica")), QStringLiteral("on"));
  EXPECT_EQ(first->option(QStringLiteral("caribbean")), QStringLiteral("on"));
  EXPECT_FALSE(first->hasOption(QStringLiteral("asia")));
  EXPECT_EQ(first->option(QStringLiteral("moneyOrderAccepted")), QStringLiteral("on"));
  EXPECT_EQ(first->option(QStringLiteral("visaMasterCardAccepted")), QStringLiteral("on"));  // the first value counts
  EXPECT_FALSE(first->hasOption(QStringLiteral("onLineEscrow")));  // "Accept" compares exactly
  // TRUE in capitals counts for this setting, while the escrow value above has to match letter for
  // letter.
  EXPECT_EQ(first->option(QStringLiteral("billpointAccepted")), QStringLiteral("on"));
  EXPECT_EQ(first->option(QStringLiteral("buyerPaysShippingActual")), QStringLiteral("on"));
  EXPECT_EQ(first->option(QStringLiteral("location")), QStringLiteral("Springfield"));
  EXPECT_EQ(first->option(QStringLiteral("countryid")), QStringLiteral("1"));  // empty becomes 1
  EXPECT_EQ(first->option(QStringLiteral("zip")), QStringLiteral("0"));
  EXPECT_EQ(first->option(QStringLiteral("gallery")), QStringLiteral("0"));
  auto second = source.Fetch();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->text(QStringLiteral("Category")), QStringLiteral("3"));
  EXPECT_EQ(second->text(QStringLiteral("Reserve")), QStringLiteral("20.00"));
  // The record still claims to have images although the list is empty, so hasImages must not be
  // read as "at least one picture".
  EXPECT_TRUE(second->hasImages);
  EXPECT_TRUE(second->images.isEmpty());
  EXPECT_FALSE(source.Fetch().has_value());
  EXPECT_EQ(source.GetLastError(), QString());
  EXPECT_FALSE(source.ValidationChangedValues());

  // Without the settings file there are no defaults, only the final corrections.
  CVudozEzedozBatchSource bare(dir.filePath(QStringLiteral("none.ini")));
  ASSERT_TRUE(bare.openTable(table("items", cols, {{"", "", "", "T", "", "1", "1", "7", "2"}}), QStringLiteral("x")));
  auto r = bare.Fetch();
  ASSERT_TRUE(r.has_value());
  // What is left without defaults are the options that the reader puts in itself, in the order in
  // which it sets them.
  EXPECT_EQ(r->siteSpecific.Keys(), (QStringList{"gallery", "countryid", "zip"}));

  // A price that is no number ends the walk with an error naming the file.
  CVudozEzedozBatchSource damaged(ini);
  ASSERT_TRUE(damaged.openTable(
      table("items", cols, {{"", "", "", "A", "", "1", "", "7", "1"}, {"", "", "", "B", "", "ten", "", "7", "1"}}),
      QStringLiteral("shopaa2.mdb")));
  // The row before the bad price is still handed out, since the walk goes row by row. Refusing the
  // file as a whole is the converter's part, once it sees the error at the end.
  EXPECT_TRUE(damaged.Fetch().has_value());
  EXPECT_FALSE(damaged.Fetch().has_value());
  const QString error = damaged.GetLastError();
  EXPECT_TRUE(error.contains(QLatin1String("shopaa2.mdb")) && error.contains(QLatin1String("row 2")))
      << qPrintable(error);
  // Asking for the error also clears it, so a caller that needs it twice has to keep a copy, as
  // the test does above.
  EXPECT_EQ(damaged.GetLastError(), QString());  // read once, then cleared

  // A table without a column of the layout is refused.
  CVudozEzedozBatchSource other(ini);
  EXPECT_FALSE(other.openTable(table("items", {"ShortDescription"}, {}), QStringLiteral("otheraa2.mdb")));
  // The one column present is not enough; the message names the missing Picture1Path.
  EXPECT_TRUE(other.GetLastError().contains(QLatin1String("Picture1Path")));
}

TEST_F(XMLFromCustom, VudozEzedozProAsksForTheStatesFirst) {
  const QString ini = writeDefaults(dir,
                                    "[ZuzudodEzarevide Pro]\r\nShippingDestination=Internationally\r\n"
                                    "RegionNum=44\r\nLocation=Ignored\r\nCountryNum=9\r\n");
  // The numbers are out of order and 1 occurs twice, so the list offered to the user shows both
  // the sorting and the replacing.
  const AccessTable status = table("auctionstatus", {"statusid", "statustext"},
                                   {{"3", "Sold"}, {"1", "Draft"}, {"2", "Scheduled"}, {"1", "New"}});
  const QStringList ac = CVudozEzedozProBatchSource::auctionColumns();
  // ItemID, Status, Thumbnail, IncludeGallery, FeatureGallery, ShortDescription, MinimumBid, ReserveBid, Length,
  // CategoryNum, Quantity, StartDate, GiftIcon, Private, Bold, Featured, FeaturedCategory
  const AccessTable auctions =
      table("auctions", ac,
            {{" A1 ", "1", " http://example.invalid/t.jpg ", "True", "true", "Vase", "5", "7.5", "10", "200", "2",
              "2026-03-04 05:06:07", "3", "True", "False", "false", "TRUE"},
             {"A2", "3", "", "False", "False", "Sold one", "1", "", "7", "1", "1", "", "", "False", "False", "False",
              "False"},
             {"a3", "2", "", "True", "False", "Scheduled", "1", "", "7", "-5", "1", "", "0", "False", "True", "True",
              "False"}});
  const AccessTable items = table(
      "items", CVudozEzedozProBatchSource::itemColumns(),
      {{"A1", "Blue vase", "/p/1.jpg", "", " /p/3.jpg", "", ""}, {"A3", "Scheduled text", "", "", "", "", "/p/5.jpg"}});

  // Has to be set before openTables, because the reader asks for the states while it opens and not
  // at the first Fetch.
  views.choice = {1, 2};
  CVudozEzedozProBatchSource source(ini);
  ASSERT_TRUE(source.openTables(status, auctions, items, QStringLiteral("shopaap.mdb")));
  // One entry a number, in the order of the numbers; a later row's text replaces.
  ASSERT_EQ(views.offered.size(), 3);
  EXPECT_EQ(views.offered[0].id, QStringLiteral("1"));
  EXPECT_EQ(views.offered[0].text, QStringLiteral("New"));
  EXPECT_EQ(views.offered[1].text, QStringLiteral("Scheduled"));
  EXPECT_EQ(views.offered[2].text, QStringLiteral("Sold"));

  auto vase = source.Fetch();
  ASSERT_TRUE(vase.has_value());
  EXPECT_EQ(vase->text(QStringLiteral("Title")), QStringLiteral("Vase"));
  // The description comes from the items table. The auction's number is " A1 " with blanks and
  // still finds "A1", so numbers are trimmed before they are compared.
  EXPECT_EQ(vase->text(QStringLiteral("Desc")), QStringLiteral("Blue vase"));
  EXPECT_EQ(vase->text(QStringLiteral("StartBid")), QStringLiteral("5.00"));
  EXPECT_EQ(vase->text(QStringLiteral("Reserve")), QStringLiteral("7.50"));
  EXPECT_EQ(vase->text(QStringLiteral("Qty")), QStringLiteral("2"));
  EXPECT_EQ(vase->text(QStringLiteral("Duration")), QStringLiteral("10"));
  // The seconds are dropped: 05:06:07 in the row becomes 05:06:00.
  EXPECT_EQ(vase->text(QStringLiteral("Launch")), QStringLiteral("2026-03-04 05:06:00"));
  EXPECT_EQ(vase->option(QStringLiteral("gallery")), QStringLiteral("2"));  // both gallery columns true
  // The gallery address keeps the blanks of its cell, while the same address in the picture list
  // below is trimmed.
  EXPECT_EQ(vase->option(QStringLiteral("galleryurl")), QStringLiteral(" http://example.invalid/t.jpg "));
  EXPECT_EQ(vase->option(QStringLiteral("giftIcon")), QStringLiteral("3"));
  EXPECT_EQ(vase->option(QStringLiteral("private")), QStringLiteral("on"));
  // A false column is written as "off" here, whereas a Mister Lister option that does not apply is
  // left out altogether.
  EXPECT_EQ(vase->option(QStringLiteral("bold")), QStringLiteral("off"));
  EXPECT_EQ(vase->option(QStringLiteral("superfeatured")), QStringLiteral("on"));
  EXPECT_EQ(vase->option(QStringLiteral("shippingInternationally")), QStringLiteral("worldwide"));
  // Comes from RegionNum in the settings. CountryNum=9 in the same section has no such effect:
  // countryid stays 1.
  EXPECT_EQ(vase->option(QStringLiteral("zip")), QStringLiteral("44"));
  EXPECT_FALSE(vase->hasOption(QStringLiteral("location")));  // VudozEzedoz only
  EXPECT_EQ(vase->option(QStringLiteral("countryid")), QStringLiteral("1"));
  // The item's own pictures come first, without the empty columns, and the auction's thumbnail is
  // added at the end.
  EXPECT_EQ(vase->images, (QStringList{"/p/1.jpg", "/p/3.jpg", "http://example.invalid/t.jpg"}));

  auto scheduled = source.Fetch();  // state 3 is not chosen
  ASSERT_TRUE(scheduled.has_value());
  EXPECT_EQ(scheduled->text(QStringLiteral("Title")), QStringLiteral("Scheduled"));
  EXPECT_EQ(scheduled->text(QStringLiteral("Desc")), QStringLiteral("Scheduled text"));  // "a3" finds "A3"
  // An empty start date means an immediate launch.
  EXPECT_EQ(scheduled->text(QStringLiteral("Launch")), QStringLiteral("now"));
  EXPECT_EQ(scheduled->text(QStringLiteral("Category")), QStringLiteral("0"));
  // Only the first of the two gallery columns is true in this row, which gives 1 and not the 2 of
  // the vase.
  EXPECT_EQ(scheduled->option(QStringLiteral("gallery")), QStringLiteral("1"));
  EXPECT_EQ(scheduled->option(QStringLiteral("galleryurl")), QString());
  EXPECT_EQ(scheduled->images, (QStringList{"/p/5.jpg"}));
  EXPECT_FALSE(source.Fetch().has_value());
  EXPECT_EQ(source.GetLastError(), QString());

  // A cancelled choice keeps a single blank, which the converter takes for a cancel.
  views.confirm = false;
  CVudozEzedozProBatchSource cancelled(ini);
  // The tables are the same as above and valid, so the refusal comes from the user's answer alone.
  EXPECT_FALSE(cancelled.openTables(status, auctions, items, QStringLiteral("shopaap.mdb")));
  EXPECT_EQ(cancelled.GetLastError(), QStringLiteral(" "));
  // So does a program without windows.
  setCustomBatchViews(nullptr);
  CVudozEzedozProBatchSource alone(ini);
  EXPECT_FALSE(alone.openTables(status, auctions, items, QStringLiteral("shopaap.mdb")));
  EXPECT_EQ(alone.GetLastError(), QStringLiteral(" "));
}

}  // namespace
