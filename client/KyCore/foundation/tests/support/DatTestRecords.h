#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

#include "foundation/CDatItem.h"
#include "foundation/CDatItemList.h"
#include "foundation/IImageLookup.h"

namespace ky::test {

// A typed record for the tests: it forwards to a CDatItem, records the events it
// receives (field or child changes, failed checks, commits) and lets a test put
// a check of its own in FieldValidate. Its fields are made by a layout function,
// which Copy runs again.
class TestRecord : public IDatItem {
 public:
  using Layout = std::function<void(IDatItem&)>;
  using Check = std::function<void(IDatField&, Variant&, bool&, QString&)>;

  static std::shared_ptr<TestRecord> create(const Layout& layout, IDatItem* parent = nullptr,
                                            const QString& key = QString(), const QString& tag = QStringLiteral("Rec"));
  // The qualified name makes plain that this class's own version runs, since virtual calls in a
  // destructor don't reach derived classes. m_data is still alive here, because members are
  // destroyed after the destructor body.
  ~TestRecord() override { TestRecord::ObjectCleanup(); }

  QString typeName() const override { return QStringLiteral("TestRecord"); }
  CDatItem& data() { return *m_data; }
  template <class T>
  T& field(const QString& key);

  QString key() const override { return m_data->key(); }
  void setKey(const QString& key) override { m_data->setKey(key); }
  IDatItem* Parent() const override { return m_data->Parent(); }
  void setParent(IDatItem* parent) override { m_data->setParent(parent); }
  QString label() const override { return m_data->label(); }
  DatFields& Fields() override { return m_data->Fields(); }
  // A record has no child array, so callers must expect null here; TestList returns a real one.
  CUtlArrayKeyed* Children() override { return nullptr; }
  bool IsModified() const override { return m_data->IsModified(); }
  void setIsModified(bool v) override { m_data->setIsModified(v); }
  bool Validate() override { return m_data->Validate(); }
  // Commits store nothing: they succeed, and adds and modifies are counted. CommitDelete succeeds
  // without a count.
  bool CommitModify() override { ++commitModifies; return true; }
  bool CommitDelete() override { return true; }
  bool CommitAdd() override { ++commitAdds; return true; }
  void Paste(IDatItem& src) override { m_data->Paste(src); }
  DatItemRef Copy() override;
  // Child events are ignored, as a record holds no children.
  void ChildModifiedFlagChanged(IDatItem*, bool) override {}
  void RaiseModified(KyObject* child, bool) override;
  void RaiseFieldInvalid(IDatField* field, const QString& msg) override;
  void RaiseChildAdded(IDatItem*) override {}
  void RaiseChildToBeDeleted(IDatItem*) override {}
  void FieldValidate(IDatField& field, Variant& value, bool& ok, QString& msg) override {
    // Without a check, ok and msg stay as the caller set them. A check gets both by reference,
    // along with the value, and can refuse by setting ok to false.
    if (check) check(field, value, ok, msg);
  }
  QString XMLTagName() const override { return m_data->XMLTagName(); }
  void WriteXML(CUtlXMLWriter& w, KyObject* other = nullptr) override { m_data->WriteXML(w, other); }
  bool ReadXML(const pugi::xml_node& node, bool& isValid, KyObject* other = nullptr) override {
    return m_data->ReadXML(node, isValid, other);
  }
  DatItemRef CreateChild(const pugi::xml_node&) override { return nullptr; }
  QString GetExtClipText() override { return m_data->GetExtClipText(); }
  bool Reset() override {
    // Resets the fields one by one here instead of asking m_data, and reports success even when
    // there are no fields.
    for (auto& f : Fields()) f->Reset();
    return true;
  }
  qint32 token() const override { return 0; }
  void settoken(qint32) override {}
  ObjectRef ChildrenIterator(qint32) override { return nullptr; }
  bool AddChildren(const QString&, const ObjectRef&) override { return false; }
  bool DeleteChildren(const QString&) override { return false; }
  void ObjectCleanup() override { m_data->ObjectCleanup(); }

  // Public on purpose, so that tests can read and clear them between steps.
  QStringList modified;  // keys of the fields (or children) reported changed, in order
  QStringList invalid;   // messages of failed checks, in order
  int commitAdds = 0;
  int commitModifies = 0;
  // Empty by default; assign a function to take part in FieldValidate.
  Check check;

