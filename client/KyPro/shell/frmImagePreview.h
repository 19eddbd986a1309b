#pragma once

#include <QDialog>
#include <QSize>
#include <QString>

#include "foundation/base/InstanceRegistry.h"

class QLabel;
class QMenu;
class QPushButton;

namespace ky {

class CUsrImg;

// "The picture": one library picture at full size, or reduced to fit 400 by 500
// pixels, with a "Close" button under it and a pop-up "File" menu ("Close") on the
// picture. The picture album keeps one and reuses it.
class frmImagePreview : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMaxWidth = 400;
  static constexpr int kMaxHeight = 500;

  explicit frmImagePreview(QWidget* parent = nullptr);
  ~frmImagePreview() override;

  // The size a picture of w by h pixels is shown at: itself when it fits the box,
  // else reduced, keeping its shape, to touch the box (halves to the even number).
  static QSize FittedSize(int w, int h);

  // Fills the window with the picture and shows it, modal.
  void Preview(const CUsrImg& image);
  // The same for a picture file of that full size (none: measured from the file).
  void Preview(const QString& file, const QString& name, QSize fullSize = QSize());
  // Fills the window without showing it.
  void prepare(const QString& file, const QString& name, QSize fullSize);

  QLabel* picture() const { return m_picture; }
  QPushButton* closeButton() const { return m_close; }
  QMenu* fileMenu() const { return m_fileMenu; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* m_picture = nullptr;
  QPushButton* m_close = nullptr;
  QMenu* m_fileMenu = nullptr;
  InstanceCount mvarCount{"frmImagePreview"};
};

}  // namespace ky
