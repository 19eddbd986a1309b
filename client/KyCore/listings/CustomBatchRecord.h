#pragma once

#include <QString>
#include <QStringList>

#include "foundation/base/Dictionary.h"

namespace ky {

// One listing read from another listing program's file, as the converter turns it
// into a batch item: the text entries in the order they become child elements
// (keys compared without letter case), the site options (also without case; written
// only when there are any) and the pictures, each a path or address as the file
// names it.
struct CustomBatchRecord {
  Dictionary texts{Dictionary::CompareMode::Text};
  Dictionary siteSpecific{Dictionary::CompareMode::Text};
  // False: the record names no picture and gets no Images element.
  bool hasImages = false;
  QStringList images;

  void setText(const QString& key, const QString& value) { texts.setItem(key, value); }
  QString text(const QString& key) const { return texts.item(key).toString(); }
  void setOption(const QString& key, const QString& value) { siteSpecific.setItem(key, value); }
  QString option(const QString& key) const { return siteSpecific.item(key).toString(); }
  bool hasOption(const QString& key) const { return siteSpecific.Exists(key); }
};

}  // namespace ky
