/*
 * Stores the unowned login provider; unlike a fallback-backed slot, this one can return null.
 */
#include "foundation/host/IServiceLogin.h"

namespace ky {
namespace {
IServiceLogin*& loginSlot() {
  static IServiceLogin* login = nullptr;
  return login;
}
}  // namespace

IServiceLogin* serviceLogin() { return loginSlot(); }
void setServiceLogin(IServiceLogin* login) { loginSlot() = login; }

}  // namespace ky
