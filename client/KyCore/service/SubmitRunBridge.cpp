// The run of the synchronisation engine as the batch items below it see it
// (listings/ISubmitRun): each call goes to the engine or its call object.
#include <QObject>
#include <utility>
#include <pugixml.hpp>

#include "listings/ISubmitRun.h"
#include "service/CSync.h"

namespace ky {
namespace {

// Keeps nothing but the engine reference. RemoteRPC() is asked anew on every call that needs it,
// so no pointer to the call object is held here.
class SubmitRunBridge final : public ISubmitRun {
 public:
  explicit SubmitRunBridge(CSync& sync) : m_sync(sync) {}

  std::shared_ptr<CUtlXMLWriter> GetXMLWriter() override { return m_sync.RemoteRPC().GetXMLWriter(); }
  void setRetry(bool on) override { m_sync.RemoteRPC().setRetry(on); }
  void startRequestRPC(const std::shared_ptr<CUtlXMLWriter>& req, bool needLogin) override {
    m_sync.RemoteRPC().startRequestRPC(req, needLogin);
  }
  std::shared_ptr<pugi::xml_document> ResponseDoc() const override { return m_sync.ResponseDoc(); }
  void AddNotifierMessage(const QString& sMessage, int iIndent) override { m_sync.AddNotifierMessage(sMessage, iIndent); }
  void SyncSetCurrStatus(const QString& currStatus) override { m_sync.SyncSetCurrStatus(currStatus); }
  void SyncError(const QString& errMsg) override { m_sync.SyncError(errMsg); }
  void SyncAddTotalBytesExpected(qint64 bytes) override { m_sync.SyncAddTotalBytesExpected(bytes); }
  void SyncAddTotalBytesXfer(qint64 bytes) override { m_sync.SyncAddTotalBytesXfer(bytes); }
  void AddToBatchCount() override { m_sync.AddToBatchCount(); }
  QString CurrentBatchListTitle() const override { return m_sync.CurrentBatchListTitle(); }
  void setCurrentBatchListTitle(const QString& title) override { m_sync.setCurrentBatchListTitle(title); }
  bool AskHasStore() const override { return m_sync.AskHasStore(); }
  void setAskHasStore(bool v) override { m_sync.setAskHasStore(v); }
  QString WebSiteAddress() const override { return m_sync.WebSiteAddress(); }

  // The first end after this call counts: a run that raises an error and then also completes calls
  // done once. An empty done is ignored.
  void whenRunEnds(std::function<void()> done) override {
    // One call for whichever end comes first; both connections then go.
    struct Once {
      std::function<void()> done;
      QMetaObject::Connection completed, failed;
    };
    // Shared by both connections through their copies of fire. It holds the connection handles but
    // not the slots, so no cycle keeps it alive after the disconnects.
    auto once = std::make_shared<Once>();
    once->done = std::move(done);
    auto fire = [once] {
      QObject::disconnect(once->completed);
      QObject::disconnect(once->failed);
      // done is emptied before it is called, so an end signalled again from inside it finds
      // nothing to run.
      if (auto d = std::exchange(once->done, nullptr)) d();
    };
    // The engine is also the context object, so both connections vanish with it and done is then
    // not called.
    once->completed = QObject::connect(&m_sync, &CSync::SyncComplete, &m_sync, [fire](bool) { fire(); });
    once->failed = QObject::connect(&m_sync, &CSync::SyncErrorRaised, &m_sync, [fire](const QString&) { fire(); });
  }

 private:
  // Not owned: the engine has to outlive the bridge.
  CSync& m_sync;
};

// Built during static initialisation; it hands ISubmitRun the function that wraps an engine in a
// bridge.
const ISubmitRun::Registration submitRuns{
    [](CSync& sync) -> std::unique_ptr<ISubmitRun> { return std::make_unique<SubmitRunBridge>(sync); }};

}  // namespace
}  // namespace ky
