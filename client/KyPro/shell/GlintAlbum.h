#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "foundation/base/CUtlArray.h"
#include "foundation/base/InstanceRegistry.h"
#include "shell/AlbumBase.h"

namespace ky {

class AlbumNamesModel;
class CUsrGlintList;
class CUsrImg;

// The Glintline album of the picture bar ("Glintline Images"): the seller's
// Glintline pictures, which only the synchronisation brings, with size, dimensions
// and the date the service renews or removes them, as names or thumbnails (filled
// together), the preview with the mark of pictures the service does not renew, and
// the drag source of Glintline pictures for the editors. It adds, deletes and takes
// nothing: drops have no effect. It follows every event of CKyApp.GlintList.
class GlintAlbum : public AlbumBase {
  Q_OBJECT

 public:
  static inline const QString kFormatFromList = QStringLiteral("KyOleFormatGlintFromList");
  static inline const QString kPayloadText = QStringLiteral("from_glint_list");

  explicit GlintAlbum(QWidget* parent = nullptr);
  ~GlintAlbum() override;

  // ----- public members
  void Init();
  void addImage(const std::shared_ptr<CUsrImg>& image);
  void DeleteImage(const std::shared_ptr<CUsrImg>& image);
  std::shared_ptr<CUtlArray> GetSelectedImages() const;
  void SetSelected();
  void OLEDrag(bool bList);
  // Empties the views; the list keeps its pictures.
  void DeleteAlbum();
  void ForceMouseUp();
  void ObjectCleanup();

  // ----- for the host and the tests
  QTreeView* namesView() const { return m_names; }
  AlbumNamesModel* namesModel() const { return m_model; }
  CtlThumbnailViewer* thumbView() const { return m_thumbs; }
  QString previewKey() const { return m_previewKey; }
  // Whether the service renews the picture (a name the list does not hold counts as renewed).
  bool isRenewed(const QString& name) const;

  // ----- IThumbnailSorter
  qint32 Key2ViewIndex(CtlThumbnailViewer& ctl, const QString& key) override;
  QString ViewIndex2Key(CtlThumbnailViewer& ctl, qint32 viewIndex) override;

 signals:
  void ImagesDragStarted(bool bList);
  void SelectionChanged();
  void MouseUp(int Button, int Shift, double X, double Y);
  void SelectionKeyed();

 protected:
  void modeChanged() override;
  void previewActivated() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QStringList selectedKeys() const;
  void namesClicked();
  void thumbsToNames();
  void setPreview();
  void onRefresh(const QStringList& names);

  std::shared_ptr<CUsrGlintList> m_list;
  AlbumNamesModel* m_model = nullptr;
  QTreeView* m_names = nullptr;
  CtlThumbnailViewer* m_thumbs = nullptr;
  QString m_previewKey;
  InstanceCount mvarCount{"GlintAlbum"};
};

}  // namespace ky
