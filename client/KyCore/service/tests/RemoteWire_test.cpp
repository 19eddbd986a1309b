// What goes on the wire: the multipart body, the compression of commands and its
// announcement, the request for compressed answers, the session cookies and the
// progress figures, as the fake service receives them.
#include <gtest/gtest.h>
#include <zlib.h>
#include <QTest>

#include "AppTestEnv.h"
#include "ServiceTestEnv.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CUsrSettings.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/base/Win1252.h"
#include "service/CSysRemote.h"

using namespace ky;
using namespace ky::test;

namespace {

// Checks the HTTP traffic of the transport beneath CSysRemote by comparing what the fake service
// recorded with bytes built independently here. Most tests set the compression switches directly,
// send a ready-made command through call or a GET through get, wait for one more end event and
// then read the newest request. Commands bypass the login, which would otherwise reset those
// switches. Cookies gathered by one request stay in the transport's jar for the next, so the order
// of the calls in the cookie test matters.
class RemoteWire : public ServiceTest {
 protected:
  // Looked up on every call, so that it follows the application after restartApp.
  std::shared_ptr<CUsrSettings> settings() const {
    return KyGlobals::KyApp().memberAs<CUsrSettings>(AppMember::UsrSets);
  }
  // The two switches are independent: send governs whether a command may be compressed, mode
  // whether a compressed answer is asked for.
  void compression(bool send, bool mode) {
    settings()->setSendGzip(send);
    settings()->setModeGzip(mode);
  }
  // A command of exactly `length` characters (with characters outside ASCII).
  static QString commandOfLength(int length) {
    // The accented letter is one character and one byte in Windows-1252 but two bytes in UTF-8, so
    // a wrong encoding shows up in the bytes.
    const QString head =
        QStringLiteral("<KyClientRequest appVersion=\"1200\">\t<GroupActionReq group=\"caf\u00e9\" pad=\"");
    const QString tail = QStringLiteral("\"/>\r\n</KyClientRequest>\r\n");
    // Head and tail take 70 and 25 characters, so length must be at least 95; a length of 100
    // leaves five x as padding.
    return head + QString(length - head.size() - tail.size(), QLatin1Char('x')) + tail;
  }
  // The text goes straight to the transport, past the XML writer, so its length stays exact. Ends
  // are counted from the value before the call, which lets a test call this repeatedly. A failed
  // assertion leaves just this helper, and the test goes on.
  void call(const QString& command, const std::shared_ptr<CUtlArray>& files = nullptr) {
    const int before = events.ends();
    rpc->transport()->startRequestRPC(rpc->Url(), command, files, false);
    ASSERT_TRUE(events.waitForEnds(before + 1));
  }
  // No target file is given, so the answer comes back as text. That matters for cookies, which
  // downloads into a file treat differently.
  void get(const QString& url) {
    const int before = events.ends();
    rpc->startRequestGet(url, 100, QString());
    ASSERT_TRUE(events.waitForEnds(before + 1));
  }
  const fake::FakeRequest& last() const { return service->requests().last(); }
};

// zlib's own reading of the command part: Base64, then a zlib stream.
QByteArray unpackCommand(const QByteArray& part) {
  const QByteArray packed = QByteArray::fromBase64(part);
  // A fixed buffer of 1 MiB, far above the longest command used here. A larger result makes
  // uncompress fail and gives an empty array.
  QByteArray out(1 << 20, '\0');
  uLongf size = uLongf(out.size());
  // The size goes in as the room available and comes out as the length written, which is why
  // truncate follows. Damaged data yields an empty array, which cannot equal a command.
  if (::uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(packed.constData()),
                   uLong(packed.size())) != Z_OK)
    return QByteArray();
  out.truncate(qsizetype(size));
  return out;
}

}  // namespace

