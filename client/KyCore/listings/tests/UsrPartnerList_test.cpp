/*
 * Exercises the user's partner list against real files: a partner catalogue written as XML under a
 * test root, and the stored accepted flags in partner.dat. A test usually prepares the stored file
 * and the catalogue, builds a list over them, calls Load, and then compares the entries in memory,
 * the bytes on disk and the signals raised. Load is where the two sources are merged, so what it
 * keeps, adds, drops and writes is the main subject. The remaining tests cover commits, group
 * work, copies, bad input and the release of entries.
 */
#include <QFile>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "AppTestEnv.h"
#include "CatalogueTestFiles.h"
#include "TestRoot.h"
#include "app/CGblPartnerList.h"
#include "app/UserDataFile.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/host/CUtlDebugOn.h"
#include "foundation/base/DebugSink.h"
#include "listings/CUsrPartner.h"
#include "listings/CUsrPartnerList.h"

using namespace ky;

namespace {

// Helpers and counters shared by the tests. The lambdas connected in list() capture the fixture,
// so a list must not raise signals after the fixture is gone; the tests keep their lists as
// locals.
class UsrPartnerList : public ::testing::Test {
 protected:
  void SetUp() override {
    test::prepareAppTestEnv();
    setDebugSink(std::make_unique<CUtlDebugOn>());
  }
  QString file() const { return UserDataFile::dataDir() + QStringLiteral("/partner.dat"); }
  QString stream() const { return test::readDataStream(file(), QStringLiteral("partner"), QStringLiteral("partner.dat")); }
  void store(const QString& xml) {
    // A failed ASSERT in a helper leaves the helper but not the calling test, which then runs on
    // without its stored file.
    ASSERT_TRUE(test::writeDataStream(file(), QStringLiteral("partner"), QStringLiteral("partner.dat"), xml));
  }
  // For {{"A", true}} the entry becomes <partner key="A"><accepted>true</accepted></partner>.
  // Names go in unescaped, so they must be plain text without XML special characters.
  static QString stored(std::initializer_list<std::pair<const char*, bool>> entries) {
    QString xml = QStringLiteral("<partners key=\"\" appVersion=\"1\">");
    for (const auto& [name, accepted] : entries)
      xml += QStringLiteral("<partner key=\"%1\"><accepted>%2</accepted></partner>")
                 .arg(QString::fromLatin1(name), accepted ? QStringLiteral("true") : QStringLiteral("false"));
    return xml + QStringLiteral("</partners>");
  }
  std::shared_ptr<CGblPartnerList> catalogue(const QStringList& names) {
    QByteArray xml = "<partners>";
    for (const QString& n : names) xml += "<partner name=\"" + n.toUtf8() + "\"><text>t</text></partner>";
    // The file has to be on disk before the catalogue object is built, as that object is given
    // just the root path. The order of names is the catalogue order that a first run takes over.
    test::writeTextFile(root.filePath(QStringLiteral("partners/partners.xml")), xml + "</partners>");
    return std::make_shared<CGblPartnerList>(root.path());
  }
  // A list that counts its writes and the entries it reports.
  std::shared_ptr<CUsrPartnerList> list(std::shared_ptr<CGblPartnerList> cat) {
    auto l = std::make_shared<CUsrPartnerList>(std::move(cat));
    // Connected before the caller runs Load, so that entries and writes coming from Load itself
    // are counted. Lists made in the same test add to the same counters.
    QObject::connect(l.get(), &CUsrPartnerList::ListChanged, [this] { ++writes; });
    QObject::connect(l.get(), &CUsrPartnerList::ChildAdded, [this](IDatItem* c) { added << c->key(); });
    QObject::connect(l.get(), &CUsrPartnerList::ChildToBeDeleted, [this](IDatItem* c) { deleted << c->key(); });
    QObject::connect(l.get(), &CUsrPartnerList::ChildModified, [this](IDatItem* c) { modified << c->key(); });
    return l;
  }
  // The entries of the stored file, as acceptedOf gives them.
  QStringList storedEntries() const {
    const QByteArray text = stream().toUtf8();
    pugi::xml_document doc;
    // The marker entry makes a comparison fail on unparsable text, which would otherwise look like
    // a list without entries.
    if (!doc.load_buffer(text.constData(), static_cast<size_t>(text.size()))) return {QStringLiteral("<no XML>")};
    QStringList out;
    // An entry with no accepted element also comes out as "=0", because pugixml gives empty text
    // for a missing child.
    for (pugi::xml_node p : doc.child("partners").children("partner"))
      out << QString::fromUtf8(p.attribute("key").value()) + QLatin1Char('=') +
                 (QString::fromUtf8(p.child("accepted").text().get()).trimmed() == QLatin1String("true") ? QStringLiteral("1")
                                                                                                        : QStringLiteral("0"));
    return out;
  }
  // Uses the same "name=0" or "name=1" form as storedEntries, so memory and file can be checked
  // against the same literals.
  static QStringList acceptedOf(CUsrPartnerList& l) {
    QStringList out;
    for (int i = 0; i < l.count(); ++i)
      out << l.at(i)->Name() + QLatin1Char('=') + (l.at(i)->Accepted()->flag() ? QStringLiteral("1") : QStringLiteral("0"));
    return out;
  }

