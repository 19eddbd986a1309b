/*
 * Holds the seller's profiles, hands out their keys, and reads and writes profile.dat. Load fills
 * the list from the file or starts it with a default profile; NewItem builds a profile that joins
 * the list only through its own CommitAdd. RaiseChildAdded and RaiseChildToBeDeleted maintain the
 * lookups m_byKey and m_byName. Commits of the profiles arrive in CommitModify, whose Save writes
 * at once or, between StartGroupWork and EndGroupWork, waits for the outermost group to end.
 */
#include "listings/CUsrProfileList.h"

#include <pugixml.hpp>

#include "app/CGblSiteList.h"
#include "app/CKyAppConst.h"
#include "app/CStatistics.h"
#include "app/ISiteHost.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlArrayKeyed.h"
#include "foundation/base/DebugSink.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrProfileItem.h"

namespace ky {

CUsrProfileList::CUsrProfileList(std::shared_ptr<CGblSiteList> sites, std::shared_ptr<CStatistics> statistics)
    : DatItemForwarder(CDatItemList::create()),
      m_sites(std::move(sites)),
      m_statistics(std::move(statistics)),
      m_nextKey(CDatFieldLong::create()),
      m_file(QStringLiteral("profile"), QStringLiteral("profile.dat"), QStringLiteral("profile.dat"),
             QStringLiteral("profiles")) {
  // "ProfileList" is also the name Load passes to readRecord, so the two have to change together.
  m_data->init(this, nullptr, QStringLiteral("Profile List"), QString(), QStringLiteral("ProfileList"));
  m_nextKey->init(this, QStringLiteral("NextKey"), QStringLiteral("NextKey"), 0, 0, QString(), true);
  m_file.setKeepDamagedAside(true);
}

CUsrProfileList::~CUsrProfileList() {
  kyLog(QStringLiteral("CUsrProfileList TERMINATE"));
  CUsrProfileList::ObjectCleanup();
}

// The lookups hold shared references to the profiles, so they are emptied along with the children.
// NewItem returns null afterwards, as m_nextKey is gone.
void CUsrProfileList::ObjectCleanup() {
  m_byKey.clear();
  m_byName.clear();
  if (m_data) m_data->ObjectCleanup();
  m_nextKey.reset();
  m_statistics.reset();
}

QString CUsrProfileList::GetDefaultProfileKey() const { return CUsrProfileItem::kDefaultKey; }

// With the counter at 0 the key is "ProfileItem0", which is the default key, and the counter moves
// on to 1, so the next profile becomes "ProfileItem1". A number is used up even if the caller
// drops the item. The group does not save by itself: the raised counter is written with the next
// save, such as that of the item's CommitAdd.
std::shared_ptr<CUsrProfileItem> CUsrProfileList::NewItem(bool copyDefault, bool setupDefault) {
  if (!m_nextKey) return nullptr;
  StartGroupWork();
  const QString key = QStringLiteral("ProfileItem") + QString::number(m_nextKey->number());
  m_nextKey->SetRawValue(Variant(static_cast<qint32>(m_nextKey->number() + 1)));
  auto item = std::make_shared<CUsrProfileItem>(m_sites);
  item->init(this, key, key == CUsrProfileItem::kDefaultKey);
  if (copyDefault) {
    if (const std::shared_ptr<CUsrProfileItem> def = GetDefaultProfile()) item->Paste(*def);
  }
  // Comes after the paste, so the plug-ins' defaults replace what was copied from the default
  // profile. The host hands them over through setSiteDefaults; a failure is logged and the item is
  // returned all the same.
  if (setupDefault) {
    QString error;
    ISiteHost* host = siteHost();
    if (!host)
      kyErr(QStringLiteral("Profiles: no site plug-in host; the new profile keeps the field defaults"));
    else if (!host->setupProfileItemSiteDefault(m_sites ? m_sites->SitePlugIns() : std::vector<SitePlugInName>{},
                                                *item, error))
      kyErr(QStringLiteral("Profiles: the site defaults could not all be taken: ") + error);
  }
  EndGroupWork();
  return item;
}

// The blank key keeps init from creating per-site records before the element is read.
DatItemRef CUsrProfileList::CreateChild(const pugi::xml_node&) {
  auto item = std::make_shared<CUsrProfileItem>(m_sites);
  item->init(this, QString(), false);
  return item;
}

// Counts on m_nextKey still being 0, so that NewItem gives out the default key. The name is set
// before CommitAdd, so the profile is first indexed and saved under it.
void CUsrProfileList::makeDefaultProfile() {
  const std::shared_ptr<CUsrProfileItem> def = NewItem(false, true);
  if (!def) return;
  def->Name()->setValue(kDefaultName);
  def->CommitAdd();
}

bool CUsrProfileList::Load() {
  // Set before anything is added, since Save refuses, and does not even note a pending save, while
  // the list is not loaded.
  m_loaded = true;
  // The group gathers the saves asked for below into at most one write, made by EndGroupWork.
  StartGroupWork();
  QString text;
  const UserDataFile::ReadStatus status = m_file.read(text);
  // A file that could not be opened for any other reason is not written over either.
  if (status == UserDataFile::ReadStatus::Unreadable && !m_file.damaged() && m_file.keptAsidePath().isEmpty())
    m_file.markDamaged(QStringLiteral("it cannot be opened"));
  if (status == UserDataFile::ReadStatus::NoFile || status == UserDataFile::ReadStatus::NoStream) {
    makeDefaultProfile();
  } else {
    pugi::xml_document doc;
    // The text is checked by readRecord's rules: a file that is no profile list is
    // put aside (or, when it cannot be moved, kept and never written over).
    bool read = false;
    if (status == UserDataFile::ReadStatus::Read) {
      read = m_file.readRecord(doc, "ProfileList");
    }
    if (read) {
      bool valid = true;
      if (!m_data->ReadXML(doc.document_element(), valid))
        kyErr(QStringLiteral("Profiles: ") + m_file.path() + QStringLiteral(" was read with errors"));
      if (m_statistics) {
        qint64 n = count();
        m_statistics->SetValue(STAT_PROF_COUNT, n);
      }
      // CreateChild binds each profile as not default because its key is unknown then; the flag is
      // set once the keys have been read.
      if (const std::shared_ptr<CUsrProfileItem> def = ProfileByKey(CUsrProfileItem::kDefaultKey))
        def->setIsDefault(true);
      m_data->setIsModified(false);
    } else {
      m_keptAside = m_file.keptAsidePath();
      // Nothing of the file could be used: the profiles start again from the
      // default one (saved only when the old file was put aside).
      makeDefaultProfile();
    }
  }
  EndGroupWork();
  return true;
}

// Inside a group, true only says that the save is noted. The outcome of the later write is not
// returned, as EndGroupWork ignores it.
bool CUsrProfileList::Save() {
  if (!m_loaded) return false;
  if (m_groupDepth > 0) {
    m_savePending = true;
    return true;
  }
  if (!m_file.writeRecord(*this)) return false;
  emit ListChanged();
  return true;
}

void CUsrProfileList::StartGroupWork() { ++m_groupDepth; }

// With depth 2 and a pending save, the first call lowers the depth to 1 and writes nothing; the
// second reaches 0 and saves. The flag is cleared before Save, so a group opened by a ListChanged
// handler does not write again for the same request. A surplus call leaves the depth at 0.
void CUsrProfileList::EndGroupWork() {
  --m_groupDepth;
  if (m_groupDepth <= 0 && m_savePending) {
    m_groupDepth = 0;
    m_savePending = false;
    Save();
  }
  if (m_groupDepth < 0) m_groupDepth = 0;
}

// The result is separate from the children and shares ownership, so the list can change while a
// caller walks it.
std::vector<std::shared_ptr<CUsrProfileItem>> CUsrProfileList::Profiles() const {
  std::vector<std::shared_ptr<CUsrProfileItem>> out;
  const int n = count();
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    if (auto p = std::dynamic_pointer_cast<CUsrProfileItem>(m_data->childAt(i))) out.push_back(std::move(p));
  return out;
}

// Matches the whole name with letter case and without trimming; an unknown name gives null.
std::shared_ptr<CUsrProfileItem> CUsrProfileList::ProfileByName(const QString& strName) const {
  return m_byName.value(strName);
}

std::shared_ptr<CUsrProfileItem> CUsrProfileList::ProfileByKey(const QString& strKey) const {
  return m_byKey.value(strKey);
}

std::shared_ptr<CUsrProfileItem> CUsrProfileList::GetDefaultProfile() const {
  return ProfileByKey(CUsrProfileItem::kDefaultKey);
}

// The names are rebuilt even if the save failed or is pending, so a renamed profile is found under
// its new name.
bool CUsrProfileList::CommitModify() {
  const bool saved = Save();
  rebuildNames();
  return saved;
}

void CUsrProfileList::rebuildNames() {
  m_byName.clear();
  for (const auto& p : Profiles()) {
    const QString name = p->Name() ? p->Name()->text() : QString();
    // Of several profiles with one name, the first in child order is the one found.
    if (!m_byName.contains(name)) m_byName.insert(name, p);
  }
}

void CUsrProfileList::RaiseChildAdded(IDatItem* child) {
  auto* item = dynamic_cast<CUsrProfileItem*>(child);
  if (item) {
    // Needs a profile owned by a shared_ptr; shared_from_this throws otherwise. Its key must be
    // final by now, since rebuildNames renews just the name lookup.
    const std::shared_ptr<CUsrProfileItem> p = item->shared_from_this();
    m_byKey.insert(p->key(), p);
    const QString name = p->Name() ? p->Name()->text() : QString();
    if (!m_byName.contains(name)) m_byName.insert(name, p);
  }
  emit ChildAdded(child);
}

void CUsrProfileList::RaiseChildToBeDeleted(IDatItem* child) {
  if (auto* item = dynamic_cast<CUsrProfileItem*>(child)) {
    m_byKey.remove(item->key());
    // Searches by profile rather than by name: the name may have changed since it was indexed, and
    // another profile may be listed under it.
    for (auto it = m_byName.begin(); it != m_byName.end();) {
      if (it.value().get() == item)
        it = m_byName.erase(it);
      else
        ++it;
    }
  }
  emit ChildToBeDeleted(child);
  emit ListChanged();
}

void CUsrProfileList::RaiseModified(KyObject* child, bool) {
  if (auto* item = dynamic_cast<CUsrProfileItem*>(child)) emit ChildModified(item);
}

// The copy shares the site catalogue but gets no statistics, so loading it would not update the
// profile count there.
DatItemRef CUsrProfileList::Copy() {
  auto copy = std::make_shared<CUsrProfileList>(m_sites);
  copy->Paste(*this);
  return copy;
}

}  // namespace ky