// The limit itself still goes plain: with 512, a command of 512 characters is sent as it is and
// one of 513 is compressed. The rows with 200 show that the configured value is used.
TEST_F(RemoteWire, CommandsAboveTheLimitGoCompressedAndDecodeBack) {
  struct Case {
    int limit;
    int length;
    bool compressed;
  };
  const QList<Case> cases{{512, 512, false}, {512, 513, true}, {512, 100, false},
                          {200, 200, false}, {200, 201, true}, {200, 5000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("limit %1, length %2").arg(c.limit).arg(c.length).toStdString());
    // The limit is set through the configuration, so the application is started anew for each row.
    // The switches are set afterwards, to act on the settings of the new application.
    restartApp({QStringLiteral("SendGZipInf=%1").arg(c.limit)});
    compression(true, true);
    const QString command = commandOfLength(c.length);
    // Checks the builder first, since a command one character off would test the wrong side of the
    // limit.
    ASSERT_EQ(command.size(), c.length);
    call(command);
    const fake::FakeRequest& r = last();
    ASSERT_TRUE(r.multipartOk) << qPrintable(r.multipartError);
    EXPECT_EQ(r.commandCompressed, c.compressed);
    // Whichever way it went, the service reads the command back as it was written.
    EXPECT_EQ(r.command, command);
    EXPECT_EQ(r.commandBytes, toWin1252(command));
    EXPECT_EQ(r.header("Accept-Encoding"), QByteArray("gzip, deflate"));
    if (c.compressed) {
      EXPECT_EQ(unpackCommand(r.parts.first().content), toWin1252(command));
      EXPECT_EQ(r.header("Content-Encoding"), QByteArray("gzip"));
      EXPECT_EQ(r.header("Content-Transfer-Encoding"), QByteArray("base64"));
      // The Base64 text has to be one unbroken line, without the line breaks that some encoders
      // insert.
      EXPECT_FALSE(r.parts.first().content.contains('\n'));
    } else {
      EXPECT_EQ(r.parts.first().content, toWin1252(command));
      EXPECT_FALSE(r.hasHeader("Content-Encoding"));
      EXPECT_FALSE(r.hasHeader("Content-Transfer-Encoding"));
    }
    EXPECT_EQ(events.order.last(), QStringLiteral("complete"));
  }
}

// Runs the four combinations of the switches. The compression of the command follows send alone,
// and Accept-Encoding follows mode alone.
TEST_F(RemoteWire, NothingIsCompressedWhileTheServiceHasNotAllowedIt) {
  struct Case {
    bool send, mode;
    bool compressed;
    QByteArray accept;
  };
  // A compressed command is announced even while compressed answers are not asked for.
  const QList<Case> cases{{false, false, false, "identity"},
                          {false, true, false, "gzip, deflate"},
                          {true, false, true, "identity"},
                          {true, true, true, "gzip, deflate"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("send %1 mode %2").arg(c.send).arg(c.mode).toStdString());
    compression(c.send, c.mode);
    // The length has to lie above the limit in force, otherwise the rows with send on would go
    // plain as well.
    call(commandOfLength(2000));
    EXPECT_EQ(last().commandCompressed, c.compressed);
    EXPECT_EQ(last().header("Accept-Encoding"), c.accept);
    EXPECT_EQ(last().command, commandOfLength(2000));
  }
}

