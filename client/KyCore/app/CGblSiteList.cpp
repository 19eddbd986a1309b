/*
 * Builds the list of sites from an index file and answers look-ups by position, number and id. The
 * constructor hands the reading to the synchronisation set-up as a callback; each index entry is
 * then checked, loaded and entered both in a vector, which keeps the index order, and in a hash by
 * id. The two containers share the site objects and have to be filled and emptied together.
 */
#include "app/CGblSiteList.h"

#include <QFile>
#include <pugixml.hpp>

#include "app/AppQuestions.h"
#include "app/CGblSite.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/IAppHost.h"

namespace ky {
namespace {

// The values are matched by position, so their order has to follow that of CatalogueSyncTexts.
const CatalogueSyncTexts kSiteTexts{
    "SITES",
    "Sites",
    "File",
    1,
    false,
    "Checking site descriptions",
    "Comparing local and online site descriptions.",
    "Start updating site descriptions.",
    "No update necessary.",
    "Site descriptions compared, update will follow.",
    "Local and online site descriptions are identical.",
    "Site descriptions updated.",
    "Error on site synchronization.",
    "site",
    "Deleting local sites",
    "SITE",
    "DELETING SITE FILE ",
};

}  // namespace

const CatalogueSyncTexts& CGblSiteList::syncTexts() { return kSiteTexts; }

CGblSiteList::CGblSiteList(const QString& rootDir, std::shared_ptr<CKyAppCfg> cfg, Progress progress)
    : SyncedCatalogue(rootDir + QStringLiteral("/sites"), kSiteTexts), m_cfg(std::move(cfg)) {
  // Set before initSync so that a result reported from then on reaches m_updated.
  m_sync.setUpdatedHandler([this](bool updated) { m_updated = updated; });
  // The callback refers to the constructor's progress argument, so it must not be run after the
  // constructor has returned.
  initSync([&] { load(progress); });
}

CGblSiteList::~CGblSiteList() {
  CGblSiteList::ObjectCleanup();
  kyLog(QStringLiteral("CGblSiteList TERMINATE"));
}

void CGblSiteList::load(const Progress& progress) {
  m_byId.clear();
  const QString folder = m_files.folder();
  const QString indexPath = folder + QStringLiteral("/sites5.xml");
  pugi::xml_document index;
  const pugi::xml_parse_result parsed = index.load_file(QFile::encodeName(indexPath).constData());
  if (!parsed || !index.document_element()) {
    kyErr(QStringLiteral("The site index ") + indexPath + QStringLiteral(" cannot be read: ") +
          (QFile::exists(indexPath) ? QString::fromUtf8(parsed.description()) : QStringLiteral("it does not exist")));
    const QString fatal = QStringLiteral("QdPro cannot continue !\r\nError reading file '") + indexPath +
                          QStringLiteral("' !\r\nPlease reinstall the application !");
    AppQuestions::ask(QStringLiteral("Fatal error"), fatal, IAppHost::Buttons::Ok, IAppHost::Icon::Critical);
    appHost().QuitProgram(fatal);
    // Leaves the catalogue empty and m_indexRead false, should QuitProgram come back.
    return;
  }
  // Speaks for the index alone: site files left out below do not change it.
  m_indexRead = true;

  for (pugi::xml_node entry = index.document_element().first_child(); entry; entry = entry.next_sibling()) {
    if (entry.type() != pugi::node_element) continue;
    const QString file = QString::fromUtf8(entry.attribute("file").value());
    // Site files lie in the sites folder itself: a name that points elsewhere is
    // not read.
    QString why;
    // The slash is tested first; an entry such as "sub/x.xml" then leaves why empty, and the
    // message falls back on its fixed reason.
    if (file.contains(QLatin1Char('/')) || m_files.targetOf(file, &why).isEmpty()) {
      kyErr(indexPath + QStringLiteral(": the entry '") + file + QStringLiteral("' is left out (") +
            (why.isEmpty() ? QStringLiteral("a site file lies in the sites folder itself") : why) + QLatin1Char(')'));
      continue;
    }
    if (progress) progress(QStringLiteral("Reading ") + file);
    auto site = std::make_shared<CGblSite>(m_cfg);
    // A site that fell back on its built-in description is kept like one read from its file.
    if (site->Load(folder, file) == CGblSite::LoadResult::Unusable) {
      ObjectDelete(site);
      continue;
    }
    // Possible only after Load, which sets the id. The first site wins; inserting the second would
    // replace it in the hash while the vector held both.
    if (m_byId.contains(site->Id())) {
      kyErr(indexPath + QStringLiteral(": a second site with the id '") + site->Id() + QStringLiteral("' (") + file +
            QStringLiteral(") is left out"));
      ObjectDelete(site);
      continue;
    }
    // Needs the id from Load, and is done just for sites that stay.
    site->LoadMRU();
    m_sites.push_back(site);
    m_byId.insert(site->Id(), site);
  }
}

std::shared_ptr<CGblSite> CGblSiteList::GetSiteAt(int nindex) const {
  // With three sites, 1 to 3 map to places 0 to 2, while 0 and 4 give none.
  if (nindex < 1 || nindex > count()) return nullptr;
  return m_sites[static_cast<size_t>(nindex - 1)];
}

std::vector<std::shared_ptr<CGblSite>> CGblSiteList::sites() const {
  std::vector<std::shared_ptr<CGblSite>> out;
  out.reserve(m_sites.size() + 1);
  out.push_back(nullptr);
  out.insert(out.end(), m_sites.begin(), m_sites.end());
  return out;
}

// Gives plain values, so a caller holds no site object; unlike in sites(), the first entry is at
// position 0.
std::vector<SitePlugInName> CGblSiteList::SitePlugIns() const {
  std::vector<SitePlugInName> out;
  out.reserve(m_sites.size());
  for (const auto& site : m_sites) {
    if (site) out.push_back({site->num(), site->Id(), site->GUIClassName()});
  }
  return out;
}

// Numbers, unlike ids, are not checked for repeats while loading, so a later site with the same
// number is reached by id or position only.
std::shared_ptr<CGblSite> CGblSiteList::SiteByNum(qint16 siteNum) const {
  for (const auto& s : m_sites)
    if (s->num() == siteNum) return s;
  return nullptr;
}

std::shared_ptr<CGblSite> CGblSiteList::SiteById(const QString& siteId) const { return m_byId.value(siteId); }

void CGblSiteList::ObjectCleanup() {
  m_sync.ObjectCleanup();
  for (auto& s : m_sites) s = ObjectDelete(s);
  m_sites.clear();
  // The hash holds references of its own, which would keep the sites alive. A later run from the
  // destructor finds both containers empty.
  m_byId.clear();
}

}  // namespace ky
