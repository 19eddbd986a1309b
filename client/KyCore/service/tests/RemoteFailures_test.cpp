// Failures of the transfer against a misbehaving fake service: re-sends and their
// counts, errors that are final at once, the inactivity time-out, broken and
// badly compressed answers, refused redirects, stale attempts and cancels.
#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include "AppTestEnv.h"
#include "ServiceTestEnv.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CUsrSettings.h"
#include "app/KyGlobals.h"
#include "service/AnswerLimits.h"
#include "service/CSysRemote.h"

using namespace ky;
using namespace ky::test;
using fake::FakeFault;

namespace {

// Each test puts a fault or a handler into the fake service, starts a request and then compares
// three records: the requests the service saw, the re-sends and ends in events, and the log.
// Faults, handlers and events stay until they are cleared, so tests with several parts clear them
// in between or count on from the earlier totals.
class RemoteFailures : public ServiceTest {
 protected:
  // Two seconds keeps the time-out tests short. The delays below are chosen around it: pauses of
  // 300 and 500 ms must not trip it, one of 3000 ms must.
  QStringList extraConfig() const override { return {QStringLiteral("HttpIdleTimeout=2")}; }
  void SetUp() override {
    // The base set-up comes first, so that the answer is scripted into the environment it has
    // prepared.
    ServiceTest::SetUp();
    script(QStringLiteral("get/news.txt"), QByteArray("the news"));
  }
  QString news() const { return service->baseUrl() + QStringLiteral("/news.txt"); }
  // Waits for one more end than there was before, whether it is an answer or an error. The time
  // given is how long the test waits and has no effect on the transport's own time-outs.
  void getNews(int timeoutMs = 30000) {
    const int before = events.ends();
    rpc->startRequestGet(news(), 100, QString());
    ASSERT_TRUE(events.waitForEnds(before + 1, timeoutMs));
  }
};

}  // namespace

TEST_F(RemoteFailures, AServiceThatAlwaysFailsIsAskedNumRetryTimesMore) {
  // A fault added without a count stays in force, so this one serves all four cases.
  service->addFault(FakeFault::of(FakeFault::Kind::Status500));
  struct Case {
    bool retry;
    int numRetry;
    int sends;
  };
  // With re-sends on, the total is one first send plus numRetry: 5 gives 6, 2 gives 3 and 0 gives
  // 1. With them off, numRetry is ignored, so 5 still gives 1.
  for (const Case& c : QList<Case>{{true, 5, 6}, {true, 2, 3}, {false, 5, 1}, {true, 0, 1}}) {
    SCOPED_TRACE(QStringLiteral("retry %1 numRetry %2").arg(c.retry).arg(c.numRetry).toStdString());
    service->clearRequests();
    events.clear();
    rpc->setRetry(c.retry);
    rpc->setNumRetry(c.numRetry);
    getNews();
    // A surplus re-send would come after the end was reported; this pause gives it time to show up
    // in the counts.
    QTest::qWait(100);
    EXPECT_EQ(service->requests().size(), c.sends);
    EXPECT_EQ(events.resends.size(), c.sends - 1);
    for (const QString& code : events.resends) EXPECT_EQ(code, QStringLiteral("5"));
    // However many sends were made, the caller hears of a single error, after the last of them.
    ASSERT_EQ(events.errorCodes, QList<int>{5});
    EXPECT_EQ(events.errorMessages.first(), QStringLiteral("HTTP Error 500: Internal Server Error"));
    EXPECT_EQ(events.order.last(), QStringLiteral("error 5"));
  }
}

TEST_F(RemoteFailures, ARemoteCallIsSentAgainWholeAndCompletesOnce) {
  rpc->setRetry(true);
  // The count of 2 makes the first two calls fail and lets the third through. The name keeps the
  // fault away from the login that goes ahead of them.
  service->addFault(FakeFault::of(FakeFault::Kind::Status500, QStringLiteral("VersionReq"), 2));
  rpc->startRequestRPC(request(QStringLiteral("VersionReq")), true);
  ASSERT_TRUE(events.waitForEnds(1));
  QTest::qWait(100);
  // Picking requests by name leaves the LoginReq out of the count.
  const QList<fake::FakeRequest> calls = service->requestsNamed(QStringLiteral("VersionReq"));
  ASSERT_EQ(calls.size(), 3);
  // Each re-send is the same call, with a boundary of its own.
  EXPECT_EQ(calls[0].command, calls[2].command);
  EXPECT_NE(calls[0].header("Content-Type"), calls[1].header("Content-Type"));
  // Four requests went out, the login and three calls, yet one completion is reported and the
  // fetch is not announced again for the re-sends.
  EXPECT_EQ(events.order, (QStringList{QStringLiteral("fetch 0"), QStringLiteral("resend 5"),
                                       QStringLiteral("resend 5"), QStringLiteral("complete")}));
}

