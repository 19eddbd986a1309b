/*
 * Keeps the accounts of a record in a vector indexed by site number, each slot one text of user
 * id, password, email and seller flag joined by tabs. An empty slot means that the site has no
 * account. AddSiteInfo and ReadXML build these texts, GetSiteInfo splits them, and WriteXML goes
 * through sites() and GetSiteInfo to write one element per used slot. Passwords are plain in
 * memory; m_secrets holds a stored form per site and has to travel with m_sites when a value is
 * copied. Of the methods that change the value here, only Paste notifies the record.
 */
#include "foundation/records/CDatFieldSiteInfo.h"

#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/SecretProtector.h"

#include <pugixml.hpp>

namespace ky {

namespace {
// Removes empty slots at the end only; those in between must stay because the index is the site
// number.
void trimTail(std::vector<QString>& v) {
  while (!v.empty() && v.back().isEmpty()) v.pop_back();
}
}  // namespace

void CDatFieldSiteInfo::init(IDatItem* parentIn, const QString& keyIn, const QString& labelIn,
                             const std::vector<QString>* defaultValue, const QString& XMLTagName,
                             const QString& XMLValueTagName, bool mandatory, bool derived) {
  bind(parentIn, keyIn, labelIn, XMLTagName, XMLValueTagName, mandatory, derived);
  if (defaultValue) {
    m_default = *defaultValue;
    m_sites = m_default;
  }
  addToRecord();
}

void CDatFieldSiteInfo::AddSiteInfo(int siteIn, const QString& userIdIn, const QString& passwdIn,
                                    const QString& emailIn, bool sellerIn) {
  if (siteIn < 0 || siteIn > kMaxSite) return;
  // Adding site 3 to an empty list makes four slots, with 0 to 2 empty. An account already held
  // for the site is replaced.
  if (static_cast<size_t>(siteIn) >= m_sites.size()) m_sites.resize(static_cast<size_t>(siteIn) + 1);
  // The tab separates the parts, so the user id, password and email must not contain one.
  m_sites[static_cast<size_t>(siteIn)] = userIdIn + QLatin1Char('\t') + passwdIn + QLatin1Char('\t') + emailIn +
                                         QLatin1Char('\t') + (sellerIn ? QStringLiteral("true") : QStringLiteral("false"));
}

void CDatFieldSiteInfo::DelSiteInfo(int siteIn) {
  // The slot is cleared, not erased, so that higher sites keep their index. With sites 0 and 3 in
  // use, deleting 3 shrinks the list from four slots to one, while deleting 0 leaves four.
  if (siteIn >= 0 && static_cast<size_t>(siteIn) < m_sites.size()) m_sites[static_cast<size_t>(siteIn)].clear();
  trimTail(m_sites);
}

bool CDatFieldSiteInfo::GetSiteInfo(int siteIn, QString& userIdIn, QString& passwdIn, QString& emailIn,
                                    bool& sellerIn) const {
  // The outputs are cleared first, so the caller gets blanks and false, not leftovers, when the
  // site has no account.
  userIdIn.clear();
  passwdIn.clear();
  emailIn.clear();
  sellerIn = false;
  if (siteIn < 0 || static_cast<size_t>(siteIn) >= m_sites.size()) return false;
  const QStringList parts = m_sites[static_cast<size_t>(siteIn)].split(QLatin1Char('\t'));
  // An empty slot splits into a single empty part and so ends here as no account.
  if (parts.size() < 4) return false;
  userIdIn = parts[0];
  passwdIn = parts[1];
  emailIn = parts[2];
  // Only the exact text "true" counts as seller; the comparison is case-sensitive.
  sellerIn = parts[3] == QLatin1String("true");
  return true;
}

std::vector<int> CDatFieldSiteInfo::sites() const {
  std::vector<int> r;
  for (size_t i = 0; i < m_sites.size(); ++i) {
    if (!m_sites[i].isEmpty()) r.push_back(static_cast<int>(i));
  }
  return r;
}

std::shared_ptr<CDatFieldSiteInfo> CDatFieldSiteInfo::Copy() const {
  auto copy = create();
  copy->init(nullptr, key(), label(), nullptr, XMLTagName(), XMLValueTagName(), mandatory(), derived());
  copy->m_sites = m_sites;
  // The stored password forms go along with the accounts. The default is not copied, as init was
  // given none.
  copy->m_secrets = m_secrets;
  return copy;
}

void CDatFieldSiteInfo::Paste(const CDatFieldSiteInfo& src) {
  SetRawValueFrom(src);
  notifyModified();
}

void CDatFieldSiteInfo::SetRawValue(const Variant& valueIn) {
  if (auto* other = fieldOf<CDatFieldSiteInfo>(valueIn)) SetRawValueFrom(*other);
}

void CDatFieldSiteInfo::SetRawValueFrom(const IDatField& other) {
  auto* src = dynamic_cast<const CDatFieldSiteInfo*>(&other);
  // A field of another kind or this field itself changes nothing.
  if (!src || src == this) return;
  m_sites = src->m_sites;
  m_secrets = src->m_secrets;
}

bool CDatFieldSiteInfo::SameValue(const IDatField& other) const {
  auto* src = dynamic_cast<const CDatFieldSiteInfo*>(&other);
  if (!src) return false;
  // Both lists are copied and trimmed so that empty slots at the end do not matter: {A} equals {A,
  // empty, empty}. The stored password forms are not compared.
  std::vector<QString> a = m_sites, b = src->m_sites;
  trimTail(a);
  trimTail(b);
  return a == b;
}

QString CDatFieldSiteInfo::storedPassword(int site, const QString& plain) {
  if (plain.isEmpty()) return plain;
  // The index operator makes the site's entry on first use. The name built here must match the one
  // in ReadXML, as both address the same stored password.
  return m_secrets[site].write(plain, XMLTagName() + QStringLiteral(" site ") + QString::number(site));
}

void CDatFieldSiteInfo::WriteXML(CUtlXMLWriter& xmlWriter) {
  if (derived()) return;
  xmlWriter.TagPush(XMLTagName());
  // sites() goes up by index, so the accounts are written in ascending site order whatever order
  // they were added in.
  for (int site : sites()) {
    QString user, pass, email;
    bool seller = false;
    GetSiteInfo(site, user, pass, email, seller);
    const QString siteText = QString::number(site);
    const QString stored = storedPassword(site, pass);
    xmlWriter.TagEmpty(XMLValueTagName(), {XmlAttribute(u"site", siteText), XmlAttribute(u"userid", user),
                                           XmlAttribute(u"passwd", stored), XmlAttribute(u"email", email),
                                           XmlAttribute(u"seller", seller ? u"true" : u"false")});
  }
  xmlWriter.TagPop();
}

bool CDatFieldSiteInfo::ReadXML(const pugi::xml_node& parentNode, bool& isValid) {
  (void)isValid;  // reading runs no check
  if (derived()) return true;
  const pugi::xml_node el = element(parentNode);
  // Without the element the current accounts stay, since the clearing comes after this test.
  if (!el) return mandatory() ? missingMandatory() : true;
  m_sites.clear();
  // The stored forms belong to the accounts just dropped and must not be matched with the
  // passwords about to be read.
  m_secrets.clear();
  for (pugi::xml_node entry = el.child(entryTagUtf8().constData()); entry;
       entry = entry.next_sibling(entryTagUtf8().constData())) {
    bool numeric = false;
    const int site = QString::fromUtf8(entry.attribute("site").value()).trimmed().toInt(&numeric);
    // The upper bound also limits how far the resize below can grow the list. A skipped account is
    // logged and does not make the reading fail.
    if (!numeric || site < 0 || site > kMaxSite) {
      kyErr(QStringLiteral("ReadXML - field (") + XMLTagName() + QStringLiteral(") skips an account with site '") +
            QString::fromUtf8(entry.attribute("site").value()) + QStringLiteral("'"));
      continue;
    }
    QString user, pass, email;
    QString seller = QStringLiteral("false");
    // An entry without an email attribute keeps its slot with blank user id, password and email
    // and seller "false". That text is not empty, so sites() still lists the site.
    if (pugi::xml_attribute mail = entry.attribute("email")) {
      user = QString::fromUtf8(entry.attribute("userid").value());
      pass = QString::fromUtf8(entry.attribute("passwd").value());
      email = QString::fromUtf8(mail.value());
      if (pugi::xml_attribute s = entry.attribute("seller")) seller = QString::fromUtf8(s.value());
      // A password in plain form is used as it is; a protected one is read through the site's
      // StoredSecret, which then holds its stored form for writing.
      if (SecretProtector::isProtected(pass))
        pass = m_secrets[site].read(pass, XMLTagName() + QStringLiteral(" site ") + QString::number(site));
    }
    if (static_cast<size_t>(site) >= m_sites.size()) m_sites.resize(static_cast<size_t>(site) + 1);
    // If a site appears twice, the later entry replaces the earlier one.
    m_sites[static_cast<size_t>(site)] = user + QLatin1Char('\t') + pass + QLatin1Char('\t') + email +
                                         QLatin1Char('\t') + seller;
  }
  return true;
}

void CDatFieldSiteInfo::ObjectCleanup() {
  m_sites.clear();
  m_default.clear();
  m_secrets.clear();
  DatStructuredField::ObjectCleanup();
}

}  // namespace ky
