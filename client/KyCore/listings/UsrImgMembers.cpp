// The application object's factory of the picture library: it only constructs; the
// application object then runs the full or the light initialisation on its folders.
#include "app/AppMembers.h"
#include "listings/CUsrImgList.h"

namespace ky {
namespace {

const AppMembers::Registration imgList{AppMember::ImgList,
                                       [](CKyApp&) -> ObjectRef { return std::make_shared<CUsrImgList>(); }};

}  // namespace
}  // namespace ky
