#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "app/SyncedCatalogue.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

class CGblCounter;

// The hit-counter catalogue: the styles of "counters.xml" in the folder "counters"
// under the root, by number. Read once when made; the synchronisation of the
// COUNTERS group keeps the folder in step with the service.
class CGblCounterList : public QObject, public KyObject, public SyncedCatalogue {
  Q_OBJECT
 public:
  explicit CGblCounterList(const QString& rootDir);
  ~CGblCounterList() override;

  QString typeName() const override { return QStringLiteral("CGblCounterList"); }

  // A copy of the array: index = counter number, from 0 to the largest number read;
  // places without a counter are empty. Empty when no counter was read.
  std::vector<std::shared_ptr<CGblCounter>> Counters() const;
  // The counter of that number; none outside the array or at an empty place.
  std::shared_ptr<CGblCounter> counter(int counterNum) const;
  void ObjectCleanup() override;

  int largestNumber() const { return m_largest; }
  bool fileRead() const { return m_fileRead; }

  // ----- the COUNTERS group's files; a stored file raises CounterAdded, a deleted
  // one CounterDeleted (both with no counter)
  bool AddFile(const QString& Name, const QString& path) override;
  bool ModFile(const QString& Name, const QString& path) override;
  bool DelFile(const QString& Name) override;
  static const CatalogueSyncTexts& syncTexts();


 signals:
  // For a reading that replaces counters already read; nothing raises it yet (the
  // file is read only when the list is made).
  void Refresh();
  void CounterAdded(ky::CGblCounter* counter);
  void CounterDeleted(ky::CGblCounter* counter);

 private:
  void read();

  std::vector<std::shared_ptr<CGblCounter>> m_counters;
  int m_largest = 0;
  bool m_fileRead = false;
  InstanceCount mvarCount{"CGblCounterList"};
};

}  // namespace ky
