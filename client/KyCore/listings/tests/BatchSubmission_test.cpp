// Batch items submitted through the synchronisation engine to the fake service,
// over real sockets on 127.0.0.1, each item linked to its stream of a batch file.
#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <csignal>
#include <unistd.h>

#include "AllocTestItems.h"
#include "AppTestEnv.h"
#include "CatalogueTestFiles.h"
#include "BatchTestSites.h"
#include "ChildProcess.h"
#include "FakeService.h"
#include "FakeSubmissions.h"
#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/items/CItemAllocator.h"
#include "foundation/items/ItemLease.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrBatchList.h"
#include "service/CSync.h"
#include "service/CSyncContainer.h"

using namespace ky;

namespace {

const QString kUser = QStringLiteral("seller-two");
const QString kPassword = QStringLiteral("Pw-9dLm4sQe");
const QString kSecurityKey = QStringLiteral("yk-SECRET-4711-zq");

// One application on a root of its own with the fake service, a batch file of
// three items (keys 1 to 3) and the engine of the run.
class Submission {
 public:
  explicit Submission(const QString& rootDir) : m_root(rootDir) {
    test::prepareAppTestEnv();
    qunsetenv("KYPRO_ROOT");
    QDir().mkpath(m_root + QStringLiteral("/service"));
    service.addAccount(kUser, kPassword);
    ok = service.start(m_root + QStringLiteral("/service"));
    writeConfig();
    test::writeBatchTestSites(m_root);
    // The catalogues that the engine reads when it is made.
    test::writeTextFile(m_root + QStringLiteral("/counters/counters.xml"),
                        "<c><counter num=\"4\" mod=\"0\"><name>Blue</name><image>blue.gif</image></counter></c>");
    test::writeTextFile(m_root + QStringLiteral("/partners/partners.xml"),
                        "<p><partner name=\"paypal_accepted\"><text>PayPal</text></partner></p>");
    QString r = m_root;
    ok = ok && KyGlobals::KyApp().init(r, QStringLiteral("JdPro"), QStringLiteral("1200"), false);
    alloc = dynamic_cast<CItemAllocator*>(KyGlobals::KyApp().ItemFactory().get());
    sync = KyGlobals::KyApp().memberAs<CSync>(AppMember::sync);
    ok = ok && alloc && sync;
    if (!ok) return;
    list = test::TestBatchList::make("BatchList", IAllocItem::kTBATCH, batchFile(), alloc);
    sync->setWebSiteAddress(QStringLiteral("http://service.example"));
    QObject::connect(sync.get(), &CSync::NotifierMessage, [this](const QString& m) { lines << m.trimmed(); });
    QObject::connect(sync.get(), &CSync::SyncErrorRaised, [this](const QString& m) { errors << m; });
    QObject::connect(sync.get(), &CSync::SyncComplete, [this](bool b) { completes << b; });
    QObject::connect(sync.get(), &CSync::FetchUser, [](bool&, QString& user, QString& pw, int& tried) {
      user = kUser;
      pw = kPassword;
      tried = 3;
    });
  }
  ~Submission() {
    items.clear();
    leases.clear();
    if (list) list->ObjectCleanup();
    list.reset();
    sync.reset();
    KyGlobals::KyAppCleanup();
  }
  QString batchFile() const { return m_root + QStringLiteral("/b.kyb"); }

