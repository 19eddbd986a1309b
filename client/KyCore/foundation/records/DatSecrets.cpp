/*
 * The getter reads one unowned global pointer at each call, so an installed protector must stay
 * alive until replaced.
 */
#include "foundation/records/DatSecrets.h"

#include "foundation/host/SecretProtector.h"

namespace ky {

namespace {
SecretProtector* g_protector = nullptr;
}

SecretProtector& datSecretProtector() { return g_protector ? *g_protector : SecretProtector::forCurrentUser(); }

void setDatSecretProtector(SecretProtector* protector) { g_protector = protector; }

}  // namespace ky
