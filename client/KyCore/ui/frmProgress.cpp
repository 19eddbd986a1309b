/*
 * Shows loading progress in a small frameless window. Steps arrive through direct calls to
 * Increase or through the application's IncreseProgressBar signal, gather in m_pending and move
 * the bar once there are more than 10. Pending events are run after each move, so the window can
 * repaint while the caller is still busy.
 */
#include "ui/frmProgress.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <cmath>

#include "app/CKyApp.h"
#include "app/KyGlobals.h"
#include "ui/Twips.h"

namespace ky {

frmProgress::frmProgress(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmProgress"));
  setWindowTitle(QStringLiteral("Quendal Pro"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(twips(5115), twips(855));

  m_progress = new QProgressBar(this);
  m_progress->setObjectName(QStringLiteral("progress"));
  m_progress->setGeometry(twips(120), twips(120), twips(4932), twips(252));
  m_progress->setTextVisible(false);
  m_progress->setRange(0, 100);
  m_progress->setValue(0);
  m_progress->setFocusPolicy(Qt::NoFocus);

  m_label = new QLabel(QStringLiteral("Label1"), this);
  m_label->setObjectName(QStringLiteral("label"));
  m_label->setGeometry(twips(120), twips(480), twips(4932), twips(372));
  m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  m_label->setCursor(Qt::WaitCursor);

  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

frmProgress::~frmProgress() = default;

void frmProgress::init(bool bForce) {
  CKyApp& app = KyGlobals::KyApp();
  if (!bForce && !app.isInitializing()) return;
  // A second init must not connect again, or each signal would be counted twice. With this window
  // as the context object, Qt drops the connection when the window is destroyed.
  if (!m_appEvents)
    m_appEvents = connect(&app, &CKyApp::IncreseProgressBar, this, [this](int nindex) {
      Increase(nindex);
      QCoreApplication::processEvents();
    });
  show();
  m_progress->setValue(0);
  QCoreApplication::processEvents();
}

void frmProgress::setText(const QString& text) { m_label->setText(text); }

void frmProgress::setMax(float max) {
  m_max = max;
  // The bar takes whole numbers, while m_max keeps the fraction for the comparison in Increase.
  m_progress->setMaximum(static_cast<int>(std::nearbyint(max)));
}

int frmProgress::Max() const { return static_cast<int>(std::nearbyint(m_max)); }

int frmProgress::value() const { return m_progress->value(); }

void frmProgress::Increase(int contor) {
  m_pending += contor;
  if (m_pending <= 10) return;
  // With a maximum of 100 and the bar at 95, 11 pending steps would give 106, so the bar goes to
  // 100 instead.
  if (static_cast<float>(m_progress->value() + m_pending) <= m_max) {
    m_progress->setValue(m_progress->value() + m_pending);
    m_pending = 0;
  } else {
    m_progress->setValue(m_progress->maximum());
  }
  m_progress->repaint();
  QCoreApplication::processEvents();
}

}  // namespace ky
