#pragma once

#include <QStringList>
#include <vector>

#include "foundation/records/DatStructuredField.h"

namespace ky {

class IImageLookup;

// The pictures of a listing or inventory item, by name in insertion order, each
// with its picture object from the library when the library holds it. Names that
// the library does not hold (yet) are kept: the check reports them, and saving
// writes them. The picture set and the Glintline set differ only in their library,
// entry tag and messages.
class DatPictureSet : public DatStructuredField {
 public:
  struct Entry {
    QString name;
    ObjectRef image;  // none while the library does not hold the name
  };

  // Whether the set holds a picture of that name.
  virtual bool IsUsed(const QString& Name) const;
  int count() const { return static_cast<int>(m_entries.size()); }
  QStringList names() const;
  const std::vector<Entry>& entries() const { return m_entries; }
  std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
  std::vector<Entry>::const_iterator end() const { return m_entries.end(); }

  // Adds a picture under its name unless the name is there; the record is told.
  bool Add(const QString& name, const ObjectRef& img);
  // Adds the library's picture of that name; false when the library lacks it.
  bool AddByName(const QString& imageName);
  // Removes a name; false when it is not in the set. The record is told.
  bool DelByName(const QString& imageName);
  bool Del(const QString& imageName) { return DelByName(imageName); }
  // Empties the set and always tells the record.
  void Clear();
  // The content becomes src's; the record (when bound) is told.
  void Paste(const DatPictureSet& src);

  using DatStructuredField::isValid;
  // Reports the names that the library no longer holds (the set under check is
  // valueIn's set, or this one); else the record's FieldValidate decides.
  bool isValid(Variant& valueIn) override;
  void SetRawValue(const Variant& valueIn) override;
  void WriteXML(CUtlXMLWriter& xmlWriter) override;
  // Adds each named picture not yet in the set; names that the library lacks
  // are logged, kept, and reported through FieldInvalid ("Images not found: ").
  bool ReadXML(const pugi::xml_node& parentNode, bool& isValid) override;
  void Reset() override;
  bool SameValue(const IDatField& other) const override;
  void SetRawValueFrom(const IDatField& other) override;
  void ObjectCleanup() override;

 protected:
  DatPictureSet(const detail::InstanceCounters* counters, const char* entryTag, bool glint)
      : DatStructuredField(counters, entryTag), m_glint(glint) {}

  void bindSet(IDatItem* parentIn, const QString& keyIn, const QString& labelIn, const DatPictureSet* defaultValue,
               const QString& XMLTagName, const QString& XMLImageTagName, bool mandatory, bool derived);
  IImageLookup* library() const;
  int find(const QString& name) const;

  std::vector<Entry> m_entries;
  std::vector<Entry> m_default;

 private:
  bool m_glint;
};

}  // namespace ky
