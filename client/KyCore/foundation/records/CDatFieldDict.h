#pragma once

#include <memory>

#include "foundation/records/DatRecordAllocator.h"
#include "foundation/records/DatStructuredField.h"
#include "foundation/base/Dictionary.h"
#include "foundation/records/StoredSecret.h"

namespace ky {

// A dictionary of text keys and text values in insertion order (site options,
// item specifics, folder tables), with a backup copy for the editors and a
// default copy for Reset. Written as one element holding one entry element per
// entry (attribute key, the value as text). The value of the entry
// "yahoo_security_key" is stored protected and unprotected when read.
class CDatFieldDict : public DatStructuredField {
 public:
  static inline const QString kSecretKey = QStringLiteral("yahoo_security_key");

  CDatFieldDict() : DatStructuredField(classCounters<CDatFieldDict>("CDatFieldDict"), "value") {}
  static std::shared_ptr<CDatFieldDict> create() { return DatRecordAllocator<CDatFieldDict>::make(); }

  // defaultValue is copied into the default store and becomes the value.
  void init(IDatItem* parentIn, const QString& keyIn, const QString& labelIn,
            const Dictionary* defaultValue = nullptr, const QString& XMLTagName = QString(),
            const QString& XMLValueTagName = QString(), bool mandatory = false, bool derived = false);

  // The live dictionary (made empty on first use) and its replacement by a shared
  // one (no copy, no event).
  Dictionary& Dict();
  const Dictionary& Dict() const;
  void setDict(std::shared_ptr<Dictionary> dict);
  const std::shared_ptr<Dictionary>& sharedDict();
  // A new dictionary with the same entries.
  Dictionary DictCopy() const { return Dict(); }

  void MakeBackup();
  const Dictionary& backup() const { return m_backup; }
  // Drops the keys that the live dictionary gained with empty values since the
  // backup; when anything else differs, tells the record (RaiseModified, IsModified).
  bool CheckIfChangedFromBackup();

  // Value let: stores a copy of the given dictionary field's entries without a
  // check and tells the record.
  bool letValue(const Variant& valueIn) override;
  // The live dictionary becomes a copy of the given field's.
  void SetRawValue(const Variant& valueIn) override;
  void WriteXML(CUtlXMLWriter& xmlWriter) override;
  bool ReadXML(const pugi::xml_node& parentNode, bool& isValid) override;
  void Reset() override;
  bool SameValue(const IDatField& other) const override;
  void SetRawValueFrom(const IDatField& other) override;
  void ObjectCleanup() override;

  // Copies source into target: target emptied, then each key with its value as text.
  static void copyDict(const Dictionary& source, Dictionary& target);

 private:
  QString storedSecret(const QString& plain);
  QString secretName() const;

  mutable std::shared_ptr<Dictionary> m_live;
  Dictionary m_backup;
  Dictionary m_default;
  // The stored form of the security key (StoredSecret), so that an unchanged or
  // unreadable key is written back unchanged; made when the field first has one.
  std::unique_ptr<StoredSecret> m_secret;
};

}  // namespace ky
