// Login on demand, the answer envelope and the status flags of the login's answer,
// against the fake service.
#include <gtest/gtest.h>
#include <QRegularExpression>
#include <QTest>

#include "ServiceTestEnv.h"
#include "app/CKyApp.h"
#include "app/CRSA.h"
#include "app/CUsrSettings.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "service/CSysRemote.h"

using namespace ky;
using namespace ky::test;

namespace {

// Drives CSysRemote through the login it performs when a request needs one, and judges the outcome
// from two records: what the fake service received and which events reached the owner. A request
// started with true as its second argument is parked, FetchUser is answered inside the call,
// LoginReq travels, and its answer decides whether the parked request follows or the login's own
// document is handed over. Requests started with false skip all that, which the status cases use.
// State carries over within a test: events, received requests and log lines accumulate, so
// expected counts grow and clearRequests resets the indexes.
class RemoteLogin : public ServiceTest {
 protected:
  std::shared_ptr<CUsrSettings> settings() const {
    return KyGlobals::KyApp().memberAs<CUsrSettings>(AppMember::UsrSets);
  }
  // Names come in order of arrival at the service, counted since the last clearRequests, so a
  // comparison with a full list also proves that nothing else was sent.
  QStringList namesReceived() const {
    QStringList n;
    for (const auto& r : service->requests()) n << r.requestName;
    return n;
  }
};

}  // namespace

// Follows one request with an attachment from parking to sending. The later plain request shows
// that the session is reused.
TEST_F(RemoteLogin, ParkedRequestWaitsForOneLoginThenGoesWithItsFiles) {
  script(QStringLiteral("rpc/GroupActionReq.xml"),
         "<KyClientResponse><ResponseStatus status=\"SUCCESS\"/><GroupActionResp done=\"yes\"/></KyClientResponse>");
  const QString attached = rootFile(QStringLiteral("pic.jpg"));
  // QByteArrayLiteral takes its length from the literal, so the embedded zero byte stays in. Built
  // from a plain char pointer the content would end before it, and cutting at zero on the way to
  // the service would go unnoticed.
  const QByteArray picture = QByteArrayLiteral("\xff\xd8 picture bytes \x00\x01");
  writeFile(attached, picture);
  auto files = CUtlArray::create();
  files->Add(attached);

  auto w = rpc->GetXMLWriter();
  w->TagEmpty(u"GroupActionReq", {{u"group", u"images"}});
  rpc->startRequestRPC(w, true, files);
  // FetchUser was answered inside the call; the request waits while the login travels.
  EXPECT_EQ(events.fetchTries, QList<int>{0});
  // These checks have to stay before waitForEnds: once the call has ended, the request is no
  // longer parked, as the check further down confirms.
  EXPECT_TRUE(rpc->hasParkedRequest());
  EXPECT_EQ(rpc->loginStep(), 2);
  ASSERT_TRUE(events.waitForEnds(1));

  EXPECT_EQ(namesReceived(), (QStringList{QStringLiteral("LoginReq"), QStringLiteral("GroupActionReq")}));
  EXPECT_EQ(events.order, (QStringList{QStringLiteral("fetch 0"), QStringLiteral("complete")}));
  EXPECT_STREQ(events.documents.first()->document_element().child("GroupActionResp").attribute("done").value(), "yes");
  EXPECT_TRUE(rpc->loggedIn());
  EXPECT_FALSE(rpc->hasParkedRequest());

  // The login: userId, password, N, E in this order, the key in lower-case hexadecimal.
  const fake::FakeRequest& login = service->requests().at(0);
  const auto rsa = KyGlobals::KyApp().RSA();
  // The user and password are pasted in as they are, so the comparison fits values that need no
  // XML escaping.
  const QString expected = QStringLiteral("<KyClientRequest appVersion=\"1200\">\t<LoginReq userId=\"") + kUser +
                           QStringLiteral("\" password=\"") + kPassword + QStringLiteral("\" N=\"") +
                           rsa->RSAConvertBinary2hexa(rsa->SecretKeyN()) + QStringLiteral("\" E=\"") +
                           rsa->RSAConvertBinary2hexa(rsa->SecretKeyE()) +
                           QStringLiteral("\"/>\r\n</KyClientRequest>\r\n");
  EXPECT_EQ(login.command, expected);
  // With an empty key both sides of the comparison above would hold N="" and still agree, so the
  // key is checked on its own.
  EXPECT_FALSE(rsa->SecretKeyN().isEmpty());
  // One part means the command alone: the attachment stays with the parked request and does not
  // travel with the login.
  EXPECT_EQ(login.parts.size(), 1);

  // The parked request followed with its file and the session cookie of the login.
  const fake::FakeRequest& parked = service->requests().at(1);
  // Asserted rather than expected, because the lines below index the second part. Part 0 is the
  // command, so the first file is part 1 and is named KyClientFile1.
  ASSERT_EQ(parked.parts.size(), 2);
  EXPECT_EQ(parked.parts[1].name, QStringLiteral("KyClientFile1"));
  EXPECT_EQ(parked.parts[1].fileName, attached);
  EXPECT_EQ(parked.parts[1].content, picture);
  EXPECT_EQ(parked.cookie(kCookieName), kCookieValue);
  EXPECT_EQ(parked.command, QStringLiteral("<KyClientRequest appVersion=\"1200\">\t<GroupActionReq "
                                           "group=\"images\"/>\r\n</KyClientRequest>\r\n"));

  // Logged in: the next request goes at once.
  rpc->startRequestRPC(request(QStringLiteral("AnnouncementsReq")), true);
  ASSERT_TRUE(events.waitForEnds(2));
  // The count covers the whole test, so 1 after two requests means that the second one caused no
  // further login.
  EXPECT_EQ(service->count(QStringLiteral("LoginReq")), 1);
  EXPECT_EQ(events.fetchTries.size(), 1);
}