  test::TestRoot root;
  test::RecordedQuestions questions;
  int writes = 0;
  QStringList added, deleted, modified;
};

}  // namespace

TEST_F(UsrPartnerList, AFirstRunTakesTheCatalogueAndWritesOnce) {
  auto l = list(catalogue({"propay_accepted", "paypal_accepted", "escrow_accepted"}));
  ASSERT_TRUE(l->Load());
  EXPECT_EQ(acceptedOf(*l), (QStringList{"propay_accepted=0", "paypal_accepted=0", "escrow_accepted=0"}));
  EXPECT_EQ(added, (QStringList{"propay_accepted", "paypal_accepted", "escrow_accepted"}));
  // Three entries are added but the file is written once, after the merge and not per entry.
  EXPECT_EQ(writes, 1);
  // Checked on the raw text, since storedEntries looks at the partner entries and ignores the
  // attributes of the root.
  EXPECT_TRUE(stream().startsWith(QStringLiteral("<partners key=\"\" appVersion=\"1.0.100\">")));
  EXPECT_EQ(storedEntries(), (QStringList{"propay_accepted=0", "paypal_accepted=0", "escrow_accepted=0"}));
  EXPECT_TRUE(questions.entries().empty());
  EXPECT_TRUE(root.questions.isEmpty());
}

TEST_F(UsrPartnerList, DroppedPartnersGoAndNewOnesComeNotAcceptedInOneWrite) {
  store(stored({{"A", true}, {"B", true}, {"C", false}}));
  auto l = list(catalogue({"D", "C", "A"}));
  l->Load();
  // Stored order wins over catalogue order: A, B, C less B gives A, C, and the new D goes to the
  // end. A keeps its accepted flag.
  EXPECT_EQ(acceptedOf(*l), (QStringList{"A=1", "C=0", "D=0"}));
  EXPECT_EQ(deleted, QStringList{"B"});
  // B is reported as added too, because the stored entries are read in before the catalogue
  // decides which of them go.
  EXPECT_EQ(added, (QStringList{"A", "B", "C", "D"}));  // read, then the new one
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(storedEntries(), (QStringList{"A=1", "C=0", "D=0"}));
  EXPECT_TRUE(test::loggedInfo(root.logLines(), QStringLiteral("Partners: 'B' is no longer offered and is removed")));
}

TEST_F(UsrPartnerList, AListThatMatchesTheCatalogueWritesNothing) {
  store(stored({{"A", true}, {"B", false}}));
  const QByteArray before = test::fileBytes(file());
  // The names are the same in another order, which must not count as a change. Nor does the stored
  // appVersion of "1" cause a rewrite; comparing bytes would show one.
  auto l = list(catalogue({"B", "A"}));
  l->Load();
  EXPECT_EQ(acceptedOf(*l), (QStringList{"A=1", "B=0"}));
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(test::fileBytes(file()), before);
}

