#include "shell/frmMainMDI.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QSessionManager>
#include <cmath>
#include <optional>

#include "app/CKyAppCfg.h"
#include "shell/ShellHooks.h"
#include "shell/ShellMessages.h"

namespace ky {
namespace {

constexpr int kTwipsPerPixel = 15;

// A stored number in twips as pixels; none for an empty or unreadable text.
std::optional<int> pixelsOf(const QString& text, bool* broken) {
  if (text.isEmpty()) return std::nullopt;
  bool ok = false;
  const float v = text.toFloat(&ok);
  if (!ok || !std::isfinite(v)) {
    *broken = true;
    return std::nullopt;
  }
  return static_cast<int>(std::lrint(v / kTwipsPerPixel));
}

QString twipsText(int pixels) { return QString::number(static_cast<float>(pixels * kTwipsPerPixel)); }

}  // namespace

frmMainMDI::frmMainMDI(std::shared_ptr<CKyAppCfg> cfg, QWidget* parent)
    : QMainWindow(parent), m_cfg(std::move(cfg)) {
  setObjectName(kFormName);
  setWindowTitle(QStringLiteral("Quendal Pro"));
  m_area = new QMdiArea(this);
  m_area->setObjectName(QStringLiteral("mdiArea"));
  setCentralWidget(m_area);
  m_registry.setMdiArea(m_area);
  resize(1024, 720);
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(gui, &QGuiApplication::commitDataRequest, this, &frmMainMDI::commitData, Qt::DirectConnection);
}

frmMainMDI::~frmMainMDI() = default;

void frmMainMDI::ShowMainWindow() {
  if (!m_loaded) Load();
  if (m_restoreMaximised)
    showMaximized();
  else
    showNormal();
}

void frmMainMDI::Load() {
  m_loaded = true;
  RestoreWindowState();
  m_initialising = false;
  ShellHooks::instance().SetKeyboardHook(true, m_area);
  ShellHooks::instance().SetMenuHook(true);
  emit loadedStep();
}

void frmMainMDI::RestoreWindowState() {
  m_restoreMaximised = true;
  if (!m_cfg) return;
  bool broken = false;
  const auto h = pixelsOf(m_cfg->WindowState(kFormName, QStringLiteral("Height")), &broken);
  const auto l = pixelsOf(m_cfg->WindowState(kFormName, QStringLiteral("Left")), &broken);
  const auto t = pixelsOf(m_cfg->WindowState(kFormName, QStringLiteral("Top")), &broken);
  const auto w = pixelsOf(m_cfg->WindowState(kFormName, QStringLiteral("Width")), &broken);
  if (broken) return;  // a damaged state leaves the window maximised
  QRect g = geometry();
  if (h && *h > 0) g.setHeight(*h);
  if (l) g.moveLeft(*l);
  if (t) g.moveTop(*t);
  if (w && *w > 0) g.setWidth(*w);
  setGeometry(g);
  const QString state = m_cfg->WindowState(kFormName, QStringLiteral("WindowState"));
  m_restoreMaximised = state.isEmpty() || state == QLatin1String("2");
  const QString album = m_cfg->AlbumSize(kFormName, QStringLiteral("AlbumSize"));
  if (!album.isEmpty()) {
    bool ok = false;
    const float v = album.toFloat(&ok);
    if (ok && std::isfinite(v) && v >= 0 && v < 1e7f) m_albumSize = static_cast<int>(v);
  }
}

void frmMainMDI::SaveWindowState() {
  if (!m_cfg) return;
  const int state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
  m_cfg->setWindowState(kFormName, QStringLiteral("WindowState"), QString::number(state));
  if (state == 0) {
    const QRect g = geometry();
    m_cfg->setWindowState(kFormName, QStringLiteral("Height"), twipsText(g.height()));
    m_cfg->setWindowState(kFormName, QStringLiteral("Left"), twipsText(g.left()));
    m_cfg->setWindowState(kFormName, QStringLiteral("Top"), twipsText(g.top()));
    m_cfg->setWindowState(kFormName, QStringLiteral("Width"), twipsText(g.width()));
  }
  m_cfg->setAlbumSize(kFormName, QStringLiteral("AlbumSize"), QString::number(m_albumSize));
}

void frmMainMDI::NotifyError(const QString& msg) {
  ShellMessages::ask(QStringLiteral("QdPro"), msg, ShellMessages::Buttons::Ok, ShellMessages::Icon::Information,
                     ShellMessages::Answer::Ok);
}

bool frmMainMDI::requestClose(CloseReason reason) {
  m_pendingReason = reason;
  const bool done = close();
  m_pendingReason = CloseReason::Program;
  return done;
}

bool frmMainMDI::SessionEnding() {
  const bool refused = m_registry.CancelExit(true);
  SaveWindowState();
  return !refused;
}

void frmMainMDI::commitData(QSessionManager& manager) {
  if (!manager.allowsInteraction()) {
    // Nobody may be asked: store what can be stored and let the session go on.
    SaveWindowState();
    return;
  }
  const bool mayEnd = SessionEnding();
  manager.release();
  if (!mayEnd) manager.cancel();
}

void frmMainMDI::closeEvent(QCloseEvent* event) {
  // The window system's close box is the user's closing.
  const CloseReason reason = event->spontaneous() ? CloseReason::User : m_pendingReason;
  if (reason != CloseReason::Program && m_registry.CancelExit(true)) {
    SaveWindowState();
    event->ignore();
    return;
  }
  SaveWindowState();
  event->accept();
  emit closed();
}

}  // namespace ky
