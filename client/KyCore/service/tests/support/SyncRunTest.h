#pragma once

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

#include "ServiceTestEnv.h"

namespace ky {
class CSync;
}

namespace ky::test {

// A test of synchronisation runs against the fake service: the catalogues the standard
// participants read (one eBay site, a counter, a partner, an empty item-specifics map),
// the engine, the test account's login, and what each run reported.
class SyncRunTest : public ServiceTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The files on the root that the participants read when the engine is made. A test
  // that needs more or other files overrides it, calling this first.
  virtual void writeRootFiles();

  // Starts a run (`start` returns what the engine's call returned) and waits until it
  // completes or reports an error. What the previous run reported is forgotten first;
  // with `clearRequests` the service's record of requests too.
  bool runSync(const std::function<bool()>& start, bool clearRequests = true);

  std::shared_ptr<CSync> sync;
  QStringList lines, errors;
  QList<bool> completes;
};

}  // namespace ky::test
