/*
 * Loads counters.xml into a vector whose index is the counter number. The constructor gives read
 * to the synchronisation as a callback; read goes through the entries twice, first for the largest
 * number and then to fill the slots. A number without an entry leaves a null slot. Changes to the
 * picture files go through m_files and emit a signal only when they succeed.
 */
#include "app/CGblCounterList.h"

#include <QFile>
#include <optional>
#include <pugixml.hpp>

#include "app/AppQuestions.h"
#include "app/CGblCounter.h"
#include "app/CKyAppCfg.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/IAppHost.h"

namespace ky {
namespace {

// The values are matched by position, so they must keep the member order of CatalogueSyncTexts;
// two swapped texts would still compile.
const CatalogueSyncTexts kCounterTexts{
    "COUNTERS",
    "Counters",
    "File",
    1,
    false,
    "Checking counters",
    "Comparing local and online counters.",
    "Start updating counters.",
    "No update necessary.",
    "Counters compared, update will follow.",
    "Local and online counters are identical.",
    "Counters updated.",
    "Error on counter synchronization.",
    "counter",
    "Deleting local counters",
    "COUNTER",
    "DELETING COUNTER FOLDER ",
};

QString text(const char* s) { return QString::fromUtf8(s); }

// A counter number: a whole number from 1 to 32767.
std::optional<qint16> counterNumber(const pugi::xml_node& entry) {
  const auto n = CKyAppCfg::parseNumber(text(entry.attribute("num").value()));
  // 32767 is the largest qint16, so the cast below loses nothing. As 0 is refused, slot 0 of the
  // vector stays null.
  if (!n || *n < 1 || *n > 32767) return std::nullopt;
  return static_cast<qint16>(*n);
}

}  // namespace

const CatalogueSyncTexts& CGblCounterList::syncTexts() { return kCounterTexts; }

CGblCounterList::CGblCounterList(const QString& rootDir) : SyncedCatalogue(rootDir + QStringLiteral("/counters"), kCounterTexts) {
  initSync([this] { read(); });
}

CGblCounterList::~CGblCounterList() {
  // Runs the clean-up while the members still exist; the qualified name fixes which version is
  // called.
  CGblCounterList::ObjectCleanup();
  kyLog(QStringLiteral("CGblCounterList TERMINATE"));
}

// Every entry is read on its own: a value that cannot be read is reported in the
// log and left empty (never taken over from the entry before), and an entry without
// a usable number is left out, so that it cannot overwrite another counter. A later
// entry with the same number overwrites an earlier one.
void CGblCounterList::read() {
  const QString path = m_files.folder() + QStringLiteral("/counters.xml");
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_file(QFile::encodeName(path).constData());
  const pugi::xml_node root = doc.document_element();
  // Both tests are needed: after a parse error pugixml can still hold the part it had read, root
  // included.
  if (!parsed || !root) {
    kyErr(QStringLiteral("The counter catalogue ") + path + QStringLiteral(" cannot be read: ") +
          (QFile::exists(path) ? QString::fromUtf8(parsed.description()) : QStringLiteral("it does not exist")));
    const QString fatal = QStringLiteral("QdPro cannot continue !\r\nError reading file '") + path +
                          QStringLiteral("' !\r\nPlease reinstall the application !");
    // The user sees the message before the program is told to quit. The return then leaves
    // m_fileRead and the counters as they were.
    AppQuestions::ask(QStringLiteral("Fatal error"), fatal, IAppHost::Buttons::Ok, IAppHost::Icon::Critical);
    appHost().QuitProgram(fatal);
    return;
  }
  m_fileRead = true;

  // m_largest is not reset here, so another read can enlarge the vector but not shrink it.
  for (pugi::xml_node e = root.first_child(); e; e = e.next_sibling())
    if (e.type() == pugi::node_element)
      if (const auto n = counterNumber(e)) m_largest = std::max<int>(m_largest, *n);
  if (m_largest <= 0) return;

  // One slot more than the largest number, as the number is the index: entries 1, 4 and 9 give ten
  // slots, 0 to 9, seven of them null.
  m_counters.resize(static_cast<size_t>(m_largest) + 1);
  int position = 0;
  for (pugi::xml_node e = root.first_child(); e; e = e.next_sibling()) {
    if (e.type() != pugi::node_element) continue;
    // Counts elements only, left-out ones included, so "entry 3" in the log is the third element
    // of the file, whatever comments stand between.
    ++position;
    const QString where = path + QStringLiteral(", entry ") + QString::number(position);
    const auto num = counterNumber(e);
    if (!num) {
      kyErr(where + QStringLiteral(": the counter number '") + text(e.attribute("num").value()) +
            QStringLiteral("' cannot be read; the entry is left out"));
      continue;
    }
    qint32 mod = 0;
    if (const auto m = CKyAppCfg::parseNumber(text(e.attribute("mod").value())))
      mod = *m;
    else
      kyErr(where + QStringLiteral(": the mod value '") + text(e.attribute("mod").value()) +
            QStringLiteral("' cannot be read; 0 is kept"));
    const pugi::xml_node nameNode = e.child("name");
    if (!nameNode) kyErr(where + QStringLiteral(": the counter has no name"));
    // For a missing node child_value gives an empty text, so the counter is kept with an empty
    // name.
    const QString name = text(nameNode.child_value());
    QString imagePath;
    const pugi::xml_node imageNode = e.child("image");
    const QString image = text(imageNode.child_value());
    QString why;
    if (!imageNode || image.isEmpty())
      kyErr(where + QStringLiteral(": the counter names no picture"));
    else if ((imagePath = m_files.targetOf(image, &why)).isEmpty())
      kyErr(where + QStringLiteral(": the picture '") + image + QStringLiteral("' is not used (") + why + QLatin1Char(')'));

    std::shared_ptr<CGblCounter>& slot = m_counters[static_cast<size_t>(*num)];
    // A counter that exists already is set anew, not replaced, so holders of its pointer see the
    // new values. This is also how a later entry with the same number wins.
    if (!slot) slot = std::make_shared<CGblCounter>();
    slot->set(*num, name, imagePath, mod);
  }
}

// The vector is a copy but the counters are shared. Callers must expect null slots.
std::vector<std::shared_ptr<CGblCounter>> CGblCounterList::Counters() const { return m_counters; }

std::shared_ptr<CGblCounter> CGblCounterList::counter(int counterNum) const {
  // Tested before the cast, which would turn a negative number into a huge index. A number inside
  // the range can still give null, when the file has no such entry.
  if (counterNum < 0 || counterNum >= static_cast<int>(m_counters.size())) return nullptr;
  return m_counters[static_cast<size_t>(counterNum)];
}

bool CGblCounterList::AddFile(const QString& Name, const QString& path) {
  if (!m_files.AddFile(Name, path)) return false;
  // The signal carries no counter, so a receiver learns only that something was added.
  emit CounterAdded(nullptr);
  return true;
}

bool CGblCounterList::ModFile(const QString& Name, const QString& path) {
  if (!m_files.ModFile(Name, path)) return false;
  // A changed file is announced with the same signal as a new one.
  emit CounterAdded(nullptr);
  return true;
}

bool CGblCounterList::DelFile(const QString& Name) {
  if (!m_files.DelFile(Name)) return false;
  emit CounterDeleted(nullptr);
  return true;
}

void CGblCounterList::ObjectCleanup() {
  // The synchronisation goes first, since its callback, read, fills the vector that is emptied
  // below.
  m_sync.ObjectCleanup();
  for (auto& c : m_counters) c = ObjectDelete(c);
  m_counters.clear();
}

}  // namespace ky
