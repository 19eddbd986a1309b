#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "foundation/base/InstanceRegistry.h"
#include "shell/IThumbnailSorter.h"
#include "shell/frmImagePreview.h"

class QDialog;
class QHBoxLayout;
class QLabel;
class QMimeData;
class QToolButton;
class QTreeView;
class QVBoxLayout;

namespace ky {

class AlbumNamesModel;
class CUtlArray;
class CtlThumbnailViewer;

// What the picture album and the Glintline album share: the two view toggles, the
// names views (a tree view over an AlbumNamesModel) and thumbnail views they make,
// the preview with its "could be deleted soon" label under it, the window that shows
// one picture, the drag data, and the texts of sizes and service dates.
//
// Layout, left to right: what the album puts first (the folders), the frame with the
// toggles and buttons, the album's views, the preview.
class AlbumBase : public QWidget, public IThumbnailSorter {
  Q_OBJECT

 public:
  // View modes.
  static constexpr int kNamesMode = 0;
  static constexpr int kThumbMode = 1;
  static inline const QString kOldCaption = QStringLiteral("Image could be deleted soon!");

  explicit AlbumBase(QWidget* parent = nullptr);
  ~AlbumBase() override;

  int viewMode() const { return m_mode; }
  // As the toggles do.
  void setViewMode(int mode);

  QToolButton* thumbViewToggle() const { return m_thumbToggle; }
  QToolButton* nameViewToggle() const { return m_namesToggle; }
  QLabel* preview() const { return m_preview; }
  QLabel* labelOld() const { return m_labelOld; }
  // The file the preview shows, empty when none.
  QString previewFile() const { return m_previewFile; }
  // The window that shows one picture (made on first use, kept).
  frmImagePreview* pictureWindow() const { return m_pictureWindow; }

  // ----- texts
  // bytes / 1024 to the nearest whole number (halves to the even one) and " KB".
  static QString SizeText(qint64 bytes);
  // The Glintline size: as SizeText above 1024 bytes, else "1 KB".
  static QString GlintSizeText(qint64 bytes);
  // A service time (Unix seconds) as the service's day "yyyy-MM-dd": 7 hours behind
  // universal time when summer is true, else 8; empty for 0.
  static QString ServiceDateText(qint64 unixSeconds, bool summer);
  // ServiceDateText with the season of today.
  static QString ServiceDateText(qint64 unixSeconds);
  // The last-viewed time before which a picture counts as old.
  static qint64 OldThreshold(qint64 nowUnix, qint64 expireDays);
  static bool IsOld(qint64 lastViewed, qint64 threshold) { return lastViewed > 0 && lastViewed < threshold; }
  // A half-even rounding of a / b for b > 0.
  static qint64 RoundedQuotient(qint64 a, qint64 b);

 protected:
  // A names view over model: report style, several rows selectable, sortable by the
  // album, dragging out; the viewport takes drops through the album's filter.
  QTreeView* makeNamesView(AlbumNamesModel* model, QWidget* parent);
  // A thumbnail view with the albums' settings, ordered by this album.
  CtlThumbnailViewer* makeThumbView(QWidget* parent);
  // The keys of the selected rows, in row order.
  static QStringList selectedRowKeys(const QTreeView* view, const AlbumNamesModel* model);
  // Exactly the rows of these keys become selected, without selection signals.
  static void selectRowKeys(QTreeView* view, const AlbumNamesModel* model, const CUtlArray& keys);
  // The width of the fourth column: what the first three leave.
  static void fitColumns(QTreeView* view);

  // The preview shows file; LabelOld goes under it, shown when old.
  void showPreview(const QString& file, bool old);
  void clearPreview();
  // Shows one picture in the picture window.
  void showPicture(const QString& file, const QString& title);
  // Puts the drag payload of text under formatName into data.
  static void fillDragData(QMimeData* data, const QString& formatName, const QString& text);

  // The mode changed; the album shows and hides its views.
  virtual void modeChanged() = 0;
  // A double-click on the preview.
  virtual void previewActivated() {}

  bool eventFilter(QObject* watched, QEvent* event) override;

  QHBoxLayout* m_row = nullptr;
  QVBoxLayout* m_frameLayout = nullptr;
  QWidget* m_viewFrame = nullptr;
  QWidget* m_content = nullptr;
  QHBoxLayout* m_contentLayout = nullptr;

 private:
  void markToggles();

  int m_mode = kNamesMode;
  QToolButton* m_thumbToggle = nullptr;
  QToolButton* m_namesToggle = nullptr;
  QWidget* m_previewColumn = nullptr;
  QLabel* m_preview = nullptr;
  QLabel* m_labelOld = nullptr;
  QString m_previewFile;
  QPointer<frmImagePreview> m_pictureWindow;
  InstanceCount mvarCount{"AlbumBase"};
};

}  // namespace ky
