// The application object's factory of the inventory: made and loaded the first
// time it is asked for; the usage statistics learn its item and folder counts.
#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/CStatistics.h"
#include "foundation/base/DebugSink.h"
#include "listings/CUsrInvList.h"

namespace ky {
namespace {

const AppMembers::Registration usrInvList{AppMember::UsrInvList, [](CKyApp& app) -> ObjectRef {
                                            auto list = std::make_shared<CUsrInvList>();
                                            if (!list->Load()) {
                                              kyErr(QStringLiteral("The inventory could not be loaded"));
                                              ObjectDelete(list);
                                              return nullptr;
                                            }
                                            if (const auto stats = app.memberAs<CStatistics>(AppMember::Statistics)) {
                                              qint64 items = list->count();
                                              qint64 folders = list->folderCount();
                                              stats->SetValue(STAT_INV_ITEM_COUNT, items);
                                              stats->SetValue(STAT_INV_FOLD_COUNT, folders);
                                            }
                                            return list;
                                          }};

}  // namespace
}  // namespace ky
