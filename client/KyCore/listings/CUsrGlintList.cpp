/*
 * Keeps a folder of downloaded pictures, the XML document describing them and the in-memory maps
 * in step. init loads the document, Refresh turns its elements into pictures and preset entries,
 * and the synchronisation group, created afterwards, reports additions, changes and deletions
 * through the FileObj methods and DelFile. Those update the file, element, picture and preset
 * entry together, then save through SaveGlints, which defers while a group of work is open.
 * Pictures are handed nodes of m_doc, so they are released before their nodes go. After lightinit
 * alone there is no group, and the calls that need one do nothing.
 */
#include "listings/CUsrGlintList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <pugixml.hpp>
#include <sstream>

#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CKyAppConst.h"
#include "app/CatalogueFolder.h"
#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/IAppHost.h"
#include "foundation/host/ServiceObjectPath.h"
#include "listings/CUsrImg.h"

namespace ky {
namespace {

// Null when the host is not a CKyApp, so callers test the result.
CKyApp* app() { return dynamic_cast<CKyApp*>(&appHost()); }

bool multiSlice() {
  if (CKyApp* a = app()) return a->cfg()->GlintMultiSlice();
  return true;
}

// The texts are matched to the members of PictureSyncTexts by position, so their order matters.
const PictureSyncTexts kSyncTexts{"Checking Glintline images",
                                  "Comparing local and online Glintline images.",
                                  "Start updating Glintline images.",
                                  "No update necessary.",
                                  "Glintline images compared, update will follow.",
                                  "Local and online Glintline images are identical.",
                                  "Glintline images updated.",
                                  "Error on Glintline image synchronization."};

const QString kStorage = QStringLiteral("glints");
const QString kStream = QStringLiteral("glints.dat");

// pugixml works with UTF-8 char strings here, so names pass through these two helpers in both
// directions.
QString q(const char* s) { return QString::fromUtf8(s); }
QByteArray utf8(const QString& s) { return s.toUtf8(); }

}  // namespace

CUsrGlintList::CUsrGlintList()
    : m_doc(std::make_unique<pugi::xml_document>()),
      m_file(kStorage, kStream, kStream, QStringLiteral("Glintline pictures")),
      m_steps(kSyncTexts) {
  m_file.setKeepDamagedAside(true);
}

CUsrGlintList::~CUsrGlintList() {
  ObjectCleanup();
  kyLog(QStringLiteral("CUsrGlintList TERMINATE"));
}

// Can run twice, by an explicit call and again from the destructor: pointers are tested and
// emptied containers stay empty. Exceptions are swallowed because one leaving a destructor would
// end the program.
void CUsrGlintList::ObjectCleanup() {
  try {
    // Only its own registration is withdrawn; a list that has since taken its place stays
    // registered.
    if (glintLibrary() == this) setGlintLibrary(nullptr);
    // Pictures go before m_doc is reset, because the reset invalidates the nodes they were given.
    releaseGlints();
    if (m_group) {
      if (auto* obj = dynamic_cast<KyObject*>(m_group.get())) obj->ObjectCleanup();
      m_group.reset();
    }
    // m_steps received the group as a raw pointer in init, so it must not keep it once the group
    // is destroyed.
    m_steps.setGroup(nullptr);
    m_steps.forgetRun();
    if (m_doc) m_doc->reset();
    m_preset.RemoveAll();
    m_progress.reset();
  } catch (...) {
  }
}

void CUsrGlintList::releaseGlints() {
  // glints() and image() hand out shared ownership, so a picture can outlive the map; it is
  // therefore cleaned up explicitly.
  for (auto& img : m_glints) img->ObjectCleanup();
  m_glints.clear();
  m_order.clear();
}

// ----- set-up

void CUsrGlintList::lightinit(const QString& imageDir, const QString& thumbDir) {
  m_glintDir = QDir::cleanPath(imageDir);
  m_thumbDir = QDir::cleanPath(thumbDir);
}

bool CUsrGlintList::init(const QString& imageDir, const QString& thumbDir) {
  // A repeated init starts from empty maps; otherwise Refresh would skip the names it already
  // holds and keep pictures of the earlier folder.
  if (m_initialised) ObjectCleanup();
  lightinit(imageDir, thumbDir);
  QDir().mkpath(m_glintDir);
  QDir().mkpath(m_thumbDir);
  // Loading comes before the group exists, so the preset map is already filled when the group
  // receives its address, and Refresh only brackets the save.
  loadGlints(false);
  m_group = ISyncFileGroup::create(*this);
  m_steps.setGroup(m_group.get());
  // The group reads the preset map at each comparison; it lives as long as the list.
  if (m_group)
    m_group->init(QStringLiteral("GLINTS"), QStringLiteral("Glints"), QStringLiteral("Glint"), 1, m_glintDir, false, false,
                  multiSlice(), false, &m_preset);
  setGlintLibrary(this);
  m_initialised = true;
  return true;
}

// ----- the Glintline file

void CUsrGlintList::NewGlintsDocument() {
  // The reset invalidates all nodes of the old document, so pictures must be released beforehand,
  // as DeleteMap does.
  m_doc->reset();
  pugi::xml_node root = m_doc->append_child("Glints");
  root.append_attribute("appVersion").set_value(utf8(appHost().AppVersion()).constData());
}

void CUsrGlintList::loadGlints(bool bRenew) {
  bool fresh = false;
  QString text;
  // A renewal is treated like a missing stream: the stored file is not read and the new document
  // overwrites it.
  const UserDataFile::ReadStatus status = bRenew ? UserDataFile::ReadStatus::NoStream : m_file.read(text);
  if (status != UserDataFile::ReadStatus::Read) {
    NewGlintsDocument();
    fresh = true;
  } else {
    m_doc->reset();
    const QByteArray bytes = utf8(text);
    // pugixml resolves no external references.
    const pugi::xml_parse_result r = m_doc->load_buffer(bytes.constData(), size_t(bytes.size()));
    // Empty text also ends up here, because pugixml reports a missing document element for it.
    if (!r || !m_doc->child("Glints")) {
      const QString reason = r ? QStringLiteral("no Glints element") : q(r.description());
      kyErr(QStringLiteral("Glints Parsing error:: ") + reason);
      // The unreadable file is put aside; the pictures come again with the next run.
      m_file.markDamaged(reason);
      NewGlintsDocument();
      fresh = true;
    } else {
      try {
        Refresh(false);
      } catch (...) {
      }
    }
  }
  if (fresh) SaveGlints();
}

void CUsrGlintList::SaveGlints() {
  // Inside a group of work this only notes the request; the callback given to m_groupedSave calls
  // this method again later.
  if (m_groupedSave.defer()) return;
  std::ostringstream out;
  // Raw format writes no indentation or line breaks. The stream receives UTF-8, which is what
  // fromStdString expects.
  m_doc->save(out, "", pugi::format_raw | pugi::format_no_declaration);
  if (m_file.write(QString::fromStdString(out.str()))) ++m_writes;
}

void CUsrGlintList::GroupWorkStart() {
  // The save group opens first and closes last, so changes made while the group ends its actions
  // still fall into the same write.
  m_groupedSave.begin();
  if (m_group) m_group->StartGroupActions();
}

void CUsrGlintList::GroupWorkEnd() {
  if (m_group) m_group->EndGroupActions();
  m_groupedSave.end();
}

// ----- pictures

std::vector<std::shared_ptr<CUsrImg>> CUsrGlintList::glints() const {
  std::vector<std::shared_ptr<CUsrImg>> out;
  out.reserve(size_t(m_order.size()));
  // m_order and m_glints must hold the same names; a name missing from the hash would put a null
  // pointer into the result.
  for (const QString& n : m_order) out.push_back(m_glints.value(n));
  return out;
}

ObjectRef CUsrGlintList::image(const QString& name) const { return m_glints.value(name); }

QString CUsrGlintList::glintPath(const QString& name) const {
  QString why;
  // An empty result means the name was refused, and callers must not touch the disk then. Refresh,
  // DeleteMap and EraseFile call resolve directly and so log nothing.
  const QString path = ServiceObjectPath::resolve(m_glintDir, name, false, &why);
  if (path.isEmpty())
    kyErr(QStringLiteral("The Glintline image name '") + name + QStringLiteral("' is refused (") + why +
          QStringLiteral(")"));
  return path;
}

CUsrGlintList::GlintAttributes CUsrGlintList::attributesOf(const pugi::xml_node& element) {
  GlintAttributes a;
  // A missing attribute, or an empty node, reads as 0, so ChangeFileObj sees no difference between
  // an absent expires and expires="0".
  a.timestamp = element.attribute("timestamp").as_llong(0);
  a.width = element.attribute("width").as_llong(0);
  a.height = element.attribute("height").as_llong(0);
  a.size = element.attribute("size").as_llong(0);
  a.autorenew = element.attribute("autorenew").as_llong(0);
  a.expires = element.attribute("expires").as_llong(0);
  return a;
}

// The checksum is passed separately because it is the local file's length, not the service's size
// attribute: a download of 48213 bytes gets checksum="48213", which Refresh later compares with
// the disk.
pugi::xml_node CUsrGlintList::appendGlintElement(const QString& name, qint64 checksum, const GlintAttributes& a) {
  pugi::xml_node el = m_doc->child("Glints").append_child("Glint");
  el.append_attribute("name").set_value(utf8(name).constData());
  el.append_attribute("checksum").set_value(static_cast<long long>(checksum));
  el.append_attribute("timestamp").set_value(static_cast<long long>(a.timestamp));
  el.append_attribute("width").set_value(static_cast<long long>(a.width));
  el.append_attribute("height").set_value(static_cast<long long>(a.height));
  el.append_attribute("size").set_value(static_cast<long long>(a.size));
  el.append_attribute("autorenew").set_value(static_cast<long long>(a.autorenew));
  el.append_attribute("expires").set_value(static_cast<long long>(a.expires));
  return el;
}

pugi::xml_node CUsrGlintList::firstElement(const QString& name) const {
  const QByteArray n = utf8(name);
  // Yields an empty node when nothing matches; callers test it before removing.
  return m_doc->child("Glints").find_child_by_attribute("Glint", "name", n.constData());
}

std::shared_ptr<CUsrImg> CUsrGlintList::makeGlint(const QString& name, pugi::xml_node element, int w, int h) {
  auto img = std::make_shared<CUsrImg>();
  img->init(name, m_glintDir + QLatin1Char('/') + name, m_thumbDir + QLatin1Char('/') + name, nullptr, element, w, h,
            QStringLiteral("z"));
  // A name already listed keeps its place. AddFileObj and ChangeFileObj unregister first, so their
  // pictures move to the end.
  if (!m_glints.contains(name)) m_order << name;
  m_glints.insert(name, img);
  return img;
}

void CUsrGlintList::unregisterGlint(const QString& name) {
  // take returns null for an unknown name, which makes the call harmless then.
  if (auto img = m_glints.take(name)) {
    m_order.removeOne(name);
    img->ObjectCleanup();
  }
}

void CUsrGlintList::setPreset(const QString& name, qint64 timestamp) {
  // The second part is the application constant, not the element's checksum, so the entry changes
  // with the timestamp but not with the file's length.
  m_preset.setItem(name, QString::number(timestamp) + QLatin1Char(':') + KyGlobals::KyAppConst().GLINT_CHECKSUM());
}

void CUsrGlintList::DeleteThumbnail(const QString& name) {
  const QString t = m_thumbDir + QLatin1Char('/') + name;
  // A missing thumbnail is no error. When both folders are the same, DelFile has already removed
  // this file.
  if (ServiceObjectPath::checkName(name, false) && QFileInfo::exists(t) && !QFile::remove(t))
    kyErr(QStringLiteral("Error deleting thumbnail for Glintline image '") + name + QLatin1Char('\''));
}

void CUsrGlintList::Refresh(bool firstRefresh) {
  GroupWorkStart();
  try {
    pugi::xml_node root = m_doc->child("Glints");
    if (firstRefresh) {
      int n = 0;
      // Counted in advance because the loop below may remove elements. The doubled count meets the
      // limit in InitProgress: 250 elements give 500 and open a window, 249 give 498 and do not.
      for (pugi::xml_node el = root.child("Glint"); el; el = el.next_sibling("Glint")) ++n;
      InitProgress(2 * n);
    }
    for (pugi::xml_node el = root.child("Glint"); el;) {
      // Fetched first, since remove_child destroys el and its link to the next sibling.
      const pugi::xml_node next = el.next_sibling("Glint");
      const QString name = q(el.attribute("name").value());
      // Names already held are skipped, so a second element with the same name stays in the
      // document without a picture of its own.
      if (!m_glints.contains(name)) {
        // Read as text so that a non-numeric value fails the conversion instead of passing as 0. A
        // missing checksum counts as 0 and matches only an empty file.
        const QString checksum = el.attribute("checksum") ? q(el.attribute("checksum").value()) : QStringLiteral("0");
        const QString path = ServiceObjectPath::resolve(m_glintDir, name, false);
        const QFileInfo fi(path);
        if (!path.isEmpty() && fi.isFile()) {
          bool ok = false;
          const qint64 expected = checksum.toLongLong(&ok);
          // With checksum 48213 and 20000 bytes on disk the file is deleted and no preset entry is
          // made. If no new download arrives, the next Refresh finds no file and drops the
          // element.
          if (ok && fi.size() == expected) {
            makeGlint(name, el, el.attribute("width").as_int(0), el.attribute("height").as_int(0));
            setPreset(name, el.attribute("timestamp").as_llong(0));
          } else {
            // A partial or stale download: the file goes, the entry stays.
            kyLog(QStringLiteral("Glintline image '") + name + QStringLiteral("' is not whole; its file is deleted"));
            QFile::remove(path);
          }
        } else {
          // The file is missing (or the name unusable): the entry leaves the document.
          root.remove_child(el);
        }
      }
      if (firstRefresh)
        if (CKyApp* a = app()) a->IncreaseProgress(1);
      el = next;
    }
  } catch (...) {
    kyErr(QStringLiteral("An unexpected error occured while reading the Glintline image folder"));
  }
  // Stands outside the try block so that the group of work is closed after an exception too.
  GroupWorkEnd();
  if (firstRefresh && m_progress) {
    m_progress->hideWindow();
    m_progress.reset();
  }
}

// ----- synchronisation

void CUsrGlintList::GetDeletes(Dictionary& dDeletes) { dDeletes.RemoveAll(); }

void CUsrGlintList::DeleteMap() {
  try {
    if (m_group) m_group->DeleteMap();
    // Pictures are released before loadGlints resets the document they point into.
    releaseGlints();
    // The preset map supplies the names of the files to delete, so it is emptied only after this
    // loop.
    for (const QString& name : m_preset.Keys()) {
      const QString path = ServiceObjectPath::resolve(m_glintDir, name, false);
      const QFileInfo fi(path);
      // A read-only file is not forced.
      if (path.isEmpty() || !fi.isFile() || !fi.isWritable()) continue;
      QFile::remove(path);
    }
    m_preset.RemoveAll();
    loadGlints(true);
  } catch (...) {
  }
}

QStringList CUsrGlintList::items() const { return m_group ? m_group->items() : QStringList(); }

void CUsrGlintList::syncCleanup() {
  try {
    if (m_group) m_group->syncCleanup();
  } catch (...) {
  }
}

bool CUsrGlintList::readMap(const QString& AddTagWhenMissing, bool bForceOnNewVers) {
  return m_group && m_group->readMap(AddTagWhenMissing, bForceOnNewVers);
}

ESyncState CUsrGlintList::SyncHandleResp(CSync& sync, bool canceled) {
  // Without a group nothing can handle the answer, so the synchronisation is reported as finished.
  if (!m_group) return SYNC_COMPLETE;
  return m_steps.answered(sync, canceled, m_group->SyncHandleResp(sync, canceled));
}

bool CUsrGlintList::AddFile(const QString& Name, const QString& path) {
  (void)Name, (void)path;
  return true;
}

bool CUsrGlintList::ModFile(const QString& Name, const QString& path) {
  (void)Name, (void)path;
  return true;
}

void CUsrGlintList::AddFileObj(const QString& Name, const QString& path, const pugi::xml_node& element) {
  m_steps.message(QStringLiteral("Saving Glintline image '") + Name + QStringLiteral("' locally."), 1);
  bool ok = false;
  try {
    const QString target = glintPath(Name);
    if (!target.isEmpty()) {
      // Measured before the move, because the download is no longer at path afterwards.
      const qint64 size = QFileInfo(path).size();
      const GlintAttributes a = attributesOf(element);
      // Replacing an existing file makes DelFile emit GlintDeleted for a held picture, before
      // GlintAdded follows below.
      if (QFileInfo::exists(target)) DelFile(Name);
      QString why;
      ok = CatalogueFolder::replaceFile(path, target, &why);
      if (!ok) kyErr(QStringLiteral("Glintline image '") + Name + QStringLiteral("' cannot be moved into place: ") + why);
      if (ok && QFileInfo(target).isFile()) {
        // DelFile did not run if the file was absent, yet Refresh may have kept the element of a
        // deleted partial file. Clearing both here prevents a duplicate entry.
        unregisterGlint(Name);
        if (pugi::xml_node old = firstElement(Name)) old.parent().remove_child(old);
        auto img = makeGlint(Name, appendGlintElement(Name, size, a), int(a.width), int(a.height));
        setPreset(Name, a.timestamp);
        SaveGlints();
        emit GlintAdded(img.get());
      }
    }
  } catch (...) {
    ok = false;
  }
  // A refused name, a failed move and an exception are all reported here.
  if (!ok) {
    m_steps.message(QStringLiteral("Error on saving Glintline image '") + Name + QStringLiteral("' locally."), 1);
    kyErr(QStringLiteral("Error saving downloaded Glintline image '") + Name + QLatin1Char('\''));
  }
}

void CUsrGlintList::ModFileObj(const QString& Name, const QString& path, const pugi::xml_node& element) {
  // The old picture is removed first, so listeners see a deletion and an addition, not
  // GlintChanged.
  DelFile(Name);
  AddFileObj(Name, path, element);
}

void CUsrGlintList::ChangeFileObj(const QString& Name, const pugi::xml_node& element) {
  if (!m_glints.contains(Name)) return;
  try {
    pugi::xml_node old = firstElement(Name);
    const GlintAttributes was = attributesOf(old);
    // A width going from 400 to 800 alone changes nothing; if expires differs as well, all the new
    // attributes are taken over, including the width.
    const GlintAttributes now = attributesOf(element);
    // Only a change of renewal or expiry is applied.
    if (was.autorenew == now.autorenew && was.expires == now.expires) return;
    m_steps.message(QStringLiteral("Updating Glintline image '") + Name + QStringLiteral("' attributes locally."), 1);
    // The file itself is unchanged, so its recorded length is carried over, read before the old
    // element is removed.
    const qint64 checksum = old.attribute("checksum").as_llong(0);
    unregisterGlint(Name);
    if (old) old.parent().remove_child(old);
    auto img = makeGlint(Name, appendGlintElement(Name, checksum, now), int(now.width), int(now.height));
    setPreset(Name, now.timestamp);
    SaveGlints();
    emit GlintChanged(img.get());
  } catch (...) {
    m_steps.message(QStringLiteral("Error on saving Glintline image '") + Name + QStringLiteral("' attributes locally."), 1);
    kyErr(QStringLiteral("Error saving Glintline image '") + Name + QStringLiteral("' attributes"));
  }
}

bool CUsrGlintList::DelFile(const QString& Name) {
  m_steps.status(QStringLiteral("Deleting local Glintline images"));
  m_steps.message(QStringLiteral("Deleting local Glintline image '") + Name + QStringLiteral("'."), 1);
  const QString path = glintPath(Name);
  // A file that is already gone counts as deleted. On a refused name or failed removal the
  // picture, element and preset entry stay as they were.
  if (path.isEmpty() || (QFileInfo::exists(path) && !QFile::remove(path))) {
    m_steps.message(QStringLiteral("Error on deleting Glintline local image '") + Name + QStringLiteral("'."), 1);
    kyErr(QStringLiteral("Error deleting Glintline image '") + Name + QLatin1Char('\''));
    return false;
  }
  DeleteThumbnail(Name);
  // The local pointer keeps the picture alive after it leaves the map. Listeners thus find it gone
  // from the list but still intact, as cleanup follows the signal.
  if (auto img = m_glints.value(Name)) {
    m_glints.remove(Name);
    m_order.removeOne(Name);
    emit GlintDeleted(img.get());
    img->ObjectCleanup();
  }
  // The element goes with the next save.
  if (pugi::xml_node el = firstElement(Name)) el.parent().remove_child(el);
  m_preset.Remove(Name);
  m_steps.setPicturesDeleted();
  return true;
}

void CUsrGlintList::EraseFile(const QString& Name) {
  try {
    // Removes the file alone; unlike DelFile it leaves the picture, element and preset entry in
    // place.
    const QString path = ServiceObjectPath::resolve(m_glintDir, Name, false);
    if (!path.isEmpty() && QFileInfo::exists(path)) QFile::remove(path);
    m_steps.setPicturesDeleted();
  } catch (...) {
  }
}

void CUsrGlintList::RefreshList(const QStringList& names) {
  // Runs before the signal so that listeners read the updated list.
  Refresh(false);
  emit RefreshGlintList(names);
}

void CUsrGlintList::InitProgress(int count) {
  // Small counts get no window, and one already open is kept. It stays until Refresh(true) ends or
  // ObjectCleanup runs.
  if (count < 500 || m_progress) return;
  m_progress = createProgressView();
  if (!m_progress) return;
  m_progress->setMax(static_cast<float>(count));
  m_progress->setText(QStringLiteral("Initializing Glintline images"));
  m_progress->init(false);
}

}  // namespace ky
