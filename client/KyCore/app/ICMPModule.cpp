/*
 * Decides whether the Internet can be reached, first by ICMP echoes and then, if none could be
 * sent, by a TCP connection. The default check gathers its addresses and service host from the
 * configuration, and the reachability test pings them in order until one answers. Each ping's
 * status steers the next step: silence or an unreachable host counts as an attempt, while a
 * missing socket or a malformed address does not. The callers block while they wait.
 */
#include "app/ICMPModule.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QUrl>
#include <cerrno>
#include <cstring>

#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"

namespace ky {
namespace {

constexpr const char* kDefaultAddresses = "9.9.9.9,1.1.1.1,8.8.8.8";

// Closes a descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Gives each echo its own number, so a late reply to an earlier ping is not taken for the current
// one. The first is 1, and 65535 is followed by 0.
quint16 nextSequence() {
  static quint16 seq = 0;
  return ++seq;
}

bool tcpAnswers(const QString& host, quint16 port, int timeoutMs) {
  QTcpSocket socket;
  socket.connectToHost(host, port);
  const bool ok = socket.waitForConnected(timeoutMs);
  socket.abort();
  return ok;
}

}  // namespace

qint32 Ping(const QString& address, const QString& data, PingReply& reply, int timeoutMs) {
  reply = PingReply();
  in_addr target{};
  if (::inet_pton(AF_INET, address.trimmed().toLatin1().constData(), &target) != 1) {
    reply.status = kPingInvalidAddress;
    return reply.status;
  }
  // The datagram kind of ICMP socket delivers replies without the IP header, so the receive buffer
  // starts at the ICMP header.
  Fd sock{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP)};
  if (sock.fd < 0) {
    reply.status = kPingUnknown;
    return reply.status;
  }

  const QByteArray payload = data.toLatin1();
  const quint16 seq = nextSequence();
  QByteArray packet(sizeof(icmphdr), '\0');
  icmphdr hdr{};
  hdr.type = ICMP_ECHO;
  hdr.code = 0;
  hdr.un.echo.sequence = htons(seq);  // the kernel fills in the identifier and checksum
  std::memcpy(packet.data(), &hdr, sizeof hdr);
  packet += payload;

  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr = target;
  QElapsedTimer clock;
  clock.start();
  if (::sendto(sock.fd, packet.constData(), static_cast<size_t>(packet.size()), 0, reinterpret_cast<sockaddr*>(&to),
               sizeof to) < 0) {
    const int e = errno;
    reply.status = (e == ENETUNREACH || e == EHOSTUNREACH) ? kPingHostUnreachable : kPingUnknown;
    return reply.status;
  }

  QDeadlineTimer deadline(timeoutMs);
  // Room for the 8-byte ICMP header and 270 bytes of payload; a longer reply is cut to that.
  char buffer[278];
  for (;;) {
    // Recomputed on each pass, so interruptions and stray packets use up the one time limit
    // instead of restarting it. With a timeout of zero or less the loop ends at once as timed out.
    const qint64 left = deadline.remainingTime();
    if (left <= 0) break;
    pollfd p{sock.fd, POLLIN, 0};
    const int n = ::poll(&p, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const ssize_t got = ::recv(sock.fd, buffer, sizeof buffer, 0);
    if (got < 0) {
      // An ICMP error for our echo (unreachable and the like) ends the wait.
      if (errno == EINTR || errno == EAGAIN) continue;
      reply.status = kPingHostUnreachable;
      return reply.status;
    }
    if (got < static_cast<ssize_t>(sizeof(icmphdr))) continue;
    icmphdr answer{};
    std::memcpy(&answer, buffer, sizeof answer);
    // Skips other ICMP messages and replies to earlier echoes, then goes on waiting.
    if (answer.type != ICMP_ECHOREPLY || ntohs(answer.un.echo.sequence) != seq) continue;
    reply.status = kPingAnswered;
    reply.roundTripMs = static_cast<qint32>(clock.elapsed());
    reply.data = QByteArray(buffer + sizeof(icmphdr), static_cast<qsizetype>(got - sizeof(icmphdr)));
    return reply.status;
  }
  reply.status = kPingTimedOut;
  return reply.status;
}

ReachabilityCheck defaultReachabilityCheck() {
  ReachabilityCheck check;
  std::shared_ptr<CKyAppCfg> cfg = KyGlobals::KyApp().cfg();
  const QString list = cfg ? cfg->CfgValueWithDef(QStringLiteral("general"), QStringLiteral("reachTestAddresses"),
                                                  QString::fromLatin1(kDefaultAddresses))
                           : QString::fromLatin1(kDefaultAddresses);
  for (const QString& a : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) check.addresses << a.trimmed();
  if (cfg) {
    const QUrl url(cfg->ServerURL());
    check.serviceHost = url.host();
    // An explicit port in the address wins; otherwise http gives 80 and any other scheme 443.
    // Without a configuration the host stays empty and the port 0, which rules out the TCP
    // attempt.
    check.servicePort = static_cast<quint16>(url.port(url.scheme() == QLatin1String("http") ? 80 : 443));
  }
  return check;
}

Reachability InternetReachability(const ReachabilityCheck& check) {
  bool anyTried = false;
  if (check.useIcmp) {
    PingReply reply;  // one record for all, as the echoes come one after the other
    for (const QString& address : check.addresses) {
      const qint32 status = Ping(address, QString(), reply, check.timeoutMs);
      if (status == kPingAnswered) return Reachability::Answered;
      // An echo that went out and got no answer; an invalid address tells nothing.
      if (status != kPingUnknown && status != kPingInvalidAddress) anyTried = true;
    }
    if (anyTried) return Reachability::NoAnswer;
  }
  if (check.useIcmp && !check.addresses.isEmpty()) {
    bool anyValid = false;
    for (const QString& address : check.addresses) {
      in_addr a{};
      if (::inet_pton(AF_INET, address.trimmed().toLatin1().constData(), &a) == 1) anyValid = true;
    }
    // Reached with no echo sent: if every address is malformed, the result is NoAnswer and TCP is
    // not tried. An empty list skips this test and goes on to TCP.
    if (!anyValid) return Reachability::NoAnswer;  // nothing that could answer
  }
  // No echo could be sent: ask the service's host for a connection instead.
  if (check.serviceHost.isEmpty() || check.servicePort == 0) {
    kyErr(QStringLiteral("InternetReachable: no echo could be sent and no service host is known"));
    return Reachability::Unknown;
  }
  // A connection gets three times the limit of one echo, 1500 ms for the default 500.
  return tcpAnswers(check.serviceHost, check.servicePort, check.timeoutMs * 3) ? Reachability::Answered
                                                                                : Reachability::NoAnswer;
}

// Unknown counts as not reachable here.
bool InternetReachable() { return InternetReachability(defaultReachabilityCheck()) == Reachability::Answered; }

}  // namespace ky
