#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

#include "foundation/records/CDatItem.h"
#include "foundation/records/CDatItemList.h"
#include "foundation/records/DatItemForwarder.h"
#include "foundation/host/IImageLookup.h"

namespace ky::test {

// A typed record for the tests: it forwards to a CDatItem, records the events it
// receives (field or child changes, failed checks, commits) and lets a test put
// a check of its own in FieldValidate. Its fields are made by a layout function,
// which Copy runs again.
class TestRecord : public DatItemForwarder<CDatItem> {
 public:
  using Layout = std::function<void(IDatItem&)>;
  using Check = std::function<void(IDatField&, Variant&, bool&, QString&)>;

  TestRecord() : DatItemForwarder(CDatItem::create()) {}
  static std::shared_ptr<TestRecord> create(const Layout& layout, IDatItem* parent = nullptr,
                                            const QString& key = QString(), const QString& tag = QStringLiteral("Rec"));
  ~TestRecord() override { TestRecord::ObjectCleanup(); }

  QString typeName() const override { return type; }
  template <class T>
  T& field(const QString& key);

  CUtlArrayKeyed* Children() override { return nullptr; }
  bool CommitModify() override { ++commitModifies; return true; }
  bool CommitDelete() override { return true; }
  bool CommitAdd() override { ++commitAdds; return true; }
  DatItemRef Copy() override;
  void RaiseModified(KyObject* child, bool) override;
  void RaiseFieldInvalid(IDatField* field, const QString& msg) override;
  void FieldValidate(IDatField& field, Variant& value, bool& ok, QString& msg) override {
    if (check) check(field, value, ok, msg);
  }
  bool Reset() override { return resetFields(); }

  QStringList modified;  // keys of the fields (or children) reported changed, in order
  QStringList invalid;   // messages of failed checks, in order
  int commitAdds = 0;
  int commitModifies = 0;
  Check check;
  QString type = QStringLiteral("TestRecord");  // a copy is a TestRecord again

 private:
  Layout m_layout;
};

// The field of a key of a record, as its kind (the test fails on a wrong key).
template <class T>
T& fieldOf(IDatItem& record, const QString& key) {
  for (auto& f : record.Fields())
    if (f->key() == key) return dynamic_cast<T&>(*f);
  throw std::runtime_error("no field " + key.toStdString());
}

template <class T>
T& TestRecord::field(const QString& key) {
  return fieldOf<T>(*this, key);
}

// A typed list for the tests: children are TestRecords of `childLayout`, or
// nested TestLists for elements named "List".
class TestList : public DatItemForwarder<CDatItemList> {
 public:
  TestList() : DatItemForwarder(CDatItemList::create()) {}
  static std::shared_ptr<TestList> create(const TestRecord::Layout& ownLayout, const TestRecord::Layout& childLayout,
                                          IDatItem* parent = nullptr, const QString& key = QString());
  ~TestList() override { TestList::ObjectCleanup(); }

  QString typeName() const override { return QStringLiteral("TestList"); }
  // Adds a child record (or list) under its key.
  std::shared_ptr<TestRecord> addRecord(const QString& key);
  std::shared_ptr<TestList> addList(const QString& key);

  void setParent(IDatItem*) override {}
  bool CommitModify() override { return true; }
  bool CommitDelete() override { return true; }
  bool CommitAdd() override { return true; }
  void RaiseModified(KyObject* child, bool) override;
  void RaiseFieldInvalid(IDatField*, const QString& msg) override { invalid << msg; }
  void RaiseChildAdded(IDatItem* child) override { added << child->key(); }
  void RaiseChildToBeDeleted(IDatItem* child) override { toBeDeleted << child->key(); }
  DatItemRef CreateChild(const pugi::xml_node& node) override;

  QStringList modified;
  QStringList invalid;
  QStringList added;
  QStringList toBeDeleted;

 private:
  TestRecord::Layout m_ownLayout;
  TestRecord::Layout m_childLayout;
};

// A picture library for the tests: holds the names it was given.
class TestLibrary : public IImageLookup {
 public:
  explicit TestLibrary(QStringList names) : names(std::move(names)) {}
  bool holds(const QString& name) const override { return names.contains(name); }
  ObjectRef image(const QString&) const override { return nullptr; }
  QStringList names;
};

// Layouts with a field of every kind: an item (texts, numbers, dates, a flag, amounts,
// site options, picture and Glintline sets) and a list above items (a name and site
// accounts with protected passwords).
void everyKindItemLayout(IDatItem& r);
void everyKindListLayout(IDatItem& r);

// A record without fields (key "1"), for fields bound to it one at a time.
std::shared_ptr<TestRecord> emptyRecord();
// The XML element a field writes on its own.
QString written(IDatField& f);
// The XML of a record as the savers write it: indented with tabs.
QString indented(IDatItem& r);

}  // namespace ky::test
