/*
 * Blanks passwords, login codes and cookie values out of a text before it is logged. The rules
 * find a value by the name beside it and run one after the other on a copy of the text, attributes
 * first and Cookie lines last. mask then goes on to the registered secrets, which it replaces
 * wherever they stand, whatever name is beside them. This second pass knows a secret only once
 * addSecret has been given it, so registration has to come before the texts that carry it.
 */
#include "service/ServiceLogMask.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

namespace ky {
namespace {

const QString& stars() {
  static const QString s = QString::fromLatin1(ServiceLogMask::kStars);
  return s;
}

// name="value" or name='value' for names ending in a password word.
const QRegularExpression& attributeRule() {
  static const QRegularExpression re(QStringLiteral(R"(([\w.:-]*(?:password|passwd|pwd)\s*=\s*)(?:"[^"]*"|'[^']*'))"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}

// <password ...>text</password>.
const QRegularExpression& elementRule() {
  static const QRegularExpression re(
      QStringLiteral(R"((<([\w.:-]*(?:password|passwd|pwd))(?:\s[^>]*)?>)[^<]*(</\2\s*>))"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

// ?code=... &password=... in addresses and form texts.
const QRegularExpression& queryRule() {
  static const QRegularExpression re(QStringLiteral(R"(([?&;](?:code|password|passwd|pwd)=)[^&#\s"'<>]*)"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}

// A Cookie: header line (the pairs are masked one by one).
const QRegularExpression& cookieLineRule() {
  static const QRegularExpression re(QStringLiteral(R"((^|[\r\n])(cookie:[ \t]*)([^\r\n]*))"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}

// A Set-Cookie: header line: the value of its first pair.
const QRegularExpression& setCookieRule() {
  static const QRegularExpression re(QStringLiteral(R"((set-cookie:[ \t]*[^=\r\n;]*=)[^;\r\n]*)"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}

// Keeps each name with its equals sign and replaces what follows. "a=1; b=2" is split into "a=1"
// and " b=2", so the space stays with the second name and the line keeps its layout.
QString maskCookiePairs(const QString& pairs) {
  QStringList out;
  for (const QString& pair : pairs.split(QLatin1Char(';'))) {
    const int eq = pair.indexOf(QLatin1Char('='));
    out << (eq < 0 ? pair : pair.left(eq + 1) + stars());
  }
  return out.join(QLatin1Char(';'));
}

// The ampersand goes first; done later, it would escape the entities that the other steps write.
QString xmlEscaped(const QString& s) {
  QString r = s;
  r.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
  r.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
  r.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
  r.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
  return r;
}

}  // namespace

QString ServiceLogMask::maskByRules(const QString& text) {
  QString t = text;
  t.replace(attributeRule(), QStringLiteral("\\1\"") + stars() + QStringLiteral("\""));
  t.replace(elementRule(), QStringLiteral("\\1") + stars() + QStringLiteral("\\3"));
  t.replace(queryRule(), QStringLiteral("\\1") + stars());
  t.replace(setCookieRule(), QStringLiteral("\\1") + stars());
  // Cookie lines: each pair of the line on its own.
  QString out;
  qsizetype from = 0;
  auto it = cookieLineRule().globalMatch(t);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    out += QStringView(t).mid(from, m.capturedStart(3) - from);
    out += maskCookiePairs(m.captured(3));
    from = m.capturedEnd(3);
  }
  // A match ends at least past the word "cookie:", so zero here means that no line matched.
  if (from == 0) return t;
  out += QStringView(t).mid(from);
  return out;
}

QString ServiceLogMask::mask(const QString& text) const {
  QString t = maskByRules(text);
  for (const QString& s : m_secrets) t.replace(s, stars());
  return t;
}

// Up to three forms are kept: "p&ss" also gives an XML-escaped form and p%26ss, while "abcd" gives
// a single entry because its forms are equal. secretCount therefore counts forms, not calls.
void ServiceLogMask::addSecret(const QString& secret) {
  if (secret.size() < 4) return;
  for (const QString& form : {secret, xmlEscaped(secret), QString::fromLatin1(QUrl::toPercentEncoding(secret))}) {
    if (!m_secrets.contains(form)) m_secrets << form;
  }
  // Longer texts first, so that a secret holding another one is replaced whole.
  std::stable_sort(m_secrets.begin(), m_secrets.end(),
                   [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

}  // namespace ky
