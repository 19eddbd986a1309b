#include "app/KyGlobals.h"

#include <QFileInfo>
#include <QSet>
#include <memory>

#include "app/CKyApp.h"
#include "app/CKyAppConst.h"
#include "foundation/DebugSink.h"
#include "foundation/IAppHost.h"
#include "foundation/InstanceRegistry.h"

namespace ky {
namespace {

std::shared_ptr<CKyApp>& appSlot() {
  // What the application object's destructor uses must outlive this variable at
  // the end of the process, so it is made first.
  debugSink();
  appHost();
  getNoOfAliveInstances(QString());
  static std::shared_ptr<CKyApp> app;
  return app;
}

QSet<QString>& noImages() {
  static QSet<QString> names;
  return names;
}

}  // namespace

CKyApp& KyGlobals::KyApp() {
  std::shared_ptr<CKyApp>& app = appSlot();
  if (!app) app = std::make_shared<CKyApp>();
  return *app;
}

void KyGlobals::KyAppCleanup() {
  kyLog(QStringLiteral("KyAppCleanup called"));
  TerminateApp();
}

void KyGlobals::TerminateApp() {
  kyLog(QStringLiteral("TERMINATING KY APP"));
  std::shared_ptr<CKyApp>& app = appSlot();
  if (!app) return;
  std::shared_ptr<CKyApp> old = std::move(app);
  ObjectDelete(old);
  old.reset();
}

const CKyAppConst& KyGlobals::KyAppConst() {
  debugSink();  // outlives the constants object, whose destructor logs
  static const CKyAppConst constants;
  return constants;
}

void KyGlobals::KyAppLog(const QString& msg) { kyLog(msg); }
void KyGlobals::KyAppErr(const QString& msg) { kyErr(msg); }

void KyGlobals::KyincNoInstances(const QString& classInstance) { incNoInstances(classInstance); }
void KyGlobals::KydecNoInstances(const QString& classInstance) { decNoInstances(classInstance); }

ObjectRef KyGlobals::KyObjectNew(const ObjectRef& objectInstance, const ObjectRef& newInstance) {
  return ObjectNew(objectInstance, newInstance);
}

ObjectRef KyGlobals::KyObjectDelete(const ObjectRef& obj) { return ObjectDelete(obj); }

void KyGlobals::KyAppDebugMemoryStatus() { debugShowCleanUpMemoryStatus(); }

bool KyGlobals::ClearNoImage() { return NoImage(QString(), false, true, false); }

bool KyGlobals::NoImage(const QString& name, bool test, bool clear, bool remove) {
  QSet<QString>& set = noImages();
  if (clear) {
    set.clear();
    return false;
  }
  if (!test) {
    if (!remove) {
      set.insert(name);
      return true;
    }
    return set.remove(name);
  }
  if (!set.contains(name)) return false;
  if (remove) set.remove(name);
  return true;
}

bool KyGlobals::IsSmallWebImage(const QString& name, const QString& folder) {
  const QFileInfo fi(folder + QLatin1Char('/') + name);
  if (!fi.isFile()) return false;
  const QString ext = fi.suffix().toLower();
  if (ext != QLatin1String("jpeg") && ext != QLatin1String("jpg") && ext != QLatin1String("png")) return false;
  return fi.size() < 358401;
}

}  // namespace ky
