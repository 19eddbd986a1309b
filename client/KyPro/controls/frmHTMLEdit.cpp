/*
 * Edits one HTML description in a modal window. Load wraps the text in body tags and gives it to
 * the editor; OK asks the editor to finish through LostFocus, and the callback reads the text,
 * unwraps it and closes the window. Until that callback has run, processingOk keeps Cancel and the
 * close box from ending the window.
 */
#include "controls/frmHTMLEdit.h"

#include <QCloseEvent>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

#include "controls/DHTMLEditor.h"
#include "ui/Twips.h"

namespace ky {

QString frmHTMLEdit::WrapBody(const QString& html) {
  const QString lower = html.toLower();
  const qsizetype open = lower.indexOf(QLatin1String("<body"));
  if (open >= 0 && lower.indexOf(QLatin1String("</body"), open + 5) >= 0) return html;
  return QStringLiteral("<BODY>") + html + QStringLiteral("</BODY>");
}

QString frmHTMLEdit::UnwrapBody(const QString& html) {
  const QString text = html.trimmed();
  const QString lower = text.toLower();
  // The two tags are 6 and 7 characters long, so a text of 13 is an empty pair and gives "". A
  // body tag with attributes does not match and stays.
  if (text.size() > 12 && lower.startsWith(QLatin1String("<body>")) && lower.endsWith(QLatin1String("</body>")))
    return text.mid(6, text.size() - 13);
  return text;
}

frmHTMLEdit::frmHTMLEdit(QWidget* parent, std::unique_ptr<IHtmlEditView> view) : QDialog(parent) {
  setObjectName(QStringLiteral("frmHTMLEdit"));
  setWindowTitle(QStringLiteral("HTML Description"));
  setModal(true);
  editor_ = new DHTMLEditor(this, std::move(view));
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("OK"));
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("Cancel"));
  ok_->setAutoDefault(false);
  cancel_->setAutoDefault(false);
  connect(ok_, &QPushButton::clicked, this, &frmHTMLEdit::okClicked);
  connect(cancel_, &QPushButton::clicked, this, &frmHTMLEdit::reject);
  resize(twips(12000), twips(9000));
}

frmHTMLEdit::~frmHTMLEdit() = default;

void frmHTMLEdit::Load(const QString& html) {
  // Until OK has been read, HTMLText gives this wrapped text; OKRead tells the two apart.
  htmlText_ = WrapBody(html);
  editor_->setText(htmlText_);
}

void frmHTMLEdit::Init(const QString& html) {
  Load(html);
  exec();
}

void frmHTMLEdit::okClicked() {
  if (okPressed_) return;
  okPressed_ = true;
  ok_->setEnabled(false);
  cancel_->setEnabled(false);
  // The window may be gone by the time the editor answers; the QPointer is then null and the
  // callback does nothing.
  QPointer<frmHTMLEdit> self(this);
  editor_->LostFocus([self] {
    if (!self) return;
    self->htmlText_ = UnwrapBody(self->editor_->Text());
    self->okRead_ = true;
    self->hide();
    self->done(QDialog::Accepted);
  });
}

void frmHTMLEdit::reject() {
  if (processingOk()) return;  // the result is on its way
  QDialog::reject();
}

void frmHTMLEdit::closeEvent(QCloseEvent* event) {
  if (processingOk()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void frmHTMLEdit::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int w = width();
  const int h = height();
  const int margin = twips(120);
  editor_->setGeometry(margin, margin, std::max(0, w - twips(240)), std::max(0, h - twips(1050)));
  const int buttonW = twips(1215);
  const int buttonH = twips(375);
  const int top = editor_->geometry().y() + editor_->height() + margin;
  const int okLeft = std::max(0, w / 2 - twips(1365));
  // OK ends 150 twips left of the middle and Cancel starts 120 right of it; in a narrow window OK
  // stops at the left edge and Cancel is pushed up against it.
  int cancelLeft = w / 2 + twips(120);
  if (cancelLeft < okLeft + buttonW) cancelLeft = okLeft + buttonW;
  ok_->setGeometry(okLeft, top, buttonW, buttonH);
  cancel_->setGeometry(cancelLeft, top, buttonW, buttonH);
}

}  // namespace ky
