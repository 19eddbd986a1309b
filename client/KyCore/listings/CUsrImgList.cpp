/*
 * Keeps the Standard images: picture files in one folder, thumbnails in another and the folder
 * tree in an XML document saved as folders.dat. init loads the document, makes the sync group and
 * runs a first Refresh, which matches the files on disk with the document's Image elements. Adding
 * or deleting a picture changes file, object and document, saves, emits a signal and then tells
 * the group; changes from the service arrive through the two-argument AddFile, ModFile and
 * DelFile. Pictures and folders hold raw handles into the document, so they must be cleaned up
 * before it is reset.
 */
#include "listings/CUsrImgList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <sstream>
#include <utility>

#include "app/AppQuestions.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/IAppHost.h"
#include "listings/CUsrImg.h"
#include "listings/CUsrImgFolder.h"
#include "listings/PictureThumbnail.h"

namespace ky {
namespace {

// Null when the host is not a CKyApp; pngThreshold and multiSlice then fall back to 512 and false.
CKyApp* app() { return dynamic_cast<CKyApp*>(&appHost()); }

int pngThreshold() {
  if (CKyApp* a = app()) return a->cfg()->NoCreateThumbThreshold();
  return 512;
}

bool multiSlice() {
  if (CKyApp* a = app()) return a->cfg()->ImgMultiSlice();
  return false;
}

QByteArray utf8(const QString& s) { return s.toUtf8(); }

const PictureSyncTexts kSyncTexts{"Checking Standard images",
                                  "Comparing local and online Standard images.",
                                  "Start updating Standard images.",
                                  "No update necessary.",
                                  "Standard images compared, update will follow.",
                                  "Local and online Standard images are identical.",
                                  "Standard images updated.",
                                  "Error on Standard image synchronization."};

const QString kStorage = QStringLiteral("folders");
const QString kStream = QStringLiteral("folders.dat");

}  // namespace

CUsrImgList::CUsrImgList()
    : m_file(kStorage, kStream, kStream, QStringLiteral("picture folders")), m_steps(kSyncTexts) {
  m_file.setKeepDamagedAside(true);
}

CUsrImgList::~CUsrImgList() {
  ObjectCleanup();
  kyLog(QStringLiteral("CUsrImgList TERMINATE"));
}

void CUsrImgList::ObjectCleanup() {
  try {
    // Another list may have registered itself since; only this list's own registration is
    // withdrawn.
    if (imageLibrary() == this) setImageLibrary(nullptr);
    for (auto& img : m_images) img->ObjectCleanup();
    m_images.clear();
    m_order.clear();
    if (m_group) {
      if (auto* obj = dynamic_cast<KyObject*>(m_group.get())) obj->ObjectCleanup();
      m_group.reset();
    }
    m_steps.setGroup(nullptr);
    for (auto& f : m_folderOrder) f->ObjectCleanup();
    m_folderOrder.clear();
    m_foldersByKey.clear();
    m_foldersByName.clear();
    m_defaultFolder.reset();
    // The document goes only after the pictures and folders have dropped their node handles, which
    // would otherwise point into freed memory.
    m_doc.reset();
    m_latestDeletes.RemoveAll();
    m_pendingErase.clear();
    m_steps.forgetRun();
    m_progress.reset();
  } catch (...) {
  }
}

// ----- set-up

void CUsrImgList::lightinit(const QString& imageDir, const QString& thumbDir) {
  m_imageDir = QDir::cleanPath(imageDir);
  m_thumbDir = QDir::cleanPath(thumbDir);
  QDir().mkpath(m_imageDir);
  QDir().mkpath(m_thumbDir);
  // A new document's Default folder takes its key from this counter, and LoadFolderObjects knows
  // the default folder by key 0, so the counter must be zero before loadFolders runs.
  m_nextKey = 0;
  loadFolders();
  setImageLibrary(this);
}

bool CUsrImgList::init(const QString& imageDir, const QString& thumbDir) {
  if (m_initialised) ObjectCleanup();
  lightinit(imageDir, thumbDir);
  m_group = ISyncFileGroup::create(*this);
  m_steps.setGroup(m_group.get());
  if (m_group)
    m_group->init(QStringLiteral("IMAGES"), QStringLiteral("Images"), QStringLiteral("Image"), 1, m_imageDir, false, true,
                  multiSlice(), true, nullptr);
  KyGlobals::ClearNoImage();
  // The first scan registers what is already there rather than new changes, so the group ignores
  // actions meanwhile. Refresh lifts this only around a rename.
  if (m_group) m_group->setIgnoreActions(true);
  Refresh(true);
  if (m_group) m_group->setIgnoreActions(false);
  m_initialised = true;
  return true;
}

// ----- the folders file

void CUsrImgList::loadFolders() {
  for (auto& f : m_folderOrder) f->ObjectCleanup();
  m_folderOrder.clear();
  m_foldersByKey.clear();
  m_foldersByName.clear();
  m_defaultFolder.reset();
  m_doc.reset();
  QString text;
  const UserDataFile::ReadStatus status = m_file.read(text);
  // Any other status, a missing file included, starts with a fresh document. It lives in memory
  // only until the next SaveFolders.
  if (status != UserDataFile::ReadStatus::Read) {
    NewFoldersDocument();
    return;
  }
  const QByteArray bytes = utf8(text);
  const pugi::xml_parse_result r = m_doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()));
  if (!r || !m_doc.child("Folders")) {
    const QString reason = r ? QStringLiteral("no Folders element") : QString::fromUtf8(r.description());
    kyErr(QStringLiteral("Folder Parsing error:: ") + reason);
    // The unreadable file is put aside, never written over.
    m_file.markDamaged(reason);
    // A failed parse can leave part of a tree behind; without the reset the new Folders element
    // would be added beside it.
    m_doc.reset();
    NewFoldersDocument();
    return;
  }
  LoadFolderObjects();
}

