#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "foundation/base/InstanceRegistry.h"

class QPushButton;

namespace ky {

class IHtmlView;

// The program's window for messages that need more room than a message box: the
// validation messages of an editor, synchronisation errors, the web service's
// new-mail notice. A fixed-size modal dialog with an HTML view (scripts off, the
// page given as one text) and "OK", which only hides it, so one shared instance
// shows message after message.
//
// Every text put into the page is escaped: a message or a notice from the service
// shows its angle brackets and ampersands as text. The program's own messages may
// ask for the plain formatting tags (b, i, u, br, p, without attributes) by
// writing "%%KY_PRO_LT%%" and "%%KY_PRO_GT%%" for the brackets; the notice text
// may carry those tags with plain brackets. Anything else stays text.
class frmNotifier : public QDialog {
  Q_OBJECT
 public:
  explicit frmNotifier(QWidget* parent = nullptr);
  ~frmNotifier() override;

  // The instance callers share, made on first use and deleted with the application.
  static frmNotifier& shared();
  // Makes the shared window the controls' message window (MessageWindow).
  static void installAsMessageWindow();

  // Shows the page Prepare builds and returns when the user pressed OK.
  void DisplayMessage(const QString& msg, bool showMsg, const QString& alert, bool showAlert);

  // The page: head, notice part and "<br>" when showAlert, message part when
  // showMsg, end. Both flags false give an empty page.
  static QString Prepare(const QString& msg, bool showMsg, const QString& alert, bool showAlert);
  // The message in its framed table under "Warning!", indentation kept, lines as "<br>".
  static QString MessagePrepare(const QString& msg);
  // The notice that new messages wait in Corvenne, with the service's text below it.
  static QString CRVAlertPrepare(const QString& alert);
  // Every line through IndentLine; lines joined again with CR LF.
  static QString FixIndent(const QString& text);
  // Leading and trailing blanks counted together, given back as as many "&nbsp;"
  // before the line without its leading blanks.
  static QString IndentLine(const QString& line);

  IHtmlView* view() const { return m_view.get(); }
  QPushButton* okButton() const { return m_ok; }

 private:
  InstanceCount mvarCount{"frmNotifier"};
  std::unique_ptr<IHtmlView> m_view;
  QPushButton* m_ok = nullptr;
};

}  // namespace ky