// The first request uses up three answers: the empty password sends nothing, the wrong one costs a
// refused LoginReq, the right one logs in. The fourth is left for the login after Logoff.
TEST_F(RemoteLogin, AnEmptyAnswerAsksAgainAndAWrongPasswordAsksWithTryTwo) {
  QList<std::pair<QString, QString>> answers{
      {kUser, QString()}, {kUser, QStringLiteral("wrong-password")}, {kUser, kPassword}, {kUser, kPassword}};
  events.onFetchUser = [&](bool&, QString& user, QString& password, int& tried) {
    if (answers.isEmpty()) {
      // Returning with the arguments untouched ends the request, as the cancel test shows, so a
      // surplus question fails the test instead of going round again. It also keeps takeFirst away
      // from an empty list.
      ADD_FAILURE() << "asked once too often";
      return;
    }
    const auto a = answers.takeFirst();
    user = a.first;
    password = a.second;
    // The argument works both ways: it brings in the number of the try, and the handlers here that
    // give an answer set it to 3.
    tried = 3;
  };
  rpc->startRequestRPC(request(QStringLiteral("VersionReq")), true);
  ASSERT_TRUE(events.waitForEnds(1));
  // Empty password: asked again at once with 0; refused login: asked with 2.
  EXPECT_EQ(events.fetchTries, (QList<int>{0, 0, 2}));
  EXPECT_EQ(namesReceived(),
            (QStringList{QStringLiteral("LoginReq"), QStringLiteral("LoginReq"), QStringLiteral("VersionReq")}));
  // The first login to arrive already carries the second answer, which shows that the empty
  // password was not sent.
  EXPECT_EQ(service->requests().at(0).attribute("password"), QStringLiteral("wrong-password"));
  EXPECT_EQ(events.order.last(), QStringLiteral("complete"));

  // After a success and Logoff the next login comes with 0 again.
  rpc->Logoff();
  rpc->startRequestRPC(request(QStringLiteral("VersionReq")), true);
  ASSERT_TRUE(events.waitForEnds(2));
  EXPECT_EQ(events.fetchTries.last(), 0);
}