TEST_F(UsrPartnerList, PartnersAreFoundByTheirExactName) {
  auto l = list(catalogue({"PayPal"}));
  l->Load();
  ASSERT_TRUE(l->Partner(QStringLiteral("PayPal")));
  EXPECT_EQ(l->Partner(QStringLiteral("paypal")), nullptr);
  // The flag is set first, so that the false result for "paypal" below proves the lookup is case
  // sensitive and does not merely reflect an unset flag. An unknown name gives false as well.
  l->Partner(QStringLiteral("PayPal"))->Accepted()->ValidateAndSet(true);
  EXPECT_TRUE(l->partnerAccepted(QStringLiteral("PayPal")));
  EXPECT_FALSE(l->partnerAccepted(QStringLiteral("paypal")));
  EXPECT_FALSE(l->partnerAccepted(QStringLiteral("other")));
}

TEST_F(UsrPartnerList, SettingAcceptedRaisesEventsButOnlyACommitSaves) {
  auto l = list(catalogue({"A", "B"}));
  l->Load();
  // With no stored file, Load has already written once; the counts below build on that 1.
  ASSERT_EQ(writes, 1);
  const QByteArray before = test::fileBytes(file());
  auto a = l->Partner(QStringLiteral("A"));
  QStringList fieldEvents;
  a->setOnFieldModified([&](IDatField* f) { fieldEvents << (f ? f->key() : QStringLiteral("?")); });
  a->Accepted()->ValidateAndSet(true);
  EXPECT_EQ(fieldEvents, QStringList{"accepted"});
  EXPECT_EQ(modified, QStringList{"A"});
  EXPECT_EQ(test::fileBytes(file()), before);
  EXPECT_EQ(writes, 1);

  // A group of changes writes once, at its end.
  l->StartGroupWork();
  a->CommitModify();
  l->Partner(QStringLiteral("B"))->Accepted()->ValidateAndSet(true);
  l->Partner(QStringLiteral("B"))->CommitModify();
  // Both commits succeed in marking the list as pending while the count stays at 1. EndGroupWork
  // then does the one write, which takes it to 2 and clears the mark.
  EXPECT_EQ(writes, 1);
  EXPECT_TRUE(l->savePending());
  l->EndGroupWork();
  EXPECT_EQ(writes, 2);
  EXPECT_FALSE(l->savePending());
  EXPECT_EQ(storedEntries(), (QStringList{"A=1", "B=1"}));

  // A new list reads the flags back.
  auto again = list(catalogue({"A", "B"}));
  again->Load();
  EXPECT_EQ(acceptedOf(*again), (QStringList{"A=1", "B=1"}));
}

TEST_F(UsrPartnerList, ACopyIsNeverWritten) {
  auto l = list(catalogue({"A", "B"}));
  l->Load();
  l->Partner(QStringLiteral("B"))->Accepted()->ValidateAndSet(true);
  const QByteArray before = test::fileBytes(file());
  const int writesBefore = writes;
  auto copy = std::dynamic_pointer_cast<CUsrPartnerList>(l->Copy());
  ASSERT_TRUE(copy);
  EXPECT_FALSE(copy->loaded());
  // B was set but not committed, so its 1 is not in the file; the copy takes its values from the
  // list in memory.
  EXPECT_EQ(acceptedOf(*copy), (QStringList{"A=0", "B=1"}));
  copy->Partner(QStringLiteral("A"))->Accepted()->ValidateAndSet(true);
  EXPECT_FALSE(copy->Save());
  EXPECT_FALSE(copy->Partner(QStringLiteral("A"))->CommitModify());
  // The counters are not connected to the copy, so the unchanged bytes are the proof that it wrote
  // nothing.
  EXPECT_EQ(test::fileBytes(file()), before);
  EXPECT_EQ(writes, writesBefore);
  // The copy is apart from the list.
  EXPECT_FALSE(l->partnerAccepted(QStringLiteral("A")));

  // An entry's copy has no list.
  auto entryCopy = std::dynamic_pointer_cast<CUsrPartner>(l->Partner(QStringLiteral("B"))->Copy());
  ASSERT_TRUE(entryCopy);
  EXPECT_EQ(entryCopy->Name(), QStringLiteral("B"));
  EXPECT_TRUE(entryCopy->Accepted()->flag());
  EXPECT_EQ(entryCopy->list(), nullptr);
  EXPECT_FALSE(entryCopy->CommitAdd());
}