TEST_F(RemoteWire, TheMultipartBodyIsExactlyTheFormOfTheProtocol) {
  // Both switches are on, so that the plain command and the identity header seen below can be put
  // down to the attached files.
  compression(true, true);
  const QString one = rootFile(QStringLiteral("files/one.bin"));
  const QString two = rootFile(QStringLiteral("files/two.jpg"));
  QByteArray binary;
  // 7 and 256 have no common factor, so 256 steps already pass through every byte value. The
  // content thus includes zero, CR, LF and dashes, which a careless multipart writer or reader
  // would trip over.
  for (int i = 0; i < 3000; ++i) binary += char(i * 7);
  writeFile(one, binary);
  writeFile(two, QByteArray("second file"));
  auto files = CUtlArray::create();
  files->Add(one);
  files->Add(two);
  const QString command = commandOfLength(2000);
  call(command, files);

  const fake::FakeRequest& r = last();
  ASSERT_TRUE(r.multipartOk) << qPrintable(r.multipartError);
  // Files attached: never compressed, no compressed answer asked for.
  EXPECT_FALSE(r.commandCompressed);
  EXPECT_EQ(r.header("Accept-Encoding"), QByteArray("identity"));
  const QByteArray type = r.header("Content-Type");
  ASSERT_TRUE(type.startsWith("multipart/form-data; boundary="));
  // The text before the boundary is 30 characters long, as matched by startsWith above.
  const QByteArray boundary = type.mid(30);
  EXPECT_TRUE(boundary.startsWith(QByteArray(29, '-')));
  const QByteArray digits = boundary.mid(29);
  EXPECT_GE(digits.size(), 1);
  EXPECT_LE(digits.size(), 10);
  // The number after the 29 dashes is written without padding, so a leading zero is accepted only
  // when it is the sole digit.
  EXPECT_TRUE(digits.size() == 1 || digits[0] != '0');
  for (char ch : digits) EXPECT_TRUE(ch >= '0' && ch <= '9');

  // The separator lines put two more dashes before the boundary, and the last line has two after
  // it as well. The command ends with its own line break, and the one belonging to the separator
  // comes in addition.
  const QByteArray expected =
      "--" + boundary + "\r\nContent-Disposition: form-data; name=\"KyClientCommand\"\r\n\r\n" + toWin1252(command) +
      "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"KyClientFile1\"; filename=\"" + one.toLatin1() +
      "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + binary + "\r\n--" + boundary +
      "\r\nContent-Disposition: form-data; name=\"KyClientFile2\"; filename=\"" + two.toLatin1() +
      "\"\r\nContent-Type: application/octet-stream\r\n\r\nsecond file\r\n--" + boundary + "--\r\n";
  EXPECT_EQ(r.body, expected);

  // Progress: the expected total is body + content-type text + 200 (no cookie yet).
  ASSERT_FALSE(events.activity.isEmpty());
  // The content type has 59 fixed characters and 1 to 10 digits, so the total lies 260 to 269
  // above the size of the body.
  EXPECT_EQ(events.activity.last().second, qint64(expected.size() + type.size() + 200));
  EXPECT_GE(events.activity.last().first, qint64(expected.size()));
  // The log shows the form with the files' contents left out.
  const QString log = logLines().join(QStringLiteral("\n"));
  EXPECT_TRUE(log.contains(QStringLiteral("[contents of ") + one + QLatin1Char(']')));
  EXPECT_FALSE(log.contains(QStringLiteral("second file")));
}

// A file that cannot be opened does not cancel the call: a request with an empty body still goes
// out, and its refusal gives the owner an end event.
TEST_F(RemoteWire, AFileThatCannotBeReadSendsAnEmptyCall) {
  auto files = CUtlArray::create();
  files->Add(rootFile(QStringLiteral("missing.jpg")));
  call(commandOfLength(300), files);
  EXPECT_TRUE(last().body.isEmpty());
  EXPECT_TRUE(logLines()
                  .join(QLatin1Char('\n'))
                  .contains(QStringLiteral("Error in opening file ") + rootFile(QStringLiteral("missing.jpg"))));
  EXPECT_EQ(events.order.last(), QStringLiteral("rpcError BAD_REQUEST"));
}

