#pragma once

#include <QString>
#include <functional>

#include "foundation/base/KyObject.h"

namespace ky {

class CSync;

// The participants the synchronisation engine owns for its whole life, made when
// the engine is made. Like the application object's members, each comes from the
// factory its module registers; a participant without one is left out of every
// run (and the log says so).
enum class SyncMember : int {
  SyncGroupPrefs,      // the preferences group
  LogoList,            // the logo library
  GraphicsList,        // the graphics library
  SyncGroupTemplates,  // the saved-templates group
  Count
};

class SyncMembers {
 public:
  // Builds the participant for the engine; the object must implement ISync.
  using Factory = std::function<ObjectRef(CSync& sync)>;

  // Installs (or, with an empty factory, removes) the factory of a participant.
  static void setFactory(SyncMember member, Factory factory);
  static const Factory& factory(SyncMember member);
  static QString name(SyncMember member);

  struct Registration {
    Registration(SyncMember member, Factory factory) { setFactory(member, std::move(factory)); }
  };
};

}  // namespace ky