// The service reads a remote call and closes the connection without a word: the
// call may have been carried out, so the transport never sends it again by itself.
// Only the caller's retry setting sends it again, each time as a logged re-send.
TEST_F(RemoteFailures, ACallWhoseConnectionDropsAfterItArrivedGoesAgainOnlyAsALoggedRetry) {
  struct Case {
    bool retry;
    int numRetry;
    int sends;
  };
  for (const Case& c : QList<Case>{{false, 5, 1}, {true, 2, 3}}) {
    SCOPED_TRACE(QStringLiteral("retry %1 numRetry %2").arg(c.retry).arg(c.numRetry).toStdString());
    service->clearRequests();
    // Without this the fault of the first case would still be there when the second adds its own.
    service->clearFaults();
    service->addFault(FakeFault::of(FakeFault::Kind::Drop, QStringLiteral("VersionReq")));
    events.clear();
    rpc->setRetry(c.retry);
    rpc->setNumRetry(c.numRetry);
    // No login is asked for, so the dropped connection can concern nothing but the call itself.
    rpc->startRequestRPC(request(QStringLiteral("VersionReq")), false);
    ASSERT_TRUE(events.waitForEnds(1));
    QTest::qWait(200);
    EXPECT_EQ(service->requestsNamed(QStringLiteral("VersionReq")).size(), c.sends);
    EXPECT_EQ(events.resends.size(), c.sends - 1);
    ASSERT_EQ(events.errorCodes.size(), 1);
    EXPECT_EQ(events.errorMessages.first(), QStringLiteral("Failure on sending to server"));
    // The case without re-sends runs first and writes no such line, so the count of two for the
    // second case holds even if the log still contains the first.
    EXPECT_EQ(logLines().join(QLatin1Char('\n')).count(QStringLiteral("Retrying the request")), c.sends - 1);
  }
}

TEST_F(RemoteFailures, FailuresThatAreNeverSentAgain) {
  // Re-sends are switched on for the whole test; otherwise an empty re-send list would prove
  // nothing about these errors.
  rpc->setRetry(true);
  // A name that does not resolve (here: none at all) fails at once.
  rpc->startRequestGet(QStringLiteral("http:///client/news.txt"), 100, QString());
  ASSERT_TRUE(events.waitForEnds(1));
  EXPECT_EQ(events.errorCodes, QList<int>{1});
  EXPECT_EQ(events.errorMessages.first(), QStringLiteral("Unable to resolve server name"));
  EXPECT_TRUE(events.resends.isEmpty());

  // A redirect to another host is refused, not followed and not sent again.
  service->addFault(FakeFault::of(FakeFault::Kind::RedirectOtherHost));
  getNews();
  QTest::qWait(100);
  // One request in total: the address without a host never reached the service, and the refused
  // redirect was not tried again.
  EXPECT_EQ(service->requests().size(), 1);
  EXPECT_EQ(events.errorCodes.last(), 5);
  EXPECT_EQ(events.errorMessages.last(), QStringLiteral("HTTP Error 302: the redirect was refused"));
  EXPECT_TRUE(events.resends.isEmpty());
  // The log names the refused target, which the error message leaves out.
  EXPECT_TRUE(logLines().join(QLatin1Char('\n')).contains(QStringLiteral("elsewhere.example")));
}

