/*
 * Holds the seller's listing templates in memory as a vector of slots, filled from custemps.dat,
 * from the built-in XML or from an element sent by the service. Whatever the source, build turns
 * the elements into CUsrTemplate objects in a vector of its caller's, which then replaces
 * m_templates; a failed parse thus leaves the old list standing. The constructor runs Load, while
 * Reload and applyReceived take a received element and store its details texts too. Of these two,
 * applyReceived also saves the list file and swaps the details folder, undoing its steps when one
 * fails.
 */
#include "service/CUsrTemplateList.h"

#include <QDir>
#include <QFileInfo>
#include <pugixml.hpp>

#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/base/DebugSink.h"
#include "service/CUsrTemplate.h"
#include "service/TemplatePathGuard.h"
#include "service/TemplatesConsts.h"

namespace ky {
namespace {

// A missing attribute reads as an empty string, because pugixml answers with a null attribute
// whose value is empty.
QString attr(const pugi::xml_node& n, const char* name) { return QString::fromUtf8(n.attribute(name).value()); }

// The fallback serves for an absent attribute and for text that is no int: with fallback 1, " 2 "
// gives 2, while "2a" or 9999999999 gives 1.
int number(const pugi::xml_node& n, const char* name, int fallback) {
  const pugi::xml_attribute a = n.attribute(name);
  if (!a) return fallback;
  bool ok = false;
  const int v = QString::fromUtf8(a.value()).trimmed().toInt(&ok);
  return ok ? v : fallback;
}

// A file of the templates folder named by the service: empty when a name part would
// lead out of its folder.
QString inside(const QString& folder, const QStringList& parts, const QString& last) {
  // Every resolved step becomes the folder for the next, so a part is checked against the folder
  // just reached. {"Standard", "Standard 01"} with "theme.html" takes three calls; an empty answer
  // on the way ends the walk.
  QString path = folder;
  for (const QString& part : parts) {
    path = TemplatePathGuard::resolve(path, part, false, "template");
    if (path.isEmpty()) return QString();
  }
  return TemplatePathGuard::resolve(path, last, false, "template");
}

// Creating the object already reads the list, since the constructor calls Load.
const AppMembers::Registration templateListMember{AppMember::TemplateList, [](CKyApp&) -> ObjectRef {
                                                    return std::make_shared<CUsrTemplateList>();
                                                  }};

}  // namespace

CUsrTemplateList::CUsrTemplateList()
    : m_folder(TemplatesConsts::templatesFolder()),
      m_file(QStringLiteral("custemps"), QStringLiteral("custemps.dat"), QStringLiteral("custemps.dat"),
             QStringLiteral("saved templates")) {
  // Must precede Load, whose read has to follow this setting already. Load also needs m_folder,
  // from which build makes the paths.
  m_file.setKeepDamagedAside(true);
  Load();
}

CUsrTemplateList::~CUsrTemplateList() { kyLog(QStringLiteral("CUsrTemplateList TERMINATE")); }

// A template's number is its layout's place in the table: the second layout, "Images on Top",
// becomes "Template 02" with the theme "Standard 02", so reordering the table pairs layouts with
// other themes. No version, system or localId is written; build then falls back to 1, 0 and the
// position.
QString CUsrTemplateList::builtInList() {
  struct Row {
    const char* layout;
    int theme;
  };
  static const char* const kLayouts[] = {"Images on Left",  "Images on Top",  "Images on Top",  "Images on Top",
                                         "Images on Right", "Images on Top",  "Images on Top",  "Images on Left",
                                         "Images on Right", "Images on Left", "Images on Left", "Images on Top",
                                         "Images on Top",   "Images on Top",  "Images on Right", "Images on Left",
                                         "Images on Left",  "Images on Top",  "Images on Top",  "Images on Right",
                                         "Images on Left",  "Images on Right", "Images on Left", "Images on Left",
                                         "Stacked on bottom"};
  QString xml = QStringLiteral(
      "<UserTemplate name=\"user\" timestamp=\"0\"><Template name=\"Blank Template\" layout=\"No Layout\" "
      "theme_group=\"Standard\" theme_name=\"No Theme\" timestamp=\"0\"/>");
  int n = 1;
  for (const char* layout : kLayouts) {
    const QString two = QStringLiteral("%1").arg(n++, 2, 10, QLatin1Char('0'));
    xml += QStringLiteral("<Template name=\"Template %1\" layout=\"%2\" theme_group=\"Standard\" theme_name=\"Standard %1\" "
                          "timestamp=\"0\"/>")
               .arg(two, QLatin1String(layout));
  }
  return xml + QStringLiteral("</UserTemplate>");
}

void CUsrTemplateList::Load() {
  QString text;
  const UserDataFile::ReadStatus status = m_file.read(text);
  // Ends with m_templates untouched, which during construction means no slots at all. A status
  // other than this one and Read goes on with the built-in list.
  if (status == UserDataFile::ReadStatus::Unreadable) return;
  if (status != UserDataFile::ReadStatus::Read) text = builtInList();
  pugi::xml_document doc;
  const QByteArray bytes = text.toUtf8();
  if (!doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()), pugi::parse_default, pugi::encoding_utf8)) {
    kyErr(QStringLiteral("The saved templates in ") + m_file.path() + QStringLiteral(" cannot be read; the list is kept"));
    return;
  }
  std::vector<std::shared_ptr<CUsrTemplate>> templates;
  // The result can be ignored: build gives false only for a details text it could not write, and
  // with fromService false it writes none.
  build(doc.document_element(), false, QString(), templates);
  m_templates = std::move(templates);
}

