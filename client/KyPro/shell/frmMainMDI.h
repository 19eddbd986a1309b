#pragma once

#include <QMainWindow>
#include <QString>
#include <memory>

#include "shell/FormRegistry.h"
#include "shell/IForm.h"

class QCloseEvent;
class QMdiArea;
class QSessionManager;

namespace ky {

class CKyAppCfg;

// The program's main window: the area of the child windows and their registry, the
// window state kept in the configuration's [Window State], and the closing rules:
// the user's closing asks every child window first, the session's end asks them
// too (so unsaved batches are not lost), the program's own closing asks nothing;
// the window state is stored in every case. Its commands, menus and bars are built
// on top of it.
class frmMainMDI : public QMainWindow, public IForm {
  Q_OBJECT

 public:
  static inline const QString kFormName = QStringLiteral("frmMainMDI");
  // Who asks the window to close.
  enum class CloseReason { User, Program, Session };

  explicit frmMainMDI(std::shared_ptr<CKyAppCfg> cfg, QWidget* parent = nullptr);
  ~frmMainMDI() override;

  FormRegistry& registry() { return m_registry; }
  QMdiArea* mdiArea() const { return m_area; }
  // True from the window's creation to the end of its Load step.
  bool initialising() const { return m_initialising; }
  bool loaded() const { return m_loaded; }

  // Shows the window, running its Load step the first time.
  void ShowMainWindow();
  // The height of the picture bar in twips (kept for the bar that the window gets).
  int albumSize() const { return m_albumSize; }
  void setAlbumSize(int twips) { m_albumSize = twips; }

  void RestoreWindowState();
  void SaveWindowState();
  // A message box with the text, the information icon and the title "QdPro".
  void NotifyError(const QString& msg);

  // Closes the window for `reason`; false when a child window refused.
  bool requestClose(CloseReason reason);
  // The session is ending: every child is asked as on the user's closing; true when
  // the session may end. The window state is stored either way.
  bool SessionEnding();

  // The window has no document: it keeps IForm's document defaults and never refuses.
  bool CancelExit(bool) override { return false; }

 signals:
  // The Load step ran (the window's bars and the hooks are set up there).
  void loadedStep();
  // The window closed and the program should end.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Load();
  void commitData(QSessionManager& manager);

  std::shared_ptr<CKyAppCfg> m_cfg;
  FormRegistry m_registry;
  QMdiArea* m_area = nullptr;
  bool m_initialising = true;
  bool m_loaded = false;
  bool m_restoreMaximised = true;
  int m_albumSize = 2400;
  CloseReason m_pendingReason = CloseReason::Program;
};

}  // namespace ky
