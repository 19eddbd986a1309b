#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "foundation/base/Dictionary.h"

class QObject;
class QWidget;

namespace ky {

class ISite;

// Creates site plug-in controls by ProgID. Only the plug-ins this program ships
// are created, each from its own file in the program's plug-in folder; anything
// else is refused (the user sees MSG_NO_SITE, the log says why):
//
// - the ProgID must be in the fixed list below (letter case aside, as ProgIDs are);
// - the file must be a regular file directly in the plug-in folder once links are
//   resolved (a link that leads elsewhere is refused);
// - its metadata, read before the library is loaded, must name the contract's
//   interface id (KY_SITE_PLUGIN_IID) and list the ProgID;
// - the control it makes must implement ISite.
//
// A plug-in, once loaded, stays loaded for the rest of the run.
class SitePlugInHost {
 public:
  struct ShippedPlugIn {
    QString progId;
    QString fileBase;  // the plug-in file without its suffix
  };
  // The plug-ins of this program: eBay, eBay Motors, Amazon and Yahoo.
  static const std::vector<ShippedPlugIn>& shippedPlugIns();

  // The folder "siteplugins" beside the program.
  static QString plugInFolder();
  static QString plugInFileName(const QString& fileBase);

  // A new control of `progId` named `name`, a child of `parent`; nullptr when refused
  // or when it cannot be made, with the user's message in *error.
  static QWidget* createControl(const QString& progId, const QString& name, QWidget* parent,
                                QString* error = nullptr);
  // The control's ISite, or nullptr.
  static ISite* siteOf(QWidget* control);
  // The site's defaults for a new profile from a plug-in whose root implements
  // ISiteDefaults, without making a control (the same checks as createControl).
  // nullptr when refused (with the user's message in *error) or when the plug-in
  // does not answer this way (*answered false: ask a control's GetSiteDefault).
  static std::shared_ptr<Dictionary> siteDefault(const QString& progId, bool* answered, QString* error = nullptr);

 private:
  // Tests only: another folder and further allowed plug-ins (tests/support).
  friend class SitePlugInHostTestAccess;
  static void setTestFolder(const QString& folder);
  static void addTestPlugIn(const ShippedPlugIn& plugIn);
  static void resetTestState();
  // The checks and the loading shared by the two above: the plug-in's root object,
  // or nullptr (refused); *progIdOut gets the ProgID as the list spells it.
  static QObject* loadPlugIn(const QString& progId, QString* error, QString* progIdOut);
  struct State;
  static State& state();
};

}  // namespace ky