// Overwrites whatever the vector held. A details text that cannot be written does not stop the
// loop: the remaining templates are still built, and the caller decides whether to use them.
// Reload does, applyReceived does not.
bool CUsrTemplateList::build(const pugi::xml_node& root, bool fromService, const QString& detailsFolder,
                             std::vector<std::shared_ptr<CUsrTemplate>>& templates) const {
  std::vector<pugi::xml_node> children;
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) children.push_back(c);
  // A root without child elements still gives one slot, a null pointer, so count() is then 1 and
  // code that walks the slots has to test for null.
  templates.assign(std::max<size_t>(1, children.size()), nullptr);
  bool ok = true;
  const QString layouts = m_folder + QStringLiteral("/Layouts");
  const QString themes = m_folder + QStringLiteral("/Themes");
  for (size_t p = 0; p < children.size(); ++p) {
    const pugi::xml_node& c = children[p];
    const QString layout = attr(c, "layout");
    const QString group = attr(c, "theme_group");
    const QString themeName = attr(c, "theme_name");
    const qint16 version = static_cast<qint16>(number(c, "version", 1));
    const qint16 system = static_cast<qint16>(number(c, "system", 0));
    // For a received list the position counts and a localId attribute is ignored. From the file
    // the attribute counts, and the third element without one gets 2.
    const qint32 localId = fromService ? static_cast<qint32>(p) : number(c, "localId", static_cast<int>(p));
    // Version 2 layouts lie one folder deeper, in Layouts/v2. A refused name gives an empty path,
    // which is handed to init as it is; the template keeps its slot.
    const QString layoutPath =
        version == 2 ? inside(layouts, {QStringLiteral("v2")}, layout + QStringLiteral(".html"))
                     : inside(layouts, {}, layout + QStringLiteral(".html"));
    const QString themePath = inside(themes, {group, themeName}, QStringLiteral("theme.html"));
    const QString picturePath = inside(themes, {group, themeName}, QStringLiteral("theme.gif"));
    auto t = std::make_shared<CUsrTemplate>();
    t->init(attr(c, "name"), picturePath, layoutPath, themePath, number(c, "timestamp", 0), localId, layout, group,
            themeName.trimmed(), version, system);
    if (fromService && !detailsFolder.isEmpty() && !t->SaveDetailsIn(detailsFolder, attr(c, "details"))) ok = false;
    templates[p] = std::move(t);
  }
  return ok;
}

// Writes into the live details folder, and the new list takes over even when a details file
// failed, so false does not mean an unchanged list. The list file is not written here.
bool CUsrTemplateList::Reload(const pugi::xml_node& element) {
  const auto cfg = KyGlobals::KyApp().cfg();
  const QString folder = cfg ? cfg->DetailsDir(false) : QDir(KyGlobals::KyApp().RootDir()).filePath(QStringLiteral("templatedetails"));
  std::vector<std::shared_ptr<CUsrTemplate>> templates;
  const bool ok = build(element, true, folder, templates);
  m_templates = std::move(templates);
  return ok;
}