TEST_F(RemoteFailures, RedirectsGoOnAsFirstSendsAndALoopIsCutShort) {
  // Builds a handler that answers 302 to the given path. The inner lambda keeps the bare pointer,
  // so the argument must outlive the handler, as the string literals passed here do.
  auto redirect = [](const char* to) {
    return [to](const fake::FakeRequest&) {
      fake::FakeAnswer a = fake::FakeAnswer::bytes("moved", "text/plain");
      a.status = 302;
      // The Location is a path without a host, so the transport has to resolve it against the
      // address it has just asked.
      a.headers.append(qMakePair(QByteArray("Location"), QByteArray(to)));
      return a;
    };
  };
  // The new address is sent as a first send: its re-sends are counted afresh, after
  // a re-send of the old address.
  service->setGetHandler(QStringLiteral("/moved"), redirect("/broken"));
  // /moved fails once and then gives its redirect; /broken fails for good.
  service->addFault(FakeFault::of(FakeFault::Kind::Status500, QStringLiteral("/moved"), 1));
  service->addFault(FakeFault::of(FakeFault::Kind::Status500, QStringLiteral("/broken")));
  rpc->setRetry(true);
  rpc->setNumRetry(2);
  rpc->startRequestGet(service->baseUrl() + QStringLiteral("/moved"), 10, QString());
  ASSERT_TRUE(events.waitForEnds(1));
  QStringList paths;
  for (const auto& r : service->requests()) paths << r.path();
  // The first /moved gets a 500, the second the redirect, and then /broken has one first send and
  // two re-sends. Were the count carried over, one re-send would already be used up and /broken
  // would be asked just twice.
  EXPECT_EQ(paths, (QStringList{QStringLiteral("/moved"), QStringLiteral("/moved"), QStringLiteral("/broken"),
                                QStringLiteral("/broken"), QStringLiteral("/broken")}));
  // Three re-sends are more than numRetry allows for one address: one belongs to /moved and two to
  // /broken. The redirect itself is not reported.
  EXPECT_EQ(events.order, (QStringList{QStringLiteral("resend 5"), QStringLiteral("resend 5"),
                                       QStringLiteral("resend 5"), QStringLiteral("error 5")}));

  // A redirect that leads back to itself ends after ten, instead of going round for good.
  service->clearFaults();
  service->clearRequests();
  events.clear();
  service->setGetHandler(QStringLiteral("/loop"), redirect("/loop"));
  rpc->startRequestGet(service->baseUrl() + QStringLiteral("/loop"), 10, QString());
  ASSERT_TRUE(events.waitForEnds(1));
  // The first send and ten followed redirects make 11 requests; the redirect in the eleventh
  // answer is refused. Re-sends are still on from above, but a refused redirect is final, so none
  // is reported.
  EXPECT_EQ(service->requests().size(), 11);
  EXPECT_EQ(events.order, QStringList{QStringLiteral("error 5")});
  EXPECT_EQ(events.errorMessages.last(), QStringLiteral("HTTP Error 302: the redirect was refused"));

  // A redirected remote call fetches its answer from the new address and completes as a call.
  events.clear();
  service->setRpcHandler(QStringLiteral("GroupMapReq"), redirect("/my/client/answer.xml"));
  script(QStringLiteral("get/my/client/answer.xml"),
         "<KyClientResponse><ResponseStatus status=\"SUCCESS\"/><GroupMapResp n=\"4\"/></KyClientResponse>");
  rpc->startRequestRPC(request(QStringLiteral("GroupMapReq")), false);
  // Clearing events set the count of ends back to zero, so one end is again the right number.
  ASSERT_TRUE(events.waitForEnds(1));
  // The answer was fetched from the new address, yet the request must still end as a call with a
  // parsed document and not as a "get".
  EXPECT_EQ(events.order, QStringList{QStringLiteral("complete")});
  ASSERT_EQ(events.documents.size(), 1);
  EXPECT_STREQ(events.documents.first()->document_element().child("GroupMapResp").attribute("n").value(), "4");
}