TEST_F(UsrPartnerList, AnUnreadableFileIsKeptAndNotOverwritten) {
  test::putFileBytes(file(), "this is no compound file");
  const QByteArray before = test::fileBytes(file());
  auto l = list(catalogue({"A", "B"}));
  l->Load();
  // The merge still runs in memory, so the user has a usable list although the file could not be
  // read.
  EXPECT_EQ(acceptedOf(*l), (QStringList{"A=0", "B=0"}));  // for this run
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(test::fileBytes(file()), before);
  EXPECT_EQ(root.questions.size(), 1);  // the user is told once
  l->Partner(QStringLiteral("A"))->Accepted()->ValidateAndSet(true);
  // The refusal to write lasts beyond Load: an explicit Save also fails, or it would replace the
  // file that was kept.
  EXPECT_FALSE(l->Save());
  EXPECT_EQ(test::fileBytes(file()), before);

  // Contents that are no partner list are kept too.
  QFile::remove(file());
  store(QStringLiteral("<other key=\"\"/>"));
  const QByteArray other = test::fileBytes(file());
  auto l2 = list(catalogue({"A"}));
  l2->Load();
  EXPECT_EQ(acceptedOf(*l2), QStringList{"A=0"});
  EXPECT_EQ(test::fileBytes(file()), other);
}

TEST_F(UsrPartnerList, WithoutAReadableCatalogueTheStoredPartnersStay) {
  store(stored({{"A", true}, {"B", false}}));
  const QByteArray before = test::fileBytes(file());
  test::writeTextFile(root.filePath(QStringLiteral("partners/partners.xml")), "<partners><partner");
  auto broken = std::make_shared<CGblPartnerList>(root.path());
  EXPECT_EQ(root.quitMessages.size(), 1);
  // Covers a catalogue that failed to parse and no catalogue at all. Treating either as an empty
  // catalogue would remove A and B as no longer offered and lose A's flag.
  for (auto cat : {broken, std::shared_ptr<CGblPartnerList>()}) {
    auto l = list(cat);
    l->Load();
    EXPECT_EQ(acceptedOf(*l), (QStringList{"A=1", "B=0"}));
    EXPECT_EQ(test::fileBytes(file()), before);
  }
  EXPECT_EQ(writes, 0);
  EXPECT_TRUE(test::errorMentions(root.logLines(), QStringLiteral("the stored partners are kept as they are")));
}

TEST_F(UsrPartnerList, AnEntryWithoutItsFlagStaysNotAccepted) {
  store(QStringLiteral("<partners key=\"\"><partner key=\"A\"/><partner key=\"B\"><accepted>true</accepted></partner></partners>"));
  auto l = list(catalogue({"A", "B"}));
  l->Load();
  // The missing field is logged as an error, yet A stays in the list as not accepted and reading
  // goes on to B.
  EXPECT_EQ(acceptedOf(*l), (QStringList{"A=0", "B=1"}));
  EXPECT_TRUE(test::loggedError(root.logLines(), QStringLiteral("ReadXML - Mandatory field (accepted) not found in input file.")));
}

TEST_F(UsrPartnerList, ReleasingTheListReleasesItsEntries) {
  // Taken as a baseline, so the checks measure the change in live entries and do not rely on
  // starting at zero.
  const qint64 before = getNoOfAliveInstances(QStringLiteral("CUsrPartner"));
  {
    auto l = list(catalogue({"A", "B", "C"}));
    l->Load();
    EXPECT_EQ(getNoOfAliveInstances(QStringLiteral("CUsrPartner")), before + 3);
    ObjectDelete(l);
    // The shared pointer still holds the list object here, so it can be asked for its count after
    // ObjectDelete has emptied it.
    EXPECT_EQ(l->count(), 0);
  }
  EXPECT_EQ(getNoOfAliveInstances(QStringLiteral("CUsrPartner")), before);
  EXPECT_TRUE(test::loggedInfo(root.logLines(), QStringLiteral("CUsrPartnerList TERMINATE")));
}