void CUsrImgList::NewFoldersDocument() {
  pugi::xml_node root = m_doc.append_child("Folders");
  root.append_attribute("nextkey").set_value(m_nextKey);
  m_defaultFolder = CreateFolder(QStringLiteral("Default"), true);
}

// Makes the element, the object and both index entries together and moves the counter on. With
// m_nextKey at 5 the element gets key 5, the object answers to "folder5" and the root's nextkey
// becomes 6. Nothing is saved here; FolderAdd does that itself.
std::shared_ptr<CUsrImgFolder> CUsrImgList::CreateFolder(const QString& name, bool isDefault) {
  pugi::xml_node root = m_doc.child("Folders");
  pugi::xml_node el = root.append_child("Folder");
  el.append_attribute("name").set_value(utf8(name).constData());
  el.append_attribute("key").set_value(m_nextKey);
  auto f = std::make_shared<CUsrImgFolder>();
  f->init(m_nextKey, name, isDefault, el);
  ++m_nextKey;
  pugi::xml_attribute nk = root.attribute("nextkey");
  if (!nk) nk = root.append_attribute("nextkey");
  nk.set_value(m_nextKey);
  m_folderOrder.push_back(f);
  m_foldersByKey.insert(f->key(), f);
  m_foldersByName.insert(name, f);
  return f;
}

void CUsrImgList::LoadFolderObjects() {
  pugi::xml_node root = m_doc.child("Folders");
  m_nextKey = root.attribute("nextkey").as_int(0);
  for (pugi::xml_node el = root.first_child(); el; el = el.next_sibling()) {
    if (el.type() != pugi::node_element) continue;
    // A missing or non-numeric key must not read as 0, or the element would be taken for the
    // default folder. A missing one gives -1 and is left out.
    const int number = el.attribute("key").as_int(-1);
    if (number < 0) {
      kyErr(QStringLiteral("Folder Parsing error:: a folder without a key is left out"));
      continue;
    }
    const bool isDefault = number == 0;
    const QString name = isDefault ? QStringLiteral("Default") : QString::fromUtf8(el.attribute("name").value());
    auto f = std::make_shared<CUsrImgFolder>();
    f->init(number, name, isDefault, el);
    // The first element with a given key wins; a later one gets no object and stays in the
    // document untouched.
    if (m_foldersByKey.contains(f->key())) continue;
    // With nextkey at 3 and a folder of key 7 the counter becomes 8.
    if (number >= m_nextKey) m_nextKey = number + 1;  // a key is never handed out twice
    m_folderOrder.push_back(f);
    m_foldersByKey.insert(f->key(), f);
    m_foldersByName.insert(name, f);
    if (isDefault) m_defaultFolder = f;
  }
  if (!m_defaultFolder) {
    // A file without the default folder gets it back.
    const qint32 next = m_nextKey;
    m_nextKey = 0;
    pugi::xml_node el = root.prepend_child("Folder");
    el.append_attribute("name").set_value("Default");
    el.append_attribute("key").set_value(0);
    auto f = std::make_shared<CUsrImgFolder>();
    f->init(0, QStringLiteral("Default"), true, el);
    m_folderOrder.insert(m_folderOrder.begin(), f);
    m_foldersByKey.insert(f->key(), f);
    m_foldersByName.insert(f->Name(), f);
    m_defaultFolder = f;
    // Key 0 now belongs to the default folder. An empty Folders element without nextkey gives next
    // = 0, which is raised to 1 so that the next CreateFolder cannot hand out 0 again.
    m_nextKey = std::max<qint32>(next, 1);
  }
}

void CUsrImgList::SaveFolders() {
  // Inside grouped work the write is put off, so a run of many changes need not rewrite the file
  // for each one. The counter below moves only when a write succeeded.
  if (m_groupedSave.defer()) return;
  std::ostringstream out;
  m_doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
  if (m_file.write(QString::fromStdString(out.str()))) ++m_foldersWrites;
}

void CUsrImgList::GroupWorkStart() {
  // Each call needs its GroupWorkEnd, which closes the two groups in the reverse order, so the
  // folders file is dealt with after the group's actions have ended.
  m_groupedSave.begin();
  if (m_group) m_group->StartGroupActions();
}

void CUsrImgList::GroupWorkEnd() {
  if (m_group) m_group->EndGroupActions();
  m_groupedSave.end();
}

// ----- names

