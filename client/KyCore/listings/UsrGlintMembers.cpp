// The application object's factory of the Glintline library: it only constructs; the
// application object then runs the full or the light initialisation on its folders.
#include "app/AppMembers.h"
#include "listings/CUsrGlintList.h"

namespace ky {
namespace {

const AppMembers::Registration glintList{AppMember::GlintList,
                                         [](CKyApp&) -> ObjectRef { return std::make_shared<CUsrGlintList>(); }};

}  // namespace
}  // namespace ky
