#pragma once

#include <QHash>
#include <memory>
#include <vector>

#include "foundation/records/DatRecordAllocator.h"
#include "foundation/records/DatStructuredField.h"
#include "foundation/records/StoredSecret.h"

namespace ky {

// The seller's accounts on the market sites, one per site number: user id,
// password, e-mail address and the seller flag, kept as one text
// "userid TAB passwd TAB email TAB true|false" per site. Written as one element
// holding an empty entry element per account with the attributes site, userid,
// passwd (protected), email and seller; no account data goes to the log.
class CDatFieldSiteInfo : public DatStructuredField {
 public:
  // Site numbers above this are refused when read (the catalogue's are far below).
  static constexpr int kMaxSite = 100000;

  CDatFieldSiteInfo() : DatStructuredField(classCounters<CDatFieldSiteInfo>("CDatFieldSiteInfo"), "SiteId") {}
  static std::shared_ptr<CDatFieldSiteInfo> create() { return DatRecordAllocator<CDatFieldSiteInfo>::make(); }

  void init(IDatItem* parentIn, const QString& keyIn, const QString& labelIn,
            const std::vector<QString>* defaultValue = nullptr, const QString& XMLTagName = QString(),
            const QString& XMLValueTagName = QString(), bool mandatory = false, bool derived = false);

  // Sets the account of a site; no event, the record is not marked modified.
  void AddSiteInfo(int siteIn, const QString& userIdIn, const QString& passwdIn, const QString& emailIn,
                   bool sellerIn);
  void DelSiteInfo(int siteIn);
  // The four parts of a site's account; false with empty texts and seller false
  // when the site has none.
  bool GetSiteInfo(int siteIn, QString& userIdIn, QString& passwdIn, QString& emailIn, bool& sellerIn) const;
  // The live array, indexed by site number.
  const std::vector<QString>& SiteArray() const { return m_sites; }
  // Site numbers with an account, ascending.
  std::vector<int> sites() const;

  std::shared_ptr<CDatFieldSiteInfo> Copy() const;
  // The accounts become src's; the record is told.
  void Paste(const CDatFieldSiteInfo& src);

  void SetRawValue(const Variant& valueIn) override;
  void WriteXML(CUtlXMLWriter& xmlWriter) override;
  bool ReadXML(const pugi::xml_node& parentNode, bool& isValid) override;
  void Reset() override { m_sites = m_default; }
  bool SameValue(const IDatField& other) const override;
  void SetRawValueFrom(const IDatField& other) override;
  void ObjectCleanup() override;

 private:
  QString storedPassword(int site, const QString& plain);

  std::vector<QString> m_sites;
  std::vector<QString> m_default;
  // Per site with a password: its stored form (StoredSecret), so that an unchanged
  // or unreadable password is written back unchanged.
  QHash<int, StoredSecret> m_secrets;
};

}  // namespace ky