  // Three valid items, linked to the batch file and written there.
  void makeItems(const QStringList& sites) {
    for (int n = 0; n < sites.size(); ++n) {
      qint32 t = 0;
      leases.emplace_back(alloc->ialloc(true, IAllocItem::kTBATCH, IAllocItem::kTLOCKED, QString::number(n + 1), t,
                                        batchFile(), QString()));
      const auto i = std::dynamic_pointer_cast<CUsrBatchItem>(leases.back().ref());
      ASSERT_TRUE(i);
      i->Paste(*test::validBatchItem(sites[n]));
      i->title()->SetRawValue(QStringLiteral("Lamp %1").arg(n + 1));
      ASSERT_TRUE(alloc->isaveo(i));
      items.push_back(i);
    }
  }
  bool run() {
    std::vector<ObjectRef> parts;
    for (const auto& i : items) parts.push_back(i);
    return runParticipants(parts);
  }
  bool runParticipants(const std::vector<ObjectRef>& parts) {
    auto a = std::make_shared<CUtlArray>();
    for (const auto& p : parts) a->Add(Variant(p));
    lines.clear();
    errors.clear();
    completes.clear();
    if (!sync->SyncParticipants(a)) return false;
    return QTest::qWaitFor([this] { return !errors.isEmpty() || !completes.isEmpty(); }, 30000);
  }

  fake::FakeService service;
  fake::FakeSubmissions submissions{service};
  bool ok = false;
  CItemAllocator* alloc = nullptr;
  std::shared_ptr<CSync> sync;
  std::shared_ptr<test::TestBatchList> list;
  std::vector<ItemLease> leases;
  std::vector<std::shared_ptr<CUsrBatchItem>> items;
  QStringList lines, errors;
  QList<bool> completes;