TEST_F(RemoteWire, SessionCookiesAreKeptInOrderAndGoOnlyToTheServiceHost) {
  // Two of the four lines leave a mark of their own: a and b. The one without a semicolon is not
  // taken, and the second a replaces the value but keeps the first place.
  QList<QByteArray> setCookies{"a=1; path=/", "b=2; path=/", "noSemicolon=3", "a=9; Path=/; HttpOnly"};
  // The handler holds setCookies by reference, so assigning the list later changes what the next
  // answer sets.
  service->setGetHandler(QStringLiteral("/cookies"), [&](const fake::FakeRequest&) {
    fake::FakeAnswer a = fake::FakeAnswer::bytes("ok", "text/plain");
    for (const QByteArray& c : setCookies) a.headers.append(qMakePair(QByteArray("Set-Cookie"), c));
    return a;
  });
  const QString base = service->baseUrl();
  get(base + QStringLiteral("/cookies"));
  EXPECT_FALSE(last().hasHeader("Cookie"));
  EXPECT_EQ(rpc->transport()->cookies().names(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(rpc->transport()->cookies().value(QStringLiteral("a")), QStringLiteral("9"));

  setCookies = {};
  get(base + QStringLiteral("/cookies"));
  EXPECT_EQ(last().header("Cookie"), QByteArray("a=9; b=2"));
  call(commandOfLength(300));
  EXPECT_EQ(last().header("Cookie"), QByteArray("a=9; b=2"));

  // Another host name for the same machine is not the service: nothing goes, nothing is taken.
  const QString other = base;
  // Same machine and port, different name: the host is compared as text, not by address.
  const QString elsewhere = QString(other).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
  setCookies = {"c=3; path=/"};
  get(elsewhere + QStringLiteral("/cookies"));
  EXPECT_FALSE(last().hasHeader("Cookie"));
  EXPECT_EQ(rpc->transport()->cookies().count(), 2);

  // A download into a file neither sends nor takes cookies.
  get(base + QStringLiteral("/cookies"));
  // The same c=3 that was ignored under the other name is taken now, so the host made the
  // difference.
  EXPECT_EQ(rpc->transport()->cookies().count(), 3);
  const int before = events.ends();
  setCookies = {"d=4; path=/"};
  rpc->startRequestGet(base + QStringLiteral("/cookies"), 0, rootFile(QStringLiteral("cookies.txt")));
  ASSERT_TRUE(events.waitForEnds(before + 1));
  EXPECT_FALSE(last().hasHeader("Cookie"));
  EXPECT_EQ(rpc->transport()->cookies().count(), 3);

  // A cookie without a value, last in the jar, stops the whole line.
  setCookies = {"e=; path=/"};
  get(base + QStringLiteral("/cookies"));
  // With the list emptied, the next request shows the effect of the jar as it stands, with no new
  // cookie arriving alongside.
  setCookies = {};
  get(base + QStringLiteral("/cookies"));
  EXPECT_FALSE(last().hasHeader("Cookie"));
  // The first GET brings the new value but is sent before it is known; the second is the one that
  // carries it. The cookie e keeps its fourth place, and d from the download is absent.
  setCookies = {"e=5; path=/"};
  get(base + QStringLiteral("/cookies"));
  get(base + QStringLiteral("/cookies"));
  EXPECT_EQ(last().header("Cookie"), QByteArray("a=9; b=2; c=3; e=5"));
}

// A download into a file takes no cookies from its final answer, as the test before shows, but
// those of a redirect on the way are kept.
TEST_F(RemoteWire, ARedirectedDownloadTakesTheCookiesOfTheRedirect) {
  service->setGetHandler(QStringLiteral("/moved"), [](const fake::FakeRequest&) {
    fake::FakeAnswer a = fake::FakeAnswer::bytes("moved", "text/plain");
    a.status = 302;
    a.headers.append(qMakePair(QByteArray("Location"), QByteArray("/data/new.bin")));
    a.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("r=7; path=/")));
    return a;
  });
  script(QStringLiteral("get/data/new.bin"), QByteArray("new content\n"));
  const QString target = rootFile(QStringLiteral("download.bin"));
  // The handler registered for /moved also serves the paths below it.
  rpc->startRequestGet(service->baseUrl() + QStringLiteral("/moved/old.bin"), 77, target);
  ASSERT_TRUE(events.waitForEnds(1));
  EXPECT_EQ(events.order, QStringList{QStringLiteral("get")});
  // The content went into the file, so the event carries no text.
  EXPECT_EQ(events.getTexts.first(), QString());
  EXPECT_EQ(fileBytes(target), QByteArray("new content\n"));
  EXPECT_EQ(rpc->transport()->cookies().value(QStringLiteral("r")), QStringLiteral("7"));
  ASSERT_EQ(service->requests().size(), 2);
  EXPECT_EQ(service->requests().at(1).path(), QStringLiteral("/data/new.bin"));
  // The cookie r is in the jar by now, yet the continued request is still a download into a file
  // and sends none.
  EXPECT_FALSE(service->requests().at(1).hasHeader("Cookie"));
  // The length is that of the final answer, 11 characters and a line break, and not the 5 of the
  // redirect's body.
  EXPECT_EQ(rpc->ContentLength(), 12);
  // The progress of the continued GET keeps the expected size.
  ASSERT_FALSE(events.activity.isEmpty());
  // 77 is the size given by the caller. It stays the total even though the service announced 12.
  EXPECT_EQ(events.activity.last().second, 77);
}