QString CUsrImgList::SanitizeName(const QString& name, bool* shortened) {
  // Keeps ASCII letters, digits, underscores and dots, but no leading dot: "my pic-1.gif" becomes
  // "mypic1.gif" and ".gif" becomes "gif". The result can be empty, which AddFile has to check.
  QString kept;
  kept.reserve(name.size());
  for (QChar c : name) {
    const ushort u = c.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
        (u == '.' && !kept.isEmpty()))
      kept += c;
  }
  if (shortened) *shortened = false;
  if (kept.size() <= 32) return kept;
  if (shortened) *shortened = true;
  const int dot = kept.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0) {
    const QString ext = kept.mid(dot + 1);
    // One of the 32 characters is the dot. With the extension "jpeg" the stem keeps 31 - 4 = 27
    // characters, and 27 + 1 + 4 makes 32. An extension of 31 or more leaves no room for a stem,
    // so the whole name is simply cut.
    const int stem = 31 - static_cast<int>(ext.size());
    if (stem > 0) return kept.left(stem) + QLatin1Char('.') + ext;
  }
  return kept.left(32);
}

QString CUsrImgList::UniqueName(const QString& fileName) const {
  const QString first = SanitizeName(fileName);
  const int dot = first.lastIndexOf(QLatin1Char('.'));
  const QString stem = dot >= 0 ? first.left(dot) : first;
  const QString ext = dot >= 0 ? first.mid(dot + 1) : QString();
  QString candidate = first;
  // A file whose name is already clean ends the loop at once, since it may of course exist under
  // its own name. Otherwise "my pic.gif" becomes "mypic.gif" or, when that is taken,
  // "mypic_qdpro1.gif", then "mypic_qdpro2.gif" and so on.
  for (int n = 1; candidate != fileName && QFileInfo::exists(picturePath(candidate)); ++n)
    candidate = stem + QStringLiteral("_qdpro") + QString::number(n) + (dot >= 0 ? QLatin1Char('.') + ext : QString());
  return SanitizeName(candidate);
}

// ----- pictures

std::vector<std::shared_ptr<CUsrImg>> CUsrImgList::Images() const {
  std::vector<std::shared_ptr<CUsrImg>> out;
  out.reserve(static_cast<size_t>(m_order.size()));
  // m_images has no order of its own; m_order gives the order in which the names were registered.
  for (const QString& n : m_order) out.push_back(m_images.value(n));
  return out;
}

std::shared_ptr<CUsrImg> CUsrImgList::imageNamed(const QString& iName) const { return m_images.value(iName); }

ObjectRef CUsrImgList::image(const QString& name) const { return m_images.value(name); }

void CUsrImgList::registerImage(const std::shared_ptr<CUsrImg>& img) {
  // A picture registered again under a held name replaces the object but keeps its place in the
  // order.
  if (!m_images.contains(img->Name())) m_order << img->Name();
  m_images.insert(img->Name(), img);
}

void CUsrImgList::unregisterImage(const QString& name) {
  if (m_images.remove(name)) m_order.removeOne(name);
}

std::shared_ptr<CUsrImg> CUsrImgList::makeImage(const QString& name, const std::shared_ptr<CUsrImgFolder>& fold,
                                                pugi::xml_node element, int w, int h) {
  auto img = std::make_shared<CUsrImg>();
  // init also joins the folder, which creates the Image element when none is given. Saving the
  // document, emitting signals and telling the group are left to the caller, since the first scan,
  // a user's addition and a download differ in these.
  img->init(name, picturePath(name), thumbPath(name), fold, element, w, h, QStringLiteral("i"));
  registerImage(img);
  return img;
}

bool CUsrImgList::MakeThumbnail(const QString& src, const QString& thumb, int& w, int& h) {
  QSize full;
  QString error;
  try {
    if (!PictureThumbnail::make(src, thumb, pngThreshold(), full, error)) {
      kyErr(QStringLiteral("Error reading Standard image '") + src + QStringLiteral("': ") + error);
      return false;
    }
  } catch (...) {
    kyErr(QStringLiteral("An unexpected error occured while reading Standard image '") + src + QLatin1Char('\''));
    return false;
  }
  // This is the size of the full picture, not of the thumbnail. When the thumbnail cannot be made,
  // w and h keep the values they had.
  w = full.width();
  h = full.height();
  return QFileInfo::exists(thumb);
}

bool CUsrImgList::EnsureThumbnail(const QString& name, bool force, int& w, int& h) {
  w = h = 0;
  // True with w and h at 0 means that the thumbnail was there already and the picture was not
  // opened. Refresh then gets the size elsewhere; callers that need the size at once pass force.
  if (!force && QFileInfo::exists(thumbPath(name))) return true;
  return MakeThumbnail(picturePath(name), thumbPath(name), w, h);
}

void CUsrImgList::DeleteThumbnail(const QString& name) {
  const QString t = thumbPath(name);
  if (QFileInfo::exists(t) && !QFile::remove(t))
    kyErr(QStringLiteral("Error deleting thumbnail for Standard image '") + name + QLatin1Char('\''));
}

QString CUsrImgList::trashDir() { return QDir(appHost().RootDir()).filePath(QStringLiteral("trash/images")); }

