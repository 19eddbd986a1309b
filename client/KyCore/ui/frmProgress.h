#pragma once

#include <QMetaObject>
#include <QString>
#include <QWidget>

#include "app/IProgressView.h"
#include "foundation/base/InstanceRegistry.h"

class QLabel;
class QProgressBar;

namespace ky {

// The progress window the lists show while they load at start-up: no title bar or
// border, centred on the screen, a bar and a centred text below it. It never takes
// the focus, and there is nothing to cancel, so it leaves the keyboard alone.
class frmProgress : public QWidget, public IProgressView {
  Q_OBJECT
 public:
  explicit frmProgress(QWidget* parent = nullptr);
  ~frmProgress() override;

  // Only when bForce or while the application starts up: follows the application's
  // IncreseProgressBar, shows the window without blocking, sets the bar to 0 and
  // lets pending events run.
  void init(bool bForce) override;
  void setText(const QString& text) override;
  void setMax(float max) override;
  int Max() const override;
  // pending += contor; once more than 10 are pending the bar moves by all of them
  // (pending back to 0), or to its maximum when they would pass it (pending kept).
  void Increase(int contor) override;
  void hideWindow() override { hide(); }

  int value() const;
  int pending() const { return m_pending; }
  QProgressBar* progress() const { return m_progress; }
  QLabel* label() const { return m_label; }

 private:
  InstanceCount mvarCount{"frmProgress"};
  QProgressBar* m_progress = nullptr;
  QLabel* m_label = nullptr;
  float m_max = 100.0f;
  qint32 m_pending = 0;
  QMetaObject::Connection m_appEvents;
};

}  // namespace ky
