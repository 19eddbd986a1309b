/*
 * Keeps one factory per participant in a table indexed by the enum value.
 */
#include "service/SyncMembers.h"

#include <array>

namespace ky {
namespace {

// A function-local static, so a registration that runs during the static initialisation of another
// source file finds the table already built.
std::array<SyncMembers::Factory, static_cast<size_t>(SyncMember::Count)>& factories() {
  static std::array<SyncMembers::Factory, static_cast<size_t>(SyncMember::Count)> f;
  return f;
}

}  // namespace

void SyncMembers::setFactory(SyncMember member, Factory factory) {
  if (member >= SyncMember::Count) return;
  factories()[static_cast<size_t>(member)] = std::move(factory);
}

// Returns the live slot: an empty function means that no factory is registered, and a later
// setFactory changes what the reference sees.
const SyncMembers::Factory& SyncMembers::factory(SyncMember member) {
  static const Factory none;
  if (member >= SyncMember::Count) return none;
  return factories()[static_cast<size_t>(member)];
}

QString SyncMembers::name(SyncMember member) {
  switch (member) {
    case SyncMember::SyncGroupPrefs: return QStringLiteral("CSyncGroupPrefs");
    case SyncMember::LogoList: return QStringLiteral("CUsrLogoList");
    case SyncMember::GraphicsList: return QStringLiteral("CUsrGraphicsList");
    case SyncMember::SyncGroupTemplates: return QStringLiteral("CSyncGroupTemplates");
    case SyncMember::Count: break;
  }
  return QString();
}

}  // namespace ky