// Takes the ways in which FetchUser can yield no credentials, and then checks that neither leaves
// anything behind that blocks a later request.
TEST_F(RemoteLogin, CancelEndsWithoutAnyEventAndTheNextRequestAsksAgain) {
  events.onFetchUser = [](bool& cancel, QString&, QString&, int&) { cancel = true; };
  rpc->startRequestRPC(request(QStringLiteral("VersionReq")), true);
  // A cancelled request raises no event to wait for. The fixed pause gives a request sent by
  // mistake the time to arrive before the checks for nothing.
  QTest::qWait(200);
  EXPECT_EQ(events.order, QStringList{QStringLiteral("fetch 0")});
  EXPECT_EQ(service->requests().size(), 0);
  EXPECT_FALSE(rpc->hasParkedRequest());
  // Step 0 is the state at rest. While a login travels the step is 2, as the first test sees it.
  EXPECT_EQ(rpc->loginStep(), 0);

  // A subscriber that gives no answer at all ends the same way: no wait without end.
  events.onFetchUser = [](bool&, QString&, QString&, int&) {};
  rpc->startRequestRPC(request(QStringLiteral("VersionReq")), true);
  EXPECT_EQ(events.fetchTries, (QList<int>{0, 0}));
  EXPECT_EQ(service->requests().size(), 0);

  // Without a handler of its own the fixture supplies working credentials again. The third 0 in
  // the list shows that the two unanswered questions did not count as refused logins.
  events.onFetchUser = nullptr;
  rpc->startRequestRPC(request(QStringLiteral("VersionReq")), true);
  ASSERT_TRUE(events.waitForEnds(1));
  EXPECT_EQ(events.fetchTries, (QList<int>{0, 0, 0}));
  EXPECT_EQ(events.order.last(), QStringLiteral("complete"));
}

// A login can succeed in answering and still hold the request back: with NOSYNC the owner gets the
// login's document in place of the one asked for.
TEST_F(RemoteLogin, NoSyncKeepsTheParkedRequestAndHandsOverTheLoginAnswer) {
  service->addLoginStatus(QStringLiteral("NOSYNC"), QStringLiteral("Service closed for maintenance"));
  service->addLoginStatus(QStringLiteral("WARNING"), QStringLiteral("first warning"));
  service->addLoginStatus(QStringLiteral("WARNING"), QStringLiteral("second warning"));
  service->addLoginStatus(QStringLiteral("NEWMAIL"), QStringLiteral("You have mail"));
  service->addLoginStatus(QStringLiteral("NOLAUNCH"), QStringLiteral("No launches today"));
  service->addLoginStatus(QStringLiteral("SOMETHING"), QStringLiteral("ignored"));
  rpc->startRequestRPC(request(QStringLiteral("TimeSynchReq")), true);
  ASSERT_TRUE(events.waitForEnds(1));
  // The end seen above is that of the login. A parked request released by mistake would arrive
  // after it, hence the extra pause before the names are compared.
  QTest::qWait(100);
  EXPECT_EQ(namesReceived(), QStringList{QStringLiteral("LoginReq")});
  ASSERT_EQ(events.documents.size(), 1);
  // KyStatus occurs in the login's answer, which identifies the document as that one and not an
  // answer to TimeSynchReq.
  EXPECT_TRUE(events.documents.first()->document_element().child("KyStatus"));
  EXPECT_TRUE(rpc->IsNoSync());
  EXPECT_EQ(rpc->NoSyncText(), QStringLiteral("\r\nService closed for maintenance"));
  EXPECT_TRUE(rpc->IsWarning());
  // Texts of the same status are appended in the order received, with a line break in front of
  // each, so even a single text begins with one.
  EXPECT_EQ(rpc->WarningText(), QStringLiteral("\r\nfirst warning\r\nsecond warning"));
  EXPECT_TRUE(rpc->IsNewMail());
  EXPECT_EQ(rpc->NewMailText(), QStringLiteral("\r\nYou have mail"));
  EXPECT_TRUE(rpc->IsNoLaunch());
  EXPECT_FALSE(rpc->hasParkedRequest());

  rpc->InitKyStatus();
  // The flags are joined with "or" and the result is negated, so one flag left standing fails the
  // check.
  EXPECT_FALSE(rpc->IsNoSync() || rpc->IsWarning() || rpc->IsNewMail() || rpc->IsNoLaunch());
  EXPECT_TRUE(rpc->WarningText().isEmpty());
}

