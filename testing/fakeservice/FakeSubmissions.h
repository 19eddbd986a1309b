#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "FakeService.h"

namespace ky::fake {

// How the fake service answers one listing submission (SubmitReq).
struct FakeSubmitOutcome {
  enum class Kind {
    Placed,    // completed="true" with the listing id
    Refused,   // completed="false" with the listing id and the reason
    NoAnswer,  // the request is read and never answered
    Dropped,   // the request is read and the connection closed without an answer
  };
  Kind kind = Kind::Placed;
  QString luid;
  QString reason;
  QString hasShop;  // the hasShop attribute when not empty

  static FakeSubmitOutcome placed(const QString& luid) { return {Kind::Placed, luid, QString(), QString()}; }
  static FakeSubmitOutcome refused(const QString& luid, const QString& reason) {
    return {Kind::Refused, luid, reason, QString()};
  }
  static FakeSubmitOutcome noAnswer() { return {Kind::NoAnswer, QString(), QString(), QString()}; }
  static FakeSubmitOutcome dropped() { return {Kind::Dropped, QString(), QString(), QString()}; }
};

// What arrived in one submission, as the service reads it.
struct FakeSubmission {
  QString title;
  QString siteId;
  QStringList vars;          // "name=value" of SiteSpecific, in order
  QString securityKeyPlain;  // the Yahoo key decrypted with the service's key
  QString command;           // the whole request text
};

// Answers the fake service's submissions from a script, in order; a submission
// past the script's end is placed with the id "L<n>". Each one is recorded.
class FakeSubmissions {
 public:
  explicit FakeSubmissions(FakeService& service);
  ~FakeSubmissions();
  void script(QList<FakeSubmitOutcome> outcomes) { m_script = std::move(outcomes); }
  const QList<FakeSubmission>& received() const { return m_received; }
  // Called with the number (from 1) of each submission as it arrives, before it is answered.
  void onArrival(std::function<void(int)> f) { m_onArrival = std::move(f); }

 private:
  FakeAnswer answer(const FakeRequest& r);
  FakeService& m_service;
  QList<FakeSubmitOutcome> m_script;
  QList<FakeSubmission> m_received;
  std::function<void(int)> m_onArrival;
};

}  // namespace ky::fake
