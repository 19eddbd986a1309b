#pragma once

#include <QObject>
#include <memory>

#include "foundation/host/CUtlDebugOff.h"
#include "foundation/host/IDebugView.h"

namespace ky {

// The sink of test mode: every entry goes to JdPro.log and to the "Debug Output"
// window, which exists for as long as this sink does.
class CUtlDebugOn : public QObject, public IDebug {
  Q_OBJECT
 public:
  explicit CUtlDebugOn(QObject* parent = nullptr);
  ~CUtlDebugOn() override;

  void log(const QString& msg) override;
  void err(const QString& msg) override;

  IDebugView* view() const { return m_view.get(); }

 signals:
  void errWritten(const QString& err);

 private:
  InstanceCount mvarCount{"CUtlDebugOn"};
  CUtlDebugOff m_off;
  std::unique_ptr<IDebugView> m_view;
};

}  // namespace ky
