#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <unordered_map>

namespace ky {

// Waits for answers of the HTML editor's surface without blocking the event loop.
// While anything is pending the pointer shows the hourglass; a wait that runs past
// the limit is given up: the user is told, and the caller goes on without the
// answer. An answer that arrives after that is ignored.
class ViewWaiter : public QObject {
  Q_OBJECT
 public:
  using Reply = std::function<void(bool ok, const QString& value)>;

  static constexpr int kDefaultLimitMs = 60000;
  static QString TimeoutMessage();

  explicit ViewWaiter(QObject* parent = nullptr);
  ~ViewWaiter() override;

  void setLimit(int ms) { limitMs_ = ms; }
  int limit() const { return limitMs_; }
  bool busy() const { return !pending_.empty(); }

  // Starts one piece of work: 'start' gets the reply it must call once. 'then' runs
  // exactly once: with the answer, or with ok = false when the limit ran out first.
  void wait(const std::function<void(Reply)>& start, Reply then);

 private:
  void finish(quint64 id, bool ok, const QString& value, bool timedOut);

  int limitMs_ = kDefaultLimitMs;
  quint64 nextId_ = 1;
  std::unordered_map<quint64, Reply> pending_;
};

}  // namespace ky
