#include "windows/frmNotifier.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "app/CKyApp.h"
#include "app/KyGlobals.h"
#include "controls/MessageWindow.h"
#include "shell/IHtmlView.h"
#include "windows/NotifierTexts.h"

namespace ky {
namespace {

using T = NotifierTexts;

const QString kCrLf = QStringLiteral("\r\n");

QString rootDir() { return KyGlobals::KyApp().RootDir(); }

// The plain formatting tags written with the given brackets become tags; the
// brackets of anything else were escaped already and stay text.
QString restoreFormatting(const QString& escaped, const QString& lt, const QString& gt) {
  const QRegularExpression tag(QRegularExpression::escape(lt) + QStringLiteral("(/?(?:b|i|u|br|p))") +
                                   QRegularExpression::escape(gt),
                               QRegularExpression::CaseInsensitiveOption);
  return QString(escaped).replace(tag, QStringLiteral("<\\1>"));
}

// The placeholders a text may hold once it is escaped: the root folder, and the
// brackets of the formatting tags; a placeholder bracket around anything else
// shows as a bracket.
QString expandPlaceholders(const QString& escaped) {
  QString s = restoreFormatting(escaped, T::kLtMark, T::kGtMark);
  s.replace(T::kRootMark, rootDir().toHtmlEscaped());
  s.replace(T::kLtMark, QStringLiteral("&lt;"));
  s.replace(T::kGtMark, QStringLiteral("&gt;"));
  return s;
}

QPointer<frmNotifier>& sharedWindow() {
  static QPointer<frmNotifier> w;
  return w;
}

void deleteShared() { delete sharedWindow().data(); }

}  // namespace

frmNotifier::frmNotifier(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmNotifier"));
  setWindowTitle(T::kCaption);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  m_view = IHtmlView::create(this);
  m_view->widget()->setObjectName(QStringLiteral("DHTMLEdit1"));
  layout->addWidget(m_view->widget(), 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_ok = new QPushButton(T::kOk, this);
  m_ok->setObjectName(QStringLiteral("cmdOK"));
  m_ok->setDefault(true);
  buttons->addWidget(m_ok);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  // OK is the default and the cancel button: Enter, Escape and OK all hide the window.
  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
  setFixedSize(520, 380);
}

frmNotifier::~frmNotifier() = default;

frmNotifier& frmNotifier::shared() {
  if (!sharedWindow()) {
    sharedWindow() = new frmNotifier;
    qAddPostRoutine(deleteShared);
  }
  return *sharedWindow();
}

void frmNotifier::installAsMessageWindow() {
  MessageWindow::setDisplay([](const QString& text) { shared().DisplayMessage(text, true, QString(), false); });
}

void frmNotifier::DisplayMessage(const QString& msg, bool showMsg, const QString& alert, bool showAlert) {
  m_view->setHtml(Prepare(msg, showMsg, alert, showAlert));
  m_ok->setFocus();
  exec();
}

QString frmNotifier::Prepare(const QString& msg, bool showMsg, const QString& alert, bool showAlert) {
  if (showAlert) {
    return T::kPageHead + CRVAlertPrepare(alert) + QStringLiteral("<br>") + (showMsg ? MessagePrepare(msg) : QString()) +
           T::kPageEnd;
  }
  if (!showMsg) return QString();
  return T::kPageHead + MessagePrepare(msg) + T::kPageEnd;
}

QString frmNotifier::MessagePrepare(const QString& msg) {
  const QString icon = (rootDir() + QLatin1Char('/') + T::kErrorIcon).toHtmlEscaped();
  // Escaped first, so that the blanks FixIndent turns into entities are the only
  // entities of the text; escaping leaves the blanks alone.
  QString text = FixIndent(QString(msg).replace(QLatin1Char('\n'), kCrLf).replace(QStringLiteral("\r\r\n"), kCrLf)
                               .toHtmlEscaped());
  text.replace(kCrLf, QStringLiteral("<br>"));
  text = expandPlaceholders(text);
  QString page = T::kMessageTemplate;
  page.replace(T::kErrorIconMark, icon);
  // The message goes in last, so that a placeholder written in it stays as text.
  page.replace(T::kMessageMark, text);
  return page;
}

QString frmNotifier::CRVAlertPrepare(const QString& alert) {
  const QString icon = (rootDir() + QLatin1Char('/') + T::kAlertIcon).toHtmlEscaped();
  const QString url = KyGlobals::BuildURL(T::kAlertPage).toHtmlEscaped();
  QString text = restoreFormatting(alert.toHtmlEscaped(), QStringLiteral("&lt;"), QStringLiteral("&gt;"));
  text = expandPlaceholders(text);
  QString page = T::kAlertTemplate;
  page.replace(T::kAlertIconMark, icon);
  page.replace(T::kAlertUrlMark, url);
  page.replace(T::kMarketingMark, text);
  return page;
}

QString frmNotifier::FixIndent(const QString& text) {
  QStringList lines = text.split(kCrLf);
  for (QString& line : lines) line = IndentLine(line);
  return lines.join(kCrLf);
}

QString frmNotifier::IndentLine(const QString& line) {
  qsizetype start = 0;
  while (start < line.size() && line.at(start) == QLatin1Char(' ')) ++start;
  qsizetype end = line.size();
  while (end > start && line.at(end - 1) == QLatin1Char(' ')) --end;
  const qsizetype n = line.size() - (end - start);
  if (n == 0) return line;
  return QStringLiteral("&nbsp;").repeated(n) + line.mid(start);
}

}  // namespace ky
