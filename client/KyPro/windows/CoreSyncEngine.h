#pragma once

#include <memory>

#include "windows/SyncRunEngine.h"

namespace ky {

class CSync;

// The progress window's engine over the core's CSync: every call goes to the engine,
// every event of the engine, its banner and its announcements comes back as the
// same signal (FetchUser directly, so its answers reach the engine inside the call).
class CoreSyncEngine : public SyncRunEngine {
  Q_OBJECT
 public:
  explicit CoreSyncEngine(std::shared_ptr<CSync> sync);
  ~CoreSyncEngine() override;

  // The application's engine (CKyApp.sync); none when the core has none.
  static std::unique_ptr<CoreSyncEngine> fromApp();

  bool SyncBatches(const std::shared_ptr<CUtlArray>& containers, bool bImage, bool bBatch, bool bGlint) override;
  bool SyncImages() override;
  bool SyncPrefs() override;
  void SyncCancelSoft() override;
  void SyncCancelHard(bool bError) override;
  bool SyncCanceledPoorly() const override;
  void SyncSetCurrStatus(const QString& status) override;
  QString GetSyncStatus(double& currComplete, double& totalComplete, qint64& timeRemaining) const override;
  bool NewMail() const override;
  QString NewMailMessage() const override;
  void Logoff() override;
  void cleanup() override;
  QString WebSiteAddress() const override;

  CSync& sync() const { return *m_sync; }

 private:
  std::shared_ptr<CSync> m_sync;
};

}  // namespace ky