TEST_F(RemoteFailures, AStalledAnswerTimesOutAsABrokenTransfer) {
  service->addFault(FakeFault::of(FakeFault::Kind::Stall));
  QElapsedTimer clock;
  clock.start();
  getNews();
  EXPECT_EQ(events.errorCodes, QList<int>{4});
  EXPECT_EQ(events.errorMessages.first(), QStringLiteral("Server has closed connection"));
  // The lower bound is 100 ms under the time-out to allow for timer tolerance. The upper one stays
  // well below the 30 seconds getNews would wait, so an end by some slower path is noticed.
  EXPECT_GE(clock.elapsed(), 1900);  // the configured two seconds without data
  EXPECT_LT(clock.elapsed(), 15000);
  EXPECT_TRUE(logLines().join(QLatin1Char('\n')).contains(QStringLiteral("No data moved for 2 seconds")));

  // With re-sends on, the stalled request is sent again and the second answer is read.
  service->clearFaults();
  // The fault now counts for one request, so the re-send finds a service that works.
  service->addFault(FakeFault::of(FakeFault::Kind::Stall, QString(), 1));
  rpc->setRetry(true);
  getNews();
  // The first request of this test ended in an error and delivered no text, so the list holds the
  // second one's answer alone.
  EXPECT_EQ(events.getTexts, QStringList{QStringLiteral("the news")});
  EXPECT_EQ(events.resends, QStringList{QStringLiteral("4")});
}

TEST_F(RemoteFailures, ASlowAnswerThatKeepsMovingIsNotTimedOut) {
  FakeFault slow = FakeFault::of(FakeFault::Kind::Slow);
  // Four chunks of two bytes with 500 ms between them take about two seconds altogether, while
  // each pause is a quarter of the idle time-out, which has to start afresh whenever data arrives.
  slow.delayMs = 500;
  slow.chunk = 2;
  service->addFault(slow);
  QElapsedTimer clock;
  clock.start();
  getNews();
  // Eight bytes, two every half second: longer than the time-out, but never idle.
  EXPECT_GE(clock.elapsed(), 1900);
  EXPECT_EQ(events.getTexts, QStringList{QStringLiteral("the news")});
  EXPECT_TRUE(events.errorCodes.isEmpty());
}

// Data that keeps trickling in never trips the inactivity time-out; the overall
// deadline ends the transfer all the same, for a GET and for a remote call.
TEST_F(RemoteFailures, ATricklingAnswerEndsAtTheDeadline) {
  // The value is set on the running configuration and holds for the requests that follow, without
  // a restart.
  KyGlobals::KyApp().cfg()->setCfgValue(QStringLiteral("general"), QStringLiteral("HttpDeadline"), QStringLiteral("2"));
  // 400 bytes at two per 300 ms take 200 steps, or 60 seconds. The call's answer is a little
  // longer still.
  script(QStringLiteral("get/long.txt"), QByteArray(400, 'n'));
  script(QStringLiteral("rpc/VersionReq.xml"), "<KyClientResponse><ResponseStatus status=\"SUCCESS\"/><VersionResp>" +
                                                   QByteArray(400, 'v') + "</VersionResp></KyClientResponse>");
  FakeFault slow = FakeFault::of(FakeFault::Kind::Slow);
  slow.delayMs = 300;
  slow.chunk = 2;
  service->addFault(slow);
  for (const bool call : {false, true}) {
    SCOPED_TRACE(call ? "remote call" : "GET");
    const int before = events.ends();
    QElapsedTimer clock;
    clock.start();
    if (call)
      rpc->startRequestRPC(request(QStringLiteral("VersionReq")), false);
    else
      rpc->startRequestGet(service->baseUrl() + QStringLiteral("/long.txt"), 400, QString());
    // Sixty seconds of trickle: far more than the deadline.
    ASSERT_TRUE(events.waitForEnds(before + 1, 15000));
    EXPECT_GE(clock.elapsed(), 1900);
    // The code and message are the same as for an idle time-out, so the log lines checked at the
    // end are what tells the two apart.
    ASSERT_EQ(events.order.last(), QStringLiteral("error 4"));
    EXPECT_EQ(events.errorMessages.last(), QStringLiteral("Server has closed connection"));
  }
  // What had arrived before the deadline is thrown away: neither a partial text nor a partial
  // document reaches the caller.
  EXPECT_TRUE(events.getTexts.isEmpty());
  EXPECT_TRUE(events.documents.isEmpty());
  EXPECT_TRUE(logLines().join(QLatin1Char('\n')).contains(QStringLiteral("did not end within 2 seconds")));
  EXPECT_FALSE(logLines().join(QLatin1Char('\n')).contains(QStringLiteral("No data moved")));
}

