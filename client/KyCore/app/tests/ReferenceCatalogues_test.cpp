// The hit-counter and payment-partner catalogues: reading their files.
#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include "CatalogueTestFiles.h"
#include "TestRoot.h"
#include "app/CGblCounter.h"
#include "app/CGblCounterList.h"
#include "app/CGblPartner.h"
#include "app/CGblPartnerList.h"
#include "foundation/host/CUtlDebugOn.h"
#include "foundation/base/DebugSink.h"

using namespace ky;
using test::loggedError;

namespace {

// Each test gets a new fixture, and with it its own root folder and an empty record of questions.
// The file paths are built from that root, so a test decides what exists simply by what it writes
// before it constructs a list.
class ReferenceCatalogues : public ::testing::Test {
 protected:
  // The sink is set before any list is built, because the release test looks for informational
  // lines in the log as well as errors.
  void SetUp() override { setDebugSink(std::make_unique<CUtlDebugOn>()); }
  QString counters() const { return root.filePath(QStringLiteral("counters")); }
  QString countersFile() const { return counters() + QStringLiteral("/counters.xml"); }
  QString partnersFile() const { return root.filePath(QStringLiteral("partners/partners.xml")); }

  test::TestRoot root;
  test::RecordedQuestions questions;
};

// A picture file in the counters folder, in the given format.
void picture(const QString& path, const char* format) {
  // The size of 3 by 2 differs from the 1 by 1 of the GIF, so a size check also tells which of the
  // two pictures was loaded.
  QImage img(3, 2, QImage::Format_RGB32);
  img.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // A failed ASSERT leaves only this helper, not the test that called it; the file is then not
  // written.
  ASSERT_TRUE(img.save(&buffer, format));
  test::writeTextFile(path, bytes);
}

// A 1-by-1 GIF (Qt reads GIF but cannot write it).
const QByteArray kGif = QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");

}  // namespace

TEST_F(ReferenceCatalogues, CountersSitAtTheirNumbers) {
  test::writeTextFile(countersFile(), R"(<counters>
      <counter num="2" mod="7"><name>Odometer</name><image>odo.gif</image></counter>
      <counter num="5" mod="0"><name>Digital</name><image>dig.png</image></counter>
    </counters>)");
  CGblCounterList list(root.path());
  ASSERT_TRUE(list.fileRead());
  EXPECT_EQ(list.largestNumber(), 5);
  const auto all = list.Counters();
  // The vector is indexed by counter number, so its size is the largest number plus one: numbers 2
  // and 5 give 6 slots, with null at 0, 1, 3 and 4.
  ASSERT_EQ(all.size(), 6u);
  for (int i : {0, 1, 3, 4}) EXPECT_EQ(all[static_cast<size_t>(i)], nullptr) << i;
  ASSERT_TRUE(list.counter(2));
  EXPECT_EQ(list.counter(2)->num(), 2);
  EXPECT_EQ(list.counter(2)->Name(), QStringLiteral("Odometer"));
  EXPECT_EQ(list.counter(2)->mod(), 7);
  EXPECT_EQ(list.counter(2)->ImagePath(), counters() + QStringLiteral("/odo.gif"));
  EXPECT_EQ(list.counter(5)->Name(), QStringLiteral("Digital"));
  // A gap (3), a number past the end (9) and a negative one all give null, so a caller can ask for
  // any number without checking the range first.
  EXPECT_EQ(list.counter(3), nullptr);
  EXPECT_EQ(list.counter(9), nullptr);
  EXPECT_EQ(list.counter(-1), nullptr);
  EXPECT_TRUE(questions.entries().empty());

  // As a picture of the choosers.
  const IImage& img = *list.counter(5);
  // The key is the counter's number as text, while caption and tooltip both carry its name.
  EXPECT_EQ(img.key(), QStringLiteral("5"));
  EXPECT_EQ(img.caption(), QStringLiteral("Digital"));
  EXPECT_EQ(img.tooltip(), QStringLiteral("Digital"));
  EXPECT_EQ(img.PicturePath(), counters() + QStringLiteral("/dig.png"));
  EXPECT_EQ(img.PictureCategory(), QStringLiteral("i"));
}

