// The synchronisation engine's factories of the logo and graphics lists: made with
// the engine on the root folder, kept as long as it lives.
#include "foundation/host/IAppHost.h"
#include "listings/CUsrGraphicsList.h"
#include "listings/CUsrLogoList.h"
#include "service/SyncMembers.h"

namespace ky {
namespace {

const SyncMembers::Registration logos{SyncMember::LogoList, [](CSync&) -> ObjectRef {
                                        return std::make_shared<CUsrLogoList>(appHost().RootDir());
                                      }};
const SyncMembers::Registration graphics{SyncMember::GraphicsList, [](CSync&) -> ObjectRef {
                                           return std::make_shared<CUsrGraphicsList>(appHost().RootDir());
                                         }};

}  // namespace
}  // namespace ky
