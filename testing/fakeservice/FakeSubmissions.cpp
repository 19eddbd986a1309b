/*
 * Registers itself as the service's SubmitReq handler and turns each request into a recorded
 * submission and a scripted outcome. Answered outcomes become a SubmitResp element, while the
 * silent ones queue a fault on the service. The service is held by reference, so it must outlive
 * this object.
 */
#include "FakeSubmissions.h"

#include <pugixml.hpp>

#include "FakeFault.h"

namespace ky::fake {
namespace {

QString escaped(const QString& s) { return s.toHtmlEscaped(); }

}  // namespace

FakeSubmissions::FakeSubmissions(FakeService& service) : m_service(service) {
  m_service.setRpcHandler(QStringLiteral("SubmitReq"), [this](const FakeRequest& r) { return answer(r); });
}

// The handler captures this object, so it has to be removed before the object goes; an empty
// handler does that.
FakeSubmissions::~FakeSubmissions() { m_service.setRpcHandler(QStringLiteral("SubmitReq"), nullptr); }

FakeAnswer FakeSubmissions::answer(const FakeRequest& r) {
  FakeSubmission s;
  s.command = r.command;
  const pugi::xml_node auction = r.requestElement().child("Auction");
  s.title = QString::fromUtf8(auction.child_value("Title"));
  s.siteId = QString::fromUtf8(auction.child_value("SiteId"));
  for (pugi::xml_node v = auction.child("SiteSpecific").child("Var"); v; v = v.next_sibling("Var")) {
    const QString name = QString::fromUtf8(v.attribute("name").value());
    const QString value = QString::fromUtf8(v.child_value());
    s.vars << name + QLatin1Char('=') + value;
    if (name == QLatin1String("yahoo_security_key")) s.securityKeyPlain = m_service.key().decrypt(value);
  }
  m_received << s;
  const int n = int(m_received.size());
  // Runs after the record is stored and before the script is read, so the callback sees this
  // submission in received() and can still set its outcome.
  if (m_onArrival) m_onArrival(n);
  // n counts from 1: with a two-entry script, submission 2 takes m_script[1] and submission 3 is
  // placed as "L3".
  const FakeSubmitOutcome o =
      n <= m_script.size() ? m_script[n - 1] : FakeSubmitOutcome::placed(QStringLiteral("L%1").arg(n));
  if (o.kind == FakeSubmitOutcome::Kind::NoAnswer || o.kind == FakeSubmitOutcome::Kind::Dropped) {
    // The fault is taken for this very request, right after its answer is made.
    const auto fault = o.kind == FakeSubmitOutcome::Kind::NoAnswer ? FakeFault::Kind::Stall : FakeFault::Kind::Drop;
    m_service.addFault(FakeFault::of(fault, QStringLiteral("SubmitReq"), 1));
    return FakeAnswer::success();
  }
  // Values sit in double quotes, so they are escaped: a quote in a reason becomes &quot; and
  // cannot end the attribute.
  QString el = QStringLiteral("<SubmitResp luid=\"") + escaped(o.luid) + QStringLiteral("\" completed=\"") +
               (o.kind == FakeSubmitOutcome::Kind::Placed ? QStringLiteral("true") : QStringLiteral("false")) +
               QLatin1Char('"');
  if (!o.reason.isEmpty()) el += QStringLiteral(" reason=\"") + escaped(o.reason) + QLatin1Char('"');
  if (!o.hasShop.isEmpty()) el += QStringLiteral(" hasShop=\"") + escaped(o.hasShop) + QLatin1Char('"');
  el += QStringLiteral("/>\r\n");
  return FakeAnswer::success(el.toUtf8());
}

}  // namespace ky::fake