TEST_F(ReferenceCatalogues, ALaterCounterOfTheSameNumberOverwritesTheEarlier) {
  test::writeTextFile(countersFile(), R"(<counters>
      <counter num="3" mod="1"><name>First</name><image>a.gif</image></counter>
      <counter num="4" mod="1"><name>Other</name><image>o.gif</image></counter>
      <counter num="3" mod="2"><name>Second</name><image>b.gif</image></counter>
    </counters>)");
  CGblCounterList list(root.path());
  // Three entries fill two slots. The largest number is 4, which makes 5 slots, and the repeated 3
  // does not lengthen the list.
  EXPECT_EQ(list.Counters().size(), 5u);
  EXPECT_EQ(list.counter(3)->Name(), QStringLiteral("Second"));
  EXPECT_EQ(list.counter(3)->mod(), 2);
  // Name, mod and picture all come from the later entry; nothing of the first counter 3 is mixed
  // in.
  EXPECT_EQ(list.counter(3)->ImagePath(), counters() + QStringLiteral("/b.gif"));
  EXPECT_EQ(list.counter(4)->Name(), QStringLiteral("Other"));
}

TEST_F(ReferenceCatalogues, AnUnreadableCounterValueIsReportedNotTakenFromTheEntryBefore) {
  test::writeTextFile(countersFile(), R"(<counters>
      <counter num="3" mod="1"><name>Kept</name><image>kept.gif</image></counter>
      <counter num="three" mod="9"><name>Lost</name><image>lost.gif</image></counter>
      <counter num="0" mod="9"><name>Zero</name><image>z.gif</image></counter>
      <counter num="4" mod="x"><name>NoPicture</name></counter>
      <counter num="6"><image>../../outside.gif</image></counter>
    </counters>)");
  CGblCounterList list(root.path());
  // The entry without a number neither overwrites counter 3 nor takes its place.
  EXPECT_EQ(list.counter(3)->Name(), QStringLiteral("Kept"));
  // If the unreadable "three" kept the number read before it, this entry would overwrite counter 3
  // and the mod would be 9.
  EXPECT_EQ(list.counter(3)->mod(), 1);
  // Number 0 is refused like text that is no number, so slot 0 stays null even when the file has
  // an entry for it.
  EXPECT_EQ(list.counter(0), nullptr);
  // Missing values stay empty instead of the entry before's.
  EXPECT_EQ(list.counter(4)->ImagePath(), QString());
  // An unreadable mod does not cost the entry its place: counter 4 is kept with 0, whereas an
  // unreadable number drops the whole entry.
  EXPECT_EQ(list.counter(4)->mod(), 0);
  EXPECT_TRUE(list.counter(4)->image().isNull());
  EXPECT_EQ(list.counter(6)->Name(), QString());
  // A picture name that leads out of the counters folder is treated as no picture, so the path is
  // empty and not one that points outside.
  EXPECT_EQ(list.counter(6)->ImagePath(), QString());
  const QStringList lines = root.logLines();
  const QString file = countersFile();
  // Entries are counted from 1 in file order, left-out ones included: "three" is entry 2, and
  // counter 6 is reported as entry 5.
  EXPECT_TRUE(loggedError(lines, file + QStringLiteral(", entry 2: the counter number 'three' cannot be read; the entry is left out")));
  EXPECT_TRUE(loggedError(lines, file + QStringLiteral(", entry 3: the counter number '0' cannot be read; the entry is left out")));
  EXPECT_TRUE(loggedError(lines, file + QStringLiteral(", entry 4: the mod value 'x' cannot be read; 0 is kept")));
  EXPECT_TRUE(loggedError(lines, file + QStringLiteral(", entry 4: the counter names no picture")));
  EXPECT_TRUE(loggedError(lines, file + QStringLiteral(", entry 5: the counter has no name")));
  EXPECT_TRUE(loggedError(lines, file + QStringLiteral(", entry 5: the picture '../../outside.gif' is not used (the name names a sub-folder, which this folder does not keep)")));
}