bool CUsrImgList::trashPicture(const QString& path, const QString& why) {
  const QFileInfo fi(path);
  // Nothing at the path counts as success, so callers can take true to mean that the name is free.
  // The link check is needed because exists() follows a link and is false for one whose target is
  // gone.
  if (!fi.exists() && !fi.isSymLink()) return true;
  const QString dir = trashDir();
  if (!QDir().mkpath(dir)) {
    kyErr(QStringLiteral("The trash folder ") + dir + QStringLiteral(" cannot be made; '") + path +
          QStringLiteral("' is kept"));
    return false;
  }
  QString target = dir + QLatin1Char('/') + fi.fileName();
  // Earlier files in the trash are kept: a second "logo.gif" becomes "logo.2.gif", a third
  // "logo.3.gif".
  for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
    target = dir + QLatin1Char('/') + fi.completeBaseName() + QLatin1Char('.') + QString::number(n) +
             (fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix());
  if (QFile::rename(path, target)) {
    const QString line = QStringLiteral("Standard image '") + fi.fileName() + QStringLiteral("' moved to ") + target;
    // A move the seller did not ask for is kept in the log of normal use too.
    if (why.isEmpty()) kyLog(line);
    else kyNote(line + QStringLiteral(": ") + why);
    return true;
  }
  kyErr(QStringLiteral("'") + path + QStringLiteral("' cannot be moved to the trash folder; it is kept"));
  return false;
}

void CUsrImgList::showWarning(const QString& title, const QString& text) const {
  AppQuestions::ask(title, text, IAppHost::Buttons::Ok, IAppHost::Icon::Warning);
}

std::shared_ptr<CUsrImg> CUsrImgList::AddFile(const QString& filepath, bool showMsgBox,
                                              const std::shared_ptr<CUsrImgFolder>& fold, bool bAllowDuplicate,
                                              bool& bImageExists) {
  bImageExists = false;
  // While the application is still setting up the image list nothing may be added; the caller gets
  // null without a message.
  if (CKyApp* a = app(); a && a->ExecutingInitImgList()) return nullptr;
  try {
    const QFileInfo src(filepath);
    if (!src.isFile()) {
      if (showMsgBox) showWarning(QStringLiteral("File not found..."), QStringLiteral("File '") + filepath + QStringLiteral("' not found."));
      return nullptr;
    }
    bool shortened = false;
    const QString name = SanitizeName(src.fileName(), &shortened);
    if (name.isEmpty()) {
      kyErr(QStringLiteral("Error adding Standard image '") + filepath + QStringLiteral("': no usable name"));
      return nullptr;
    }
    // Only shortening is put to the user; characters dropped by SanitizeName are not mentioned.
    // Without message boxes the shortened name is used straight away.
    if (shortened && showMsgBox) {
      const QString text = QStringLiteral("File '") + src.fileName() + QStringLiteral("' is too long (>32 chars).\r\n") +
                           QStringLiteral("It has been shortened to ") + name + QStringLiteral("\r\nContinue with add?");
      if (AppQuestions::ask(QStringLiteral("File name too long..."), text, IAppHost::Buttons::OkCancel,
                            IAppHost::Icon::None) != IAppHost::Answer::Ok)
        return nullptr;
    }
    int w = 0, h = 0;
    if (auto existing = m_images.value(name)) {
      // The thumbnail is made anew even though the picture itself is not replaced. bImageExists is
      // set in both cases below, so a caller can tell a duplicate from a failure, and only
      // bAllowDuplicate decides whether it gets the held picture or null.
      EnsureThumbnail(name, true, w, h);
      bImageExists = true;
      if (bAllowDuplicate) return existing;
      if (showMsgBox)
        showWarning(QStringLiteral("Already exists..."),
                    QStringLiteral("File '") + src.fileName() + QStringLiteral("' not added. Standard image already exists."));
      return nullptr;
    }
    const QString dest = picturePath(name);
    // The file may already lie in the picture folder under its final name. Canonical paths show
    // this even when the given path goes through a link. Without the check, trashPicture(dest)
    // below would move the user's source file to the trash.
    const bool inPlace = QFileInfo(dest).exists() && QFileInfo(dest).canonicalFilePath() == src.canonicalFilePath();
    if (!inPlace) {
      // Copied beside and renamed into place; a file of that name that the library
      // does not hold goes to the trash first, never overwritten.
      const QString part = dest + QStringLiteral(".part");
      // QFile::copy does not overwrite, so a part file left by an interrupted addition would make
      // this one fail.
      QFile::remove(part);
      if (!QFile::copy(filepath, part)) {
        kyErr(QStringLiteral("Error adding Standard image '") + filepath + QStringLiteral("': the copy failed"));
        return nullptr;
      }
      // The rename is tried only once the name is free. If either step fails, the part file goes
      // and the user's source file is still where it was.
      if (!trashPicture(dest) || !QFile::rename(part, dest)) {
        QFile::remove(part);
        kyErr(QStringLiteral("Error adding Standard image '") + filepath + QLatin1Char('\''));
        return nullptr;
      }
    }
    // Making the thumbnail also tests whether the picture can be read, so it comes before the
    // object and its element exist and there is nothing in the library to undo.
    if (!EnsureThumbnail(name, true, w, h)) {
      if (showMsgBox)
        showWarning(QStringLiteral("Can not read Standard image..."),
                    QStringLiteral("File '") + name + QStringLiteral("' is corrupted."));
      // Our own copy goes; the seller's file stays where it was.
      if (!inPlace) QFile::remove(dest);
      return nullptr;
    }
    auto img = makeImage(name, fold ? fold : m_defaultFolder, pugi::xml_node(), w, h);
    SaveFolders();
    emit ImageAdded(img.get());
    if (m_group) m_group->AddFile(name, true);
    return img;
  } catch (...) {
    kyErr(QStringLiteral("Error adding Standard image '") + filepath + QLatin1Char('\''));
    return nullptr;
  }
}

