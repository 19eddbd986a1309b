#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class QMdiArea;
class QWidget;

namespace ky {

// The program's keyboard and menu hooks and the watching of single windows, as Qt
// event filters. They hand key and window events to a member "RunMessageAvi" of a
// window, found by name at run time:
//   int RunMessageAvi(int hWnd, int msg, int wParam, int lParam)
// (a window without it is skipped). The batch grid uses them for its own keyboard
// selection. The configuration's [Debug] Hooks = "false" (any case) turns all of it off.
//
// - The keyboard hook, installed on the application, passes an auto-repeated key
//   press and every key release to the main window's active child, as msg
//   kKeyDown with the Qt key as wParam and lParam carrying kKeyWasDown (and
//   kKeyUp for a release), unless a menu is open. The key is never swallowed.
// - The menu hook follows the program's menus (a QMenu shown or hidden), so the
//   keyboard hook stays quiet while the user moves in a menu.
// - A watched window's events go to its form after the window handled them: msg is
//   the QEvent type. The watch ends by itself when the window is destroyed.
class ShellHooks : public QObject {
  Q_OBJECT

 public:
  static constexpr int kKeyDown = 256;
  static constexpr int kKeyWasDown = 1 << 30;
  static constexpr int kKeyUp = static_cast<int>(1u << 31);

  // The hooks of the process.
  static ShellHooks& instance();

  // False when the value, in lower case, is "false"; true otherwise (missing too).
  static bool HooksEnabledValue(const QString& value);
  // The switch as configured; false when the configuration cannot be read.
  static bool HooksEnabled();

  // With on, installs the keyboard hook for the main window's area; without,
  // removes it. Installing does nothing while the switch is off.
  void SetKeyboardHook(bool on, QMdiArea* area);
  void SetMenuHook(bool on);
  // Starts or ends the watch of `window` for `form`; a window is recorded once.
  void SubclassWindow(QWidget* window, bool on, QObject* form);

  bool keyboardHookInstalled() const { return m_keyboard; }
  bool menuHookInstalled() const { return m_menu; }
  bool menuOpen() const { return m_menuOpen; }
  bool isSubclassed(const QWidget* window) const;
  int subclassedCount() const { return static_cast<int>(m_watched.size()); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ShellHooks() = default;
  void keyEvent(QEvent* event);
  static bool callRunMessage(QObject* form, int hWnd, int msg, int wParam, int lParam);

  bool m_keyboard = false;
  bool m_menu = false;
  bool m_menuOpen = false;
  int m_openMenus = 0;
  QPointer<QMdiArea> m_area;
  QHash<QObject*, QPointer<QObject>> m_watched;  // window -> form
  QSet<QObject*> m_forwarding;  // windows whose event is being handled for their form
};

}  // namespace ky
