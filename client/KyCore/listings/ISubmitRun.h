#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace pugi {
class xml_document;
}  // namespace pugi

namespace ky {

class CSync;
class CUtlXMLWriter;

// What a batch item uses of the synchronisation run it takes part in: the run's
// call object, its last answer, its detail log, status line, progress and
// counters. The engine lives above the listing model; its module installs the
// factory that wraps a CSync (service/SubmitRunBridge), so the item reaches the
// run only through this interface.
class ISubmitRun {
 public:
  virtual ~ISubmitRun() = default;

  // ----- the call object
  virtual std::shared_ptr<CUtlXMLWriter> GetXMLWriter() = 0;
  virtual void setRetry(bool on) = 0;
  // Sends the request (no attached files); the answer comes to the participant's
  // SyncHandleResp, a failure to its SyncHandleErr.
  virtual void startRequestRPC(const std::shared_ptr<CUtlXMLWriter>& req, bool needLogin) = 0;
  // The parsed answer of the last remote call, or none.
  virtual std::shared_ptr<pugi::xml_document> ResponseDoc() const = 0;

  // ----- the run
  virtual void AddNotifierMessage(const QString& sMessage, int iIndent) = 0;
  virtual void SyncSetCurrStatus(const QString& currStatus) = 0;
  virtual void SyncError(const QString& errMsg) = 0;
  virtual void SyncAddTotalBytesExpected(qint64 bytes) = 0;
  virtual void SyncAddTotalBytesXfer(qint64 bytes) = 0;
  virtual void AddToBatchCount() = 0;
  virtual QString CurrentBatchListTitle() const = 0;
  virtual void setCurrentBatchListTitle(const QString& title) = 0;
  virtual bool AskHasStore() const = 0;
  virtual void setAskHasStore(bool v) = 0;
  // The service's public web site, named where the seller must check a listing.
  virtual QString WebSiteAddress() const = 0;
  // Calls `done` once when the run ends (completed, failed or cancelled).
  virtual void whenRunEnds(std::function<void()> done) = 0;

  // The run of an engine; none while no engine module is installed.
  static std::unique_ptr<ISubmitRun> of(CSync& sync);
  using Factory = std::function<std::unique_ptr<ISubmitRun>(CSync& sync)>;
  static void setFactory(Factory factory);
  struct Registration {
    explicit Registration(Factory factory) { setFactory(std::move(factory)); }
  };
};

}  // namespace ky
