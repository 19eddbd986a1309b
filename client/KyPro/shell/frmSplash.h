#pragma once

#include <QDateTime>
#include <QDialog>
#include <QTimer>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

namespace ky {

// The splash window of start-up, which doubles as the About window. At start-up it
// shows for at least five seconds: startupFinish does not block, it waits on a
// timer with the event loop running and then goes on with the rest of start-up.
class frmSplash : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMinimumSeconds = 5;
  static constexpr int kPollMs = 300;

  explicit frmSplash(QWidget* owner = nullptr);
  ~frmSplash() override;

  // The start-up form: shows the window (not modal), sets the busy pointer and fixes
  // the earliest end of the splash at five seconds from now.
  void startupInit();
  // A progress message of the core: brings the splash up again.
  void startupMsg(const QString& msg);
  // Calls `then` once the five seconds are over (compared in whole seconds), after
  // restoring the pointer and closing the splash; at once when they are over.
  void startupFinish(std::function<void()> then);
  // The About form, shown modally: memory figures and the test-mode box, whose
  // change the OK button applies through `setTestMode`.
  void helpAbout(bool testMode, const std::function<void(bool)>& setTestMode);

  // -1 in the start-up form, else the test-mode state the About form opened with.
  int aboutMode() const { return m_aboutMode; }
  QDateTime minimumEnd() const { return m_minimumEnd; }
  bool finishing() const { return m_finishTimer.isActive(); }
  QLabel* versionLabel() const { return m_version; }
  QLabel* progressLabel() const { return m_progress; }
  QCheckBox* testModeBox() const { return m_testMode; }
  QPushButton* okButton() const { return m_ok; }
  QLabel* memoryFreeValue() const { return m_memFreeValue; }
  QLabel* memoryUsedValue() const { return m_memUsedValue; }

 private:
  void checkFinish();
  void pressOk();
  void fillMemoryFigures();

  QLabel* m_logo = nullptr;
  QLabel* m_notice = nullptr;
  QLabel* m_version = nullptr;
  QLabel* m_link1 = nullptr;
  QLabel* m_link2 = nullptr;
  QLabel* m_progress = nullptr;
  QPushButton* m_ok = nullptr;
  QCheckBox* m_testMode = nullptr;
  QLabel* m_memFreeCaption = nullptr;
  QLabel* m_memFreeValue = nullptr;
  QLabel* m_memUsedCaption = nullptr;
  QLabel* m_memUsedValue = nullptr;
  QLabel* m_resources = nullptr;
  QFrame* m_aboutLine = nullptr;
  int m_aboutMode = -1;
  bool m_startupOver = false;
  bool m_busyPointer = false;
  QDateTime m_minimumEnd;
  QTimer m_finishTimer;
  std::function<void()> m_then;
  std::function<void(bool)> m_setTestMode;
};

}  // namespace ky