 private:
  void writeConfig() {
    QByteArray text = "[general]\r\ntestmode=True\r\nHttpIdleTimeout=2\r\n";
    text += "serverURL=" + service.clientUrl().toLatin1() + "\r\n";
    text += "secureServerURL=" + service.clientUrl().toLatin1() + "\r\n";
    text += "serviceKeyN=" + service.key().N().toLatin1() + "\r\n";
    text += "serviceKeyE=" + service.key().E().toLatin1() + "\r\n";
    QFile f(m_root + QStringLiteral("/JdPro.ini"));
    if (f.open(QIODevice::WriteOnly)) f.write(text);
  }
  QString m_root;
};

// The stored status and listing id of an item of a batch file, read by a fresh
// application from the file alone.
struct Stored {
  QString status, luid;
};
std::vector<Stored> readBack(const QString& root, int count, const QString& name = QStringLiteral("b.kyb"),
                             int first = 1) {
  std::vector<Stored> out;
  QString r = root;
  if (!KyGlobals::KyApp().init(r, QStringLiteral("JdPro"), QStringLiteral("1200"), false)) return out;
  auto* alloc = dynamic_cast<CItemAllocator*>(KyGlobals::KyApp().ItemFactory().get());
  const QString file = root + QLatin1Char('/') + name;
  {
    auto list = test::TestBatchList::make("BatchList", IAllocItem::kTBATCH, file, alloc);
    for (int n = first; n < first + count; ++n) {
      qint32 domain = IAllocItem::kTBATCH;
      ItemLease read(alloc->igetk(QString::number(n), file, QString(), domain, IAllocItem::kTLOCKED));
      const auto i = std::dynamic_pointer_cast<CUsrBatchItem>(read.ref());
      out.push_back(i ? Stored{i->status()->text(), i->luid()->text()} : Stored{QStringLiteral("?"), QString()});
    }
    list->ObjectCleanup();
  }
  KyGlobals::KyAppCleanup();
  return out;
}

// A batch file of n valid eBay items "Item 1" ... (keys 0 to n-1), read back into
// a new batch list.
std::shared_ptr<CUsrBatchList> savedBatchList(const QString& file, int n, const QString& status = QString()) {
  {
    auto list = std::make_shared<CUsrBatchList>();
    list->LoadNew();
    auto* alloc = dynamic_cast<IAllocItem*>(KyGlobals::KyApp().ItemFactory().get());
    for (int k = 1; k <= n; ++k) {
      const std::shared_ptr<CUsrBatchItem> i = list->NewItem(nullptr, false, true);
      if (!i) return nullptr;
      i->Paste(*test::validBatchItem(QStringLiteral("ebay")));
      i->title()->SetRawValue(QStringLiteral("Item %1").arg(k));
      if (!status.isEmpty()) i->status()->SetRawValue(status);
      i->CommitAdd();
      alloc->iunlocko(i, false);
    }
    if (!list->Save(file, true)) return nullptr;
    list->ObjectCleanup();
  }
  auto list = std::make_shared<CUsrBatchList>();
  return list->Load(file) ? list : nullptr;
}

class BatchSubmission : public ::testing::Test {
 protected:
  QString rootDir() {
    if (m_dir.isEmpty()) m_dir = dir.path();
    return m_dir;
  }
  QTemporaryDir dir;
  QString m_dir;
};

// The second of three items is refused: the first is "Sent", the second "Error"
// with the id the service gave, the run ends there and the third was not sent;
// each state is in the batch file as soon as its answer came.
TEST_F(BatchSubmission, ARefusedItemEndsTheRunAndEveryAnswerIsInTheBatchFile) {
  {
    Submission s(rootDir());
    ASSERT_TRUE(s.ok);
    s.makeItems({QStringLiteral("ebay"), QStringLiteral("ebay"), QStringLiteral("amazon")});
    s.submissions.script({fake::FakeSubmitOutcome::placed(QStringLiteral("L-100")),
                          fake::FakeSubmitOutcome::refused(QStringLiteral("L-101"), QStringLiteral("Category closed"))});
    ASSERT_TRUE(s.run());
    ASSERT_EQ(s.errors.size(), 1);
    EXPECT_TRUE(s.errors[0].startsWith(
        QStringLiteral("The server indicates there is a problem with the batch item titled 'Lamp 2'\r\nPlease go to "
                       "http://service.example and check the errors for the listing.")))
        << qPrintable(s.errors[0]);
    ASSERT_EQ(s.submissions.received().size(), 2);
    EXPECT_EQ(s.submissions.received()[1].title, QStringLiteral("Lamp 2"));
    EXPECT_EQ(s.items[0]->status()->text(), QStringLiteral("Sent"));
    EXPECT_EQ(s.items[0]->luid()->text(), QStringLiteral("L-100"));
    EXPECT_TRUE(s.items[0]->IsSubmitted());
    EXPECT_EQ(s.items[1]->status()->text(), QStringLiteral("Error"));
    EXPECT_EQ(s.items[1]->luid()->text(), QStringLiteral("L-101"));
    // The third was only waiting: it goes back to what it was.
    EXPECT_EQ(s.items[2]->status()->text(), QStringLiteral("Valid"));
    EXPECT_TRUE(s.lines.contains(QStringLiteral("Batch item 'Lamp 1' uploaded."))) << qPrintable(s.lines.join('\n'));
    EXPECT_TRUE(s.lines.contains(QStringLiteral("The server indicates there is a problem with the batch item 'Lamp 2'.")));
    EXPECT_EQ(s.sync->UploadCount(), 1);
  }
  const std::vector<Stored> stored = readBack(rootDir(), 3);
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0].status, QStringLiteral("Sent"));
  EXPECT_EQ(stored[0].luid, QStringLiteral("L-100"));
  EXPECT_EQ(stored[1].status, QStringLiteral("Error"));
  EXPECT_EQ(stored[1].luid, QStringLiteral("L-101"));
  EXPECT_EQ(stored[2].status, QStringLiteral("Valid"));
  EXPECT_EQ(stored[2].luid, QString());
}

