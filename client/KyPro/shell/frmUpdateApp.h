#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QPushButton;

namespace ky {

class FormRegistry;
class IHtmlView;

// The offer of a newer build: the benefits page the service sent, "Start Update..."
// and "Cancel". Starting the update starts the updater as a separate process and
// ends this program without waiting; unsaved work in open windows blocks it first,
// where the caller asks for that check.
class frmUpdateApp : public QDialog {
  Q_OBJECT

 public:
  // What the offer needs of the program; the defaults are the real ones (see the
  // source), the tests replace them.
  struct Services {
    // The open windows, asked without asking the user; none: nothing is open.
    FormRegistry* registry = nullptr;
    QString benefitsFile;
    QString installFolder;
    QString baseUrl;
    QString proxy;
    qint64 processId = 0;
    // Starts the program detached; false when it could not be started.
    std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
    // Ends the process (nothing is saved).
    std::function<void()> endProcess;
  };

  explicit frmUpdateApp(Services services, QWidget* parent = nullptr);
  ~frmUpdateApp() override;

  // The services of the running program (configuration, preferences, process).
  static Services programServices(FormRegistry* registry);

  // checkUnsaved: refuse while windows hold unsaved data; askBefore: check before
  // the window shows (else when Start Update... is pressed).
  void AskIfUpdate(bool checkUnsaved, bool askBefore);
  // True (after the warning) when a registered window holds unsaved data.
  bool RefuseIfUnsaved(bool shortText);
  // Starts the updater and ends the process; returns only when it could not start.
  void StartUpdater();

  IHtmlView* benefitsView() const { return m_view.get(); }
  QPushButton* startButton() const { return m_start; }
  QPushButton* cancelButton() const { return m_cancel; }

  static inline const QString kShortWarning =
      QStringLiteral("You currently have unsaved data.\nPlease close all your windows and try again.");
  static inline const QString kLongWarning = QStringLiteral(
      "You currently have unsaved data. Please close\nall your windows and try updating the application\n"
      "again by choosing the update option under the File menu");

 private:
  void pressStart();

  Services m_services;
  std::unique_ptr<IHtmlView> m_view;
  QPushButton* m_start = nullptr;
  QPushButton* m_cancel = nullptr;
  bool m_unsaved = false;
};

}  // namespace ky
