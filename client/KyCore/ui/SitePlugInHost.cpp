/*
 * Turns a ProgID into a live control or a set of site defaults by way of a Qt plug-in. Both public
 * requests go through loadPlugIn, which narrows the ProgID down to a list entry, a file, its
 * metadata and at last a loaded root object; a failed step ends in refuse, which logs the reason
 * and gives the user one general message. Loaders that worked are kept in a shared static State,
 * so a later request for the same file reuses them. That state has no lock of its own.
 */
#include "ui/SitePlugInHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QWidget>
#include <map>
#include <memory>

#include "app/CKyAppConst.h"
#include "app/ISite.h"
#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"
#include "ui/ISiteDefaults.h"
#include "ui/ISitePlugIn.h"

namespace ky {

struct SitePlugInHost::State {
  QString folderOverride;
  std::vector<ShippedPlugIn> testPlugIns;
  // Loaders by canonical file path; never unloaded (their controls may live on).
  std::map<QString, std::unique_ptr<QPluginLoader>> loaders;
};

SitePlugInHost::State& SitePlugInHost::state() {
  static State s;
  return s;
}

void SitePlugInHost::setTestFolder(const QString& folder) { state().folderOverride = folder; }
void SitePlugInHost::addTestPlugIn(const ShippedPlugIn& plugIn) { state().testPlugIns.push_back(plugIn); }
// The loaders stay: a library loaded during one test is still loaded in the next.
void SitePlugInHost::resetTestState() {
  state().folderOverride.clear();
  state().testPlugIns.clear();
}

const std::vector<SitePlugInHost::ShippedPlugIn>& SitePlugInHost::shippedPlugIns() {
  static const std::vector<ShippedPlugIn> list{
      {QStringLiteral("KySiteEbay.Ebay"), QStringLiteral("KySiteEBay")},
      {QStringLiteral("KySiteEbayMotors.EbayMotors"), QStringLiteral("KySiteEbayMotors")},
      {QStringLiteral("KySiteAmazon.Amazon"), QStringLiteral("KySiteAmazon")},
      {QStringLiteral("KySiteYahoo.Yahoo"), QStringLiteral("KySiteYahoo")},
  };
  return list;
}

QString SitePlugInHost::plugInFolder() {
  const State& s = state();
  if (!s.folderOverride.isEmpty()) return s.folderOverride;
  return QCoreApplication::applicationDirPath() + QStringLiteral("/siteplugins");
}

QString SitePlugInHost::plugInFileName(const QString& fileBase) { return fileBase + QStringLiteral(".so"); }

ISite* SitePlugInHost::siteOf(QWidget* control) { return qobject_cast<ISite*>(control); }

namespace {

// Returns a null QWidget* so that callers can refuse in one return statement; in loadPlugIn it
// converts to a null QObject*. The detailed reason goes to the log, and *error gets the user's
// text if the caller passed a pointer.
QWidget* refuse(const QString& progId, const QString& why, QString* error) {
  kyErr(QStringLiteral("Site plug-in \"") + progId + QStringLiteral("\" refused: ") + why);
  if (error) *error = KyGlobals::KyAppConst().MSG_NO_SITE();
  return nullptr;
}

}  // namespace

QObject* SitePlugInHost::loadPlugIn(const QString& progId, QString* error, QString* progIdOut) {
  // Cleared first, so that an empty *error after a null result means something other than a
  // refusal; siteDefault's callers can tell the two apart this way.
  if (error) error->clear();
  State& s = state();

  // 1. Only the plug-ins we ship (and, in the tests, the test plug-ins).
  const ShippedPlugIn* entry = nullptr;
  // The shipped list comes first and the first match wins, so a test plug-in cannot take over a
  // shipped ProgID.
  const std::vector<ShippedPlugIn>* lists[] = {&shippedPlugIns(), &s.testPlugIns};
  for (const std::vector<ShippedPlugIn>* list : lists)
    for (const ShippedPlugIn& p : *list)
      if (!entry && p.progId.compare(progId, Qt::CaseInsensitive) == 0) entry = &p;
  if (!entry) return refuse(progId, QStringLiteral("not a site plug-in of this program"), error);

  // 2. The file, directly in the plug-in folder once links are resolved.
  const QString folder = QFileInfo(plugInFolder()).canonicalFilePath();
  // canonicalFilePath is empty for a path that does not exist. The folder must be canonical
  // itself, or the comparison with the file's folder below would fail whenever the program folder
  // is reached through a link.
  if (folder.isEmpty()) return refuse(progId, QStringLiteral("no plug-in folder ") + plugInFolder(), error);
  const QFileInfo file(QDir(folder).filePath(plugInFileName(entry->fileBase)));
  if (!file.exists()) return refuse(progId, QStringLiteral("no file ") + file.filePath(), error);
  const QString path = file.canonicalFilePath();
  const QFileInfo real(path);
  // With the folder /app/siteplugins, a KySiteAmazon.so that links to /other/x.so resolves to the
  // folder /other and is refused. A link to a file in the same folder passes.
  if (path.isEmpty() || !real.isFile() || real.canonicalPath() != folder)
    return refuse(progId, file.filePath() + QStringLiteral(" lies outside the plug-in folder ") + folder, error);

  // 3. The metadata, read without loading the library.
  auto found = s.loaders.find(path);
  QPluginLoader* loader = found != s.loaders.end() ? found->second.get() : nullptr;
  std::unique_ptr<QPluginLoader> fresh;
  // A new loader stays in `fresh` until the root object has proved good. If a later check fails it
  // is dropped, and the next request starts again with another one.
  if (!loader) {
    fresh = std::make_unique<QPluginLoader>(path);
    loader = fresh.get();
  }
  const QJsonObject meta = loader->metaData();
  if (meta.isEmpty()) return refuse(progId, path + QStringLiteral(" is not a plug-in"), error);
  if (meta.value(QLatin1String("IID")).toString() != QLatin1String(KY_SITE_PLUGIN_IID))
    return refuse(progId,
                  path + QStringLiteral(" implements ") + meta.value(QLatin1String("IID")).toString() +
                      QStringLiteral(", not ") + QLatin1String(KY_SITE_PLUGIN_IID),
                  error);
  bool listed = false;
  const QJsonArray ids = meta.value(QLatin1String("MetaData")).toObject().value(QLatin1String("ProgIDs")).toArray();
  // One file may list several ProgIDs, so this is checked on each request, also when the loader is
  // already known.
  for (const auto& id : ids) listed = listed || id.toString().compare(progId, Qt::CaseInsensitive) == 0;
  if (!listed) return refuse(progId, path + QStringLiteral(" does not make this ProgID"), error);

  // 4. Load it.
  QObject* root = loader->instance();
  // instance() loads the library on first use and returns null if that fails; qobject_cast takes
  // null, so one test covers a failed load and a root of the wrong type.
  if (!qobject_cast<ISitePlugIn*>(root)) return refuse(progId, path + QStringLiteral(": ") + loader->errorString(), error);
  if (fresh) s.loaders.emplace(path, std::move(fresh));
  if (progIdOut) *progIdOut = entry->progId;
  kyLog(QStringLiteral("Site plug-in \"") + progId + QStringLiteral("\" loaded from ") + path);
  return root;
}

QWidget* SitePlugInHost::createControl(const QString& progId, const QString& name, QWidget* parent,
                                       QString* error) {
  QString shippedId;
  QObject* root = loadPlugIn(progId, error, &shippedId);
  if (!root) return nullptr;
  // The plug-in gets the ProgID as the list spells it: a request for "kysiteamazon.amazon" arrives
  // as "KySiteAmazon.Amazon", so the plug-in need not ignore case.
  QWidget* control = qobject_cast<ISitePlugIn*>(root)->createControl(shippedId, parent);
  if (!control) return refuse(progId, QStringLiteral("the plug-in made no control"), error);
  if (!siteOf(control)) {
    // Deleted at once, since as a child of `parent` it would otherwise stay in the window until
    // the parent goes.
    delete control;
    return refuse(progId, QStringLiteral("the plug-in's control does not implement ISite"), error);
  }
  control->setObjectName(name);
  return control;
}

std::shared_ptr<Dictionary> SitePlugInHost::siteDefault(const QString& progId, bool* answered, QString* error) {
  if (answered) *answered = false;
  QString shippedId;
  QObject* root = loadPlugIn(progId, error, &shippedId);
  // A refused plug-in gives a null root, and the cast passes null through, so both "refused" and
  // "does not implement ISiteDefaults" leave here with *answered false. In the second case *error
  // stays empty.
  auto* defaults = qobject_cast<ISiteDefaults*>(root);
  if (!defaults) return nullptr;
  std::shared_ptr<Dictionary> d = defaults->siteDefault(shippedId);
  if (answered) *answered = d != nullptr;
  return d;
}

}  // namespace ky
