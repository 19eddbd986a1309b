#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "foundation/base/CUtlArray.h"
#include "foundation/base/Dictionary.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "foundation/base/Variant.h"

namespace ky {

// A CUtlArray with a text key per entry. Keys compare exactly (letter case
// counts) and map to the entry's position; entries set by position may have no
// key. The key dictionary keeps the order in which keys were added. Operations
// given a key that does not exist change nothing (callers test Exists first).
class CUtlArrayKeyed : public QObject, public KyObject {
  Q_OBJECT

 public:
  CUtlArrayKeyed();
  ~CUtlArrayKeyed() override;
  static std::shared_ptr<CUtlArrayKeyed> create() { return std::make_shared<CUtlArrayKeyed>(); }

  QString typeName() const override { return QStringLiteral("CUtlArrayKeyed"); }

  // The key dictionary: key -> position (a whole number), in the order keys came.
  const Dictionary& mvarDict() const { return m_dict; }
  void setmvarDict(const Dictionary& dict) { m_dict = dict; }

  std::vector<Variant> items() const { return inner().items(); }
  std::vector<Variant> ItemsRaw() const { return inner().ItemsRaw(); }

  // By position: as CUtlArray::item. By key: the key's entry, or an empty text
  // for a missing key.
  Variant item(int index) const { return inner().item(index); }
  Variant item(const QString& key) const;
  // A whole number that fits 32 bits is a position; anything else is a key.
  Variant item(const Variant& index) const;
  Variant item(const char* key) const { return item(QString::fromUtf8(key)); }

  // By position through the inner array (which may grow); a new position gets no
  // key. By key: false and nothing changes for a missing key.
  bool setItem(int index, const Variant& value) { return inner().setItem(index, value); }
  bool setItem(const QString& key, const Variant& value);
  bool setItem(const Variant& index, const Variant& value);
  bool setItem(const char* key, const Variant& value) { return setItem(QString::fromUtf8(key), value); }

  int count() const { return m_inner ? m_inner->count() : 0; }
  // Removes every key whose position is n or more, then sets the inner count.
  bool setCount(int n);

  // Appends value under key and raises ItemAdded(key, index) when EventRaise()
  // is on. An existing key changes nothing, raises nothing and gives false.
  bool Add(const QString& key, const Variant& value);
  // Raises ItemToBeDeleted(key, index) when EventRaise() is on, removes the key
  // and the entry and moves the later keys down by one. A missing key changes
  // nothing and gives false.
  bool Delete(const QString& key);
  void removeAll();

  // The key's position, or -1 for a missing key.
  int index(const QString& key) const;
  bool Exists(const QString& key) const { return m_dict.Exists(key); }
  // The key of the entry at position, or an empty text when it has none (a
  // search through the keys).
  QString keyOf(int position) const;

  std::shared_ptr<CUtlArrayKeyed> Copy() const;
  // Empties this collection, then takes src's entries in order and its keys.
  void Paste(const CUtlArrayKeyed& src);

  bool EventRaise() const { return m_eventRaise; }
  void setEventRaise(bool on);

  CUtlArrayEnum NewEnum() const { return inner().NewEnum(); }
  CUtlArray::const_iterator begin() const { return inner().begin(); }
  CUtlArray::const_iterator end() const { return inner().end(); }

  // The entry at 0 <= index < count() without a copy; nothing is checked.
  const Variant& at(int index) const { return m_inner->at(index); }

  // Releases the inner array through ObjectDelete and drops the keys.
  void ObjectCleanup() override;

 signals:
  void ItemAdded(const QString& key, int index);
  void ItemToBeDeleted(const QString& key, int index);

 private:
  CUtlArray& inner() const;

  mutable std::shared_ptr<CUtlArray> m_inner;  // made on first use
  Dictionary m_dict;
  bool m_eventRaise = true;
  InstanceCount mvarCount{"CUtlArrayKeyed"};
};

}  // namespace ky
