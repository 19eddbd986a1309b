/*
 * Reads the payment partners from one XML file into a list and finds them by name. An unreadable
 * file ends in a request to quit the program, while a faulty entry costs only that entry or its
 * text. File changes from the synchronisation go through m_files and are then announced by signal;
 * they do not alter the partners already in memory.
 */
#include "app/CGblPartnerList.h"

#include <QFile>
#include <pugixml.hpp>

#include "app/CGblPartner.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/IAppHost.h"

namespace ky {
namespace {

const CatalogueSyncTexts kPartnerTexts{
    "PARTNERS",
    "Partners",
    "File",
    1,
    false,
    "Checking partners",
    "Comparing local and online partner information.",
    "Start updating partner information.",
    "No update necessary.",
    "Partner information compared, update will follow.",
    "Local and online partner information is identical.",
    "Partner information updated.",
    "Error on partners synchronization.",
    "partner",
    "Deleting local partner",
    "PARTNER",
    "DELETING PARTNER FILE ",
};

QString text(const char* s) { return QString::fromUtf8(s); }

}  // namespace

const CatalogueSyncTexts& CGblPartnerList::syncTexts() { return kPartnerTexts; }

CGblPartnerList::CGblPartnerList(const QString& rootDir) : SyncedCatalogue(rootDir + QStringLiteral("/partners"), kPartnerTexts) {
  initSync([this] { read(); });
}

CGblPartnerList::~CGblPartnerList() {
  CGblPartnerList::ObjectCleanup();
  kyLog(QStringLiteral("CGblPartnerList TERMINATE"));
}

// Every entry is read on its own: an entry without a name is reported and left out,
// a missing text is reported and left empty; nothing is taken over from the entry
// before.
void CGblPartnerList::read() {
  // The file is judged as a whole first, then entry by entry.
  const QString path = m_files.folder() + QStringLiteral("/partners.xml");
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_file(QFile::encodeName(path).constData());
  const pugi::xml_node root = doc.document_element();
  // A file that parses but has no root element is as useless as one that does not parse.
  if (!parsed || !root) {
    kyErr(QStringLiteral("The partner catalogue ") + path + QStringLiteral(" cannot be read: ") +
          (QFile::exists(path) ? QString::fromUtf8(parsed.description()) : QStringLiteral("it does not exist")));
    appHost().QuitProgram(QStringLiteral("QdPro  fatal error!\r\nError reading file '") + path +
                          QStringLiteral("' !\r\nPlease reinstall the application!"));
    // Needed in case QuitProgram returns: the list stays empty and fileRead() stays false.
    return;
  }
  // Set before the entries are read, so it speaks for the file and not for its content: a
  // catalogue without a single usable entry still counts as read.
  m_fileRead = true;
  int position = 0;
  for (pugi::xml_node e = root.first_child(); e; e = e.next_sibling()) {
    if (e.type() != pugi::node_element) continue;
    // Counts nameless entries too, so the number in a log line matches the element's place in the
    // file.
    ++position;
    const QString where = path + QStringLiteral(", entry ") + QString::number(position);
    const pugi::xml_attribute name = e.attribute("name");
    // A missing attribute and an empty one are treated alike.
    if (!name || !*name.value()) {
      kyErr(where + QStringLiteral(": the partner has no name; the entry is left out"));
      continue;
    }
    const pugi::xml_node textNode = e.child("text");
    // Only an absent element is reported. An empty one passes silently, as does a missing
    // htmltext; pugixml gives an empty string for a node that does not exist.
    if (!textNode) kyErr(where + QStringLiteral(": the partner ") + text(name.value()) + QStringLiteral(" has no text"));
    m_partners.push_back(std::make_shared<CGblPartner>(text(name.value()), text(textNode.child_value()),
                                                       text(e.child("htmltext").child_value())));
  }
}

// Searches from the front, so when two entries share a name the later one is not reachable here.
std::shared_ptr<CGblPartner> CGblPartnerList::Partner(const QString& sName) const {
  for (const auto& p : m_partners)
    if (p->Name() == sName) return p;
  return nullptr;
}

bool CGblPartnerList::AddFile(const QString& Name, const QString& path) {
  // A refused or failed store raises no signal, so listeners hear only of changes that took place.
  if (!m_files.AddFile(Name, path)) return false;
  emit PartnerAdded(nullptr);
  return true;
}

bool CGblPartnerList::ModFile(const QString& Name, const QString& path) {
  if (!m_files.ModFile(Name, path)) return false;
  emit PartnerAdded(nullptr);
  return true;
}

bool CGblPartnerList::DelFile(const QString& Name) {
  if (!m_files.DelFile(Name)) return false;
  emit PartnerDeleted(nullptr);
  return true;
}

// The synchronisation is cleaned up first, then each partner, then the list. m_fileRead keeps its
// value.
void CGblPartnerList::ObjectCleanup() {
  m_sync.ObjectCleanup();
  for (auto& p : m_partners) p = ObjectDelete(p);
  m_partners.clear();
}

}  // namespace ky