TEST_F(ReferenceCatalogues, ACounterFileWithoutEntriesGivesNoCounters) {
  test::writeTextFile(countersFile(), "<counters/>");
  CGblCounterList list(root.path());
  // A readable file without entries is a success. fileRead tells this case from the failed
  // reading, which also ends with no counters.
  EXPECT_TRUE(list.fileRead());
  EXPECT_EQ(list.largestNumber(), 0);
  // The size rule of largest number plus one does not hold here: with no counters there is not
  // even the null slot 0.
  EXPECT_TRUE(list.Counters().empty());
  EXPECT_EQ(list.counter(0), nullptr);
  EXPECT_TRUE(root.quitMessages.isEmpty());
}

TEST_F(ReferenceCatalogues, ACounterFileThatCannotBeReadStopsTheProgram) {
  // The empty array stands for a missing file, the second text for XML that breaks off before its
  // closing tags.
  for (const QByteArray& contents : {QByteArray(), QByteArray("<counters><counter num='1'>")}) {
    if (contents.isEmpty())
      QFile::remove(countersFile());
    else
      test::writeTextFile(countersFile(), contents);
    // The quit messages are cleared for each round because they are compared as a whole list. The
    // questions keep growing, which is why only the last one is looked at.
    root.quitMessages.clear();
    CGblCounterList list(root.path());
    const QString fatal = QStringLiteral("QdPro cannot continue !\r\nError reading file '") + countersFile() +
                          QStringLiteral("' !\r\nPlease reinstall the application !");
    // The host of the tests records the stop and returns, so the constructor runs to its end and
    // the list can still be asked afterwards.
    EXPECT_EQ(root.quitMessages, QStringList{fatal});
    EXPECT_EQ(questions.entries().back().title, QStringLiteral("Fatal error"));
    EXPECT_EQ(questions.entries().back().text, fatal);
    EXPECT_FALSE(list.fileRead());
    EXPECT_TRUE(list.Counters().empty());
  }
}

TEST_F(ReferenceCatalogues, ACounterPictureIsLoadedOnFirstUse) {
  test::writeTextFile(countersFile(), R"(<counters>
      <counter num="1" mod="0"><name>Gif</name><image>one.gif</image></counter>
      <counter num="2" mod="0"><name>Png</name><image>two.png</image></counter>
      <counter num="3" mod="0"><name>Broken</name><image>three.png</image></counter>
      <counter num="4" mod="0"><name>Missing</name><image>four.gif</image></counter>
    </counters>)");
  test::writeTextFile(counters() + QStringLiteral("/one.gif"), kGif);
  picture(counters() + QStringLiteral("/two.png"), "PNG");
  test::writeTextFile(counters() + QStringLiteral("/three.png"), "not a picture");
  CGblCounterList list(root.path());
  EXPECT_EQ(list.counter(1)->image().size(), QSize(1, 1));
  // This first request loads the file, and it has to come before the removal below; asked only
  // afterwards, the picture could not be found.
  EXPECT_EQ(list.counter(2)->Picture().size(), QSize(3, 2));
  // The picture stays loaded: removing the file changes nothing until the next reading.
  QFile::remove(counters() + QStringLiteral("/two.png"));
  EXPECT_EQ(list.counter(2)->image().size(), QSize(3, 2));
  // A file that holds no picture and a missing file both give a null image, so a caller tests
  // isNull and need not tell the two apart.
  EXPECT_TRUE(list.counter(3)->image().isNull());
  EXPECT_TRUE(list.counter(4)->image().isNull());
  EXPECT_TRUE(test::errorMentions(root.logLines(), QStringLiteral("Counter 3: the picture ")));
}

