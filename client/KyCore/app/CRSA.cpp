/*
 * Keeps the service's public key as binary digits, generates a separate key pair on request, and
 * converts between binary digits and lower-case hex. The constructor and init fill different
 * members, so neither depends on the other's result.
 */
#include "app/CRSA.h"

#include "app/IServiceKeySource.h"
#include "app/secretModule.h"
#include "foundation/base/DebugSink.h"

namespace ky {
namespace {

bool onlyBinaryDigits(const QString& s) {
  for (QChar c : s)
    if (c != QLatin1Char('0') && c != QLatin1Char('1')) return false;
  return true;
}

QChar hexDigit(QStringView bits) {
  int v = 0;
  for (QChar c : bits) v = v * 2 + (c == QLatin1Char('1') ? 1 : 0);
  return QLatin1Char("0123456789abcdef"[v]);
}

// The service's key texts as kept: the digits without sign.
QString serviceKeyText(const QString& text, const char* what) {
  QString digits = text.startsWith(QLatin1Char('+')) ? text.mid(1) : text;
  // The empty test is needed because onlyBinaryDigits accepts an empty string.
  if (digits.isEmpty() || !onlyBinaryDigits(digits)) {
    kyErr(QStringLiteral("CRSA: the service key's %1 in the configuration is not a binary number").arg(QLatin1String(what)));
    return {};
  }
  return digits;
}

}  // namespace

CRSA::CRSA(const IServiceKeySource* keys) {
  if (keys) {
    // Modulus and exponent are checked separately, so one can end up empty while the other is set.
    m_publicN = serviceKeyText(keys->ServiceKeyN(), "modulus");
    m_publicE = serviceKeyText(keys->ServiceKeyE(), "exponent");
  }
}

QString CRSA::RSAbitsstr2hex(const QString& s, int /*n*/) const {
  if (!onlyBinaryDigits(s)) return {};
  QString hex;
  // Groups are cut from the left and a short last one counts by its own value: "10110" gives "b0".
  // Callers wanting the number's value must pad first.
  for (qsizetype at = 0; at < s.size(); at += 4) hex += hexDigit(QStringView(s).mid(at, 4));
  return hex;
}

bool CRSA::init() {
  try {
    secretModule::GenerateKeyPair(m_secretN, m_secretD, m_secretE);
    return true;
  } catch (...) {
    // Clears all three, so a failure halfway leaves no partial key pair.
    m_secretN.clear();
    m_secretD.clear();
    m_secretE.clear();
    kyErr(QStringLiteral("CRSA failed at init"));
    return false;
  }
}

QString CRSA::RSAConvertBinary2hexa(const QString& s) const {
  if (s.isEmpty()) return {};
  QString digits = (s[0] == QLatin1Char('+') || s[0] == QLatin1Char('-')) ? s.mid(1) : s;
  if (!onlyBinaryDigits(digits)) return {};
  // Zeros go in front to keep the value: "10110" becomes "00010110", hex "16".
  if (const qsizetype r = digits.size() % 4) digits.prepend(QString(4 - r, QLatin1Char('0')));
  return RSAbitsstr2hex(digits);
}

QString CRSA::RSAConvertHexa2Binary(const QString& s) const {
  QString bits;
  for (QChar c : s) {
    int v;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) v = c.unicode() - '0';
    else if (c >= QLatin1Char('a') && c <= QLatin1Char('f')) v = c.unicode() - 'a' + 10;
    else return {};
    for (int b = 3; b >= 0; --b) bits += QLatin1Char(((v >> b) & 1) ? '1' : '0');
  }
  // Leading zeros are dropped, so "16" gives "10110" and "0" gives an empty string.
  qsizetype zeros = 0;
  while (zeros < bits.size() && bits[zeros] == QLatin1Char('0')) ++zeros;
  return bits.mid(zeros);
}

}  // namespace ky
