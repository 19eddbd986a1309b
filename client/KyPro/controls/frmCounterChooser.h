#pragma once

#include <QDialog>

#include "foundation/base/InstanceRegistry.h"

class QLabel;
class QPushButton;

namespace ky {

class CtlThumbnailViewer;

// "Counter Chooser": the hit counters of the catalogue as pictures with an option
// button under each; OK gives the chosen counter's number, Cancel and the close box
// give -1. The window is hidden, never closed, and reused.
class frmCounterChooser : public QDialog {
  Q_OBJECT

 public:
  explicit frmCounterChooser(QWidget* parent = nullptr);
  ~frmCounterChooser() override;

  // The chosen counter's number, -1 for none.
  int GetSelection() const { return m_selection; }
  // Shows the window modally with the counter of that number selected (none: -1);
  // the number chosen, or -1.
  int Choose(int currentNumber);
  // The site host's form of Choose: the place in the counter list of the current
  // counter in, the place of the chosen one out (-1 when none was chosen).
  int ChooseForSite(int currentIndex);
  // Makes one chooser over mainWindow (which owns it) the site host control's
  // counter chooser; while there is no main window the host has none.
  static void installAsSiteCounterChooser(QWidget* mainWindow);

  CtlThumbnailViewer* viewer() const { return m_viewer; }
  QPushButton* okButton() const { return m_ok; }
  QPushButton* cancelButton() const { return m_cancel; }

 public slots:
  void accept() override;
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fill();

  CtlThumbnailViewer* m_viewer = nullptr;
  QLabel* m_label = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_cancel = nullptr;
  int m_selection = -1;
  InstanceCount mvarCount{"frmCounterChooser"};
};

}  // namespace ky
