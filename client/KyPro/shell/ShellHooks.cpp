#include "shell/ShellHooks.h"

#include <QApplication>
#include <QSet>
#include <algorithm>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMetaObject>
#include <QWidget>

#include "app/CKyApp.h"
#include "app/KyGlobals.h"

namespace ky {

ShellHooks& ShellHooks::instance() {
  static ShellHooks* hooks = new ShellHooks;  // lives for the process; filters outlive the windows
  return *hooks;
}

bool ShellHooks::HooksEnabledValue(const QString& value) { return value.toLower() != QLatin1String("false"); }

bool ShellHooks::HooksEnabled() {
  try {
    return HooksEnabledValue(KyGlobals::KyApp().cfg()->CfgValue(QStringLiteral("Debug"), QStringLiteral("Hooks")));
  } catch (...) {
    return false;
  }
}

// Installing reads the switch; removing needs no switch (a hook that was never
// installed has nothing to remove), so it also works after the core has ended.
void ShellHooks::SetKeyboardHook(bool on, QMdiArea* area) {
  if (on && !HooksEnabled()) return;
  if (on) {
    m_area = area;
    if (!m_keyboard && qApp) {
      qApp->installEventFilter(this);
      m_keyboard = true;
    }
  } else if (m_keyboard) {
    m_keyboard = false;
    m_area = nullptr;
    if (!m_menu && qApp) qApp->removeEventFilter(this);
  }
}

void ShellHooks::SetMenuHook(bool on) {
  if (on && !HooksEnabled()) return;
  if (on) {
    if (!m_menu && qApp) {
      qApp->installEventFilter(this);
      m_menu = true;
      m_openMenus = 0;
      m_menuOpen = false;
    }
  } else if (m_menu) {
    m_menu = false;
    m_menuOpen = false;
    if (!m_keyboard && qApp) qApp->removeEventFilter(this);
  }
}

void ShellHooks::SubclassWindow(QWidget* window, bool on, QObject* form) {
  if (!window || (on && !HooksEnabled())) return;
  if (on) {
    if (m_watched.contains(window)) return;
    m_watched.insert(window, form);
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, [this](QObject* gone) { m_watched.remove(gone); });
  } else if (m_watched.remove(window)) {
    window->removeEventFilter(this);
    QObject::disconnect(window, nullptr, this, nullptr);
  }
}

bool ShellHooks::isSubclassed(const QWidget* window) const {
  return m_watched.contains(const_cast<QWidget*>(window));
}

bool ShellHooks::callRunMessage(QObject* form, int hWnd, int msg, int wParam, int lParam) {
  if (!form) return false;
  const QMetaObject* meta = form->metaObject();
  if (meta->indexOfMethod("RunMessageAvi(int,int,int,int)") < 0) return false;
  int result = 0;
  return QMetaObject::invokeMethod(form, "RunMessageAvi", Qt::DirectConnection, Q_RETURN_ARG(int, result),
                                   Q_ARG(int, hWnd), Q_ARG(int, msg), Q_ARG(int, wParam), Q_ARG(int, lParam));
}

void ShellHooks::keyEvent(QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  const bool release = event->type() == QEvent::KeyRelease;
  // A key already down: an auto-repeated press, or the release.
  if (!release && !key->isAutoRepeat()) return;
  if (m_menuOpen || !m_area) return;
  QMdiSubWindow* sub = m_area->activeSubWindow();
  if (!sub || !sub->widget()) return;
  const int lParam = kKeyWasDown | (release ? kKeyUp : 0);
  callRunMessage(sub->widget(), 0, kKeyDown, key->key(), lParam);
}

bool ShellHooks::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (m_watched.contains(watched)) {
    // The window handles the event first; its form sees it afterwards.
    QPointer<QObject> form = m_watched.value(watched);
    if (m_forwarding.contains(watched) || !form) return false;
    m_forwarding.insert(watched);
    QPointer<QObject> alive = watched;
    watched->event(event);
    m_forwarding.remove(watched);
    if (alive) callRunMessage(form, 0, static_cast<int>(type), 0, 0);
    // Handled here: the window must not get the event a second time. A key the
    // window ignored still goes on to its parent (Qt looks at the accepted flag).
    return true;
  }
  if (m_menu && qobject_cast<QMenu*>(watched)) {
    if (type == QEvent::Show) {
      ++m_openMenus;
      m_menuOpen = true;
    } else if (type == QEvent::Hide) {
      m_openMenus = std::max(0, m_openMenus - 1);
      m_menuOpen = m_openMenus > 0;
    }
  }
  // Key events reach the application's filter once per receiver on their way up
  // the parents; only the first receiver (the focus widget) counts.
  if (m_keyboard && (type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWidgetType() &&
      watched == QApplication::focusWidget())
    keyEvent(event);
  return false;
}

}  // namespace ky
