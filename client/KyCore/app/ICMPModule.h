#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ky {

// The connectivity test that tells a missing Internet connection from a proxy
// problem after a synchronisation failed to start.

// The status of one echo.
constexpr qint32 kPingAnswered = 0;
constexpr qint32 kPingInvalidAddress = -1;
// The echo could not be sent at all (this system gives the user no ICMP socket):
// nothing is known about the address.
constexpr qint32 kPingUnknown = -2;
constexpr qint32 kPingHostUnreachable = 11003;
constexpr qint32 kPingTimedOut = 11010;

struct PingReply {
  qint32 status = kPingUnknown;
  qint32 roundTripMs = 0;
  QByteArray data;  // the data the reply carried back
};

// One ICMP echo to a dotted IPv4 address with `data` as payload, waiting at most
// timeoutMs for the answer. Uses the unprivileged ICMP socket where the system
// allows it (net.ipv4.ping_group_range); where it does not, kPingUnknown.
qint32 Ping(const QString& address, const QString& data, PingReply& reply, int timeoutMs = 500);

enum class Reachability { Answered, NoAnswer, Unknown };

struct ReachabilityCheck {
  QStringList addresses;  // dotted IPv4 addresses, pinged in order
  int timeoutMs = 500;    // per echo, and per address for the connection below
  bool useIcmp = true;    // false: behave as on a system without ICMP for the user
  // Where no echo can be sent: a TCP connection to the service's host tells instead.
  QString serviceHost;
  quint16 servicePort = 0;
};

// The check the program makes: the three addresses of [general] reachTestAddresses
// (comma-separated; three well-known public hosts by default) and the host of the
// service's address.
ReachabilityCheck defaultReachabilityCheck();
// Answered when an address answers an echo (or, without ICMP, the service's host
// takes a connection); Unknown when neither could be tried.
Reachability InternetReachability(const ReachabilityCheck& check);
// True when the default check is answered. Never raises.
bool InternetReachable();

}  // namespace ky