ObjectRef CUsrImgList::AddFile(const QString& path, bool showMessages, const ObjectRef& folder, bool allowDuplicate,
                               bool& alreadyExists) {
  // A reference to something other than a CUsrImgFolder casts to null, which puts the picture in
  // the default folder.
  return AddFile(path, showMessages, std::dynamic_pointer_cast<CUsrImgFolder>(folder), allowDuplicate, alreadyExists);
}

bool CUsrImgList::Del(const std::shared_ptr<CUsrImg>& image, bool bDeleteFile) {
  if (!image) return false;
  const QString name = image->Name();
  bool held = false;
  try {
    // The very object must be held, not just its name: a caller may still have a picture that has
    // since been replaced by another of that name.
    if (m_images.value(name) == image) {
      bool cancel = false;
      emit ImageToBeDeleted(image.get(), true, &cancel);
      // A listener can refuse here, before the file, the index or the document has changed.
      if (cancel) return false;
      held = true;
      unregisterImage(name);
      if (bDeleteFile && !trashPicture(image->OrigImagePath()))
        kyErr(QStringLiteral("Error deleting Standard image '") + name + QLatin1Char('\''));
      // Leaving the folder deletes the Image element and lowers the folder's count, so it has to
      // come before the save.
      image->MoveToFolder(nullptr);
      SaveFolders();
      emit ImageDeleted(image.get());
      if (m_group) m_group->RemoveFile(name);
    }
    DeleteThumbnail(name);
    return held;
  } catch (...) {
    kyErr(QStringLiteral("Error deleting Standard image '") + name + QLatin1Char('\''));
    return false;
  }
}

void CUsrImgList::Refresh(bool firstRefresh) {
  m_groupedSave.begin();
  try {
    // Starts with the names of all held pictures. Each one found on disk is taken out, so what is
    // left after the file loop has lost its file.
    QSet<QString> unseen(m_order.begin(), m_order.end());
    QDir dir(m_imageDir);
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    // Two steps per file: one for its element in folders.dat and one for the picture made from it.
    if (firstRefresh) InitProgress(2 * static_cast<int>(files.size()));

    // What folders.dat says of each picture: its folder and element (the first
    // mention wins; a picture named twice loses its later elements).
    struct Remembered {
      std::shared_ptr<CUsrImgFolder> folder;
      pugi::xml_node element;
    };
    QHash<QString, Remembered> remembered;
    for (const auto& f : m_folderOrder) {
      pugi::xml_node fel = f->MapNode();
      for (pugi::xml_node el = fel.child("Image"); el;) {
        // Taken before el may be removed, because a removed element can no longer lead to its
        // sibling.
        pugi::xml_node next = el.next_sibling("Image");
        const QString n = QString::fromUtf8(el.attribute("name").value());
        if (remembered.contains(n) || m_images.contains(n)) {
          // On a later refresh most elements belong to held pictures. The one the picture itself
          // points to must stay; another of the same name is a duplicate and goes.
          if (!m_images.contains(n) || m_images.value(n)->MapNode() != el) {
            fel.remove_child(el);
            SaveFolders();
          }
        } else {
          remembered.insert(n, {f, el});
        }
        if (firstRefresh)
          if (CKyApp* a = app()) a->IncreaseProgress(1);
        el = next;
      }
    }
    if (!firstRefresh && m_group) m_group->StartGroupActions();

    QSet<QString> made;
    for (const QFileInfo& fi : files) {
      // Part files belong to an addition that is under way or was broken off; they are not
      // pictures yet. Links are passed over too, so the library holds only real files of its
      // folder.
      if (fi.isSymLink() || fi.fileName().endsWith(QLatin1String(".part"))) continue;
      const QString fileName = fi.fileName();
      if (made.contains(fileName)) continue;
      QString name = UniqueName(fileName);
      if (name.isEmpty()) {
        kyErr(QStringLiteral("Standard image '") + fileName + QStringLiteral("' has no usable name; it is left alone"));
        continue;
      }
      if (name != fileName) {
        // A rename in place: the file is never copied over or lost.
        if (!QFile::rename(fi.filePath(), picturePath(name))) {
          kyErr(QStringLiteral("Standard image '") + fileName + QStringLiteral("' cannot be renamed to '") + name +
                QStringLiteral("'; it is left alone"));
          continue;
        }
        // The group knows files by name, so a rename is reported as a deletion and an addition.
        // This must get through even in the first scan, when init has told the group to ignore
        // actions; the last call puts that state back.
        if (m_group) {
          m_group->setIgnoreActions(false);
          m_group->DelFile(fileName);
          m_group->AddFile(name, true);
          m_group->setIgnoreActions(firstRefresh);
        }
        made.insert(name);
        appHost().DoEvents();
      }
      // The picture is held and its file is still there, so nothing has changed for it. The
      // content of the file is not compared.
      if (unseen.remove(name)) continue;
      if (m_images.contains(name)) continue;
      int w = 0, h = 0;
      // An existing thumbnail is reused, so pictures that have one need not be decoded at each
      // start.
      if (EnsureThumbnail(name, false, w, h)) {
        std::shared_ptr<CUsrImgFolder> fold;
        pugi::xml_node element;
        // A picture named in folders.dat returns to its folder. Otherwise the first scan uses the
        // default folder, while a file that turns up later joins the active folder, if that still
        // exists.
        if (auto it = remembered.find(name); it != remembered.end()) {
          fold = it->folder;
          element = it->element;
          // Entries that are used leave the table; those that remain are the ones to drop at the
          // end of the first scan.
          remembered.erase(it);
        } else if (firstRefresh) {
          fold = m_defaultFolder;
        } else {
          fold = m_activeFolder.lock();
          if (!fold) fold = m_defaultFolder;
        }
        if (element) {
          // A reused thumbnail leaves w and h at 0; the element remembers the size from when the
          // picture was added.
          if (w == 0) w = element.attribute("width").as_int();
          if (h == 0) h = element.attribute("height").as_int();
        } else if (w == 0 || h == 0) {
          const QSize s = PictureThumbnail::measure(fi.filePath());
          w = s.width();
          h = s.height();
        }
        auto img = makeImage(name, fold, element, w, h);
        // A picture that came with its element changes nothing in the document, so an ordinary
        // start does not make a save necessary here.
        if (!element) SaveFolders();
        if (firstRefresh) {
          if (CKyApp* a = app()) a->IncreaseProgress(1);
        } else {
          emit ImageAdded(img.get());
          if (m_group) m_group->AddFile(name, false);
        }
      } else if (QFileInfo::exists(picturePath(name))) {
        // A picture that cannot be read stays in the folder and out of the library;
        // the service is not told that it was deleted (the map leaves it out).
        KyGlobals::NoImage(name, false, false, false);
        appHost().DoEvents();
      }
    }
    if (!firstRefresh && m_group) m_group->EndGroupActions();

    for (const QString& name : unseen) {
      auto img = m_images.value(name);
      if (!img) continue;
      // The answer is not read: the file has gone already, so a listener is told but cannot keep
      // the picture.
      bool cancel = false;
      emit ImageToBeDeleted(img.get(), false, &cancel);
      unregisterImage(name);
      img->MoveToFolder(nullptr);
      SaveFolders();
      emit ImageDeleted(img.get());
      if (m_group) m_group->DelFile(name);
      DeleteThumbnail(name);
    }
    if (firstRefresh) {
      // No picture was made for these elements, for instance because the file is gone or
      // unreadable. Only the first scan drops them; the loop touches neither files nor thumbnails.
      for (auto it = remembered.begin(); it != remembered.end(); ++it) {
        it->element.parent().remove_child(it->element);
        SaveFolders();
      }
    }
  } catch (...) {
    kyErr(QStringLiteral("An unexpected error occured while reading the Standard image folder"));
  }
  // Placed after the catch so that the grouped save is closed after an exception too; left open,
  // it would go on holding back later saves.
  m_groupedSave.end();
  if (firstRefresh && m_progress) {
    m_progress->hideWindow();
    m_progress.reset();
  }
}

