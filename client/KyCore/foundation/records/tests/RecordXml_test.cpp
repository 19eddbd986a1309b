/*
 * Saves lists of records holding many kinds of field as XML, loads them back and checks that
 * nothing is lost, changed or left readable that should be secret. The usual path is buildList,
 * then ky::test::indented for the text, then a pugixml parse, then ReadXML into a second list made
 * with the same two layouts. A SecretProtector with a key in a temporary directory is installed
 * before the lists are written or read, since passwords and the security key pass through it. The
 * German test starts this program again to repeat the golden file test under another locale.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <clocale>
#include <pugixml.hpp>

#include "DatTestRecords.h"
#include "TestPaths.h"
#include "TestRoot.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldDate.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldGlintSet.h"
#include "foundation/records/CDatFieldImgSet.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldSiteInfo.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/records/DatSecrets.h"
#include "foundation/records/DatText.h"
#include "foundation/host/SecretProtector.h"

using namespace ky;
using ky::test::fieldOf;
using ky::test::everyKindItemLayout;
using ky::test::everyKindListLayout;
using ky::test::TestList;
using ky::test::TestRecord;

namespace {

QString goldenPath() { return ky::test::sourcePath("/client/KyCore/foundation/records/tests/data/record_list.xml"); }
// The ampersand, angle brackets and quotes have a meaning in XML, so an equal read-back shows they
// come through unharmed. The first four characters need no escaping, so a search for them would
// find the password even if it had been written escaped.
const char kPassword[] = "Pa55&word<\"x\">";
const char kSecurityKey[] = "yahoo-key-0042";

// Fills one record with values that depend on n, so that mixed-up records show as differences.
// With n = 21 the quantity is -21000, the gift flag is true, the rate is Money{12366} and the
// first picture is pic21.jpg; shared.jpg is in every record.
void fillItem(TestRecord& r, int n) {
  fieldOf<CDatFieldString>(r, "Title").ValidateAndSet(QStringLiteral("Caf\u00e9 \u20ac%1 <b> & \"q\"").arg(n));
  // White space at both ends must survive. The bare line feed is deliberate input: the round trip
  // test expects this text back with a carriage return before it.
  fieldOf<CDatFieldString>(r, "Description").ValidateAndSet(QStringLiteral("\tindented\nsecond line  \t"));
  fieldOf<CDatFieldLong>(r, "Quantity").ValidateAndSet(-n * 1000);
  fieldOf<CDatFieldDate>(r, "StartDate").ValidateAndSet(QStringLiteral("2007-03-14T14:05:09"));
  fieldOf<CDatFieldDate>(r, "EndDate").ValidateAndSet(QStringLiteral("2007-03-21"));
  fieldOf<CDatFieldBoolean>(r, "Gift").ValidateAndSet(n % 2 == 1);
  // The round trip test expects Money{12345600} for this text, which is 1234.56 counted in
  // ten-thousandths: the half cent is not rounded up.
  fieldOf<CDatFieldCurrency>(r, "Price").ValidateAndSet(QStringLiteral("1234.565"));
  // For n = 1 this is 12346, or 1.2346. An amount cut to two decimals would come back different.
  fieldOf<CDatFieldCurrency>(r, "Rate").ValidateAndSet(Money{12345 + n});
  auto& opts = fieldOf<CDatFieldDict>(r, "SiteOptions").Dict();
  opts.Add("duration", "7");
  opts.Add("note", "two\r\nlines");
  opts.Add("yahoo_security_key", kSecurityKey);
  fieldOf<CDatFieldImgSet>(r, "Images").Add(QStringLiteral("pic%1.jpg").arg(n), nullptr);
  fieldOf<CDatFieldImgSet>(r, "Images").Add(QStringLiteral("shared.jpg"), nullptr);
}

// Builds the tree "1", "L2" (holding "21" and "22"), "3". The nested list stands between two
// records so that a change of order or a child put on the wrong level shows up. Records are filled
// after they are added, so their change events climb to the top list; the list made here is
// therefore no subject for expectNoChange.
std::shared_ptr<TestList> buildList() {
  auto top = TestList::create(everyKindListLayout, everyKindItemLayout, nullptr, "top");
  fieldOf<CDatFieldString>(*top, "Name").ValidateAndSet("Top list");
  fieldOf<CDatFieldSiteInfo>(*top, "SiteInfo").AddSiteInfo(3, "yuser", kPassword, "y@example.com", false);
  fieldOf<CDatFieldSiteInfo>(*top, "SiteInfo").AddSiteInfo(1, "euser", kPassword, "e@example.com", true);
  fillItem(*top->addRecord("1"), 1);
  auto nested = top->addList("L2");
  fieldOf<CDatFieldString>(*nested, "Name").ValidateAndSet("Nested");
  fillItem(*nested->addRecord("21"), 21);
  fillItem(*nested->addRecord("22"), 22);
  fillItem(*top->addRecord("3"), 3);
  return top;
}

// Replaces each protected value by a fixed word. Such a value depends on a key kept in a directory
// made for the run, so it cannot match a stored file. The match ends at the first character
// outside the base64 set, such as the "<" of a closing tag, which leaves the markup around it
// comparable.
QString masked(QString xml) {
  static const QRegularExpression secret(QStringLiteral("jdpsec1:[A-Za-z0-9+/=]*"));
  return xml.replace(secret, QStringLiteral("jdpsec1:MASKED"));
}

}  // namespace

TEST(RecordXml, RoundTripIsStableAndMatchesTheGoldenFile) {
  ky::test::TestRoot root;
  QTemporaryDir keyDir;
  SecretProtector protector(keyDir.filePath("key"));
  setDatSecretProtector(&protector);

  auto list = buildList();
  const QString first = ky::test::indented(*list);

  pugi::xml_document doc;
  const QByteArray utf8 = first.toUtf8();
  ASSERT_TRUE(doc.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()), dattext::kRecordParseOptions));
  auto back = TestList::create(everyKindListLayout, everyKindItemLayout);
  bool valid = true;
  EXPECT_TRUE(back->ReadXML(doc.document_element(), valid));
  EXPECT_TRUE(valid);
  // Only direct children are announced to the top list; "21" and "22" belong to L2.
  EXPECT_EQ(back->added, (QStringList{"1", "L2", "3"}));
  const QString second = ky::test::indented(*back);
  // This comparison is not masked: under one key, the list read back must write the very same
  // protected text as well.
  EXPECT_EQ(second, first);

  // The secrets are stored protected and read back whole.
  EXPECT_FALSE(first.contains(QLatin1String("Pa55")));
  EXPECT_FALSE(first.contains(QLatin1String(kSecurityKey)));
  QString user, pass, mail;
  bool seller = false;
  EXPECT_TRUE(fieldOf<CDatFieldSiteInfo>(*back, "SiteInfo").GetSiteInfo(1, user, pass, mail, seller));
  EXPECT_EQ(pass, QLatin1String(kPassword));
  auto nested = std::dynamic_pointer_cast<TestList>(back->data().child("L2"));
  ASSERT_TRUE(nested);
  auto item = nested->data().child("22");
  ASSERT_TRUE(item);
  EXPECT_EQ(fieldOf<CDatFieldDict>(*item, "SiteOptions").Dict().item("yahoo_security_key").toString(),
            QLatin1String(kSecurityKey));
  // fillItem set this text with a line feed alone.
  EXPECT_EQ(fieldOf<CDatFieldString>(*item, "Description").text(), QStringLiteral("\tindented\r\nsecond line  \t"));
  EXPECT_EQ(fieldOf<CDatFieldCurrency>(*item, "Price").CurrencyValue(), (Money{12345600}));

  QFile golden(goldenPath());
  // With this variable set, the file is replaced by the present output, and the comparison below
  // then merely reads back what was just written. Such a run renews the expected text and proves
  // nothing about it.
  if (qEnvironmentVariableIsSet("JDPRO_WRITE_GOLDEN")) {
    ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
    golden.write(masked(first).toUtf8());
    golden.close();
  }
  ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << goldenPath().toStdString();
  // The file was masked before it was stored, so only the fresh text is masked here.
  EXPECT_EQ(masked(first), QString::fromUtf8(golden.readAll()));

  // The protector was installed by address and ends with this scope, so the pointer is taken back
  // first.
  setDatSecretProtector(nullptr);
}

// The same round trip in a child process under a German locale (decimal comma,
// dates day first), against the golden file written under English.
TEST(RecordXml, RoundTripUnderGermanLocale) {
  // In the child process this test only proves that the locale took effect, then skips itself.
  // Without this branch each child would start another child.
  if (qEnvironmentVariableIsSet("JDPRO_GERMAN_CHILD")) {
    ASSERT_STREQ(std::localeconv()->decimal_point, ",")
        << "the de_DE.UTF-8 locale is missing: run scripts/setup (scripts/setup.d/locales.sh)";
    ASSERT_EQ(QLocale::system().decimalPoint(), QStringLiteral(","));
    GTEST_SKIP() << "the round trip itself runs as its own test in this process";
  }
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LC_ALL", "de_DE.UTF-8");
  env.insert("LANG", "de_DE.UTF-8");
  env.insert("JDPRO_GERMAN_CHILD", "1");
  // The child must compare its output with the file, so it may not inherit the order to rewrite
  // it.
  env.remove("JDPRO_WRITE_GOLDEN");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  // The filter spells out both test names. Renaming either test means changing it here too, or the
  // counts checked below no longer come out.
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=RecordXml.RoundTripIsStableAndMatchesTheGoldenFile:RecordXml.RoundTripUnderGermanLocale"});
  ASSERT_TRUE(child.waitForFinished(120000));
  const QString out = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  // The exit code alone is not enough, because a skipped test also ends with 0. One pass stands
  // for the round trip and one skip for the locale check, so both must have run.
  EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
  EXPECT_TRUE(out.contains("[  SKIPPED ] 1 test")) << out.toStdString();
}

// Texts and keys hold only what a save can store: a key with a control character in it
// names the same entry before and after a save, so the seller's security key under such a key is
// protected when written, and two records whose keys differ only there are reported as
// a repeated key when read, not split by the first save and merged by the next load.
TEST(RecordXml, TextsAndKeysAreReadAsASaveWouldStoreThem) {
  ky::test::TestRoot root;
  QTemporaryDir keyDir;
  SecretProtector protector(keyDir.filePath("key"));
  setDatSecretProtector(&protector);
  // A hex escape in a C++ literal swallows all hex digits that follow, so each control character
  // here is followed by something else, such as the y in \x01y. The security key stands in plain
  // text, which the reader accepts.
  const char xml[] =
      "<Top key=\"top\"><Name>n</Name>"
      "<Rec key=\"7\"><Title>x\x01y</Title>"
      "<SiteOptions><value key=\"yahoo_secu\x01rity_key\">plain-key</value></SiteOptions>"
      "<Images><image>a\x04.jpg</image><image>a.jpg</image></Images></Rec>"
      "<Rec key=\"7\x02\"><Title>second</Title></Rec>"
      "</Top>";
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml, dattext::kRecordParseOptions));
  auto list = TestList::create(everyKindListLayout, everyKindItemLayout);
  bool valid = true;
  list->ReadXML(doc.document_element(), valid);
  // Both records come down to key "7" once the control character is dropped. The first one stays,
  // as its title "xy" below confirms, and the second is not announced.
  EXPECT_EQ(list->added, QStringList{"7"});
  auto item = list->data().child("7");
  ASSERT_TRUE(item);
  EXPECT_EQ(fieldOf<CDatFieldDict>(*item, "SiteOptions").Dict().item("yahoo_security_key").toString(),
            QStringLiteral("plain-key"));
  EXPECT_EQ(fieldOf<CDatFieldString>(*item, "Title").text(), QStringLiteral("xy"));
  // The two names become equal once cleaned, and the set keeps one of them.
  EXPECT_EQ(fieldOf<CDatFieldImgSet>(*item, "Images").names(), QStringList{"a.jpg"});
  const QString out = ky::test::indented(*list);
  EXPECT_FALSE(out.contains(QLatin1String("plain-key"))) << out.toStdString();
  EXPECT_TRUE(root.logLines().join('\n').contains(QLatin1String("a second child record with key '7'")))
      << root.logLines().join('\n').toStdString();
}

namespace {
// Every field of `read` holds the value of the same field of `made`, of the same
// type, in every record of the two lists, nested lists too.
void expectSameValues(IDatItem& made, IDatItem& read) {
  // The traces add up through the recursion, so a failure in a nested record shows the keys on the
  // way to it.
  SCOPED_TRACE(made.key().toStdString());
  // Fields are paired by position, which needs both lists to be built with the same layouts. The
  // size check also keeps the index below within range.
  ASSERT_EQ(made.Fields().size(), read.Fields().size());
  for (size_t i = 0; i < made.Fields().size(); ++i) {
    const IDatField& a = *made.Fields()[i];
    const IDatField& b = *read.Fields()[i];
    EXPECT_TRUE(a.SameValue(b)) << a.key().toStdString();
    // The type is checked apart from the value, so that a number that comes back as text, for
    // instance, would be noticed.
    EXPECT_EQ(a.Value().type(), b.Value().type()) << a.key().toStdString();
  }
  auto* list = dynamic_cast<DatItemForwarder<CDatItemList>*>(&made);
  auto* back = dynamic_cast<DatItemForwarder<CDatItemList>*>(&read);
  // Plain records fail both casts and end here; a list matched with a plain record is an error.
  ASSERT_EQ(list == nullptr, back == nullptr);
  if (!list) return;
  ASSERT_EQ(list->data().childCount(), back->data().childCount());
  // Children are paired by index, so their order counts as well as their contents.
  for (int i = 0; i < list->data().childCount(); ++i) expectSameValues(*list->data().childAt(i), *back->data().childAt(i));
}

// No record of the list, nor the list itself, was told of a change.
void expectNoChange(TestList& list) {
  // Looks at both traces a change leaves: the events logged by the test classes and the modified
  // flags kept by the items.
  EXPECT_TRUE(list.modified.isEmpty()) << list.modified.join(',').toStdString();
  EXPECT_FALSE(list.IsModified());
  EXPECT_EQ(list.data().NumChildrenModified(), 0);
  for (int i = 0; i < list.data().childCount(); ++i) {
    DatItemRef c = list.data().childAt(i);
    EXPECT_FALSE(c->IsModified()) << c->key().toStdString();
    if (auto* r = dynamic_cast<TestRecord*>(c.get())) {
      EXPECT_TRUE(r->modified.isEmpty()) << c->key().toStdString();
    }
    if (auto* l = dynamic_cast<TestList*>(c.get())) expectNoChange(*l);
  }
}
}  // namespace

// Values that are only loaded are no changes: reading a list of every field kind
// gives back every value exactly, of its own type, and marks nothing modified nor
// raises a modified event. A change after the read is still reported.
TEST(RecordXml, LoadedValuesReadBackExactlyWithoutChangeEvents) {
  ky::test::TestRoot root;
  QTemporaryDir keyDir;
  SecretProtector protector(keyDir.filePath("key"));
  setDatSecretProtector(&protector);

  auto list = buildList();
  const QByteArray utf8 = ky::test::indented(*list).toUtf8();
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()), dattext::kRecordParseOptions));
  auto back = TestList::create(everyKindListLayout, everyKindItemLayout);
  bool valid = true;
  EXPECT_TRUE(back->ReadXML(doc.document_element(), valid));
  EXPECT_TRUE(valid);
  expectSameValues(*list, *back);
  // This has to come before the edit below, which marks the whole branch as modified.
  expectNoChange(*back);

  auto nested = std::dynamic_pointer_cast<TestList>(back->data().child("L2"));
  ASSERT_TRUE(nested);
  auto item = std::dynamic_pointer_cast<TestRecord>(nested->data().child("21"));
  ASSERT_TRUE(item);
  // The stored quantity is -21000, so 5 is a real change.
  EXPECT_TRUE(fieldOf<CDatFieldLong>(*item, "Quantity").ValidateAndSet(5));
  EXPECT_EQ(item->modified, QStringList{"Quantity"});
  // The change climbs through RaiseModified from the record to L2 and on to the top list.
  EXPECT_TRUE(item->IsModified() && nested->IsModified() && back->IsModified());

  setDatSecretProtector(nullptr);
}
