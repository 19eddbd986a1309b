/*
 * Shows the application's counters as thumbnails and returns the one picked. Choose works with
 * counter numbers; ChooseForSite wraps it for callers that work with positions in the counter
 * list, and installAsSiteCounterChooser registers that with CtlSite. One dialog object is kept and
 * shown again: accept or reject leaves the result in m_selection, Choose returns it after exec,
 * and -1 stands for no choice. The thumbnails are loaded once, in the constructor, so the counter
 * list has to be filled before that.
 */
#include "controls/frmCounterChooser.h"

#include <algorithm>
#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <cmath>

#include "app/AppMembers.h"
#include "app/CGblCounter.h"
#include "app/CGblCounterList.h"
#include "app/CKyApp.h"
#include "app/KyGlobals.h"
// CtlSite.h needs the template chooser whole.
#include "controls/frmTemplateChooser.h"
#include "controls/CtlSite.h"
#include "shell/CtlThumbnailViewer.h"

namespace ky {
namespace {

// 1440 twips make an inch, so 5250 twips are 350 pixels at 96 dpi, which is also the fallback when
// the widget reports no resolution.
int px(const QWidget* w, int twips) {
  const int dpi = w->logicalDpiX();
  return int(std::lround(twips * (dpi > 0 ? dpi : 96) / 1440.0));
}

// The counters in list order; the list keeps them by number, with gaps.
std::vector<std::shared_ptr<CGblCounter>> counters() {
  std::vector<std::shared_ptr<CGblCounter>> out;
  if (auto list = KyGlobals::KyApp().memberAs<CGblCounterList>(AppMember::CounterList))
    for (const auto& c : list->Counters())
      if (c) out.push_back(c);
  return out;
}

}  // namespace

frmCounterChooser::frmCounterChooser(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmCounterChooser"));
  setWindowTitle(QStringLiteral("Counter Chooser"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  m_viewer = new CtlThumbnailViewer(this);
  m_viewer->setObjectName(QStringLiteral("ImageViewer"));
  m_viewer->setNumImagesX(2);
  m_viewer->setNumImagesY(0);
  m_viewer->setImageWidth(px(this, 5250));
  m_viewer->setImageHeight(px(this, 1125));
  m_viewer->setAddCaptions(true);
  m_viewer->setSelectorType(1);
  m_viewer->setShowSelector(true);
  m_viewer->setAutoScroll(true);
  m_viewer->setOLEDrop(0);
  m_viewer->setAllowDrag(false);
  m_viewer->setAllowRedShape(false);
  m_viewer->setScaleImages(false);
  m_viewer->setShowAddedImage(false);
  m_label = new QLabel(QStringLiteral("Click the button below the template you prefer, then select OK."), this);
  m_ok = new QPushButton(QStringLiteral("OK"), this);
  m_ok->setObjectName(QStringLiteral("cmdOK"));
  m_ok->setDefault(true);
  m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_cancel->setObjectName(QStringLiteral("cmdCancel"));
  connect(m_ok, &QPushButton::clicked, this, &frmCounterChooser::accept);
  connect(m_cancel, &QPushButton::clicked, this, &frmCounterChooser::reject);
  fill();
  resize(px(this, 12000), px(this, 6000));
}

frmCounterChooser::~frmCounterChooser() = default;

void frmCounterChooser::fill() {
  m_viewer->GroupStartAddImage();
  for (const auto& c : counters()) m_viewer->addImage(c.get());
  m_viewer->GroupEndAddImage();
}

void frmCounterChooser::accept() {
  const auto keys = m_viewer->GetSelectedKeys();
  bool ok = false;
  // ok stays false without a selected key and turns out false for a key that is not a number; OK
  // then gives -1, the same as Cancel.
  const int n = keys && keys->count() > 0 ? keys->item(0).toString().toInt(&ok) : -1;
  m_selection = ok ? n : -1;
  QDialog::accept();
}

void frmCounterChooser::reject() {
  m_viewer->ClearSelections();
  m_selection = -1;
  QDialog::reject();
}

void frmCounterChooser::closeEvent(QCloseEvent* event) {
  // Hidden, not closed: the window is kept for the next choice.
  event->ignore();
  reject();
}

int frmCounterChooser::Choose(int currentNumber) {
  // accept leaves the last selection in the viewer, so it is cleared before the current counter is
  // marked.
  m_viewer->ClearSelections();
  if (currentNumber >= 0) m_viewer->SetSelectedKeys(QStringList{QString::number(currentNumber)});
  m_selection = -1;
  exec();
  return m_selection;
}

int frmCounterChooser::ChooseForSite(int currentIndex) {
  // One snapshot serves both directions. With counters numbered 0, 2 and 5, position 1 opens the
  // dialog with number 2 marked, and a pick of 5 returns position 2.
  const auto list = counters();
  const int current = currentIndex >= 0 && currentIndex < int(list.size()) ? list[size_t(currentIndex)]->num() : -1;
  const int chosen = Choose(current);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]->num() == chosen) return int(i);
  return -1;
}

void frmCounterChooser::installAsSiteCounterChooser(QWidget* mainWindow) {
  if (!mainWindow) {
    CtlSite::setCounterChooser({});
    return;
  }
  // The dialog belongs to mainWindow and is destroyed with it; the QPointer then turns null and
  // the callback answers -1 rather than use a deleted object.
  QPointer<frmCounterChooser> chooser(new frmCounterChooser(mainWindow));
  CtlSite::setCounterChooser([chooser](int currentIndex) { return chooser ? chooser->ChooseForSite(currentIndex) : -1; });
}

void frmCounterChooser::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (isMinimized()) return;
  const int minW = px(this, 9000), minH = px(this, 3000);
  if (width() < minW || height() < minH) {
    // This resize brings another resize event, and that one, now at the minimum of 600 by 200
    // pixels at 96 dpi or above it, does the layout.
    resize(std::max(width(), minW), std::max(height(), minH));
    return;
  }
  // At 96 dpi a window of 800 by 400 gives the viewer 753 by 320 pixels; the label and buttons
  // take the strip below it.
  const int w = width() - px(this, 700);
  const int h = height() - px(this, 1200);
  if (w >= 0 && h >= 0) m_viewer->setGeometry(px(this, 240), px(this, 120), w, h);
  const int below = m_viewer->geometry().bottom() + px(this, 100);
  m_label->setGeometry(px(this, 240), below, m_label->sizeHint().width(), m_label->sizeHint().height());
  const int bw = m_ok->sizeHint().width();
  m_cancel->setGeometry(m_viewer->geometry().right() - bw, below, bw, m_cancel->sizeHint().height());
  m_ok->setGeometry(m_cancel->x() - bw - px(this, 120), below, bw, m_ok->sizeHint().height());
}

}  // namespace ky