void CUsrImgList::OLEDrop(const QMimeData* dataIn, bool showMsgBox, std::vector<std::shared_ptr<CUsrImg>>* addedImg,
                          const std::shared_ptr<CUsrImgFolder>& fold, bool bAllowDuplicate) {
  if (!dataIn || !dataIn->hasUrls()) return;
  // All dropped files share one group, so the folders file and the group's actions are handled
  // together rather than per file.
  GroupWorkStart();
  for (const QUrl& url : dataIn->urls()) {
    if (!url.isLocalFile()) continue;
    bool exists = false;
    auto img = AddFile(url.toLocalFile(), showMsgBox, fold, bAllowDuplicate, exists);
    // With bAllowDuplicate a picture that was already in the library is returned by AddFile and so
    // is listed here as well.
    if (img && addedImg) addedImg->push_back(img);
  }
  GroupWorkEnd();
}

// ----- folders

std::shared_ptr<CUsrImgFolder> CUsrImgList::FolderGet(const QString& folderKey) const {
  return m_foldersByKey.value(folderKey);
}

std::vector<std::shared_ptr<CUsrImgFolder>> CUsrImgList::FolderGetAll() const { return m_folderOrder; }

std::shared_ptr<CUsrImgFolder> CUsrImgList::FolderAdd(const QString& Name, bool showError) {
  const QString name = Name.trimmed();
  // Names are compared after trimming and with regard to case: " Cars " clashes with "Cars", but
  // "cars" does not.
  if (m_foldersByName.contains(name)) {
    if (showError)
      AppQuestions::ask(QStringLiteral("QdPro"),
                        QStringLiteral("Folder '") + name + QStringLiteral("' already exists.\r\nPlease choose another name."),
                        IAppHost::Buttons::Ok, IAppHost::Icon::Warning);
    return nullptr;
  }
  auto f = CreateFolder(name, false);
  SaveFolders();
  emit FolderAdded(f.get());
  return f;
}

