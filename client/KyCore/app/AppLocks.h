#pragma once

#include <QString>

namespace ky {

// Locks between processes, as exclusive advisory locks (flock) on lock files:
//
// - the root lock: one program instance per root folder. Its lock file, "JdPro.lock"
//   in the root folder, is held from the first successful lock until the process
//   ends; a process that holds it already takes it again at once. Child processes
//   do not inherit it.
// - file locks: one holder per file path at a time, in this process or another.
//   Their lock files lie in the user's runtime folder, named after the locked
//   file's full path, so that nothing is added to the folders of the locked files.
class AppLocks {
 public:
  enum class RootLock { Taken, HeldElsewhere, Failed };

  static RootLock lockRoot(const QString& rootDir);
  static QString rootLockPath(const QString& rootDir);

  // Takes the lock of `path`: true and the lock's handle in `handle`, or false when
  // it is held (by this process too) or cannot be made (`handle` unchanged).
  static bool lockFile(const QString& path, qintptr& handle);
  // Releases a lock taken by lockFile; false for a handle that is not one.
  static bool unlockFile(qintptr handle);
  static QString fileLockPath(const QString& path);
};

}  // namespace ky
