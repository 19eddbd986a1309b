#pragma once

#include <QImage>
#include <QString>
#include <optional>

#include "app/IImage.h"
#include "app/IListingTemplate.h"
#include "foundation/base/Dictionary.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

class TemplateDetails;

// One listing template of the seller: a named layout and theme that turn a
// listing's title, description, pictures and the seller's preferences into the
// HTML of the listing. Version 1 themes are complete pages with "%%KY_Layout%%";
// version 2 themes are built from the engine's snippets and the template details
// kept in <details folder>/<local id>.dtl. Filled once by init, then only read.
class CUsrTemplate : public KyObject, public IListingTemplate, public IImage {
 public:
  CUsrTemplate();
  ~CUsrTemplate() override;

  QString typeName() const override { return QStringLiteral("CUsrTemplate"); }
  void ObjectCleanup() override {}

  void init(const QString& name, const QString& picturePath, const QString& layoutPath, const QString& themePath,
            qint32 timestamp, qint32 localId, const std::optional<QString>& layout = std::nullopt,
            const std::optional<QString>& themeGroup = std::nullopt,
            const std::optional<QString>& themeName = std::nullopt, std::optional<qint16> version = std::nullopt,
            std::optional<qint16> isSystem = std::nullopt);

  const QString& Name() const { return m_name; }
  const QString& Layout() const { return m_layout; }
  const QString& ThemeGroup() const { return m_themeGroup; }
  const QString& ThemeName() const { return m_themeName; }
  qint32 timestamp() const { return m_timestamp; }
  qint16 version() const { return m_version; }
  qint16 IsSystem() const { return m_system; }
  qint32 localId() const { return m_localId; }
  const QString& layoutPath() const { return m_layoutPath; }
  const QString& themePath() const { return m_themePath; }
  const QString& ImagePath() const { return m_picturePath; }

  // The theme picture, loaded on first use (an empty picture when it cannot be).
  QImage image() const;

  // ----- the listing preview
  QString BodyPreviewed(IDatField* counterNum, CDatFieldImgSet* Images, IDatField* title, IDatField* desc,
                        const QString& siteName, bool useCheckout, const Dictionary& ItemSpecific1,
                        const Dictionary& ItemSpecific2, CDatFieldGlintSet* glints, bool autopayEnabled,
                        const QString& listingType, const std::vector<QStringList>& shipping) override;
  // The filled template for a dictionary of listing values; "" on any failure.
  QString GetPreviewString(const Dictionary& listingData) const;

  // ----- the storefront previews
  // The theme with its layout, wrapped (built once).
  QString Body() const;
  QString StorefrontBodyReplaced(const QString& titleData, const QString& itemImage, const QString& textData,
                                 const QString& price, const QString& qty) const;
  QString StorefrontBodyPreviewed(IDatField* title, CDatFieldImgSet* Images, IDatField* desc, IDatField* price,
                                  IDatField* qty) override;

  // ----- the details file
  // Writes <details folder>/<local id>.dtl; an empty text writes nothing. False when
  // the file could not be written (an existing file then stays as it was).
  bool SaveDetails(const QString& details) const;
  // The same into another folder (a details folder being staged).
  bool SaveDetailsIn(const QString& folder, const QString& details) const;
  // The details text of the file; "" when there is none or it cannot be read.
  QString ReadDetails() const;
  QString detailsPath() const;

  static bool CheckVersion(qint16 version) { return version == 1 || version == 2; }
  static QString cteKey(const QString& strelement, qint32 strset, const QString& strproperty);
  static QString cteValue(const Dictionary& dvalues, const QString& strelement, qint32 strset,
                          const QString& strproperty);

  // A file of the templates as text lines, each followed by CRLF; the error page
  // text when it cannot be read.
  static QString ReadTemplateFile(const QString& path);

  // IImage
  QString key() const override { return m_name; }
  QString caption() const override { return m_name; }
  QString tooltip() const override { return m_name; }
  QImage Picture() const override { return image(); }
  QString PicturePath() const override { return m_picturePath; }
  QString PictureCategory() const override { return QStringLiteral("i"); }

 private:
  QString m_name, m_picturePath, m_layoutPath, m_themePath, m_layout, m_themeGroup, m_themeName;
  qint32 m_timestamp = 0;
  qint32 m_localId = 0;
  qint16 m_version = 0;
  qint16 m_system = 0;
  mutable std::optional<QString> m_body;
  mutable std::optional<QImage> m_picture;
  InstanceCount mvarCount{"CUsrTemplate"};
};

}  // namespace ky
