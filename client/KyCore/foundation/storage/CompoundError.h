#pragma once

#include <QString>

namespace ky {

// What went wrong in a call on a compound file. The engine never throws: every
// call answers with a result and leaves one of these on its file.
enum class CompoundError {
  None = 0,
  NotFound,         // no element of that name, or no file under that path
  AlreadyExists,    // an element of that name exists (creation without replace, rename target)
  InvalidName,      // empty, longer than 31 characters, or holding / \ : !
  WrongKind,        // a stream where a storage was asked for, or the other way round
  NotCompoundFile,  // the file does not start with a compound-file header
  Damaged,          // a chain, tree or header that does not hold together
  Locked,           // the file is held open by someone else
  ReadOnly,         // a change asked of a file opened read-only
  Io,               // the operating system refused a read, write, sync or lock
  TooLarge,         // a stream or file beyond what the format can hold
  Closed,           // a handle whose file was closed, or whose element was destroyed
  InvalidArgument,  // a negative offset or length
};

// A short English description of the error, for the log.
QString compoundErrorText(CompoundError error);

}  // namespace ky
