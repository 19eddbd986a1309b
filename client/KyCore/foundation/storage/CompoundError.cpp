/*
 * Turns an error code into a short fixed English text; CompoundFile::errorText puts it in front of
 * the path or reason it kept.
 */
#include "foundation/storage/CompoundError.h"

namespace ky {

QString compoundErrorText(CompoundError error) {
  // There is no default, so a compiler that checks enum switches can point out a value without a
  // case.
  switch (error) {
    case CompoundError::None: return QStringLiteral("no error");
    case CompoundError::NotFound: return QStringLiteral("not found");
    case CompoundError::AlreadyExists: return QStringLiteral("an element of that name exists");
    case CompoundError::InvalidName: return QStringLiteral("invalid element name");
    case CompoundError::WrongKind: return QStringLiteral("element of the wrong kind");
    case CompoundError::NotCompoundFile: return QStringLiteral("not a compound file");
    case CompoundError::Damaged: return QStringLiteral("damaged compound file");
    case CompoundError::Locked: return QStringLiteral("the file is in use");
    case CompoundError::ReadOnly: return QStringLiteral("the file is open read-only");
    case CompoundError::Io: return QStringLiteral("input/output error");
    case CompoundError::TooLarge: return QStringLiteral("too large for a compound file");
    case CompoundError::Closed: return QStringLiteral("the file or element is closed");
    case CompoundError::InvalidArgument: return QStringLiteral("invalid argument");
  }
  // Reached by a number outside the enum, which a cast can produce.
  return QStringLiteral("unknown error");
}

}  // namespace ky