// A batch container over five items whose second is refused: the batch stops there;
// items three to five are not submitted, stay unsent in the batch file and say why.
TEST_F(BatchSubmission, TheContainerSubmitsNothingMoreOfABatchAfterAFailedItem) {
  {
    Submission s(rootDir());
    ASSERT_TRUE(s.ok);
    const std::shared_ptr<CUsrBatchList> list = savedBatchList(rootDir() + QStringLiteral("/five.kyb"), 5);
    ASSERT_TRUE(list);
    auto c = std::make_shared<CSyncContainer>();
    c->init(list, false);
    EXPECT_EQ(c->count(), 5);
    EXPECT_EQ(c->ApproxSize(), 5 * CSyncContainer::kBytesPerItem);
    EXPECT_EQ(c->SyncItemTitle(), QStringLiteral("Item 1"));
    EXPECT_EQ(c->SyncItemListTitle(), QStringLiteral("five.kyb"));
    s.submissions.script({fake::FakeSubmitOutcome::placed(QStringLiteral("L-1")),
                          fake::FakeSubmitOutcome::refused(QStringLiteral("L-2"), QStringLiteral("Category closed"))});
    ASSERT_TRUE(s.runParticipants({c}));
    ASSERT_EQ(s.submissions.received().size(), 2);
    EXPECT_EQ(s.submissions.received()[1].title, QStringLiteral("Item 2"));
    EXPECT_EQ(s.errors.size(), 1);
    EXPECT_TRUE(c->Stopped());
    for (int k = 3; k <= 5; ++k)
      EXPECT_TRUE(s.lines.contains(QStringLiteral("Batch item 'Item %1' was not uploaded: the upload of its batch "
                                                  "stopped at item 'Item 2'.")
                                       .arg(k)))
          << qPrintable(s.lines.join('\n'));
    list->ObjectCleanup();
  }
  const std::vector<Stored> stored = readBack(rootDir(), 5, QStringLiteral("five.kyb"), 0);
  ASSERT_EQ(stored.size(), 5u);
  EXPECT_EQ(stored[0].status, QStringLiteral("Sent"));
  EXPECT_EQ(stored[1].status, QStringLiteral("Error"));
  for (int k = 2; k < 5; ++k) {
    EXPECT_EQ(stored[size_t(k)].status, QStringLiteral("Valid")) << k;
    EXPECT_EQ(stored[size_t(k)].luid, QString()) << k;
  }
}

// The service refuses a submission with a failure status: that batch stops (its
// other items say why) and the run goes on with the next batch.
TEST_F(BatchSubmission, AFailureStatusStopsOnlyItsOwnBatch) {
  Submission s(rootDir());
  ASSERT_TRUE(s.ok);
  const std::shared_ptr<CUsrBatchList> first = savedBatchList(rootDir() + QStringLiteral("/first.kyb"), 3);
  const std::shared_ptr<CUsrBatchList> second = savedBatchList(rootDir() + QStringLiteral("/second.kyb"), 2);
  ASSERT_TRUE(first && second);
  int calls = 0;
  s.service.setRpcHandler(QStringLiteral("SubmitReq"), [&](const fake::FakeRequest&) {
    ++calls;
    return fake::FakeAnswer::failure(QStringLiteral("DENIED"), QStringLiteral("no"));
  });
  auto a = std::make_shared<CSyncContainer>();
  a->init(first, false);
  auto b = std::make_shared<CSyncContainer>();
  b->init(second, false);
  ASSERT_TRUE(s.runParticipants({a, b}));
  EXPECT_EQ(calls, 2) << "one submission per batch";
  EXPECT_TRUE(a->Stopped());
  EXPECT_TRUE(b->Stopped());
  // Items 2 and 3 of the first batch, item 2 of the second.
  const QString why = QStringLiteral("Batch item 'Item %1' was not uploaded: the upload of its batch stopped at item 'Item 1'.");
  EXPECT_EQ(s.lines.count(why.arg(2)), 2) << qPrintable(s.lines.join('\n'));
  EXPECT_EQ(s.lines.count(why.arg(3)), 1);
  // Whether the refused listings were placed cannot be told.
  EXPECT_EQ(first->GetSplitWriter()->DoRead(QStringLiteral("0.xml")).contains(QStringLiteral("<Status>Unknown</Status>")),
            true);
  first->ObjectCleanup();
  second->ObjectCleanup();
}

