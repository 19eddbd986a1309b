#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "foundation/base/Dictionary.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

class CGblSiteCatOrGrp;
class CGblSiteLatestCat;
class CKyAppCfg;
class SiteCategoryTree;

// One listing site of the site catalogue: its number and id, names, the plug-in
// that edits its listings (GUIClassName, kept as a name only: loading it is the
// plug-in host's business), listing limits, duration options, its category tree
// and the seller's most recent categories on it. Read from one site file of the
// sites folder; the five sites the program knows have built-in descriptions for a
// file that cannot be used.
class CGblSite : public KyObject {
 public:
  // How Load went: the file was read; the file could not be used and the built-in
  // description of its name stands in; or the file could not be used and has no
  // built-in description (the site must be left out).
  enum class LoadResult { Read, BuiltIn, Unusable };

  // cfg keeps the recent categories and the fixed-price switch; without it the
  // recent list is empty and AllowFixedPrice of other sites is false.
  explicit CGblSite(std::shared_ptr<CKyAppCfg> cfg = nullptr);
  ~CGblSite() override;

  QString typeName() const override { return QStringLiteral("CGblSite"); }

  // Reads folder/file (see the source for the messages of a file that cannot be used).
  LoadResult Load(const QString& folder, const QString& file);
  // Makes the recent-categories object for the site's id and reads it.
  void LoadMRU();

  // The built-in description of a file name, as Load uses it; false for other names.
  bool setBuiltIn(const QString& file);
  static bool hasBuiltIn(const QString& file);

  bool SupportsItemSpecific() const { return m_id == QLatin1String("ebay"); }
  bool TwoCategories() const { return m_twoCategories; }
  qint16 maxTitleLength() const { return m_maxTitleLength; }
  qint16 maxSubtitleLength() const { return m_maxSubtitleLength; }
  qint32 maxInstantPayment() const { return m_maxInstantPayment; }
  qint16 maxImages() const { return m_maxImages; }
  qint16 MaxGlintlines() const { return m_maxGlintlines; }
  bool supportsTemplates() const { return m_supportsTemplates; }
  qint16 num() const { return m_num; }
  QString Id() const { return m_id; }
  // The root of the category tree.
  std::shared_ptr<CGblSiteCatOrGrp> Categories() const;
  // The category of that value (the site's id of it), or none.
  std::shared_ptr<CGblSiteCatOrGrp> Category(const QString& Value) const;
  QString FullName() const { return m_fullName; }
  QString GUIClassName() const { return m_guiClassName; }
  const std::vector<qint16>& DurationOptions() const { return m_durationOptions; }
  const std::vector<qint16>& FPDurationOptions() const { return m_fpDurationOptions; }
  // Duration value -> label, in file order; none when the file has no store durations.
  std::shared_ptr<const Dictionary> StoreDurations() const { return m_storeDurations; }
  qint16 CategoryDepth() const { return m_categoryDepth; }
  // The number of categories (leaves) of the tree.
  int categoryCount() const;

  void AddMRUCats(const QString& sCatID);
  void GoTopList();
  bool IsEOFList() const;
  QString GetNextListCat();

  void ObjectCleanup() override;

  bool ExtraImageForCounter() const { return m_extraImageForCounter; }
  bool FixedTLC() const { return m_fixedTLC; }
  // eBay with a category tree allows fixed prices; any other site when its
  // configuration section says so.
  bool AllowFixedPrice() const;

 private:
  friend struct SiteFileReader;  // fills the members from a parsed file

  std::shared_ptr<CKyAppCfg> m_cfg;
  qint16 m_num = 0;
  QString m_id;
  QString m_fullName;
  QString m_guiClassName;
  bool m_supportsTemplates = true;
  qint16 m_maxImages = -1;
  qint16 m_maxGlintlines = 0;
  bool m_twoCategories = false;
  bool m_extraImageForCounter = false;
  bool m_fixedTLC = false;
  qint16 m_maxTitleLength = 0;
  qint16 m_maxSubtitleLength = 0;
  qint32 m_maxInstantPayment = 2000;
  std::vector<qint16> m_durationOptions;
  std::vector<qint16> m_fpDurationOptions;
  std::shared_ptr<Dictionary> m_storeDurations;
  std::shared_ptr<SiteCategoryTree> m_tree;
  qint16 m_categoryDepth = 0;
  std::shared_ptr<CGblSiteLatestCat> m_mru;
  InstanceCount mvarCount{"CGblSite"};
};

}  // namespace ky
