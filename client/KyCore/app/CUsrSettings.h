#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <memory>

#include "app/UserDataFile.h"
#include "foundation/records/CDatItem.h"
#include "foundation/records/DatItemForwarder.h"
#include "foundation/base/InstanceRegistry.h"

namespace ky {

// What the program learns from the web service and keeps between runs besides the
// preferences: the two last announcements with the day they were fetched, and the
// two compression permissions. Stored in settings.dat of the data folder (storage
// key "settings", stream "settings.dat"). Nothing is written before the file was
// loaded, and a save asked for inside a group of changes is done once, when the
// outermost group ends.
class CUsrSettings : public QObject, public DatItemForwarder<CDatItem> {
  Q_OBJECT
 public:
  static constexpr int kFieldCount = 9;

  CUsrSettings();
  ~CUsrSettings() override;

  QString typeName() const override { return QStringLiteral("CUsrSettings"); }

  QString AnnTitle1() const { return text(0); }
  void setAnnTitle1(const QString& v) { setText(0, v); }
  QString AnnTitle2() const { return text(1); }
  void setAnnTitle2(const QString& v) { setText(1, v); }
  QString AnnDetail1() const { return text(2); }
  void setAnnDetail1(const QString& v) { setText(2, v); }
  QString AnnDetail2() const { return text(3); }
  void setAnnDetail2(const QString& v) { setText(3, v); }
  QString AnnId1() const { return text(4); }
  void setAnnId1(const QString& v) { setText(4, v); }
  QString AnnId2() const { return text(5); }
  void setAnnId2(const QString& v) { setText(5, v); }
  QString AnnTimestamp() const { return text(6); }
  void setAnnTimestamp(const QString& v) { setText(6, v); }
  // True when the stored number is not 0; setting stores 1 or 0.
  bool ModeGzip() const { return flag(7); }
  void setModeGzip(bool v) { setFlag(7, v); }
  bool SendGzip() const { return flag(8); }
  void setSendGzip(bool v) { setFlag(8, v); }

  void ObjectCleanup() override;

  // Reads settings.dat; a save asked for while reading is done at the end.
  bool Load();
  // Writes settings.dat unless the file was never loaded (nothing happens) or a
  // group of changes is open (the save waits for its end). False when a write failed.
  bool Save();
  void StartGroupWork();
  void EndGroupWork();

  bool loaded() const { return m_loaded; }
  int groupDepth() const { return m_groupDepth; }
  bool savePending() const { return m_savePending; }
  QString filePath() const { return m_file.path(); }

  // ----- IDatItem (the data members go to the data half, a CDatItem)
  IDatItem* Parent() const override { return nullptr; }
  void setParent(IDatItem*) override {}
  bool Validate() override { return false; }
  void Paste(IDatItem&) override {}
  QString GetExtClipText() override { return QString(); }

 signals:
  // Declared for the record's listeners; nothing raises them.
  void FieldModified(IDatField* field, const QString& synctag);
  void FieldInvalid(IDatField* field, const QString& msg);

 private:
  QString text(int i) const;
  void setText(int i, const QString& v);
  bool flag(int i) const;
  void setFlag(int i, bool v);
  bool write();

  InstanceCount mvarCount{"CUsrSettings"};
  std::array<DatFieldRef, kFieldCount> m_fields;
  UserDataFile m_file;
  bool m_loaded = false;
  qint16 m_groupDepth = 0;
  bool m_savePending = false;
};

}  // namespace ky
