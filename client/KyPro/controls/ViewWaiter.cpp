/*
 * Keeps a table of unanswered requests by number and lets the first of two events, the reply or a
 * timer, settle each one. Both end in finish(), where removing the entry makes the later event a
 * no-op. The override cursor is set when the table fills and restored when it empties, so
 * overlapping waits share one hourglass.
 */
#include "controls/ViewWaiter.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QTimer>

#include "shell/ShellMessages.h"

namespace ky {

QString ViewWaiter::TimeoutMessage() {
  return QStringLiteral("Error while processing, please shorten or simplify the Description HTML.");
}

ViewWaiter::ViewWaiter(QObject* parent) : QObject(parent) {}

ViewWaiter::~ViewWaiter() {
  if (!pending_.empty() && qobject_cast<QApplication*>(QCoreApplication::instance()))
    QApplication::restoreOverrideCursor();
}

void ViewWaiter::wait(const std::function<void(Reply)>& start, Reply then) {
  const quint64 id = nextId_++;
  const bool first = pending_.empty();
  // The entry and the cursor come before start, since start may call its reply at once.
  pending_.emplace(id, std::move(then));
  if (first && qobject_cast<QApplication*>(QCoreApplication::instance()))
    QApplication::setOverrideCursor(Qt::WaitCursor);
  QTimer::singleShot(limitMs_, this, [this, id] { finish(id, false, QString(), true); });
  // The reply may outlive this object; the guarded pointer then turns it into nothing.
  QPointer<ViewWaiter> self(this);
  start([self, id](bool ok, const QString& value) {
    if (self) self->finish(id, ok, value, false);
  });
}

void ViewWaiter::finish(quint64 id, bool ok, const QString& value, bool timedOut) {
  auto it = pending_.find(id);
  if (it == pending_.end()) return;  // answered already, or given up
  // The callback is taken out and its entry erased first, so it may call wait() again without
  // disturbing this one.
  Reply then = std::move(it->second);
  pending_.erase(it);
  if (pending_.empty() && qobject_cast<QApplication*>(QCoreApplication::instance()))
    QApplication::restoreOverrideCursor();
  if (timedOut)
    ShellMessages::ask(QStringLiteral("Quendal Pro"), TimeoutMessage(), ShellMessages::Buttons::Ok,
                       ShellMessages::Icon::None, ShellMessages::Answer::Ok);
  if (then) then(ok, value);
}

}  // namespace ky
