/*
 * Takes the seller's saved template list from the service and puts it in place of the local one.
 * The phase logic lies in an inner CSyncGroup, which gets this object as its owner: the ISync
 * calls are passed on to the group, and received objects come in through AddObj and ModObj, which
 * both end in apply. SyncStart remembers the list and the phase, and SyncHandleResp uses that
 * phase to choose the progress message. ObjectCleanup releases the group, after which the three
 * ISync methods just answer SYNC_COMPLETE.
 */
#include "service/CSyncGroupTemplates.h"

#include <pugixml.hpp>
#include <sstream>

#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"
#include "service/CSync.h"
#include "service/CSyncGroup.h"
#include "service/CUsrTemplateList.h"
#include "service/SyncMembers.h"

namespace ky {
namespace {

const SyncMembers::Registration groupMember{SyncMember::SyncGroupTemplates,
                                            [](CSync&) -> ObjectRef { return std::make_shared<CSyncGroupTemplates>(); }};

QString xmlOf(const pugi::xml_node& node) {
  std::ostringstream out;
  node.print(out, "", pugi::format_raw);
  return QString::fromStdString(out.str());
}

}  // namespace

CSyncGroupTemplates::CSyncGroupTemplates() : m_group(std::make_shared<CSyncGroup>(*this)) {
  m_group->init(QStringLiteral("SAVEDTEMPLATES"), QStringLiteral("SavedTemplates"), QStringLiteral("SaveTemplate"), 1,
                false, QString(), true, false, true);
  kyLog(QStringLiteral("CUsrGroupTemplates class Initialized"));
}

CSyncGroupTemplates::~CSyncGroupTemplates() { kyLog(QStringLiteral("CSyncGroupTemplates TERMINATE")); }

void CSyncGroupTemplates::ObjectCleanup() {
  if (m_group) m_group->ObjectCleanup();
  m_group.reset();
  m_list.reset();
}

// Prefers the list kept by SyncStart and asks the application only while none is kept. The result
// can be null, so callers test it.
std::shared_ptr<CUsrTemplateList> CSyncGroupTemplates::list() const {
  return m_list ? m_list : KyGlobals::KyApp().memberAs<CUsrTemplateList>(AppMember::TemplateList);
}

ESyncState CSyncGroupTemplates::SyncStart(CSync& sync, ESyncState newState) {
  if (!m_group) return SYNC_COMPLETE;
  m_list = list();
  // SyncHandleResp compares this phase with the state the group returns, for example phase 1
  // followed by SYNC_COMPLETE means that nothing differed.
  m_phase = newState;
  if (m_list) m_group->setCount(m_list->count());
  if (newState == SYNC_PHASE1) {
    sync.SyncSetCurrStatus(QStringLiteral("Checking saved templates"));
    sync.AddNotifierMessage(QStringLiteral("Comparing local and online saved templates."), 0);
  } else if (newState == SYNC_PHASE2) {
    sync.AddNotifierMessage(QStringLiteral("Start updating saved templates."), 0);
  }
  const ESyncState r = m_group->SyncStart(sync, newState);
  if (r == SYNC_COMPLETE) sync.AddNotifierMessage(QStringLiteral("Local saved templates updated."), 0);
  return r;
}

ESyncState CSyncGroupTemplates::SyncHandleResp(CSync& sync, bool canceled) {
  if (!m_group) return SYNC_COMPLETE;
  const ESyncState r = m_group->SyncHandleResp(sync, canceled);
  if (!canceled) {
    if (m_phase == SYNC_PHASE1 && r == SYNC_PHASE2)
      sync.AddNotifierMessage(QStringLiteral("Saved templates compared, update will follow."), 0);
    else if (m_phase == SYNC_PHASE1 && r == SYNC_COMPLETE)
      sync.AddNotifierMessage(QStringLiteral("Local and online saved templates are identical."), 0);
    else if (m_phase == SYNC_PHASE2 && r == SYNC_COMPLETE)
      sync.AddNotifierMessage(QStringLiteral("Online saved templates updated."), 0);
  }
  return r;
}

ESyncState CSyncGroupTemplates::SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) {
  if (!m_group) return SYNC_COMPLETE;
  sync.AddNotifierMessage(QStringLiteral("Error on saved templates synchronization."), 0);
  return m_group->SyncHandleErr(sync, errcode, errMsg);
}

// The outcome goes back through checksum: empty after a successful apply, "0" when there is no
// list or it refuses the node.
void CSyncGroupTemplates::apply(const QString& name, pugi::xml_node& node, QString& checksum) {
  kyLog(QStringLiteral("MOD ") + name + QStringLiteral(", ") + xmlOf(node));
  const auto templates = list();
  // An apply that fails keeps the list and its details; the mark "0" differs from
  // the service's checksum, so the next run fetches the list again.
  checksum = templates && templates->applyReceived(node) ? QString() : QStringLiteral("0");
}

void CSyncGroupTemplates::AddObj(const QString& name, pugi::xml_node& node, QString& checksum) { apply(name, node, checksum); }
void CSyncGroupTemplates::ModObj(const QString& name, pugi::xml_node& node, QString& checksum) { apply(name, node, checksum); }

// A deletion is only logged as an error; the local list and its files stay untouched.
void CSyncGroupTemplates::DelObj(const QString& name, const QString& reason) {
  (void)reason;
  kyErr(QStringLiteral("DELETE ATTEMPTED FOR ") + name);
}

// Reports the same fixed size for each object, whatever its name or checksum.
void CSyncGroupTemplates::getSize(const QString&, const QString&, qint64& size) { size = 50; }

void CSyncGroupTemplates::MapProcessStart() {
  m_mapProcessing = true;
  kyLog(QStringLiteral("MapProcessStart event raised"));
}

void CSyncGroupTemplates::MapProcessEnd() {
  m_mapProcessing = false;
  kyLog(QStringLiteral("MapProcessEnd event raised"));
}

}  // namespace ky
