#pragma once

#include <QImage>
#include <QString>
#include <memory>

#include "app/IImage.h"
#include "app/IPreviewPicture.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "foundation/records/RecordXmlTypes.h"

namespace ky {

class CUsrImgFolder;

// One picture of the picture library (category "i") or of the Glintline library
// ("z"): its file in the picture folder, its thumbnail and its element in the
// library's folders document.
class CUsrImg : public KyObject, public IImage, public IPreviewPicture {
 public:
  CUsrImg() = default;
  ~CUsrImg() override;

  QString typeName() const override { return QStringLiteral("CUsrImg"); }
  void ObjectCleanup() override;

  // The attributes of the picture's map element (Glintline pictures carry them).
  QString GetTimeStamp() const { return attribute("timestamp"); }
  QString GetGlintSize() const { return attribute("size"); }
  QString GetGlintAutorenew() const { return attribute("autorenew"); }
  QString GetGlintExpires() const { return attribute("expires"); }

  std::shared_ptr<CUsrImgFolder> folder() const { return m_folder.lock(); }
  qint64 FullSize() const { return m_fullSize; }
  int FullWidth() const override { return m_width; }
  int FullHeight() const { return m_height; }
  // The display size of listing previews, measured on first read (see previewSize).
  int PreviewWidth();
  int PreviewHeight();
  QString Name() const { return m_name; }
  QString ImagePath() const { return m_thumbPath; }
  QString OrigImagePath() const override { return m_path; }
  // ----- IPreviewPicture (the listing preview)
  QSize PreviewSize() const override;

  // ----- IImage
  QString key() const override;
  QString caption() const override { return m_name; }
  QString tooltip() const override { return m_name; }
  QImage Picture() const override { return QImage(); }
  QString PicturePath() const override { return m_thumbPath; }
  QString PictureCategory() const override { return m_category; }

  // ----- for the lists
  // The picture joins `fold` (none for Glintline pictures); FullSize is read from
  // the file at `path`.
  void init(const QString& name, const QString& path, const QString& thumbPath, const std::shared_ptr<CUsrImgFolder>& fold,
            pugi::xml_node element, int width, int height, const QString& category);
  pugi::xml_node MapNode() const;
  void setMapNode(pugi::xml_node node);
  void MoveToFolder(const std::shared_ptr<CUsrImgFolder>& fold);

  // The preview size of a picture of w x h pixels on a screen of the given twips
  // per pixel: the size in twips over 26.458, rounded half to even, at most 250 wide.
  static void previewSize(int w, int h, double twipsX, double twipsY, int& pw, int& ph);

 private:
  QString attribute(const char* name) const;
  void measurePreview() const;

  QString m_name;
  QString m_path;
  QString m_thumbPath;
  QString m_category;
  std::weak_ptr<CUsrImgFolder> m_folder;
  // The element in the owning list's document (the document owns it).
  pugi::xml_node_struct* m_node = nullptr;
  int m_width = 0;
  int m_height = 0;
  qint64 m_fullSize = 0;
  // Measured on first use, also by a const reader (the preview).
  mutable int m_previewW = -1;
  mutable int m_previewH = -1;
  InstanceCount mvarCount{"CUsrImg"};
};

}  // namespace ky