bool CUsrTemplateList::applyReceived(const pugi::xml_node& element) {
  const auto cfg = KyGlobals::KyApp().cfg();
  // cleanPath drops a trailing slash; with one, the suffixes below would name folders inside the
  // details folder instead of beside it.
  const QString live = QDir::cleanPath(cfg ? cfg->DetailsDir(false)
                                           : QDir(KyGlobals::KyApp().RootDir()).filePath(QStringLiteral("templatedetails")));
  const QString staged = live + QStringLiteral(".new");
  const QString old = live + QStringLiteral(".old");
  QDir(staged).removeRecursively();  // what a broken earlier apply left
  // A leftover under this name would make the later rename of the live folder fail.
  QDir(old).removeRecursively();
  if (!QDir().mkpath(staged)) {
    kyErr(QStringLiteral("Cannot make the folder ") + staged + QStringLiteral("; the saved templates are kept"));
    return false;
  }
  std::vector<std::shared_ptr<CUsrTemplate>> templates;
  if (!build(element, true, staged, templates)) {
    QDir(staged).removeRecursively();
    kyErr(QStringLiteral("The received saved templates cannot be stored; the list and its details are kept"));
    return false;
  }
  // The new list file first: when it cannot be written nothing has changed.
  std::vector<std::shared_ptr<CUsrTemplate>> previous = std::move(m_templates);
  // Save writes m_templates, so the new list must be in place before it runs; the old one waits in
  // previous.
  m_templates = std::move(templates);
  // Restores the list in memory and drops the staged folder, but leaves the list file alone. It
  // moves previous away, so one run of applyReceived may call it once.
  const auto giveUp = [&](const QString& why) {
    m_templates = std::move(previous);
    QDir(staged).removeRecursively();
    kyErr(why + QStringLiteral("; the saved templates and their details are kept"));
    return false;
  };
  if (!Save()) return giveUp(QStringLiteral("Cannot save the received saved templates"));
  const bool hadLive = QFileInfo(live).isDir();
  if (hadLive && !QDir().rename(live, old)) {
    const bool ok = giveUp(QStringLiteral("Cannot replace the folder ") + live);
    // The file holds the new list by now. Since giveUp has put the old one back into m_templates,
    // this call writes that over it and must come after giveUp.
    Save();
    return ok;
  }
  if (!QDir().rename(staged, live)) {
    // The details folder was moved aside a step earlier and gets its name back first; without
    // hadLive there is nothing to move back.
    if (hadLive) QDir().rename(old, live);
    const bool ok = giveUp(QStringLiteral("Cannot replace the folder ") + live);
    Save();
    return ok;
  }
  QDir(old).removeRecursively();
  return true;
}

bool CUsrTemplateList::Save() {
  CUtlXMLWriter writer;
  writer.TagPush(QStringLiteral("UserTemplate"), {{QStringLiteral("name"), QStringLiteral("user")},
                                                   {QStringLiteral("timestamp"), QStringLiteral("0")}});
  for (size_t i = 0; i < m_templates.size(); ++i) {
    const auto& t = m_templates[i];
    // The null slot of an empty list is left out, giving a UserTemplate element without children,
    // which build turns into one null slot again.
    if (!t) continue;
    const QString timestamp = QString::number(t->timestamp());
    const QString version = QString::number(t->version());
    const QString system = QString::number(t->IsSystem());
    // The slot index is written, not the id the template carries, so a save renumbers the local
    // ids to positions.
    const QString localId = QString::number(i);
    writer.TagEmpty(QStringLiteral("Template"), {{QStringLiteral("name"), t->Name()},
                                                 {QStringLiteral("layout"), t->Layout()},
                                                 {QStringLiteral("theme_group"), t->ThemeGroup()},
                                                 {QStringLiteral("theme_name"), t->ThemeName()},
                                                 {QStringLiteral("timestamp"), timestamp},
                                                 {QStringLiteral("version"), version},
                                                 {QStringLiteral("system"), system},
                                                 {QStringLiteral("localId"), localId}});
  }
  writer.TagPop();
  return m_file.write(writer.contents());
}

// The comparison is case-sensitive: "template 01" does not find "Template 01".
std::shared_ptr<CUsrTemplate> CUsrTemplateList::find(const QString& name) const {
  for (const auto& t : m_templates) {
    if (!t) return nullptr;
    if (t->Name() == name) return t;
  }
  return nullptr;
}

std::shared_ptr<IListingTemplate> CUsrTemplateList::Template(const QString& templ) { return find(templ); }

}  // namespace ky
