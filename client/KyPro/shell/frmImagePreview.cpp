/*
 * Shows one picture in a fixed-size window with a close button under it. Both Preview overloads
 * end in prepare, which reads the file at the size FittedSize gives, lays out the picture and
 * button by hand and fixes the window around them; only then is the window shown. Since prepare
 * sets everything anew, one window can serve picture after picture.
 */
#include "shell/frmImagePreview.h"

#include <algorithm>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <cmath>

#include "listings/CUsrImg.h"
#include "shell/AlbumBase.h"

namespace ky {
namespace {

// A twip is 1/1440 inch, so the result follows the screen's resolution: 100 twips are 7 pixels at
// 96 dpi and 10 at 144. A resolution that is not positive counts as 96.
int px(const QWidget* w, int twips) {
  const int dpi = w->logicalDpiX();
  return int(std::lround(twips * (dpi > 0 ? dpi : 96) / 1440.0));
}

}  // namespace

frmImagePreview::frmImagePreview(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmImagePreview"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  m_picture = new QLabel(this);
  m_picture->setObjectName(QStringLiteral("picture"));
  m_picture->setScaledContents(false);
  // The label has no handler of its own for the right button, so eventFilter watches it and opens
  // the menu.
  m_picture->installEventFilter(this);
  m_close = new QPushButton(QStringLiteral("Close"), this);
  m_close->setObjectName(QStringLiteral("cmdClose"));
  m_close->setDefault(true);
  m_fileMenu = new QMenu(QStringLiteral("File"), this);
  m_fileMenu->setObjectName(QStringLiteral("mnuFile"));
  QAction* close = m_fileMenu->addAction(QStringLiteral("Close"));
  close->setObjectName(QStringLiteral("mnuFileClose"));
  connect(close, &QAction::triggered, this, &QDialog::close);
  connect(m_close, &QPushButton::clicked, this, &QDialog::close);
}

frmImagePreview::~frmImagePreview() = default;

QSize frmImagePreview::FittedSize(int w, int h) {
  // Returning here for a missing side also keeps the divisions below from dividing by zero.
  if (w <= 0 || h <= 0) return QSize(std::max(w, 0), std::max(h, 0));
  if (w <= kMaxWidth && h <= kMaxHeight) return QSize(w, h);
  // height / 500 > width / 400, in whole numbers.
  if (qint64(h) * kMaxWidth > qint64(w) * kMaxHeight)
    return QSize(int(AlbumBase::RoundedQuotient(qint64(w) * kMaxHeight, h)), kMaxHeight);
  // The width is the tighter side here: 800 by 600 becomes 400 by 300. In the branch above, 600 by
  // 1000 becomes 300 by 500. The products are made in 64 bits so that large sides do not overflow.
  return QSize(kMaxWidth, int(AlbumBase::RoundedQuotient(qint64(h) * kMaxWidth, w)));
}

void frmImagePreview::prepare(const QString& file, const QString& name, QSize fullSize) {
  QImageReader reader(file);
  reader.setAutoTransform(true);
  // A caller without a known size gets it from the file through the reader, before the picture
  // itself is decoded.
  if (!fullSize.isValid() || fullSize.isEmpty()) fullSize = reader.size();
  const QSize shown = FittedSize(fullSize.width(), fullSize.height());
  if (shown != fullSize && shown.isValid()) reader.setScaledSize(shown);
  const QImage img = reader.read();
  m_picture->setPixmap(QPixmap::fromImage(img));
  m_picture->setToolTip(name);
  // If the file cannot be read, the window is still laid out, around an empty picture of the
  // expected size.
  const QSize pic = img.isNull() ? shown : img.size();
  m_picture->setGeometry(0, 0, pic.width(), pic.height());

  // The window: the picture and 100 twips beside it, the button 100 twips under it.
  int width = pic.width() + px(this, 100);
  const int buttonHeight = m_close->sizeHint().height();
  int buttonWidth = m_close->sizeHint().width();
  // A button wider than the window is cut to the picture's width: with a picture of 40 pixels at
  // 96 dpi the window is 47 wide and the button 40.
  if (buttonWidth > width) buttonWidth = width - px(this, 100);
  const int buttonTop = pic.height() + px(this, 100);
  width = std::max(width, buttonWidth);
  m_close->setGeometry(width / 2 - buttonWidth / 2 - px(this, 40), buttonTop, buttonWidth, buttonHeight);
  setFixedSize(width, buttonTop + buttonHeight + px(this, 100));
  setWindowTitle(name);
}

void frmImagePreview::Preview(const QString& file, const QString& name, QSize fullSize) {
  prepare(file, name, fullSize);
  // Modal for the user; the caller goes on, so the album can reuse this window.
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
}

void frmImagePreview::Preview(const CUsrImg& image) {
  Preview(image.OrigImagePath(), image.Name(), QSize(image.FullWidth(), image.FullHeight()));
}

// The menu opens on release of the right button, and that event ends here; the rest goes on to the
// dialog.
bool frmImagePreview::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_picture && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    m_fileMenu->popup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace ky