// A batch whose listings were all sent goes again only on the seller's word.
TEST_F(BatchSubmission, ABatchSentBeforeIsNotUploadedAgainUnasked) {
  Submission s(rootDir());
  ASSERT_TRUE(s.ok);
  const std::shared_ptr<CUsrBatchList> list =
      savedBatchList(rootDir() + QStringLiteral("/sent.kyb"), 2, CUsrBatchItem::kStatusSent);
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->AllItemsSent());
  auto c = std::make_shared<CSyncContainer>();
  c->init(list, true);
  ASSERT_TRUE(s.runParticipants({c}));
  EXPECT_EQ(s.submissions.received().size(), 0);
  EXPECT_TRUE(s.lines.contains(QStringLiteral("Batch 'sent.kyb' was not uploaded again: all its listings were sent before.")))
      << qPrintable(s.lines.join('\n'));
  auto again = std::make_shared<CSyncContainer>();
  again->init(list, true);
  again->setResendConfirmed(true);
  ASSERT_TRUE(s.runParticipants({again}));
  EXPECT_EQ(s.submissions.received().size(), 2);
  EXPECT_EQ(s.completes, QList<bool>{true});
  list->ObjectCleanup();
}

// An answer that never comes leaves the item "Unknown", in memory and in the file;
// it is not sent again until the seller says so.
TEST_F(BatchSubmission, AnItemWithoutAnswerIsUnknownAndNotSentAgainUnasked) {
  Submission s(rootDir());
  ASSERT_TRUE(s.ok);
  s.makeItems({QStringLiteral("ebay")});
  s.submissions.script({fake::FakeSubmitOutcome::noAnswer(), fake::FakeSubmitOutcome::placed(QStringLiteral("L-7"))});
  ASSERT_TRUE(s.run());
  // The transfer fails (no data within the idle time): the run ends, and the item
  // that waited for the answer is "Unknown".
  EXPECT_EQ(s.errors.size(), 1);
  EXPECT_EQ(s.items[0]->status()->text(), QStringLiteral("Unknown"));
  EXPECT_EQ(s.list->GetSplitWriter()->DoRead(QStringLiteral("1.xml")).contains(QStringLiteral("<Status>Unknown</Status>")),
            true);

  ASSERT_TRUE(s.run());
  EXPECT_EQ(s.submissions.received().size(), 1) << "sent again without the seller's word";
  EXPECT_EQ(s.items[0]->status()->text(), QStringLiteral("Unknown"));
  EXPECT_TRUE(s.lines.contains(QStringLiteral(
      "Batch item 'Lamp 1' was not uploaded again: it was sent before and its answer never came. Please go to "
      "http://service.example and check the status of the listing.")));

  s.items[0]->setResendConfirmed(true);
  ASSERT_TRUE(s.run());
  EXPECT_EQ(s.submissions.received().size(), 2);
  EXPECT_EQ(s.items[0]->status()->text(), QStringLiteral("Sent"));
  EXPECT_EQ(s.items[0]->luid()->text(), QStringLiteral("L-7"));
  EXPECT_FALSE(s.items[0]->ResendConfirmed());
}

// The connection drops after the submission reached the service, before its
// answer: the listing may be on the site, so the submission is not sent again by
// itself (the service sees it once); the listing is "Unknown", in memory and in
// the file, and goes again only on the seller's word.
TEST_F(BatchSubmission, AConnectionDroppedAfterTheSubmissionArrivedNeverSendsItAgainUnasked) {
  Submission s(rootDir());
  ASSERT_TRUE(s.ok);
  s.makeItems({QStringLiteral("ebay"), QStringLiteral("ebay")});
  s.submissions.script({fake::FakeSubmitOutcome::dropped(), fake::FakeSubmitOutcome::dropped(),
                        fake::FakeSubmitOutcome::dropped(), fake::FakeSubmitOutcome::dropped()});
  ASSERT_TRUE(s.run());
  QTest::qWait(200);
  ASSERT_EQ(s.submissions.received().size(), 1) << "the dropped submission was sent again";
  EXPECT_EQ(s.submissions.received()[0].title, QStringLiteral("Lamp 1"));
  EXPECT_EQ(s.errors.size(), 1);
  EXPECT_EQ(s.items[0]->status()->text(), QStringLiteral("Unknown"));
  EXPECT_EQ(s.items[1]->status()->text(), QStringLiteral("Valid"));
  EXPECT_TRUE(s.list->GetSplitWriter()->DoRead(QStringLiteral("1.xml")).contains(QStringLiteral("<Status>Unknown</Status>")));

  ASSERT_TRUE(s.run());
  EXPECT_EQ(s.submissions.received().size(), 2) << "only the second listing goes";
  EXPECT_EQ(s.submissions.received()[1].title, QStringLiteral("Lamp 2"));
  EXPECT_EQ(s.items[0]->status()->text(), QStringLiteral("Unknown"));
}