// Login resets both compression settings, and the GZ and SGZ statuses of its answer set them
// again. The test looks at both moments.
TEST_F(RemoteLogin, CompressionFlagsOfTheLoginAnswerAndTheNextLogin) {
  service->addLoginStatus(QStringLiteral("GZ"), QStringLiteral("1"));
  service->addLoginStatus(QStringLiteral("SGZ"), QStringLiteral("1"));
  service->setCompressAnswers(true);
  script(QStringLiteral("rpc/AnnouncementsReq.xml"),
         "<KyClientResponse><ResponseStatus status=\"SUCCESS\"/><AnnouncementsResp><Announce><exid>7</exid>"
         "<title>Compressed news</title><details>d</details></Announce></AnnouncementsResp></KyClientResponse>");
  // Both are switched on beforehand on purpose. Were they off, a plain login would prove nothing
  // about the reset.
  settings()->setModeGzip(true);
  settings()->setSendGzip(true);

  rpc->startRequestRPC(request(QStringLiteral("AnnouncementsReq")), true);
  ASSERT_TRUE(events.waitForEnds(1));
  // The login went plain and asked for nothing compressed; its answer switched both on.
  const fake::FakeRequest& login = service->requests().at(0);
  EXPECT_FALSE(login.header("Accept-Encoding").contains("gzip"));
  EXPECT_FALSE(login.commandCompressed);
  EXPECT_TRUE(settings()->ModeGzip());
  EXPECT_TRUE(settings()->SendGzip());
  // The parked request asked for a compressed answer and read it.
  EXPECT_EQ(service->requests().at(1).header("Accept-Encoding"), QByteArray("gzip, deflate"));
  ASSERT_EQ(events.documents.size(), 1);
  EXPECT_STREQ(
      events.documents.first()->document_element().child("AnnouncementsResp").child("Announce").child_value("title"),
      "Compressed news");

  // The next login switches compression off until its answer says otherwise.
  service->clearRequests();
  // The records were cleared just before, so index 0 below is the second login. Logoff is what
  // makes the next request log in again.
  rpc->Logoff();
  rpc->startRequestRPC(request(QStringLiteral("AnnouncementsReq")), true);
  // Checked straight after the call and before the wait, since the login's answer can switch the
  // setting on again.
  EXPECT_FALSE(settings()->ModeGzip());
  ASSERT_TRUE(events.waitForEnds(2));
  EXPECT_FALSE(service->requests().at(0).header("Accept-Encoding").contains("gzip"));
}

TEST_F(RemoteLogin, ActivityIsSilentWhileTheLoginRunsForAParkedRequest) {
  rpc->startRequestRPC(request(QStringLiteral("VersionReq")), true);
  // Until the login's answer is in, no progress reaches the owner.
  ASSERT_TRUE(QTest::qWaitFor([&] { return rpc->loggedIn(); }, 10000));
  EXPECT_TRUE(events.activity.isEmpty());
  ASSERT_TRUE(events.waitForEnds(1));
  // Progress of the request itself does arrive, so the empty list above was silence during the
  // login and not a recorder that hears nothing.
  EXPECT_FALSE(events.activity.isEmpty());
}

// Sends the same request once per row with a different scripted answer and compares the last event
// with its message. NEED_UPDATE becomes error 5 with the client's own text, other fail codes pass
// through with the service's text, and an unusable document becomes error 5.
TEST_F(RemoteLogin, FailureStatusesAndUnusableAnswers) {
  struct Case {
    QByteArray answer;
    QString order;
    QString message;
  };
  const QList<Case> cases{
      {"<KyClientResponse><ResponseStatus failCode=\"NEED_UPDATE\">old</ResponseStatus></KyClientResponse>",
       QStringLiteral("error 5"), QStringLiteral("You must upgrade your application")},
      {"<KyClientResponse><ResponseStatus failCode=\"NO_SUCH_GROUP\">no group</ResponseStatus></KyClientResponse>",
       QStringLiteral("rpcError NO_SUCH_GROUP"), QStringLiteral("no group")},
      // A LOGIN_FAILED answer to a request sent without login goes to its sender.
      {"<KyClientResponse><ResponseStatus failCode=\"LOGIN_FAILED\">who?</ResponseStatus></KyClientResponse>",
       QStringLiteral("rpcError LOGIN_FAILED"), QStringLiteral("who?")},
      {"<KyClientResponse><ResponseStatus status=\"SUCCESS\">", QStringLiteral("error 5"),
       QStringLiteral("Bad response from server")},
      {"<OtherRoot><ResponseStatus status=\"SUCCESS\"/></OtherRoot>", QStringLiteral("error 5"),
       QStringLiteral("Bad response from server")},
      {"<KyClientResponse/>", QStringLiteral("error 5"), QStringLiteral("Bad response from server")},
  };
  // Ends are counted over the whole test, so the number waited for rises with each row. A constant
  // 1 would be satisfied by the first row's event.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.constData());
    script(QStringLiteral("rpc/GroupMapReq.xml"), c.answer);
    // Sent without login, so that the scripted answer is the first thing the client reads and no
    // LoginReq comes between.
    rpc->startRequestRPC(request(QStringLiteral("GroupMapReq")), false);
    ASSERT_TRUE(events.waitForEnds(++n));
    EXPECT_EQ(events.order.last(), c.order);
    // Service errors and client errors are recorded in separate lists, so the kind of event
    // decides which one holds the newest message.
    const QString message =
        c.order.startsWith(QLatin1String("rpcError")) ? events.rpcErrorMessages.last() : events.errorMessages.last();
    EXPECT_EQ(message, c.message);
  }
  // For the owner the last three rows look alike. The log tells them apart, for example by naming
  // the wrong root node.
  const QString log = logLines().join(QLatin1Char('\n'));
  EXPECT_TRUE(log.contains(QStringLiteral("Response error: Invalid xml root node name (OtherRoot)")));
  EXPECT_TRUE(log.contains(QStringLiteral("XML Parsing error: ")));
  EXPECT_TRUE(log.contains(QStringLiteral("RPC failed: code=NO_SUCH_GROUP msg=no group")));
}