bool CUsrImgList::FolderRename(const std::shared_ptr<CUsrImgFolder>& folder, QString& newName, bool showError) {
  if (!folder) return false;
  // newName is also a result: the caller gets the trimmed text back, even when the rename is
  // refused below.
  newName = newName.trimmed();
  // A folder's own present name is in the index too, so renaming it to the same name is refused
  // like any other clash.
  if (m_foldersByName.contains(newName)) {
    if (showError)
      AppQuestions::ask(QStringLiteral("QdPro"),
                        QStringLiteral("Folder '") + newName + QStringLiteral("' already exists.\r\nPlease choose another name."),
                        IAppHost::Buttons::Ok, IAppHost::Icon::Warning);
    return false;
  }
  if (folder->IsDefault()) {
    if (showError)
      AppQuestions::ask(QStringLiteral("QdPro"),
                        QStringLiteral("The default folder '") + folder->Name() + QStringLiteral("' can not be renamed."),
                        IAppHost::Buttons::Ok, IAppHost::Icon::Warning);
    return false;
  }
  const QString oldName = folder->Name();
  // Only the index by name changes. The key stays the same, so pictures, m_foldersByKey and saved
  // references by key are not affected.
  m_foldersByName.remove(oldName);
  folder->SetName(newName);
  m_foldersByName.insert(newName, folder);
  SaveFolders();
  emit FolderRenamed(folder.get(), oldName);
  return true;
}

bool CUsrImgList::FolderDelete(const std::shared_ptr<CUsrImgFolder>& folder, bool showError) {
  if (!folder) return false;
  QString refusal;
  if (folder->IsDefault())
    refusal = QStringLiteral("The default folder '") + folder->Name() + QStringLiteral("' can not be deleted.");
  else if (folder->numImages() > 0)
    refusal = QStringLiteral("The folder '") + folder->Name() + QStringLiteral("' is not empty.");
  if (!refusal.isEmpty()) {
    if (showError) AppQuestions::ask(QStringLiteral("QdPro"), refusal, IAppHost::Buttons::Ok, IAppHost::Icon::Warning);
    return false;
  }
  // Sent while the folder is still complete, so that listeners can read its name and key.
  emit FolderDeleted(folder.get());
  m_foldersByKey.remove(folder->key());
  // The document may hold two folders of the same name, which share one entry here. The entry goes
  // only if it leads to this folder.
  if (m_foldersByName.value(folder->Name()) == folder) m_foldersByName.remove(folder->Name());
  std::erase(m_folderOrder, folder);
  pugi::xml_node el = folder->MapNode();
  // The element must be removed before ObjectCleanup clears the folder's handle to it.
  if (el) el.parent().remove_child(el);
  folder->ObjectCleanup();
  SaveFolders();
  return true;
}

void CUsrImgList::FolderImgSet(const std::shared_ptr<CUsrImg>& img, const std::shared_ptr<CUsrImgFolder>& folder) {
  if (!img) return;
  // Read before the move, because the signal carries the folder that the picture came from.
  auto old = img->folder();
  img->MoveToFolder(folder ? folder : m_defaultFolder);
  SaveFolders();
  emit FolderImgMoved(img.get(), old.get());
}

// ----- synchronisation

void CUsrImgList::DeleteMap() {
  if (m_group) m_group->DeleteMap();
}

QStringList CUsrImgList::items() const { return m_group ? m_group->items() : QStringList(); }

std::vector<CUsrImgList::ImageRecord> CUsrImgList::ImagesRecords() const {
  std::vector<ImageRecord> out;
  if (!m_group) return out;
  const Dictionary& actions = m_group->Actions();
  for (const auto& [name, value] : actions) {
    const QString text = value.toString();
    ImageRecord r;
    // A text such as "remove:1200" gives kind "delete" and time "1200", the part between the first
    // and second colon. Other actions add an empty record, so there is one record per action and
    // readers must check kind, as GetDeletes does.
    if (text.contains(QLatin1String("remove"), Qt::CaseInsensitive)) {
      r.name = name;
      r.time = text.section(QLatin1Char(':'), 1, 1);
      r.kind = QStringLiteral("delete");
    }
    out.push_back(r);
  }
  return out;
}

void CUsrImgList::GetDeletes(Dictionary& dDeletes) {
  dDeletes.RemoveAll();
  m_latestDeletes.RemoveAll();
  for (const ImageRecord& r : ImagesRecords()) {
    if (r.kind != QLatin1String("delete")) continue;
    dDeletes.setItem(r.name, r.time);
    // The second copy lets LatestDeletes repeat this answer later, even if the group's actions
    // have changed since.
    m_latestDeletes.setItem(r.name, r.time);
  }
}

void CUsrImgList::LatestDeletes(Dictionary& dDeletes) const {
  dDeletes.RemoveAll();
  for (const auto& [k, v] : m_latestDeletes) dDeletes.setItem(k, v);
}

bool CUsrImgList::RemoveLocalFiles(const Dictionary& dPretenders, const Dictionary& dDeleted) {
  for (const auto& [name, v] : dPretenders) {
    (void)v;
    // Names that the library holds or that are listed as deleted are passed over; only files
    // without a picture object are moved to the trash.
    if (dDeleted.Exists(name) || m_images.contains(name)) continue;
    // Names must be plain file names: a separator or ".." would lead to a path outside the picture
    // folder.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String("..")) continue;
    trashPicture(picturePath(name));
    DeleteThumbnail(name);
  }
  return false;
}

void CUsrImgList::syncCleanup() {
  m_inSyncCleanup = true;
  try {
    if (m_group) m_group->syncCleanup();
    appHost().DoEvents();
  } catch (...) {
  }
  m_inSyncCleanup = false;
}

bool CUsrImgList::readMap(const QString& AddTagWhenMissing, bool bForceOnNewVers) {
  return m_group && m_group->readMap(AddTagWhenMissing, bForceOnNewVers);
}