// An answer larger than its kind may bring is given up, announced or not, and is
// never handed on; a download into a file stops at the length it was announced with.
TEST_F(RemoteFailures, AnAnswerPastItsCapIsGivenUp) {
  // The filling alone is as long as the cap, so the markup around it pushes the answer just past
  // the limit.
  const QByteArray huge = "<KyClientResponse><ResponseStatus status=\"SUCCESS\"/><VersionResp>" +
                          QByteArray(AnswerLimits::kRemoteCall, 'v') + "</VersionResp></KyClientResponse>";
  bool withLength = true;
  // The handlers hold huge and withLength by reference. That lets the loop switch between
  // announced and unannounced answers without setting a new handler, and ties them to the life of
  // this test's variables.
  service->setRpcHandler(QStringLiteral("VersionReq"), [&](const fake::FakeRequest&) {
    fake::FakeAnswer a = fake::FakeAnswer::xml(huge);
    // Compression would shrink the repeated letter to almost nothing, and the size on the wire
    // would no longer be the one under test.
    a.mayCompress = false;
    a.withoutLength = !withLength;
    return a;
  });
  service->setGetHandler(QStringLiteral("/huge.txt"), [&](const fake::FakeRequest&) {
    fake::FakeAnswer a = fake::FakeAnswer::bytes(huge, "text/plain");
    a.withoutLength = true;
    return a;
  });
  for (const bool announced : {true, false}) {
    SCOPED_TRACE(announced ? "remote call with its length" : "remote call without length");
    withLength = announced;
    const int before = events.ends();
    rpc->startRequestRPC(request(QStringLiteral("VersionReq")), false);
    // The answer may be large, so the wait is longer than elsewhere.
    ASSERT_TRUE(events.waitForEnds(before + 1, 60000));
    ASSERT_EQ(events.order.last(), QStringLiteral("error 5"));
    EXPECT_EQ(events.errorMessages.last(), QStringLiteral("The answer from the server is too large"));
  }
  rpc->startRequestGet(service->baseUrl() + QStringLiteral("/huge.txt"), 100, QString());
  // The two calls above have already ended, which makes this the third end.
  ASSERT_TRUE(events.waitForEnds(3, 60000));
  ASSERT_EQ(events.order.last(), QStringLiteral("error 5"));
  EXPECT_EQ(events.errorMessages.last(), QStringLiteral("The answer from the server is too large"));
  EXPECT_TRUE(events.documents.isEmpty());
  EXPECT_TRUE(events.getTexts.isEmpty());

  // A file announced as 10 bytes, served as a megabyte without a length.
  const QString target = rootFile(QStringLiteral("downloads/small.txt"));
  writeFile(target, QByteArray("the old file"));
  script(QStringLiteral("get/small.txt"), QByteArray(1024 * 1024, 's'));
  FakeFault slow = FakeFault::of(FakeFault::Kind::Slow, QStringLiteral("/small.txt"));
  // 4096 bytes every 10 ms spread the megabyte over 256 steps, at least two and a half seconds, so
  // a client that stops early leaves most of it unsent.
  slow.delayMs = 10;
  slow.chunk = 4096;
  slow.withoutLength = true;
  service->addFault(slow);
  // The last argument is the announced length that caps the download. Other downloads here leave
  // it out, and the expected size before it sets no such cap.
  rpc->startRequestGet(service->baseUrl() + QStringLiteral("/small.txt"), 10, target, 10);
  ASSERT_TRUE(events.waitForEnds(4, 60000));
  ASSERT_EQ(events.order.last(), QStringLiteral("error 5"));
  EXPECT_EQ(events.errorMessages.last(), QStringLiteral("The answer from the server is too large when synchronizing file '") +
                                             target + QLatin1Char('\''));
  // If the client were still reading, another 300 ms would add about 30 chunks, some 120 KB, to
  // what the service has sent.
  QTest::qWait(300);
  // A quarter of the megabyte leaves room for data already in the socket buffers when the client
  // gives up after 10 bytes.
  EXPECT_LT(service->trickledBytes(), 256 * 1024) << "the client read on";
  // The target is not touched before a download has succeeded, so the old content is still whole.
  EXPECT_EQ(fileBytes(target), QByteArray("the old file"));
}

