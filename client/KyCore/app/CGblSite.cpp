/*
 * Builds the description of one selling site from its XML file, or from a built-in table when the
 * file cannot be used. Load parses the file and lets SiteFileReader check the required parts
 * before it writes a member, so a rejected file leaves the site as it was and the fallback can
 * start from there. The category tree takes over the parsed document. LoadMRU needs the site id
 * and so belongs after a successful Load; until then the recently used categories behave as an
 * empty list.
 */
#include "app/CGblSite.h"

#include <QFile>
#include <cstring>
#include <optional>
#include <pugixml.hpp>

#include "app/AppQuestions.h"
#include "app/CGblSiteCatOrGrp.h"
#include "app/CGblSiteLatestCat.h"
#include "app/CKyAppCfg.h"
#include "app/CKyAppConst.h"
#include "app/KyGlobals.h"
#include "app/SiteCategoryTree.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/IAppHost.h"

namespace ky {
namespace {

// The identity of a site only; the limits and durations that setBuiltIn adds are the same for each
// row.
struct BuiltInSite {
  const char* file;
  qint16 num;
  const char* id;
  const char* fullName;
  const char* guiClassName;
};

// The sites the program knows, for a site file that cannot be used.
constexpr BuiltInSite kBuiltIn[] = {
    {"ky.xml", 78, "ky_sf", "My Store", "KySiteKy.Ky"},
    {"ebay.xml", 1, "ebay", "eBay", "KySiteEbay.Ebay"},
    {"ebaymotors.xml", 87, "ebaymotors", "eBay Motors", "KySiteEbayMotors.EbayMotors"},
    {"amazon.xml", 2, "amazon", "Amazon", "KySiteAmazon.Amazon"},
    {"yahoo.xml", 3, "yahoo", "Yahoo!", "KySiteYahoo.Yahoo"},
};

// Compares the file name exactly, letter case included, so "Ebay.xml" finds nothing.
const BuiltInSite* builtInOf(const QString& file) {
  for (const BuiltInSite& b : kBuiltIn)
    if (file == QLatin1String(b.file)) return &b;
  return nullptr;
}

// This file is treated apart twice: its MaxGlintlines defaults to 64 instead of 0, and falling
// back to its built-in description is logged without a message to the user.
const QString kStorefrontFile = QStringLiteral("ky.xml");

QString text(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// Reads the members from the root element of a parsed site file. Missing elements
// take the defaults of the file format; a value that is there but cannot be read
// is reported in the log and takes the default as well (never another site's or
// another element's value).
struct SiteFileReader {
  CGblSite& site;
  const QString& path;

  // Only logs; the caller has to return the value named in `used` itself.
  void report(const char* element, const char* value, const QString& used) const {
    kyErr(path + QStringLiteral(": the value '") + text(value) + QStringLiteral("' of ") + text(element) +
          QStringLiteral(" cannot be read; ") + used + QStringLiteral(" is used"));
  }

  // A missing element gives the default silently, an unreadable one gives it with a log entry.
  bool flag(const pugi::xml_node& root, const char* element, bool def) const {
    const pugi::xml_node e = root.child(element);
    if (!e) return def;
    if (const auto b = CKyAppCfg::parseBool(text(e.child_value()))) return *b;
    report(element, e.child_value(), def ? QStringLiteral("true") : QStringLiteral("false"));
    return def;
  }

  // Both bounds are included. Out of range counts as unreadable rather than being clipped: 40000
  // read with the 16-bit bounds gives no value.
  std::optional<qint32> whole(const char* value, qint32 low, qint32 high) const {
    const auto n = CKyAppCfg::parseNumber(text(value));
    if (!n || *n < low || *n > high) return std::nullopt;
    return *n;
  }

  // With bits16 the result fits a qint16, which the narrowing casts in fill rely on. A MaxImages
  // of 40000 is therefore reported and becomes -1, not a wrapped number.
  qint32 number(const pugi::xml_node& root, const char* element, qint32 def, bool bits16) const {
    const pugi::xml_node e = root.child(element);
    if (!e) return def;
    if (const auto n = whole(e.child_value(), bits16 ? -32768 : INT32_MIN, bits16 ? 32767 : INT32_MAX)) return *n;
    report(element, e.child_value(), QString::number(def));
    return def;
  }

  // An unreadable entry is reported and skipped while the rest of the list is kept, so 3, x, 7
  // gives {3, 7}.
  std::vector<qint16> durations(const pugi::xml_node& list, const char* element) const {
    std::vector<qint16> out;
    for (pugi::xml_node c = list.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      if (const auto n = whole(c.child_value(), -32768, 32767))
        out.push_back(static_cast<qint16>(*n));
      else
        report(element, c.child_value(), QStringLiteral("no entry"));
    }
    return out;
  }

  // False with the reason when the file lacks what every site needs. `source` holds
  // the file as parsed in place; the category tree keeps it for its texts.
  bool fill(const pugi::xml_node& root, std::unique_ptr<pugi::xml_document>& doc, QByteArray& source,
            const QString& file, QString& reason) const {
    // The four required parts (number, id, fullName, categories) are tested before anything is
    // written to the site, and doc and source are not moved on these paths. Keep new requirements
    // up here.
    const auto num = whole(root.attribute("num").value(), -32768, 32767);
    if (!num) {
      reason = QStringLiteral("its site number '") + text(root.attribute("num").value()) +
               QStringLiteral("' is not a number");
      return false;
    }
    const QString id = text(root.attribute("id").value());
    if (id.isEmpty()) {
      reason = QStringLiteral("it has no site id");
      return false;
    }
    const pugi::xml_node fullName = root.child("fullName");
    if (!fullName) {
      reason = QStringLiteral("it has no fullName");
      return false;
    }
    const pugi::xml_node categories = root.child("categories");
    if (!categories) {
      reason = QStringLiteral("it has no categories");
      return false;
    }

    // From here on nothing makes the reading fail; bad values fall back to defaults.
    CGblSite& s = site;
    s.m_num = static_cast<qint16>(*num);
    s.m_id = id;
    s.m_fullName = text(fullName.child_value());
    s.m_guiClassName = text(root.child("GUIClassName").child_value());
    s.m_supportsTemplates = flag(root, "SupportsTemplates", true);
    s.m_maxImages = static_cast<qint16>(number(root, "MaxImages", -1, true));
    s.m_maxGlintlines = static_cast<qint16>(number(root, "MaxGlintlines", file == kStorefrontFile ? 64 : 0, true));
    // Only the question of more than one category is kept: 2 gives true, while 1, 0 or a missing
    // element gives false.
    s.m_twoCategories = number(root, "CategoryNumber", 0, true) > 1;
    s.m_extraImageForCounter = flag(root, "ExtraImageForCounter", false);
    s.m_fixedTLC = flag(root, "FixedTLC", false);
    s.m_maxTitleLength = static_cast<qint16>(number(root, "MaxTitleLength", 0, true));
    s.m_maxSubtitleLength = static_cast<qint16>(number(root, "MaxSubtitleLength", 0, true));
    s.m_maxInstantPayment = number(root, "MaxInstantPayment", 2000, false);

    const pugi::xml_node shared = root.child("DurationOptions");
    const pugi::xml_node auction = root.child("AuctionDurationOptions");
    const pugi::xml_node fixedPrice = root.child("FPDurationOptions");
    // The specific element wins over the shared one by being present, not by having entries: an
    // empty AuctionDurationOptions gives an empty list even if DurationOptions has values.
    s.m_durationOptions = auction   ? durations(auction, "AuctionDurationOptions")
                          : shared  ? durations(shared, "DurationOptions")
                                    : std::vector<qint16>();
    s.m_fpDurationOptions = fixedPrice ? durations(fixedPrice, "FPDurationOptions")
                            : shared   ? durations(shared, "DurationOptions")
                                       : std::vector<qint16>();

    // Without the element the pointer stays empty, which differs from a present element with no
    // entries, where it holds an empty dictionary.
    s.m_storeDurations.reset();
    if (const pugi::xml_node store = root.child("StoreDurationOptions")) {
      auto d = std::make_shared<Dictionary>();
      for (pugi::xml_node c = store.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const QString value = text(c.child_value());
        // The duration is the key and the name attribute its text.
        if (!d->Add(value, text(c.attribute("name").value())))
          kyErr(path + QStringLiteral(": the store duration ") + value + QStringLiteral(" is listed twice; the first is kept"));
      }
      s.m_storeDurations = std::move(d);
    }

    // The tree must own both document and buffer, because the parsed nodes point into that buffer.
    // Moving them leaves the nodes and the text where they are, so `categories` stays valid.
    // m_fixedTLC is passed on here and has to be read earlier.
    s.m_tree = SiteCategoryTree::build(std::move(doc), std::move(source), categories, s.m_fixedTLC,
                                       KyGlobals::KyAppConst().DEFAULT_TLC(), path);
    // Capped so that the cast to qint16 cannot wrap.
    s.m_categoryDepth = static_cast<qint16>(std::min(s.m_tree->depth(), 32767));
    return true;
  }
};

// Starts with an empty tree instead of none, so a site that was never loaded can be asked for its
// categories.
CGblSite::CGblSite(std::shared_ptr<CKyAppCfg> cfg) : m_cfg(std::move(cfg)), m_tree(SiteCategoryTree::empty()) {}

CGblSite::~CGblSite() {
  CGblSite::ObjectCleanup();
  kyLog(QStringLiteral("CGblSite TERMINATE"));
}

bool CGblSite::hasBuiltIn(const QString& file) { return builtInOf(file) != nullptr; }

// Sets the same members as a file would, so nothing from an earlier description remains. For an
// unknown name it returns false and changes nothing.
bool CGblSite::setBuiltIn(const QString& file) {
  const BuiltInSite* b = builtInOf(file);
  if (!b) return false;
  m_num = b->num;
  m_id = QString::fromLatin1(b->id);
  m_fullName = QString::fromLatin1(b->fullName);
  m_guiClassName = QString::fromLatin1(b->guiClassName);
  m_supportsTemplates = false;
  m_maxImages = 7;
  m_maxGlintlines = 0;
  m_twoCategories = false;
  m_extraImageForCounter = false;
  m_fixedTLC = false;
  m_maxTitleLength = 45;
  m_maxSubtitleLength = 45;
  m_maxInstantPayment = 2000;
  m_durationOptions = {3, 5, 7, 10};
  m_fpDurationOptions = {3, 5, 7, 10};
  auto store = std::make_shared<Dictionary>();
  for (const char* d : {"30", "60", "90", "120"}) store->Add(QString::fromLatin1(d), QString());
  store->Add(QStringLiteral("GTC"), QStringLiteral("Good 'Til Cancelled (GTC)"));
  m_storeDurations = std::move(store);
  // No categories are built in, so the depth is 0; AllowFixedPrice depends on this.
  m_tree = SiteCategoryTree::empty();
  m_categoryDepth = 0;
  return true;
}

// A file that cannot be used (missing, not well-formed, or without what a site
// needs): a known name takes its built-in description, and every one but the
// storefront's tells the user to synchronise; any other name stops the program when
// it cannot be parsed, and is left out (with the same message) when it parses but
// lacks what a site needs.
CGblSite::LoadResult CGblSite::Load(const QString& folder, const QString& file) {
  const QString path = folder + QLatin1Char('/') + file;
  QString reason;
  // Tells the two kinds of failure apart after the block: true means the XML was well-formed but
  // lacked a required part.
  bool readable = false;
  {
    QFile f(path);
    QByteArray source;
    if (!f.open(QIODevice::ReadOnly)) {
      reason = f.exists() ? QStringLiteral("it cannot be opened: ") + f.errorString() : QStringLiteral("it does not exist");
    } else {
      source = f.readAll();
      // Parsed in place: the category tree keeps the document and its text.
      auto doc = std::make_unique<pugi::xml_document>();
      // pugixml parses inside the buffer and changes it, so `source` must live as long as the
      // document. On success fill hands both to the tree; on failure both are released at the end
      // of this block.
      const pugi::xml_parse_result parsed = doc->load_buffer_inplace(source.data(), static_cast<size_t>(source.size()));
      const pugi::xml_node root = doc->document_element();
      readable = parsed && root;
      if (!readable)
        reason = QStringLiteral("it is not well-formed XML: ") + QString::fromUtf8(parsed.description());
      else if (SiteFileReader{*this, path}.fill(root, doc, source, file, reason))
        return LoadResult::Read;
    }
  }

  const QString cannotStart = QStringLiteral("QdPro cannot start properly !\r\nError reading file '") + path +
                              QStringLiteral("' !\r\nPlease synchronize immediately and restart the application !");
  // Tried for every kind of failure, including a well-formed file without an id; the reason goes
  // to the log, not into the user's message.
  if (setBuiltIn(file)) {
    kyErr(QStringLiteral("Site file ") + path + QStringLiteral(" cannot be used (") + reason +
          QStringLiteral("); the built-in description of ") + file + QStringLiteral(" is used"));
    if (file != kStorefrontFile)
      AppQuestions::ask(QStringLiteral("Fatal error"), cannotStart, IAppHost::Buttons::Ok, IAppHost::Icon::Critical);
    return LoadResult::BuiltIn;
  }
  kyErr(QStringLiteral("Site file ") + path + QStringLiteral(" cannot be used (") + reason +
        QStringLiteral("); the site is left out"));
  // A file that parses costs only this site, and the program goes on.
  if (readable) {
    AppQuestions::ask(QStringLiteral("Fatal error"), cannotStart, IAppHost::Buttons::Ok, IAppHost::Icon::Critical);
  } else {
    const QString fatal = QStringLiteral("QdPro cannot continue !\r\nError reading file '") + path +
                          QStringLiteral("' !\r\nPlease reinstall the application !");
    AppQuestions::ask(QStringLiteral("Fatal error"), fatal, IAppHost::Buttons::Ok, IAppHost::Icon::Critical);
    // If QuitProgram returns, the caller still gets Unusable.
    appHost().QuitProgram(fatal);
  }
  return LoadResult::Unusable;
}

// The list is made for m_id, so the id must be set first. Calling it again replaces the list with
// a newly loaded one.
void CGblSite::LoadMRU() {
  m_mru = std::make_shared<CGblSiteLatestCat>(m_cfg, m_id);
  m_mru->Load();
}

// The tree is gone after ObjectCleanup, so this and the next two methods test for it.
std::shared_ptr<CGblSiteCatOrGrp> CGblSite::Categories() const { return m_tree ? m_tree->object(m_tree->root()) : nullptr; }

std::shared_ptr<CGblSiteCatOrGrp> CGblSite::Category(const QString& Value) const {
  if (!m_tree) return nullptr;
  return m_tree->object(m_tree->find(Value));
}

int CGblSite::categoryCount() const { return m_tree ? m_tree->categoryCount() : 0; }

// Does nothing before LoadMRU or after ObjectCleanup.
void CGblSite::AddMRUCats(const QString& sCatID) {
  if (m_mru) m_mru->Add(sCatID);
}

void CGblSite::GoTopList() {
  if (m_mru) m_mru->GoTop();
}

// No list counts as its end, so a loop that calls GoTopList and then GetNextListCat until this is
// true stops at once.
bool CGblSite::IsEOFList() const { return !m_mru || m_mru->IsEOF(); }

QString CGblSite::GetNextListCat() { return m_mru ? m_mru->Next() : QString(); }

// An eBay site with a category tree allows it regardless of the configuration. With the built-in
// description the depth is 0, so the configuration decides, and without a configuration the answer
// is no. The id is compared without regard to letter case.
bool CGblSite::AllowFixedPrice() const {
  if (m_id.toLower() == QLatin1String("ebay") && m_categoryDepth > 0) return true;
  return m_cfg ? m_cfg->AllowFixedPrice(m_id) : false;
}

// Releases the tree, the recent categories and the two duration lists. The names, limits and store
// durations stay readable.
void CGblSite::ObjectCleanup() {
  m_tree.reset();
  m_mru = ObjectDelete(m_mru);
  m_durationOptions.clear();
  m_fpDurationOptions.clear();
}

}  // namespace ky
