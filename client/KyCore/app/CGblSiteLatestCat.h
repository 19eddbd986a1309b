#pragma once

#include <QString>
#include <array>
#include <memory>

#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

class CKyAppCfg;

// A site's five most recent categories, kept in the configuration file
// ([<site id>category]: MRU, a ... e). Entry 0 is the order text, a string of the
// letters naming entries 1 to 5 ("a" entry 1, "b" entry 2, ...), most recent first;
// a walk goes through it in that order. The site object holds it; its only public
// member for others is ObjectCleanup.
class CGblSiteLatestCat : public KyObject {
 public:
  static constexpr int kPlaces = 5;

  CGblSiteLatestCat(std::shared_ptr<CKyAppCfg> cfg, QString siteId);
  ~CGblSiteLatestCat() override;

  QString typeName() const override { return QStringLiteral("CGblSiteLatestCat"); }
  void ObjectCleanup() override {}

  // Reads the entries of the site from the configuration. An order text that
  // names no entry, or one twice, is cut to the letters that can be used (and logged).
  void Load();
  // Puts the id in front: an id already listed only moves; a new one takes a free
  // entry or, when all five are used, the least recent one. Saved at once; an empty
  // id is ignored.
  void Add(const QString& id);
  void GoTop() { m_position = 1; }
  bool IsEOF() const { return m_position > used(); }
  // The id at the walk's position, then the position moves on; empty at the end.
  QString Next();

  QString order() const { return m_entries[0]; }

 private:
  int used() const { return static_cast<int>(m_entries[0].size()); }
  static int entryOf(QChar letter) { return letter.unicode() - u'a' + 1; }
  void save();

  std::shared_ptr<CKyAppCfg> m_cfg;
  QString m_siteId;
  std::array<QString, kPlaces + 1> m_entries;
  int m_position = 1;
  InstanceCount mvarCount{"CGblSiteLatestCat"};
};

}  // namespace ky