TEST_F(ReferenceCatalogues, PartnersAreReadInFileOrderAndFoundByTheirExactName) {
  test::writeTextFile(partnersFile(), R"(<partners>
      <partner name="PayPal"><text>Pay with PayPal</text><htmltext>&lt;b&gt;PayPal&lt;/b&gt;</htmltext></partner>
      <partner name="paypal"><text>Lower case</text></partner>
      <partner name="escrow_accepted"><text>Escrow</text></partner>
    </partners>)");
  CGblPartnerList list(root.path());
  ASSERT_TRUE(list.fileRead());
  const auto all = list.Partners();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]->Name(), QStringLiteral("PayPal"));
  EXPECT_EQ(all[0]->Text(), QStringLiteral("Pay with PayPal"));
  // The entities in the file are decoded on reading, so the text comes out as real markup.
  EXPECT_EQ(all[0]->HTMLText(), QStringLiteral("<b>PayPal</b>"));
  EXPECT_EQ(all[1]->HTMLText(), QString());
  // The pointers are compared, not the contents: a search by name hands out the same object that
  // the list holds at that position.
  EXPECT_EQ(list.Partner(QStringLiteral("PayPal")), all[0]);
  EXPECT_EQ(list.Partner(QStringLiteral("paypal")), all[1]);
  // Names differing only in case are different partners, and a spelling that is in neither entry
  // finds nothing.
  EXPECT_EQ(list.Partner(QStringLiteral("PAYPAL")), nullptr);
  EXPECT_EQ(list.Partner(QStringLiteral("escrow_accepted"))->Text(), QStringLiteral("Escrow"));
}

TEST_F(ReferenceCatalogues, AnUnreadablePartnerValueIsReportedNotTakenFromTheEntryBefore) {
  test::writeTextFile(partnersFile(), R"(<partners>
      <partner name="First"><text>One</text></partner>
      <partner><text>Nameless</text></partner>
      <partner name="Second"/>
    </partners>)");
  CGblPartnerList list(root.path());
  const auto all = list.Partners();
  // A name is required and a text is not: the nameless entry is dropped, while Second stays with
  // an empty text. Partners stand one after another, without null slots for dropped entries.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->Name(), QStringLiteral("First"));
  EXPECT_EQ(all[1]->Name(), QStringLiteral("Second"));
  EXPECT_EQ(all[1]->Text(), QString());
  const QStringList lines = root.logLines();
  EXPECT_TRUE(loggedError(lines, partnersFile() + QStringLiteral(", entry 2: the partner has no name; the entry is left out")));
  EXPECT_TRUE(loggedError(lines, partnersFile() + QStringLiteral(", entry 3: the partner Second has no text")));
}

TEST_F(ReferenceCatalogues, APartnerFileThatCannotBeReadStopsTheProgram) {
  test::writeTextFile(partnersFile(), "<partners><partner name='x'>");
  CGblPartnerList list(root.path());
  // The whole list is compared, so the stop has to be asked for exactly once. The wording and
  // punctuation differ from the counters' message.
  EXPECT_EQ(root.quitMessages, QStringList{QStringLiteral("QdPro  fatal error!\r\nError reading file '") + partnersFile() +
                                           QStringLiteral("' !\r\nPlease reinstall the application!")});
  EXPECT_TRUE(questions.entries().empty());  // no message of its own: the stop shows it
  EXPECT_FALSE(list.fileRead());
  EXPECT_TRUE(list.Partners().empty());
}

TEST_F(ReferenceCatalogues, ReleasingTheCataloguesLogsEachEntry) {
  // The root elements are named c and p here, so this test also relies on the entries being found
  // under another root name than in the tests above.
  test::writeTextFile(countersFile(), R"(<c><counter num="1"><name>a</name><image>a.gif</image></counter></c>)");
  test::writeTextFile(partnersFile(), R"(<p><partner name="a"><text>t</text></partner></p>)");
  {
    auto counters = std::make_shared<CGblCounterList>(root.path());
    auto partners = std::make_shared<CGblPartnerList>(root.path());
    // ObjectDelete empties the lists while the shared pointers still hold them, so the two checks
    // below run on living but empty objects.
    ObjectDelete(counters);
    ObjectDelete(partners);
    EXPECT_EQ(counters->counter(1), nullptr);
    EXPECT_TRUE(partners->Partners().empty());
  }
  // The log is read only after the block has ended, when the lists themselves are gone too and the
  // lines of both the entries and the lists can be expected.
  const QStringList lines = root.logLines();
  for (const char* t : {"CGblCounter TERMINATE", "CGblCounterList TERMINATE", "CGblPartner TERMINATE", "CGblPartnerList TERMINATE"})
    EXPECT_TRUE(test::loggedInfo(lines, QString::fromLatin1(t))) << t;
}
