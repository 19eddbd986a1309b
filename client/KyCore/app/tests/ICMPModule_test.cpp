#include "app/ICMPModule.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTcpServer>
#include <gtest/gtest.h>

#include "TestRoot.h"

using namespace ky;

namespace {

// Whether this system gives the user an ICMP echo socket.
bool icmpAllowed() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// A port on 127.0.0.1 that takes connections while `server` listens.
quint16 listeningPort(QTcpServer& server) {
  EXPECT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
  return server.serverPort();
}

}  // namespace

TEST(ICMPModule, InvalidAddressesAreNotPinged) {
  PingReply reply;
  for (const QString& bad : {QStringLiteral("999.1.1.1"), QStringLiteral("localhost"), QString(),
                             QStringLiteral("127.0.0")}) {
    EXPECT_EQ(Ping(bad, QString(), reply), kPingInvalidAddress) << bad.toStdString();
    EXPECT_EQ(reply.status, kPingInvalidAddress);
  }
}

TEST(ICMPModule, AnEchoIsAnsweredOnlyWhenOneCouldBeSent) {
  PingReply reply;
  const qint32 status = Ping(QStringLiteral("127.0.0.1"), QStringLiteral("abc"), reply, 500);
  if (icmpAllowed()) {
    EXPECT_EQ(status, kPingAnswered);
    EXPECT_EQ(reply.data, QByteArray("abc"));
  } else {
    // No ICMP for this user: unknown, never an answer.
    EXPECT_EQ(status, kPingUnknown);
    EXPECT_NE(reply.status, kPingAnswered);
  }
}

TEST(ICMPModule, WithoutEchoesTheServiceHostTells) {
  test::TestRoot root;
  QTcpServer service;
  ReachabilityCheck check;
  check.addresses = {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1")};
  check.useIcmp = false;
  check.serviceHost = QStringLiteral("127.0.0.1");
  check.servicePort = listeningPort(service);
  EXPECT_EQ(InternetReachability(check), Reachability::Answered);

  // The service's host takes no connection.
  service.close();
  EXPECT_EQ(InternetReachability(check), Reachability::NoAnswer);

  // Nothing could be tried at all.
  check.serviceHost.clear();
  EXPECT_EQ(InternetReachability(check), Reachability::Unknown);
  EXPECT_TRUE(root.logLines().join(QLatin1Char('\n')).contains(QStringLiteral("no service host is known")));
}

TEST(ICMPModule, EchoesFirstThenTheFallbackWhereEchoesCannotBeSent) {
  test::TestRoot root;
  QTcpServer closed;
  ReachabilityCheck check;
  check.addresses = {QStringLiteral("127.0.0.1")};
  check.serviceHost = QStringLiteral("127.0.0.1");
  check.servicePort = listeningPort(closed);
  closed.close();
  // Loopback answers an echo where echoes can be sent; where they cannot, the
  // closed service port decides, and an echo never sent counts for nothing.
  EXPECT_EQ(InternetReachability(check), icmpAllowed() ? Reachability::Answered : Reachability::NoAnswer);

  // Only invalid addresses: nothing could answer.
  check.addresses = {QStringLiteral("300.0.0.1"), QStringLiteral("x")};
  EXPECT_EQ(InternetReachability(check), Reachability::NoAnswer);
}
