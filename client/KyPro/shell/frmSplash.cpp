/*
 * Runs one dialog in two roles, the start-up splash and the About window. The constructor builds
 * every widget once; startupInit and helpAbout then show, hide and resize them for their role, and
 * m_aboutMode tells the roles apart: -1 for the splash, 0 or 1 for About with test mode off or on.
 * At start-up, startupInit fixes the earliest closing time, startupMsg logs progress, and
 * startupFinish polls until that time has passed before it runs its continuation. In the About
 * role the dialog runs modally over freshly read memory figures, and pressOk reports a changed
 * tick box to the caller.
 */
#include "shell/frmSplash.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

#include "app/KyGlobals.h"
#include "shell/AppVersion.h"
#include "shell/ShellClock.h"
#include "ui/Twips.h"

namespace ky {
namespace {

// The figures of /proc/meminfo in kilobytes, by name; zero for a missing one.
struct MemoryFigures {
  qint64 totalPhys = 0, availPhys = 0, totalSwap = 0, freeSwap = 0;
};

// A line such as "MemTotal:   16000 kB" is squeezed to single spaces and split, so parts[0] is the
// name with its colon and parts[1] the number. If the file cannot be opened, every figure stays
// zero, which fillMemoryFigures has to allow for.
MemoryFigures readMemoryFigures() {
  MemoryFigures m;
  QFile f(QStringLiteral("/proc/meminfo"));
  if (!f.open(QIODevice::ReadOnly)) return m;
  // Files under /proc report a size of zero, so a loop on atEnd() could stop before the first
  // line; readAll reads until no more data comes.
  for (const QByteArray& line : f.readAll().split('\n')) {
    const QList<QByteArray> parts = line.simplified().split(' ');
    if (parts.size() < 2) continue;
    const qint64 kb = parts[1].toLongLong();
    if (parts[0] == "MemTotal:") m.totalPhys = kb;
    else if (parts[0] == "MemAvailable:") m.availPhys = kb;
    else if (parts[0] == "SwapTotal:") m.totalSwap = kb;
    else if (parts[0] == "SwapFree:") m.freeSwap = kb;
  }
  return m;
}

// The text is placed in rich text unescaped, so it must be valid markup. A click hands the href,
// not the visible text, to browsego.
QLabel* link(const QString& text, QWidget* parent) {
  auto* l = new QLabel(QStringLiteral("<a href=\"ky\">%1</a>").arg(text), parent);
  l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  // Without this a label does not paint its own background, and the palette colour set below would
  // have no effect.
  l->setAutoFillBackground(true);
  QPalette p = l->palette();
  p.setColor(QPalette::Window, QApplication::palette().color(QPalette::HighlightedText));
  l->setPalette(p);
  QObject::connect(l, &QLabel::linkActivated, l, [](const QString& dest) { KyGlobals::browsego(dest); });
  return l;
}

}  // namespace

frmSplash::frmSplash(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmSplash"));
  setWindowTitle(QStringLiteral("Quendal Pro"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  m_logo = new QLabel(QStringLiteral("<b style=\"font-size:20pt; color:#3366cc\">Quendal Pro</b>"), this);
  m_notice = new QLabel(QStringLiteral("Listing software for online auction and market sites."), this);
  m_version = new QLabel(AppVersion::VersionText(), this);
  m_version->setObjectName(QStringLiteral("lblVersion"));
  m_link1 = link(QStringLiteral("Visit the Quendal web site"), this);
  m_link2 = link(QStringLiteral("Sign in to your Quendal account"), this);
  m_progress = new QLabel(QStringLiteral("Progress"), this);
  m_progress->setObjectName(QStringLiteral("lblProgress"));
  m_ok = new QPushButton(QStringLiteral("OK"), this);
  m_testMode = new QCheckBox(QStringLiteral("Test Mode"), this);
  m_memFreeCaption = new QLabel(QStringLiteral("Memory free:"), this);
  m_memFreeValue = new QLabel(this);
  m_memUsedCaption = new QLabel(QStringLiteral("Memory in use: "), this);
  m_memUsedValue = new QLabel(this);
  m_resources = new QLabel(QStringLiteral("System resources:"), this);
  // Neither role shows this label again; helpAbout leaves it out of its list.
  m_resources->hide();
  m_aboutLine = new QFrame(this);
  m_aboutLine->setFrameShape(QFrame::HLine);

  auto* memory = new QGridLayout;
  memory->addWidget(m_memFreeCaption, 0, 0);
  memory->addWidget(m_memFreeValue, 0, 1);
  memory->addWidget(m_memUsedCaption, 1, 0);
  memory->addWidget(m_memUsedValue, 1, 1);
  memory->addWidget(m_resources, 2, 0);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_logo);
  layout->addWidget(m_notice);
  layout->addWidget(m_version);
  layout->addWidget(m_link1);
  layout->addWidget(m_link2);
  layout->addWidget(m_progress);
  layout->addWidget(m_aboutLine);
  layout->addLayout(memory);
  layout->addWidget(m_testMode);
  layout->addWidget(m_ok, 0, Qt::AlignRight);

  connect(m_ok, &QPushButton::clicked, this, &frmSplash::pressOk);
  m_finishTimer.setInterval(kPollMs);
  connect(&m_finishTimer, &QTimer::timeout, this, &frmSplash::checkFinish);
}

frmSplash::~frmSplash() {
  // Override cursors form an application-wide stack, so the flag makes sure that just the one
  // pushed here is popped.
  if (m_busyPointer) QApplication::restoreOverrideCursor();
}

void frmSplash::startupInit() {
  // No frame and no place in the task bar while the program starts.
  setWindowFlags(Qt::SplashScreen);
  m_startupOver = false;
  m_ok->setEnabled(false);
  m_ok->hide();
  for (QWidget* w : {static_cast<QWidget*>(m_memFreeCaption), static_cast<QWidget*>(m_memFreeValue),
                     static_cast<QWidget*>(m_memUsedCaption), static_cast<QWidget*>(m_memUsedValue),
                     static_cast<QWidget*>(m_resources), static_cast<QWidget*>(m_testMode),
                     static_cast<QWidget*>(m_aboutLine)})
    w->hide();
  m_aboutMode = -1;
  m_version->setText(AppVersion::VersionText());
  setMinimumHeight(twips(4290));
  setModal(false);
  // Changing the window flags hides a visible window, so show has to come after it; repaint then
  // draws at once instead of waiting for the event loop.
  show();
  repaint();
  // A repeated call must not push a second wait cursor, since a single one is popped later.
  if (!m_busyPointer) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_busyPointer = true;
  }
  m_minimumEnd = ShellClock::current().now().addSecs(kMinimumSeconds);
  m_progress->hide();
  QCoreApplication::processEvents();
}

void frmSplash::startupMsg(const QString& msg) {
  // The text stays off the splash (its label is hidden); the message goes to the log.
  // Once start-up is over the splash stays closed: the core's later progress
  // messages (a synchronisation) have windows of their own.
  if (!msg.isEmpty()) KyGlobals::KyAppLog(QStringLiteral("Progress: ") + msg);
  if (m_startupOver) return;
  show();
  QCoreApplication::processEvents();
}

void frmSplash::startupFinish(std::function<void()> then) {
  m_then = std::move(then);
  // When the minimum time is already over, the continuation runs inside this call and m_then is
  // empty afterwards, so the timer is not started.
  checkFinish();
  if (m_then) m_finishTimer.start();
}

void frmSplash::checkFinish() {
  // Whole seconds, as the minimum time was fixed.
  const qint64 now = ShellClock::current().now().toSecsSinceEpoch();
  // Both times are cut to whole seconds: with an end of 10:00:05.900 the check passes from
  // 10:00:05.000 on. An invalid end, as before startupInit has run, means no waiting.
  if (m_minimumEnd.isValid() && now < m_minimumEnd.toSecsSinceEpoch()) return;
  m_finishTimer.stop();
  m_startupOver = true;
  if (m_busyPointer) {
    QApplication::restoreOverrideCursor();
    m_busyPointer = false;
  }
  hide();
  // The continuation is taken out of the member before it is called, so it cannot run twice and
  // may itself call startupFinish. The explicit reset is needed because a moved-from std::function
  // need not be empty.
  std::function<void()> then = std::move(m_then);
  m_then = nullptr;
  if (then) then();
}

void frmSplash::helpAbout(bool testMode, const std::function<void(bool)>& setTestMode) {
  try {
    m_setTestMode = setTestMode;
    // This replaces the splash flags and must come before exec, which shows the window again.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    m_ok->setEnabled(true);
    m_ok->show();
    m_ok->setDefault(true);
    setMinimumHeight(twips(5010));
    m_aboutLine->show();
    m_progress->hide();
    for (QWidget* w : {static_cast<QWidget*>(m_memFreeCaption), static_cast<QWidget*>(m_memFreeValue),
                       static_cast<QWidget*>(m_memUsedCaption), static_cast<QWidget*>(m_memUsedValue),
                       static_cast<QWidget*>(m_testMode)})
      w->show();
    m_testMode->setChecked(testMode);
    // Remembers the state at opening, against which pressOk detects a change.
    m_aboutMode = testMode ? 1 : 0;
    m_version->setText(AppVersion::VersionText());
    fillMemoryFigures();
    setModal(true);
    exec();
  } catch (...) {
    // The About window is informative only; a failure leaves it as far as it got.
  }
}

// The figures arrive in kilobytes: the log gets them in bytes, the labels keep kilobytes. With
// 16000 memory and 2000 swap, of which 4000 and 1500 are free, the labels read 5500 K free and
// 12500 K in use, and the logged load is 100 - 400000 / 16000 = 75. A total of zero gives load 0
// instead of a division by zero.
void frmSplash::fillMemoryFigures() {
  const MemoryFigures m = readMemoryFigures();
  const qint64 totalPage = m.totalPhys + m.totalSwap;
  const qint64 availPage = m.availPhys + m.freeSwap;
  KyGlobals::KyAppLog(QStringLiteral("MemStatus:"));
  const std::pair<const char*, qint64> figures[] = {
      {"dwMemoryLoad", m.totalPhys > 0 ? 100 - (100 * m.availPhys) / m.totalPhys : 0},
      {"dwTotalPageFile", totalPage * 1024},
      {"dwAvailPageFile", availPage * 1024},
      {"dwTotalPhys", m.totalPhys * 1024},
      {"dwAvailPhys", m.availPhys * 1024},
  };
  for (const auto& [name, value] : figures) KyGlobals::KyAppLog(QLatin1String(name) + QString::number(value));
  KyGlobals::KyAppLog(QStringLiteral("OSInfo:"));
  KyGlobals::KyAppLog(QStringLiteral("kernelVersion") + QSysInfo::kernelVersion());
  KyGlobals::KyAppLog(QStringLiteral("productName") + QSysInfo::prettyProductName());
  // The page file here is memory and swap together, as the system reports them.
  const qint64 freeK = availPage;
  const qint64 usedK = totalPage - freeK;
  m_memFreeValue->setText(QString::number(freeK) + QStringLiteral(" K"));
  m_memUsedValue->setText(QString::number(usedK) + QStringLiteral(" K"));
}

// The callback runs only when the tick differs from m_aboutMode, which is updated first. It runs
// while helpAbout is still inside exec, with the window already hidden.
void frmSplash::pressOk() {
  if (m_aboutMode != -1) {  // the About form
    hide();
    const bool ticked = m_testMode->isChecked();
    if (ticked && m_aboutMode == 0) {
      m_aboutMode = 1;
      if (m_setTestMode) m_setTestMode(true);
    } else if (!ticked && m_aboutMode == 1) {
      m_aboutMode = 0;
      if (m_setTestMode) m_setTestMode(false);
    }
  }
  accept();
}

}  // namespace ky