 private:
  Layout m_layout;
  // Created with the object, so the forwarding methods above have a target from the start.
  std::shared_ptr<CDatItem> m_data = CDatItem::create();
};

// The field of a key of a record, as its kind (the test fails on a wrong key).
template <class T>
T& fieldOf(IDatItem& record, const QString& key) {
  // Takes the first field with this key. If it is of another kind, the cast to a reference throws
  // std::bad_cast, so a test can't go on with a wrong field.
  for (auto& f : record.Fields())
    if (f->key() == key) return dynamic_cast<T&>(*f);
  // A missing key throws as well, since a reference has no null value to return.
  throw std::runtime_error("no field " + key.toStdString());
}

// Defined after fieldOf because it calls it with an explicit template argument, so the compiler
// must already know that name as a template.
template <class T>
T& TestRecord::field(const QString& key) {
  return fieldOf<T>(*this, key);
}

// A typed list for the tests: children are TestRecords of `childLayout`, or
// nested TestLists for elements named "List".
class TestList : public IDatItem {
 public:
  static std::shared_ptr<TestList> create(const TestRecord::Layout& ownLayout, const TestRecord::Layout& childLayout,
                                          IDatItem* parent = nullptr, const QString& key = QString());
  ~TestList() override { TestList::ObjectCleanup(); }

  QString typeName() const override { return QStringLiteral("TestList"); }
  CDatItemList& data() { return *m_data; }
  // Adds a child record (or list) under its key.
  std::shared_ptr<TestRecord> addRecord(const QString& key);
  std::shared_ptr<TestList> addList(const QString& key);

  QString key() const override { return m_data->key(); }
  void setKey(const QString& key) override { m_data->setKey(key); }
  IDatItem* Parent() const override { return m_data->Parent(); }
  // Ignored, while TestRecord passes it on: calling this does not change what Parent returns.
  void setParent(IDatItem*) override {}
  QString label() const override { return m_data->label(); }
  DatFields& Fields() override { return m_data->Fields(); }
  CUtlArrayKeyed* Children() override { return m_data->Children(); }
  bool IsModified() const override { return m_data->IsModified(); }
  void setIsModified(bool v) override { m_data->setIsModified(v); }
  bool Validate() override { return m_data->Validate(); }
  bool CommitModify() override { return true; }
  bool CommitDelete() override { return true; }
  bool CommitAdd() override { return true; }
  void Paste(IDatItem& src) override { m_data->Paste(src); }
  // Lists can't be copied and give null, so a test that needs a copy has to use a TestRecord.
  DatItemRef Copy() override { return nullptr; }
  // Passed on, unlike in TestRecord, because here the data object does have children whose flags
  // can change.
  void ChildModifiedFlagChanged(IDatItem* child, bool isMod) override { m_data->ChildModifiedFlagChanged(child, isMod); }
  void RaiseModified(KyObject* child, bool) override;
  // Keeps the message only; the field that failed is not recorded.
  void RaiseFieldInvalid(IDatField*, const QString& msg) override { invalid << msg; }
  // Reads the key at the moment of the event, so a later change of the key does not show in added.
  // The child must not be null.
  void RaiseChildAdded(IDatItem* child) override { added << child->key(); }
  void RaiseChildToBeDeleted(IDatItem* child) override { toBeDeleted << child->key(); }
  QString XMLTagName() const override { return m_data->XMLTagName(); }
  void WriteXML(CUtlXMLWriter& w, KyObject* other = nullptr) override { m_data->WriteXML(w, other); }
  bool ReadXML(const pugi::xml_node& node, bool& isValid, KyObject* other = nullptr) override {
    return m_data->ReadXML(node, isValid, other);
  }
  DatItemRef CreateChild(const pugi::xml_node& node) override;
  QString GetExtClipText() override { return m_data->GetExtClipText(); }
  // Reports failure and changes nothing, whereas TestRecord resets its fields.
  bool Reset() override { return false; }
  qint32 token() const override { return 0; }
  void settoken(qint32) override {}
  ObjectRef ChildrenIterator(qint32) override { return nullptr; }
  bool AddChildren(const QString&, const ObjectRef&) override { return false; }
  bool DeleteChildren(const QString&) override { return false; }
  void ObjectCleanup() override { m_data->ObjectCleanup(); }

  QStringList modified;
  QStringList invalid;
  QStringList added;
  QStringList toBeDeleted;

 private:
  // Two layouts, because a list has fields of its own besides those of its child records.
  TestRecord::Layout m_ownLayout;
  TestRecord::Layout m_childLayout;
  std::shared_ptr<CDatItemList> m_data = CDatItemList::create();
};

// A picture library for the tests: holds the names it was given.
class TestLibrary : public IImageLookup {
 public:
  // Inside the parentheses names means the parameter, which is moved into the member of the same
  // name.
  explicit TestLibrary(QStringList names) : names(std::move(names)) {}
  // Exact, case-sensitive match.
  bool holds(const QString& name) const override { return names.contains(name); }
  // Null even for a name that holds accepts, so this suits tests of the lookup by name, not of the
  // picture.
  ObjectRef image(const QString&) const override { return nullptr; }
  QStringList names;
};

}  // namespace ky::test
