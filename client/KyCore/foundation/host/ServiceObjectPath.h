#pragma once

#include <QString>

namespace ky {

// The one guard for every object name that comes from the web service before it
// becomes a file: a group's downloads, its deletes and its uploads, and every later
// download by name. A name is a path relative to the group's folder with "/"
// between folder names. It is refused when it is empty or absolute, holds a
// backslash or NUL, has an empty, "." or ".." part, names a sub-folder in a group
// that keeps none, or leads out of the folder once symbolic links are resolved
// (a link on the way, or the file itself, pointing outside). A refused name is
// never created, changed or deleted; the caller logs it and goes on.
class ServiceObjectPath {
 public:
  // The name's own rules (no file system involved).
  static bool checkName(const QString& name, bool allowSubfolders, QString* reason = nullptr);

  // The file of `name` in `folder`, or empty (with the reason) when the name is
  // refused. Folders on the way that do not exist yet are allowed: they will be
  // made inside the folder.
  static QString resolve(const QString& folder, const QString& name, bool allowSubfolders,
                         QString* reason = nullptr);

  // True when `path` (which must exist, or whose deepest existing folder is taken)
  // lies inside `folder` once both are canonical.
  static bool staysInside(const QString& folder, const QString& path);
};

}  // namespace ky
