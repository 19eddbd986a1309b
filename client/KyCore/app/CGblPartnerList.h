#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "app/SyncedCatalogue.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

class CGblPartner;

// The payment-partner catalogue: the partners of "partners.xml" in the folder
// "partners" under the root, in file order. Read once when made; the
// synchronisation of the PARTNERS group keeps the folder in step with the service.
class CGblPartnerList : public QObject, public KyObject, public SyncedCatalogue {
  Q_OBJECT
 public:
  explicit CGblPartnerList(const QString& rootDir);
  ~CGblPartnerList() override;

  QString typeName() const override { return QStringLiteral("CGblPartnerList"); }

  // A copy of the partners, from position 0 in file order.
  std::vector<std::shared_ptr<CGblPartner>> Partners() const { return m_partners; }
  // The first partner whose name equals sName exactly (letter case counts); none
  // when there is none.
  std::shared_ptr<CGblPartner> Partner(const QString& sName) const;
  void ObjectCleanup() override;

  // Whether partners.xml could be read. The seller's partner list follows only a
  // catalogue that was read.
  bool fileRead() const { return m_fileRead; }

  // ----- the PARTNERS group's files; a stored file raises PartnerAdded, a deleted
  // one PartnerDeleted (both with no partner)
  bool AddFile(const QString& Name, const QString& path) override;
  bool ModFile(const QString& Name, const QString& path) override;
  bool DelFile(const QString& Name) override;
  static const CatalogueSyncTexts& syncTexts();


 signals:
  // For a reading that replaces partners already read; nothing raises it yet (the
  // file is read only when the list is made).
  void Refresh();
  void PartnerAdded(ky::CGblPartner* partner);
  void PartnerDeleted(ky::CGblPartner* partner);

 private:
  void read();

  std::vector<std::shared_ptr<CGblPartner>> m_partners;
  bool m_fileRead = false;
  InstanceCount mvarCount{"CGblPartnerList"};
};

}  // namespace ky