ESyncState CUsrImgList::SyncStart(CSync& sync, ESyncState newState) {
  // Deletions sent in a run that ended without their answer (a transport failure tells
  // no participant) are not answered by this run: their files stay.
  if (newState == SYNC_PHASE1) m_pendingErase.clear();
  return m_steps.SyncStart(sync, newState);
}

ESyncState CUsrImgList::SyncHandleResp(CSync& sync, bool canceled) {
  if (!m_group) return SYNC_COMPLETE;
  // The deletions sent before this answer are the ones it answers; the group may
  // send further ones while it handles it.
  const QStringList answered = std::exchange(m_pendingErase, {});
  const ESyncState next = m_group->SyncHandleResp(sync, canceled);
  // On a cancelled run the names taken out above are dropped without touching their files.
  if (canceled) return next;
  eraseConfirmed(answered);
  return m_steps.answered(sync, canceled, next);
}

ESyncState CUsrImgList::SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) {
  // Deletions the service did not confirm leave the files where they are.
  m_pendingErase.clear();
  return m_steps.SyncHandleErr(sync, errcode, errMsg);
}

bool CUsrImgList::AddFile(const QString& Name, const QString& path) {
  m_steps.message(QStringLiteral("Saving Standard image '") + Name + QStringLiteral("' locally."), 1);
  const QString dest = picturePath(Name);
  // A local file of that name is kept in the trash, never written over.
  if (QFileInfo::exists(dest) || m_images.contains(Name))
    dropLocal(Name, QStringLiteral("the service sent a newer picture of that name"));
  if (QFileInfo::exists(dest) || !QFile::rename(path, dest)) {
    m_steps.message(QStringLiteral("Error on saving Standard image '") + Name + QStringLiteral("' locally."), 1);
    kyErr(QStringLiteral("Error saving downloaded Standard image '") + Name + QLatin1Char('\''));
    return false;
  }
  int w = 0, h = 0;
  if (!EnsureThumbnail(Name, true, w, h)) {
    // An unreadable download still counts as saved: the file stays in the folder, no library
    // object is made and the result is true.
    KyGlobals::NoImage(Name, false, false, false);
    return true;
  }
  auto img = makeImage(Name, m_defaultFolder, pugi::xml_node(), w, h);
  SaveFolders();
  KyGlobals::NoImage(Name, false, false, true);
  emit ImageAdded(img.get());
  return true;
}

bool CUsrImgList::ModFile(const QString& Name, const QString& path) {
  // The result is not needed, since AddFile tries again and fails by itself while the old file
  // stands in the way.
  dropLocal(Name, QStringLiteral("the service sent a newer picture of that name"));
  return AddFile(Name, path);
}

bool CUsrImgList::DelFile(const QString& Name) {
  return dropLocal(Name, QStringLiteral("the service no longer lists it"));
}

bool CUsrImgList::dropLocal(const QString& Name, const QString& why) {
  m_steps.status(QStringLiteral("Deleting local Standard images"));
  m_steps.message(QStringLiteral("Deleting local Standard image '") + Name + QStringLiteral("'."), 1);
  // Done first: when the file cannot be moved, the picture stays in the library with its thumbnail
  // and element. A file that is already gone counts as moved, so the library entry is still
  // cleared.
  const bool ok = trashPicture(picturePath(Name), why);
  if (!ok) {
    m_steps.message(QStringLiteral("Error on deleting local Standard image '") + Name + QStringLiteral("'."), 1);
    kyErr(QStringLiteral("Error deleting Standard image '") + Name + QLatin1Char('\''));
    return false;
  }
  DeleteThumbnail(Name);
  if (auto img = m_images.value(Name)) {
    // Unlike Del, this asks no listener for consent and does not report to the group, because the
    // change came from the service.
    unregisterImage(Name);
    img->MoveToFolder(nullptr);
    SaveFolders();
    emit ImageDeleted(img.get());
  }
  m_steps.setPicturesDeleted();
  KyGlobals::NoImage(Name, false, false, true);
  return true;
}

void CUsrImgList::EraseFile(const QString& Name) {
  m_steps.status(QStringLiteral("Deleting hosted Standard images"));
  m_steps.message(QStringLiteral("Deleting hosted Standard image '") + Name + QStringLiteral("'."), 1);
  // The deletion is only being sent: the files go once the service has answered it.
  if (!m_pendingErase.contains(Name)) m_pendingErase << Name;
  m_steps.setPicturesDeleted();
}

void CUsrImgList::eraseConfirmed(const QStringList& names) {
  for (const QString& name : names) {
    // Del may have moved the file already, in which case this finds nothing and does nothing.
    trashPicture(picturePath(name));
    DeleteThumbnail(name);
  }
}

void CUsrImgList::RefreshList(const QStringList& names) {
  // The scan comes first so that listeners to the signal find the list up to date.
  Refresh(false);
  emit RefreshImgList(names);
}

void CUsrImgList::InitProgress(int count) {
  // Refresh passes twice the number of files, so the window appears from 250 files on: 249 give
  // 498, 250 give 500.
  if (count < 500 || m_progress) return;
  m_progress = createProgressView();
  if (!m_progress) return;
  m_progress->setMax(static_cast<float>(count));
  m_progress->setText(QStringLiteral("Initializing Standard images"));
  m_progress->init(false);
}

}  // namespace ky
