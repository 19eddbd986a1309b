#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "controls/IHtmlEditView.h"

class QPushButton;

namespace ky {

class DHTMLEditor;

// The "HTML Description" window of the item editors: shows a description in the
// HTML editor and, on OK, hands back the edited HTML without the body tags the
// window put around it.
class frmHTMLEdit : public QDialog {
  Q_OBJECT
 public:
  // A text without a body element gets one around it.
  static QString WrapBody(const QString& html);
  // The editor's result, trimmed, without a "<body>"..."</body>" pair around it.
  static QString UnwrapBody(const QString& html);

  explicit frmHTMLEdit(QWidget* parent = nullptr, std::unique_ptr<IHtmlEditView> view = {});
  ~frmHTMLEdit() override;

  // Puts the description into the editor and shows the window modally.
  void Init(const QString& html);
  // Puts the description into the editor (what Init does before it shows the window).
  void Load(const QString& html);

  bool OKPressed() const { return okPressed_; }
  bool OKRead() const { return okRead_; }
  QString HTMLText() const { return htmlText_; }
  DHTMLEditor* editor() const { return editor_; }

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void okClicked();
  bool processingOk() const { return okPressed_ && !okRead_; }

  DHTMLEditor* editor_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QString htmlText_;
  bool okPressed_ = false;
  bool okRead_ = false;
};

}  // namespace ky
