// The application object's item allocator (ItemFactory): the swap file in the
// data folder, the pool limits from the configuration.

#include <QDir>

#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "foundation/items/CItemAllocator.h"
#include "foundation/base/DebugSink.h"

namespace ky {
namespace {

ObjectRef makeItemFactory(CKyApp& app) {
  std::shared_ptr<CKyAppCfg> cfg = app.cfg();
  const QString dataDir = cfg ? cfg->DataDir() : QDir(app.RootDir()).filePath(QStringLiteral("data"));
  auto alloc = std::make_shared<CItemAllocator>(QDir(dataDir).filePath(QString::fromLatin1(CItemAllocator::kSwapFileName)));
  alloc->setInIAllocSink([&app](bool v) { app.setInIAlloc(v); });
  if (cfg && !alloc->iconfig(*cfg)) kyErr(QStringLiteral("ItemFactory: the pool limits could not be read"));
  return alloc;
}

const AppMembers::Registration itemFactory{AppMember::ItemFactory, makeItemFactory};

}  // namespace
}  // namespace ky
