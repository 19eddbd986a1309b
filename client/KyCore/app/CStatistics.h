#pragma once

#include <QString>

#include "app/UserDataFile.h"
#include "foundation/base/Dictionary.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

// Usage counter categories; the values are those the web service knows.
enum STATISTICS_CATEGORY : qint32 {
  STAT_INV_ITEM_COUNT = 20,
  STAT_INV_FOLD_COUNT = 21,
  STAT_INV_XLS_COUNT = 22,
  stat_inv_access_count = 23,
  STAT_INV_ODBC_COUNT = 24,
  STAT_INV_TEXT_COUNT = 25,
  STAT_MRL_BATCH_COUNT = 26,
  STAT_MRL_ITEM_COUNT = 27,
  STAT_BLACK_BATCH_COUNT = 28,
  STAT_BLACK_ITEM_COUNT = 29,
  STAT_PROF_COUNT = 30,
  STAT_ALBUM_COUNT = 31,
};

// The usage counters kept in info.map of the data folder (storage key "stats",
// stream "stats.xml"), handed to the banner request as query parameters. Every
// change re-reads, changes and rewrites the small document at once.
class CStatistics : public KyObject {
 public:
  CStatistics();
  ~CStatistics() override;

  QString typeName() const override { return QStringLiteral("CStatistics"); }

  // Opens (or creates) the file, writes a fresh document when it is new or empty,
  // and loads the counters. False (and "info failed at init") when the file cannot
  // be had.
  bool init();
  // The counter becomes value; a negative value counts as 0 (and value is set to 0).
  bool SetValue(STATISTICS_CATEGORY sName, qint64& sValue);
  // The counter becomes the larger of its stored value and value (negative as above).
  bool MaxValue(STATISTICS_CATEGORY sName, qint64& sValue);
  // value is added to the counter.
  bool AddValue(STATISTICS_CATEGORY sName, qint64 sValue);
  // Reads every counter of the file into memory.
  void Load();
  // "&" + name + "=" + value for every known counter, in the order they were added.
  QString GetStatisticInfo() const;

  // The counter name of a category ("INV_ITEM_COUNT"); empty for an unknown one.
  static QString CounterName(STATISTICS_CATEGORY category);

  // The counters in memory (letter case of names ignored).
  const Dictionary& counters() const { return m_values; }

 private:
  enum class Mode { Set = 1, Max = 2, Add = 3 };
  bool change(Mode mode, STATISTICS_CATEGORY category, qint64 value);
  static qint64 changed(Mode mode, qint64 held, qint64 value);
  void loadText(const QString& text);

  InstanceCount mvarCount{"CStatistics"};
  UserDataFile m_file;
  Dictionary m_values{Dictionary::CompareMode::Text};
};

}  // namespace ky