TEST_F(RemoteFailures, BrokenAndBadlyCompressedAnswersFail) {
  struct Case {
    FakeFault::Kind kind;
    int code;
    QString message;
  };
  // Answers that end too early count as a broken transfer, code 4. Those that arrive complete but
  // cannot be unpacked get code 5 and a message of their own.
  const QList<Case> cases{
      {FakeFault::Kind::CutBody, 4, QStringLiteral("Server has closed connection")},
      {FakeFault::Kind::WrongContentLength, 4, QStringLiteral("Server has closed connection")},
      {FakeFault::Kind::BadGzip, 5, QStringLiteral("Bad compressed answer from server")},
      {FakeFault::Kind::GzipBadCheck, 5, QStringLiteral("Bad compressed answer from server")},
  };
  script(QStringLiteral("get/long.txt"), QByteArray(4000, 'n'));
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    // Faults add up, so the one from the previous case has to go before the next is set.
    service->clearFaults();
    service->addFault(FakeFault::of(c.kind));
    const int before = events.ends();
    rpc->startRequestGet(service->baseUrl() + QStringLiteral("/long.txt"), 4000, QString());
    ASSERT_TRUE(events.waitForEnds(before + 1));
    EXPECT_EQ(events.order.last(), QStringLiteral("error %1").arg(c.code));
    EXPECT_EQ(events.errorMessages.last(), c.message);
  }
  EXPECT_TRUE(events.getTexts.isEmpty());

  // The same answers for a remote call: a failure, never a parsed answer.
  service->clearFaults();
  service->addFault(FakeFault::of(FakeFault::Kind::GzipBadCheck, QStringLiteral("VersionReq")));
  rpc->startRequestRPC(request(QStringLiteral("VersionReq")), false);
  // Events were not cleared, so the four cases above are counted too and this call brings the
  // fifth end.
  ASSERT_TRUE(events.waitForEnds(int(cases.size()) + 1));
  EXPECT_EQ(events.order.last(), QStringLiteral("error 5"));
  EXPECT_TRUE(events.documents.isEmpty());
}

TEST_F(RemoteFailures, ACompressedAnswerIsReadAndOneTooLargeIsRefused) {
  service->setCompressAnswers(true);
  ServiceTest::restartApp({});
  // Fetched after the restart, so that the setting is changed in the application that sends the
  // requests below.
  auto settings = KyGlobals::KyApp().memberAs<CUsrSettings>(AppMember::UsrSets);
  settings->setModeGzip(true);
  // The blanks around the document check that padding does not stop an unpacked answer from being
  // parsed.
  script(QStringLiteral("rpc/AnnouncementsReq.xml"),
         "  <KyClientResponse><ResponseStatus status=\"SUCCESS\"/><AnnouncementsResp/></KyClientResponse>  ");
  rpc->startRequestRPC(request(QStringLiteral("AnnouncementsReq")), false);
  ASSERT_TRUE(events.waitForEnds(1));
  EXPECT_EQ(events.order.last(), QStringLiteral("complete"));
  EXPECT_TRUE(events.documents.last()->document_element().child("AnnouncementsResp"));

  // An answer that inflates beyond the limit is not taken in.
  const QByteArray huge(70 * 1024 * 1024, ' ');
  // Blanks pack down to a tiny fraction of their 70 MB, so the limit that stops this answer must
  // be the one on the unpacked size.
  const QByteArray packed = fake::FakeService::gzip(huge);
  service->setRpcHandler(QStringLiteral("VersionReq"), [&](const fake::FakeRequest&) {
    fake::FakeAnswer a = fake::FakeAnswer::xml(packed);
    // The body is already packed. The header is therefore added by hand and the service is kept
    // from compressing it a second time.
    a.mayCompress = false;
    a.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
    return a;
  });
  rpc->startRequestRPC(request(QStringLiteral("VersionReq")), false);
  ASSERT_TRUE(events.waitForEnds(2));
  EXPECT_EQ(events.order.last(), QStringLiteral("error 5"));
  // Error 5 is shared with other failures; this line shows that the unpacked size was the reason.
  EXPECT_TRUE(logLines().join(QLatin1Char('\n')).contains(QStringLiteral("inflates to more than")));
}