// The process ends (SIGKILL) when the second request arrives, right after the first
// answer: the reopened batch file shows the first item "Sent" with its id and the
// second "Unknown".
KY_CHILD_TEST(submitkill, KilledAfterTheFirstAnswer) {
  Submission s(qEnvironmentVariable("JDPRO_SUBMIT_ROOT"));
  ASSERT_TRUE(s.ok);
  s.makeItems({QStringLiteral("ebay"), QStringLiteral("yahoo"), QStringLiteral("ebay")});
  s.submissions.script({fake::FakeSubmitOutcome::placed(QStringLiteral("L-555"))});
  s.submissions.onArrival([](int n) {
    if (n == 2) ::kill(::getpid(), SIGKILL);
  });
  s.run();
  FAIL() << "the child was not killed";
}

TEST_F(BatchSubmission, AKillRightAfterTheFirstAnswerKeepsItsStateInTheFile) {
  const test::ChildResult r =
      test::runChild(QStringLiteral("submitkill"), {QStringLiteral("JDPRO_SUBMIT_ROOT=") + rootDir()});
  EXPECT_NE(r.exitCode, 0) << qPrintable(r.output);
  const std::vector<Stored> stored = readBack(rootDir(), 3);
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0].status, QStringLiteral("Sent"));
  EXPECT_EQ(stored[0].luid, QStringLiteral("L-555"));
  EXPECT_EQ(stored[1].status, QStringLiteral("Unknown"));
  EXPECT_EQ(stored[2].status, QStringLiteral("Valid"));
}

// The Yahoo key reaches the service encrypted under its key, and is in no file of
// the root in the clear: not in the batch file, the log or the configuration.
TEST_F(BatchSubmission, TheYahooKeyTravelsOnlyEncrypted) {
  {
    Submission s(rootDir());
    ASSERT_TRUE(s.ok);
    s.makeItems({QStringLiteral("yahoo")});
    s.items[0]->SiteSpecific()->Dict().setItem(QStringLiteral("yahoo_security_key"), kSecurityKey);
    ASSERT_TRUE(s.alloc->isaveo(s.items[0]));
    ASSERT_TRUE(s.run());
    EXPECT_TRUE(s.errors.isEmpty()) << qPrintable(s.errors.join('\n'));
    ASSERT_EQ(s.submissions.received().size(), 1);
    const fake::FakeSubmission& got = s.submissions.received()[0];
    EXPECT_EQ(got.securityKeyPlain, kSecurityKey);
    EXPECT_FALSE(got.command.contains(kSecurityKey));
    EXPECT_EQ(s.items[0]->SiteSpecific()->Dict().item(QStringLiteral("yahoo_security_key")).toString(), kSecurityKey);
    const QString stream = s.list->GetSplitWriter()->DoRead(QStringLiteral("1.xml"));
    EXPECT_TRUE(stream.contains(QStringLiteral("Lamp 1")));
    EXPECT_FALSE(stream.contains(kSecurityKey));
  }
  for (const QString& file : test::filesBelow(rootDir())) {
    if (file.contains(QStringLiteral("/service/"))) continue;
    EXPECT_FALSE(test::fileBytes(file).contains(kSecurityKey.toLatin1())) << qPrintable(file);
  }
}

}  // namespace