// Checks both key pairs, one for each direction: text for the service is encrypted with its public
// key, text for the client with the N and E that the login delivered.
TEST_F(RemoteLogin, ServiceKeyReadsWhatTheClientEncryptedAndTheClientKeyWhatTheServiceSent) {
  const auto rsa = KyGlobals::KyApp().RSA();
  // The configuration holds the fake service's public key.
  EXPECT_EQ(rsa->PublicKeyN(), service->key().N());
  const QString cipher = KyGlobals::KyEncrypt(QStringLiteral("yahoo-key-123"), rsa->PublicKeyN(), rsa->PublicKeyE());
  ASSERT_FALSE(cipher.isEmpty());
  EXPECT_EQ(service->key().decrypt(cipher), QStringLiteral("yahoo-key-123"));

  // The login carried the client's public key; what the service encrypts with it the client reads.
  rpc->startRequestRPC(request(QStringLiteral("VersionReq")), true);
  // The login has to be over before clientKeyN and clientKeyE are read, because the service learns
  // them from LoginReq.
  ASSERT_TRUE(events.waitForEnds(1));
  const QString back =
      fake::FakeServiceKey::encryptFor(QStringLiteral("site-secret"), service->clientKeyN(), service->clientKeyE());
  // Decryption takes N with D. The login command carries N and E, so D stays with the client.
  EXPECT_EQ(KyGlobals::KyDecrypt(back, rsa->SecretKeyN(), rsa->SecretKeyD()), QStringLiteral("site-secret"));
}

// Looks for the password in the log in raw and in escaped form, after a refused and an accepted
// login.
TEST_F(RemoteLogin, ThePasswordNeverReachesTheLog) {
  // The lambda keeps its own flag between calls, hence mutable: the first question gets the wrong
  // password, later ones the right one.
  events.onFetchUser = [first = true](bool&, QString& user, QString& password, int& tried) mutable {
    user = kUser;
    // The characters &, < and > change when written into an XML attribute, so masking that
    // searched for the raw text would miss the escaped form. That is why both spellings are looked
    // for below.
    password = first ? QStringLiteral("Wrong&Secret<1>") : kPassword;
    first = false;
    tried = 3;
  };
  rpc->startRequestRPC(request(QStringLiteral("VersionReq")), true);
  ASSERT_TRUE(events.waitForEnds(1));
  const QString log = logLines().join(QStringLiteral("\n"));
  EXPECT_FALSE(log.contains(kPassword));
  EXPECT_FALSE(log.contains(QStringLiteral("Wrong&Secret")));
  EXPECT_FALSE(log.contains(QStringLiteral("Wrong&amp;Secret")));
  EXPECT_FALSE(log.contains(kCookieValue));
  // These positive checks give the negative ones their worth: an empty log would contain no
  // password either. They show that the commands and the cookie were logged, with stars in place
  // of the values.
  EXPECT_TRUE(log.contains(QStringLiteral("SENDING RPC: ")));
  EXPECT_TRUE(log.contains(QStringLiteral("password=\"********\"")));
  EXPECT_TRUE(log.contains(QStringLiteral("adding cookie '") + kCookieName + QStringLiteral("=********'")));
}
