#pragma once

#include <QString>

namespace ky {

// Where a name from the web service (a template's layout or theme, a graphic's
// folder and file name in the template details) becomes a file of the template
// folders: only inside the folder it belongs to.
class TemplatePathGuard {
 public:
  // The path of `name` inside `folder`, or empty (logged with `what`) when the name
  // is absolute, holds NUL, an empty, "." or ".." part, or leads out of the folder
  // once symbolic links are resolved. A backslash in the name separates folders, as
  // the service writes them. With allowSubfolders false the name must be one part.
  static QString resolve(const QString& folder, const QString& name, bool allowSubfolders, const char* what);
};

}  // namespace ky