TEST_F(RemoteFailures, TheLateEndOfAGivenUpAttemptNeverCompletesTheNewOne) {
  int calls = 0;
  service->setGetHandler(QStringLiteral("/counted"), [&](const fake::FakeRequest&) {
    ++calls;
    // The text depends on the order of arrival, so the answer delivered tells which attempt it
    // belongs to.
    return fake::FakeAnswer::bytes(calls == 1 ? "first attempt" : "second attempt", "text/plain");
  });
  // The count of 1 delays the first attempt alone; the re-send is answered straight away.
  FakeFault late = FakeFault::of(FakeFault::Kind::Late, QStringLiteral("/counted"), 1);
  late.delayMs = 3000;  // after the two-second time-out
  service->addFault(late);
  rpc->setRetry(true);
  rpc->startRequestGet(service->baseUrl() + QStringLiteral("/counted"), 10, QString());
  ASSERT_TRUE(events.waitForEnds(1));
  // Wait until the first attempt's answer has come in late as well.
  QTest::qWait(2500);
  // The first attempt is given up after about 2 seconds and the re-send completes soon after. With
  // the pause the test reaches about 4.5 seconds, well past the late answer at 3, and still sees
  // two requests.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(events.getTexts, QStringList{QStringLiteral("second attempt")});
  // A late answer matched to the wrong attempt would show up here as a second "get" or as the
  // first attempt's text.
  EXPECT_EQ(events.order, (QStringList{QStringLiteral("resend 4"), QStringLiteral("get")}));
}

TEST_F(RemoteFailures, ACancelledRequestReportsNothingMore) {
  FakeFault late = FakeFault::of(FakeFault::Kind::Late);
  late.delayMs = 500;
  service->addFault(late);
  rpc->startRequestGet(news(), 100, QString());
  // Waits until the service has the request, so that the cancel hits one that is under way and not
  // one still unsent.
  ASSERT_TRUE(QTest::qWaitFor([&] { return service->requests().size() == 1; }, 5000));
  rpc->CancelRequest();
  // The transport must be idle as soon as the call returns, without another turn of the event
  // loop.
  EXPECT_EQ(rpc->transport()->kind(), CSysRemote::Kind::Idle);
  // The answer is due after 500 ms, so it has had its chance to arrive and be wrongly reported by
  // the time the events are checked.
  QTest::qWait(1200);
  EXPECT_EQ(events.ends(), 0);
  EXPECT_TRUE(events.order.isEmpty());

  // The transport is free for the next request.
  service->clearFaults();
  getNews();
  EXPECT_EQ(events.getTexts, QStringList{QStringLiteral("the news")});
}

TEST_F(RemoteFailures, AFailedDownloadLeavesTheFileAsItWas) {
  const QString target = rootFile(QStringLiteral("downloads/kept.txt"));
  writeFile(target, QByteArray("the old file"));
  service->addFault(FakeFault::of(FakeFault::Kind::CutBody));
  // With 100000 bytes scripted, the cut falls in the middle of a transfer and the client is left
  // with part of a file.
  script(QStringLiteral("get/big.bin"), QByteArray(100000, 'b'));
  rpc->startRequestGet(service->baseUrl() + QStringLiteral("/big.bin"), 100000, target);
  ASSERT_TRUE(events.waitForEnds(1));
  EXPECT_EQ(events.order.last(), QStringLiteral("error 4"));
  EXPECT_EQ(events.errorMessages.last(),
            QStringLiteral("Server has closed connection when synchronizing file '") + target + QLatin1Char('\''));
  EXPECT_EQ(fileBytes(target), QByteArray("the old file"));
  // The folder lists the old file alone, so the data received up to the cut has been removed as
  // well.
  EXPECT_EQ(QDir(rootFile(QStringLiteral("downloads"))).entryList(QDir::Files),
            QStringList{QStringLiteral("kept.txt")});

  // An HTTP error writes nothing either.
  service->clearFaults();
  rpc->startRequestGet(service->baseUrl() + QStringLiteral("/missing.bin"), 0, target);
  // The end of the cut download is still counted, so this one is the second.
  ASSERT_TRUE(events.waitForEnds(2));
  EXPECT_EQ(events.errorMessages.last(),
            QStringLiteral("HTTP Error 404: Not Found when synchronizing file '") + target + QLatin1Char('\''));
  EXPECT_EQ(fileBytes(target), QByteArray("the old file"));
}
