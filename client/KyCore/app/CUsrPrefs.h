#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <memory>

#include "app/UserDataFile.h"
#include "app/UsrPrefsFields.h"
#include "foundation/records/CDatItem.h"
#include "foundation/records/DatItemForwarder.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/records/StoredSecret.h"

namespace ky {

class CDatFieldString;
class CDatFieldLong;
class CDatFieldBoolean;
class CDatFieldCurrency;
class CDatFieldSiteInfo;

// The field class of each kind letter of the preferences table.
using UsrPrefsKind_S = CDatFieldString;
using UsrPrefsKind_L = CDatFieldLong;
using UsrPrefsKind_B = CDatFieldBoolean;
using UsrPrefsKind_C = CDatFieldCurrency;
using UsrPrefsKind_SI = CDatFieldSiteInfo;

// The seller's preferences: the service login, proxy, picture and batch options,
// site accounts, payment methods, store appearance, default shipping rows, template
// sections and picture viewer settings. One instance per application, stored in
// prefs.dat of the data folder (storage key "prefs", stream "prefs.dat").
//
// Every field property gives the field object (read and write `Value` on it); the
// fields are made from the one table of UsrPrefsFields.h. The service password and
// the site account passwords are kept protected in the file and plain in memory;
// all of them follow the rule of StoredSecret (a stored value that cannot be
// unprotected in one run is kept as it is stored and comes back in the next).
class CUsrPrefs : public QObject, public DatItemForwarder<CDatItem> {
  Q_OBJECT
 public:
  static constexpr int kFieldCount = 87;

  CUsrPrefs();
  ~CUsrPrefs() override;

  QString typeName() const override { return QStringLiteral("CUsrPrefs"); }

  // ----- the fields, in table order (UsrPrefsFields.h)
#define KY_USRPREFS_ACCESSOR(n, prop, key, kind, ...) UsrPrefsKind_##kind* prop();
  KY_USRPREFS_FIELDS(KY_USRPREFS_ACCESSOR)
#undef KY_USRPREFS_ACCESSOR

  // ----- values derived from extraPay (read each time)
  bool Verisign();
  bool SquareTrade();
  bool BidPay();
  bool c2it();

  // Reads prefs.dat; a missing file or stream keeps the defaults. A file that
  // exists but cannot be read is kept as it is (see UserDataFile).
  bool Load();
  // Writes the whole record to prefs.dat. False when nothing was written. A
  // password that cannot be protected is not written in the clear: the file keeps
  // the protected form it held (see StoredSecret).
  bool Save();
  // Empty without a proxy host, else host ":" port.
  QString Proxy();
  void ObjectCleanup() override;
  // True when the user id or the password is empty.
  bool IsEmpty();
  // Sets the service login (through the fields' checks) and raises UserChanged.
  // Does not save.
  void UserChanges(const QString& user, const QString& Password);
  bool Updated() const { return m_updated; }
  void setUpdated(bool updated) { m_updated = updated; }

  // The field of a table row (1 to 87), or none.
  IDatField* fieldAt(int number) const;
  // The path of prefs.dat and whether the file on disk could not be read.
  QString filePath() const { return m_file.path(); }
  bool fileDamaged() const { return m_file.damaged(); }

  // ----- IDatItem (the data members go to the data half, a CDatItem)
  IDatItem* Parent() const override { return nullptr; }
  void setParent(IDatItem*) override {}
  bool CommitModify() override { return Save(); }
  DatItemRef Copy() override;
  void RaiseModified(KyObject* child, bool bNoValidation) override;
  void RaiseFieldInvalid(IDatField* field, const QString& msg) override;
  void FieldValidate(IDatField& field, Variant& valueIn, bool& isValidIn, QString& msg) override;

 signals:
  void FieldModified(IDatField* field, const QString& synctag);
  void FieldInvalid(IDatField* field, const QString& msg);
  void UserChanged();

 private:
  void beforeRead(int number);
  void createFields(int from, int to, const QString& proxyHost, int proxyPort);

  InstanceCount mvarCount{"CUsrPrefs"};
  std::array<DatFieldRef, kFieldCount> m_fields;
  UserDataFile m_file;
  StoredSecret m_password;  // the stored form of UserPasswd
  bool m_updated = false;
};

}  // namespace ky
