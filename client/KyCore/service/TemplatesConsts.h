#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "foundation/base/Dictionary.h"

namespace ky {

class DictionaryObject;

// The fixed tables of the listing template engine: the numbering of the template
// details keys, the HTML snippets of version-2 themes and of the sections, the
// style placeholders with their details keys, the font families, the theme groups
// and the library graphics. All eleven are built together on the first use of any
// of them, into CKyApp.TemplatesConsts (one dictionary per table, under its
// name), and only read afterwards, except the two theme-frame snippets that each
// theme frame writes.
class TemplatesConsts {
 public:
  // The table names, in the order they are built.
  static const QStringList& tableNames();

  // The table of that name; every table is built first when the application's
  // dictionary lacks it. None for a name that is no table.
  static std::shared_ptr<DictionaryObject> table(const QString& name);

  // Builds the eleven tables into consts; folders are taken from shortRoot.
  static void fill(Dictionary& consts, const QString& shortRoot);

  // The number of an element, set, property or option name; 0 when absent.
  static int plConst(const QString& name);
  // The snippet of that name; "" when absent.
  static QString snippet(const QString& name);
  // Sets a snippet (made when absent): the two theme-frame halves.
  static void setSnippet(const QString& name, const QString& text);

  // The root folder as the engine writes it in addresses (there is no short form
  // of a path on this platform: the full path, without a closing separator).
  static QString shortRoot();
  // <short root>/customtemplates
  static QString templatesFolder();
};

}  // namespace ky
