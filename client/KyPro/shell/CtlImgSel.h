#pragma once

#include <QMetaObject>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "foundation/base/InstanceRegistry.h"

class QGroupBox;
class QMimeData;
class QPushButton;

namespace ky {

class CDatFieldGlintSet;
class CUtlArray;
class CDatFieldImgSet;
class CUsrGlintList;
class CUsrImg;
class CUsrImgList;
class CtlThumbnailViewer;
class IImgSelHost;
class IPictureBar;

// The pictures of one item in the listing and inventory editors: its standard
// pictures and its Glintline pictures in one thumbnail viewer (Glintline keys carry
// "z:"), taken from the picture bar ("Add", or a drag from either album), from the
// file dialog ("Browse..."), or from files dropped from the desktop; "Delete" takes
// the selected ones out of the item. The site's limit holds for the two kinds
// together, with one more picture where the site grants it to listings without a hit
// counter; the Glintline pictures have a limit of their own (AcceptGlint).
//
// Files from outside are imported only when every one of them decodes as a JPG or
// PNG picture. Pictures the libraries no longer hold stay in the item's sets, unseen.
class CtlImgSel : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kLimitReached =
      QStringLiteral("Site maximum number of images reached.  Cannot insert image.");
  static inline const QString kTrashFormat = QStringLiteral("KyOleFormatImgToTrash");
  static inline const QString kTrashText = QStringLiteral("to_trash");

  explicit CtlImgSel(QWidget* parent = nullptr);
  ~CtlImgSel() override;

  // Keeps the sets (the item owns them), the limit (-1 none), the extra-picture flag
  // and the host batch editor (frmParent when it is one); shows the pictures of the
  // sets that the libraries hold, the Glintline ones first.
  void Init(std::shared_ptr<CDatFieldImgSet> imgSet, int intMaxImages, bool bExtraImageForCounter, QWidget* frmParent,
            std::shared_ptr<CDatFieldGlintSet> glintSet);
  // A change of site: the new limit and flag; warns when the item holds too many.
  void CheckMaxImages(int intMaxImages, bool bExtraImageForCounter);
  int AcceptGlint() const { return m_acceptGlint; }
  void setAcceptGlint(int n) { m_acceptGlint = n; }
  void ClearGlints();
  // Standard and Glintline pictures of the item.
  int ImagesNumber() const;

  // Adds pictures as one operation: false when a refusal stopped it (the pictures
  // before the refused one stay added).
  bool AddImages(const std::vector<std::shared_ptr<CUsrImg>>& images, bool glint);

  // ----- the buttons' and the viewer's work (public for the hosts and the tests)
  void AddFromPictureBar();
  void Browse();
  void DeleteSelected();
  void ImagesDroppedOLE(const QMimeData* data);
  // The effect a drag over the viewer is offered (CtlThumbnailViewer's codes).
  qint32 DragEffect(const QMimeData* data) const;
  // The data of a drag out of the viewer: to the trash.
  static void FillDragOutData(QMimeData* data, qint32* allowedEffects);

  // The picture bar; by default the process's (IPictureBar::current()).
  void setPictureBar(IPictureBar* bar) { m_bar = bar; }

  CtlThumbnailViewer* ImageViewer() const { return m_viewer; }
  QPushButton* addButton() const { return m_cmdAdd; }
  QPushButton* browseButton() const { return m_cmdBrowse; }
  QPushButton* deleteButton() const { return m_cmdDelete; }
  QGroupBox* frame() const { return m_frame; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  IPictureBar* bar() const;
  bool extraApplies() const;
  bool mayAdd() const;
  bool addOne(const std::shared_ptr<CUsrImg>& image, bool glint);
  void onImageDeleted(CUsrImg* img);
  static std::vector<std::shared_ptr<CUsrImg>> picturesOf(const CUtlArray& array);
  void layoutChildren();

  std::shared_ptr<CDatFieldImgSet> m_imgSet;
  std::shared_ptr<CDatFieldGlintSet> m_glintSet;
  std::shared_ptr<CUsrImgList> m_images;
  std::shared_ptr<CUsrGlintList> m_glints;
  QMetaObject::Connection m_deletedConnection;
  int m_maxImages = -1;
  bool m_extra = false;
  IImgSelHost* m_host = nullptr;
  int m_acceptGlint = 100;
  IPictureBar* m_bar = nullptr;

  QGroupBox* m_frame = nullptr;
  QPushButton* m_cmdAdd = nullptr;
  QPushButton* m_cmdBrowse = nullptr;
  QPushButton* m_cmdDelete = nullptr;
  CtlThumbnailViewer* m_viewer = nullptr;
  InstanceCount mvarCount{"CtlImgSel"};
};

}  // namespace ky
