/*
 * Lends item objects out under integer tokens and limits how many stay in memory. A token sits in
 * the locked, unlocked or no-preserve pool. Unlocked items over the limit are swapped out: the
 * object is dropped if its list file can supply it again, else its text goes to a swap file, and
 * swapIn rebuilds it on demand. Full no-preserve pools reuse their objects in place, and freed
 * objects wait in a store per domain. File entries tie paths and item keys to tokens, and the
 * owner set with isetparent supplies the writer through which items are read and saved.
 */
#include "foundation/items/CItemAllocator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <pugixml.hpp>
#include <vector>

#include "foundation/storage/CSplitWriter.h"
#include "foundation/storage/CSysStorageOLE.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/records/DatText.h"
#include "foundation/base/DebugSink.h"
#include "foundation/base/DictionaryObject.h"
#include "foundation/items/IItemIterator.h"
#include "foundation/base/SaveOutcome.h"

namespace ky {
namespace {

// The allocator whose hook the release routine calls.
CItemAllocator* g_hookOwner = nullptr;

// A static inside the function is built at first use, so a maker can be installed from another
// file's static initialiser. Allocators copy the pointer when constructed.
std::shared_ptr<IAllocItemMaker>& defaultMaker() {
  static std::shared_ptr<IAllocItemMaker> maker;
  return maker;
}

// Names an item's stream in the swap file by its token, so token 57 is kept in "57.xml". List
// files use the item key instead.
QString streamOf(qint32 t) { return QString::number(t) + QStringLiteral(".xml"); }

// Parses an item stream; false (and the log says why) when it is not XML.
bool parseItem(const QString& text, pugi::xml_document& doc, const QString& what) {
  QString problem;
  if (dattext::parseRecordText(text, doc, &problem)) return true;
  kyErr(QStringLiteral("CItemAllocator: %1 is not well-formed XML: %2").arg(what, problem));
  return false;
}

}  // namespace

// Sets a flag for a scope and restores what it was (nested frees and allocations).
class CItemAllocator::FlagScope {
 public:
  // Keeps pointers to the flag and the sink, so both must outlive the scope. The sink hears of the
  // entry and the exit, even in a nested scope where the flag was already true.
  FlagScope(bool& flag, const std::function<void(bool)>& sink) : m_flag(&flag), m_sink(&sink), m_old(flag) {
    set(true);
  }
  // The argument's value is ignored and merely selects this overload. m_flag stays null, which
  // tells the destructor to restore the inIFree state instead of a member flag.
  explicit FlagScope(bool /*inIFree*/) : m_old(inIFree()) { setInIFree(true); }
  ~FlagScope() {
    if (m_flag)
      set(m_old);
    else
      setInIFree(m_old);
  }
  // A copy would restore the old value a second time, at a moment when another scope may still
  // need the flag.
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  void set(bool v) {
    *m_flag = v;
    if (*m_sink) (*m_sink)(v);
  }
  bool* m_flag = nullptr;
  const std::function<void(bool)>* m_sink = nullptr;
  bool m_old;
};

// A null maker falls back to the default installed at this moment. If that is null too,
// construction still succeeds, and takeFree logs the lack once an object is needed. With an empty
// swap path no swap file is made.
CItemAllocator::CItemAllocator(const QString& swapPath, std::shared_ptr<IAllocItemMaker> maker)
    : m_maker(maker ? std::move(maker) : defaultMaker()),
      m_swapPath(swapPath),
      m_swapWriter(std::make_shared<CSplitWriter>()),
      m_xml(std::make_shared<CUtlXMLWriter>()) {
  // A fresh swap file for every run; nothing of an earlier run is read back.
  if (!swapPath.isEmpty()) {
    // The steps build on each other: the folder must exist before the file is made, and the old
    // file must go first so that no stream of an earlier run can be taken for a token of this one.
    QDir().mkpath(QFileInfo(swapPath).absolutePath());
    if (QFileInfo::exists(swapPath) && !QFile::remove(swapPath))
      kyErr(QStringLiteral("CItemAllocator: the old swap file '%1' could not be removed").arg(swapPath));
    if (!m_swapWriter->CreateStorageFile(swapPath))
      kyErr(QStringLiteral("CItemAllocator: the swap file '%1' could not be made").arg(swapPath));
    // Swapped items hold the seller's data: the file is the user's alone.
    QFile::setPermissions(swapPath, QFile::ReadOwner | QFile::WriteOwner);
    // Opens the first group of writes. writeSwap closes and reopens the group as it counts, and
    // ObjectCleanup closes the last one.
    m_swapWriter->init(swapPath, QStringLiteral("batch"));
    // The swap file need not survive a crash (the next start makes it anew), so
    // its writes are committed in groups rather than one by one.
    if (m_swapWriter->OpenStorage(QStringLiteral("batch"))) m_swapWriter->storage()->UpdateStart();
  }
  // There is one hook for the process, so the allocator constructed last receives the releases.
  g_hookOwner = this;
  // The hook answers false when no allocator is registered, when the object is not an IDatItem, or
  // when its token is unknown here.
  setItemReleaseHook([](const ObjectRef& o) {
    if (!g_hookOwner) return false;
    auto item = std::dynamic_pointer_cast<IDatItem>(o);
    return item && g_hookOwner->ifreeo(item);
  });
}

CItemAllocator::~CItemAllocator() { ObjectCleanup(); }

// Reaches allocators constructed from now on; existing ones keep the maker they copied.
void CItemAllocator::setDefaultItemMaker(std::shared_ptr<IAllocItemMaker> maker) { defaultMaker() = std::move(maker); }

void CItemAllocator::ObjectCleanup() {
  // The hook goes before any object is deleted, so those deletions do not come back into this
  // allocator. The test leaves the hook alone when a newer allocator has taken it over.
  if (g_hookOwner == this) {
    g_hookOwner = nullptr;
    setItemReleaseHook(nullptr);
  }
  FlagScope freeing(true);
  // All objects are moved out first and deleted after the tables are empty, so code that runs
  // during a deletion finds no half-cleared token or file. Swapped-out tokens have no object to
  // collect.
  std::vector<DatItemRef> objects;
  for (auto& [t, tok] : m_tokens)
    if (tok.obj) objects.push_back(std::move(tok.obj));
  for (Domain& d : m_domains) {
    for (DatItemRef& o : d.reusable) objects.push_back(std::move(o));
    d = Domain();
  }
  m_tokens.clear();
  m_files.clear();
  m_pathToKey.clear();
  for (DatItemRef& o : objects) {
    detach(*o);
    ObjectDelete(o);
  }
  if (m_swapWriter) {
    // Commits the open group of swap writes while the writer still has its storage.
    if (m_swapWriter->storage()) m_swapWriter->storage()->UpdateEnd();
    m_swapWriter->ObjectCleanup();
  }
  if (m_xml) m_xml->ObjectCleanup();
}

// ----- limits and small lookups

bool CItemAllocator::iconfig(const AllocLimits& ocfg) {
  // A value that is too low is raised to kMinimum, not refused. Lowering a limit evicts nothing
  // here: the unlocked pool shrinks at the next makeRoomUnlocked, and the no-preserve pool just
  // stops growing.
  auto atLeast = [](int v) { return std::max(v, AllocLimits::kMinimum); };
  m_limits.MAX_NOPRESERVED_BATCH = atLeast(ocfg.MAX_NOPRESERVED_BATCH);
  m_limits.MAX_NOPRESERVED_INV = atLeast(ocfg.MAX_NOPRESERVED_INV);
  m_limits.MAX_REUSABLE_BATCH = atLeast(ocfg.MAX_REUSABLE_BATCH);
  m_limits.MAX_REUSABLE_INV = atLeast(ocfg.MAX_REUSABLE_INV);
  m_limits.MAX_UNLOCKED_BATCH = atLeast(ocfg.MAX_UNLOCKED_BATCH);
  m_limits.MAX_UNLOCKED_INV = atLeast(ocfg.MAX_UNLOCKED_INV);
  return true;
}

// A domain other than kTBATCH gets the inventory limit, here and in the two lookups below.
int CItemAllocator::noPreserveLimit(qint32 d) const {
  return d == kTBATCH ? m_limits.MAX_NOPRESERVED_BATCH : m_limits.MAX_NOPRESERVED_INV;
}
int CItemAllocator::unlockedLimit(qint32 d) const {
  return d == kTBATCH ? m_limits.MAX_UNLOCKED_BATCH : m_limits.MAX_UNLOCKED_INV;
}
int CItemAllocator::reusableLimit(qint32 d) const {
  return d == kTBATCH ? m_limits.MAX_REUSABLE_BATCH : m_limits.MAX_REUSABLE_INV;
}

// The pointer is good until the token is erased by freeToken or ObjectCleanup. Null means the
// token is unknown.
CItemAllocator::Token* CItemAllocator::find(qint32 t) {
  auto it = m_tokens.find(t);
  return it == m_tokens.end() ? nullptr : &it->second;
}

const CItemAllocator::Token* CItemAllocator::find(qint32 t) const {
  auto it = m_tokens.find(t);
  return it == m_tokens.end() ? nullptr : &it->second;
}

bool CItemAllocator::isSwappedOut(qint32 t) const {
  const Token* tok = find(t);
  return tok && tok->swapped;
}

// True for an item whose object was dropped without a copy in the swap file, so swapIn has to read
// it from its list file.
bool CItemAllocator::readsBackFromList(qint32 t) const {
  const Token* tok = find(t);
  return tok && tok->swapped && tok->dropped;
}

int CItemAllocator::holders(qint32 t) const {
  const Token* tok = find(t);
  if (!tok) return 0;
  return tok->pool == Pool::Locked ? tok->lockedHolders : tok->unlockedHolders;
}

// Counts lent objects and the spare ones in the reusable stores; swapped-out tokens hold no object
// and do not count.
int CItemAllocator::objectsInMemory() const {
  int n = 0;
  for (const auto& [t, tok] : m_tokens)
    if (tok.obj) ++n;
  for (const Domain& d : m_domains) n += static_cast<int>(d.reusable.size());
  return n;
}

int CItemAllocator::unlockedInMemory(qint32 domain) const {
  return validDomain(domain) ? static_cast<int>(m_domains[domain].unlockedResident.size()) : 0;
}
int CItemAllocator::noPreserveCount(qint32 domain) const {
  return validDomain(domain) ? static_cast<int>(m_domains[domain].noPreserve.size()) : 0;
}
int CItemAllocator::reusableCount(qint32 domain) const {
  return validDomain(domain) ? static_cast<int>(m_domains[domain].reusable.size()) : 0;
}

// Gives -1 for an unknown token and for one that is in no pool at the moment.
qint32 CItemAllocator::ilocktype(qint32 t) {
  const Token* tok = find(t);
  if (!tok) return -1;
  switch (tok->pool) {
    case Pool::Locked: return kTLOCKED;
    case Pool::Unlocked: return kTUNLOCKED;
    case Pool::NoPreserve: return kTNOPRESERVE;
    case Pool::None: break;
  }
  return -1;
}

// A linked token gives its file key as a number, which works because ifilekey makes keys from
// drawn integers. -1 means the token is marked as free-standing; -2 means it is unknown, or has
// neither a link nor that mark.
qint32 CItemAllocator::ilinktype(qint32 t) {
  const Token* tok = find(t);
  if (tok && !tok->fileKey.isEmpty()) return tok->fileKey.toInt();
  if (tok && tok->unlinked) return -1;
  return -2;
}

qint32 CItemAllocator::idomaintype(qint32 t) {
  const Token* tok = find(t);
  return tok ? tok->domain : -1;
}

// ----- pools

void CItemAllocator::leavePool(Token& tok) {
  // The pool indexes are keyed by stamp, so this has to run while the token still carries the
  // stamp it was entered with. Holder counts are left to the caller.
  Domain& d = m_domains[tok.domain];
  if (tok.pool == Pool::NoPreserve) d.noPreserve.erase(tok.stamp);
  if (tok.pool == Pool::Unlocked) d.unlockedResident.erase(tok.stamp);
  tok.pool = Pool::None;
}

// Entering gives a new stamp, so an item that re-enters its own pool becomes the youngest there
// and the last to be evicted or reused.
void CItemAllocator::enterPool(qint32 t, Token& tok, Pool pool) {
  leavePool(tok);
  tok.pool = pool;
  tok.stamp = stamp();
  if (pool == Pool::NoPreserve) m_domains[tok.domain].noPreserve.emplace(tok.stamp, t);
  // The index lists unlocked items that have an object, since they are what the limit bounds. A
  // swapped-out one stays in the pool without an entry until markResident adds it.
  if (pool == Pool::Unlocked && tok.obj) m_domains[tok.domain].unlockedResident.emplace(tok.stamp, t);
}

// Uses the stamp the item already had, so an item read back keeps its old age and may be the next
// one to be swapped out.
void CItemAllocator::markResident(qint32 t, Token& tok) {
  if (tok.pool == Pool::Unlocked) m_domains[tok.domain].unlockedResident.emplace(tok.stamp, t);
}

// Makes space for one newcomer, so it must run before the item enters the pool. With a limit of 50
// and 50 objects resident, the oldest is swapped out, 49 remain, and the newcomer makes 50 again.
void CItemAllocator::makeRoomUnlocked(qint32 domain) {
  Domain& d = m_domains[domain];
  while (!d.unlockedResident.empty() && static_cast<int>(d.unlockedResident.size()) >= unlockedLimit(domain)) {
    // A successful swapOut removes the first index entry, which moves the loop on. After a failure
    // the same entry would come up again without end, hence the return.
    if (!swapOut(d.unlockedResident.begin()->second)) {
      kyErr(QStringLiteral("CItemAllocator: an unlocked item could not be swapped out; the pool grows past its limit"));
      return;
    }
  }
}

// ----- objects

void CItemAllocator::detach(IDatItem& obj) {
  // Without a parent, resetting the object tells no list about its flag.
  obj.setParent(nullptr);
}

// Takes the longest-waiting spare object of the domain, or asks the maker for a new one. Null is
// returned, and logged, when there is no maker or it makes nothing.
DatItemRef CItemAllocator::takeFree(qint32 domain) {
  FlagScope allocating(m_inIAlloc, m_inIAllocSink);
  Domain& d = m_domains[domain];
  if (!d.reusable.empty()) {
    DatItemRef obj = std::move(d.reusable.front());
    d.reusable.pop_front();
    // giveBack has already taken the parent off, so no list hears of these changes. Clearing the
    // flag after Reset leaves it down whatever Reset does to it.
    obj->Reset();
    obj->setIsModified(false);
    obj->setKey(QString());
    return obj;
  }
  if (!m_maker) {
    kyErr(QStringLiteral("CItemAllocator: no maker of item objects is installed"));
    return nullptr;
  }
  DatItemRef obj = m_maker->NewItem(domain);
  if (!obj) kyErr(QStringLiteral("CItemAllocator: no item object of domain %1 could be made").arg(domain));
  return obj;
}

// Stores the object for takeFree or, when the store is full, deletes it. The caller must have
// removed the object from its token first, as it may be lent out again under another one.
void CItemAllocator::giveBack(qint32 domain, DatItemRef obj) {
  if (!obj) return;
  detach(*obj);
  Domain& d = m_domains[domain];
  if (static_cast<int>(d.reusable.size()) >= reusableLimit(domain)) {
    FlagScope freeing(true);
    ObjectDelete(obj);
    return;
  }
  d.reusable.push_back(std::move(obj));
}

DatItemRef CItemAllocator::registerNew(const QString& key, qint32 t, qint32 lockType, const QString& filepath,
                                       const QString& folder, qint32 domain, bool linked) {
  // Room is made before an object is taken, so the one just swapped out can be reused for the new
  // item.
  if (lockType == kTUNLOCKED) makeRoomUnlocked(domain);
  DatItemRef obj = takeFree(domain);
  if (!obj) return nullptr;
  obj->settoken(t);
  const QString fileKey = linked ? ifilekey(filepath) : QString();
  obj->setParent(ownerItem(fileKeyOf(filepath)));
  if (!key.isEmpty()) obj->setKey(key);
  Token& tok = m_tokens[t];
  // Starts from a fresh record. enterPool sets no holder counts, so the branches below set the
  // single holder of a locked or unlocked item.
  tok = Token();
  tok.domain = domain;
  tok.obj = obj;
  if (lockType == kTNOPRESERVE) {
    enterPool(t, tok, Pool::NoPreserve);
  } else if (lockType == kTLOCKED) {
    enterPool(t, tok, Pool::Locked);
    tok.lockedHolders = 1;
  } else {
    enterPool(t, tok, Pool::Unlocked);
    tok.unlockedHolders = 1;
  }
  // An empty path yields no file key, so the item becomes free-standing even when a link was asked
  // for.
  if (linked && !fileKey.isEmpty())
    link(fileKey, t, key, folder);
  else
    tok.unlinked = true;
  return obj;
}

// Turns the oldest unmodified object of the pool into the new item. The borrower from an earlier
// walk then sees the new item in the same object, which is why walks must not keep no-preserve
// items. Suppose the pool holds 11 (modified), 12 and 13 and token 20 was drawn: 12 is reused, and
// t comes back as 12. The pool must not be empty; newOrReused calls this when it is full.
DatItemRef CItemAllocator::reuseNoPreserve(qint32 domain, const QString& key, const QString& filepath,
                                           const QString& folder, bool linked, qint32& t) {
  Domain& d = m_domains[domain];
  qint32 victim = 0;
  for (const auto& [st, v] : d.noPreserve) {
    const Token* tok = find(v);
    if (tok && tok->obj && !tok->obj->IsModified()) {
      victim = v;
      break;
    }
  }
  if (!victim) {
    // Every item of the pool holds edits: the oldest moves to the unlocked pool
    // with one holder (the walk that had it), where it can be swapped out.
    const qint32 oldest = d.noPreserve.begin()->second;
    // Leaving the pool first frees a place for the item registered below. Room among the unlocked
    // items is made before this one joins them, which keeps that pool within its limit.
    Token& tok = m_tokens[oldest];
    leavePool(tok);
    makeRoomUnlocked(domain);
    enterPool(oldest, tok, Pool::Unlocked);
    tok.unlockedHolders = 1;
    return registerNew(key, t, kTNOPRESERVE, filepath, folder, domain, linked);
  }
  Token& tok = m_tokens[victim];
  DatItemRef obj = tok.obj;
  // The parent goes first and the new one is set last, so neither the old list nor the new one is
  // told about the reset, the cleared flag or the changed key.
  detach(*obj);
  obj->Reset();
  obj->setIsModified(false);
  obj->setKey(key);
  obj->setParent(ownerItem(fileKeyOf(filepath)));
  if (linked) {
    if (!tok.fileKey.isEmpty()) unlink(victim);
    tok.unlinked = false;
    link(ifilekey(filepath), victim, key, folder);
  } else {
    if (!tok.unlinked) unlink(victim);
    tok.unlinked = true;
  }
  // Gives a new stamp, so the object just handed out is the last in line for the next reuse.
  enterPool(victim, tok, Pool::NoPreserve);
  t = victim;
  return obj;
}

// On return t is the token that really carries the item: the one passed in, or that of a reused
// no-preserve object. Callers have to go on with t, not with the number they drew.
DatItemRef CItemAllocator::newOrReused(qint32 lockType, qint32 domain, const QString& key, const QString& filepath,
                                       const QString& folder, bool linked, qint32& t) {
  if (lockType == kTNOPRESERVE &&
      static_cast<int>(m_domains[domain].noPreserve.size()) >= noPreserveLimit(domain))
    return reuseNoPreserve(domain, key, filepath, folder, linked, t);
  return registerNew(key, t, lockType, filepath, folder, domain, linked);
}

// Empty text counts as a failure, so an item that yields no XML is not taken as stored. Only
// successful writes are counted towards the next group commit.
bool CItemAllocator::writeSwap(qint32 t, const QString& text) {
  if (text.isEmpty() || !m_swapWriter->DoWrite(streamOf(t), text)) return false;
  if (++m_swapWrites % kSwapCommitEvery == 0 && m_swapWriter->storage()) {
    m_swapWriter->storage()->UpdateEnd();
    m_swapWriter->storage()->UpdateStart();
  }
  return true;
}

// Takes the object from a token but keeps its pool, holders and link. Afterwards the object may
// serve another item, so a holder has to come back through the token. On failure the object stays
// where it was.
bool CItemAllocator::swapOut(qint32 t) {
  Token* tok = find(t);
  if (!tok || !tok->obj) return false;
  const bool modified = tok->obj->IsModified();
  // Seen modified once, an item no longer trusts its list stream, even after its
  // flag is cleared: only a save through isavet is known to have written it.
  if (modified) tok->backed = false;
  // The list file still has this item's content, so no write is needed. The owner is checked as
  // well, because without its writer the stream could not be read again.
  if (tok->backed && ownerWriter(tok->fileKey)) {
    tok->dropped = true;
  } else {
    // WriteXML leaves the item's text in the dictionary under "xml". m_xml is shared with isavet,
    // so its writer is set for this one call and taken off again.
    auto d = std::make_shared<DictionaryObject>();
    m_xml->init();
    m_xml->setwriterObj(m_swapWriter);
    tok->obj->WriteXML(*m_xml, d.get());
    m_xml->setwriterObj(nullptr);
    if (!writeSwap(t, d->dict.item(QStringLiteral("xml")).toString())) {
      kyErr(QStringLiteral("CItemAllocator: item %1 could not be written to the swap file").arg(t));
      return false;
    }
    tok->dropped = false;
  }
  tok->swapped = true;
  // Remembered on the token, because swapIn fills a different object and has to put the flag back.
  tok->swappedModified = modified;
  if (tok->pool == Pool::Unlocked) m_domains[tok->domain].unlockedResident.erase(tok->stamp);
  DatItemRef obj = std::move(tok->obj);
  giveBack(tok->domain, std::move(obj));
  return true;
}

// Brings the object back from the list file or the swap file; true at once if it is already in
// memory. When reading fails the token stays swapped out as it was, so a later call can try again.
bool CItemAllocator::swapIn(qint32 t) {
  Token* tok = find(t);
  if (!tok) return false;
  if (!tok->swapped) return tok->obj != nullptr;
  const qint32 domain = tok->domain;
  // An unlocked item will count towards the limit again. ilockt moves its token to the locked pool
  // beforehand and so skips this step.
  if (tok->pool == Pool::Unlocked) makeRoomUnlocked(domain);
  tok = find(t);
  const bool fromList = tok->dropped;
  const QString text = fromList ? readBackingStream(t) : m_swapWriter->DoRead(streamOf(t));
  pugi::xml_document doc;
  if (text.isEmpty() || !parseItem(text, doc, QStringLiteral("swapped item %1").arg(t))) {
    kyErr(QStringLiteral("CItemAllocator: item %1 could not be read back from %2")
              .arg(t)
              .arg(fromList ? QStringLiteral("its list file") : QStringLiteral("the swap file")));
    return false;
  }
  DatItemRef obj = takeFree(domain);
  if (!obj) return false;
  tok = find(t);  // the walk above may have changed the map's nodes' neighbours, not this node
  bool isValid = true;
  obj->ReadXML(doc.document_element(), isValid);
  obj->settoken(t);
  // Set before the parent, so the list is not told again of a change it already heard about before
  // the item was swapped out.
  obj->setIsModified(tok->swappedModified);
  if (!tok->fileKey.isEmpty()) obj->setParent(ownerItem(tok->fileKey));
  tok->obj = std::move(obj);
  tok->swapped = false;
  tok->dropped = false;
  markResident(t, *tok);
  return true;
}

// Follows the token to its key, folder and owner: token 12 linked as "A7" in folder "Sold" is read
// from A7.xml in Sold. A gap anywhere on that path gives empty text, which the callers treat as a
// failure.
QString CItemAllocator::readBackingStream(qint32 t) {
  const Token* tok = find(t);
  const File* f = tok ? fileOf(tok->fileKey) : nullptr;
  if (!f) return {};
  const auto key = f->tokenToKey.constFind(t);
  if (key == f->tokenToKey.constEnd()) return {};
  const QString folderKey = f->tokenToFolderKey.value(t);
  const QString folder = folderKey.isEmpty() ? QString() : f->folderKeyToName.value(folderKey);
  const std::shared_ptr<CSplitWriter> writer = ownerWriter(tok->fileKey);
  return writer ? writer->DoRead(key.value() + QStringLiteral(".xml"), folder) : QString();
}

// Copies the stream of a dropped item from its list file to the swap file, so that swapIn no
// longer needs the link. Dropped items are unmodified, hence the cleared flag.
bool CItemAllocator::keepInSwapFile(qint32 t) {
  if (!writeSwap(t, readBackingStream(t))) return false;
  Token* tok = find(t);
  tok->dropped = false;
  tok->swappedModified = false;
  return true;
}

// Must run before the link, key or folder of a token changes, because a dropped item is found
// through exactly those tables. Items that are resident or already in the swap file merely lose
// the mark.
void CItemAllocator::endBacking(qint32 t) {
  Token* tok = find(t);
  if (!tok || !tok->backed) return;
  if (tok->swapped && tok->dropped && !keepInSwapFile(t))
    kyErr(QStringLiteral("CItemAllocator: item %1 is lost: its list stream could not be read into the swap file").arg(t));
  tok->backed = false;
}

// Ends a token whatever its holder count; counting holders is up to ifreet.
void CItemAllocator::freeToken(qint32 t) {
  Token* tok = find(t);
  if (!tok) return;
  leavePool(*tok);
  // A dropped item that goes needs no copy in the swap file.
  const bool inSwapFile = tok->swapped && !tok->dropped;
  // Cleared before unlink, whose endBacking would otherwise copy a dropped item's stream into the
  // swap file just to discard it.
  tok->backed = false;
  if (!tok->fileKey.isEmpty()) unlink(t);
  const qint32 domain = tok->domain;
  if (inSwapFile) m_swapWriter->RemoveStream(streamOf(t));
  // The object is moved out and the token erased before giveBack, so the object is no longer tied
  // to this token when it is stored or deleted. tok is dangling after the erase, which is why the
  // domain was copied.
  DatItemRef obj = std::move(tok->obj);
  m_tokens.erase(t);
  giveBack(domain, std::move(obj));
}

// ----- files and links

CItemAllocator::File* CItemAllocator::fileOf(const QString& fileKey) {
  if (fileKey.isEmpty()) return nullptr;
  auto it = m_files.find(fileKey);
  return it == m_files.end() ? nullptr : &it->second;
}

// Registers a path at first sight, whether or not the file exists, and returns the same key from
// then on. Paths are compared as plain text, so "a.dat" and "./a.dat" get two keys.
QString CItemAllocator::ifilekey(const QString& spath) {
  if (spath.isEmpty()) return {};
  auto it = m_pathToKey.constFind(spath);
  if (it != m_pathToKey.constEnd()) return it.value();
  const QString key = QString::number(draw());
  m_pathToKey.insert(spath, key);
  m_files[key].path = spath;
  return key;
}

QString CItemAllocator::ifilename(const QString& sKey) {
  const File* f = fileOf(sKey);
  return f ? f->path : QString();
}

// Null when no owner was set or the owner is gone; the file entry does not keep it alive.
ObjectRef CItemAllocator::iparent(const QString& filepath) {
  const File* f = fileOf(ifilekey(filepath));
  return f ? f->owner.lock() : nullptr;
}

// The owner is held weakly, so the caller has to keep it alive for as long as items are to be read
// or saved. Fails only for an empty path.
bool CItemAllocator::isetparent(const QString& filepath, const ObjectRef& obj) {
  File* f = fileOf(ifilekey(filepath));
  if (!f) return false;
  f->owner = obj;
  return true;
}

// The pointer does not extend the owner's life: the temporary lock ends with the return, so
// someone else must be holding the list.
IDatItem* CItemAllocator::ownerItem(const QString& fileKey) {
  const File* f = fileOf(fileKey);
  if (!f) return nullptr;
  return dynamic_cast<IDatItem*>(f->owner.lock().get());
}

std::shared_ptr<CSplitWriter> CItemAllocator::ownerWriter(const QString& fileKey) {
  const File* f = fileOf(fileKey);
  if (!f) return nullptr;
  auto* it = dynamic_cast<IItemIterator*>(f->owner.lock().get());
  return it ? it->GetSplitWriter() : nullptr;
}

// Keeps both directions in step: names to keys for linking and queries, keys to names for reading
// a stream back.
QString CItemAllocator::folderKeyOf(File& f, const QString& folder) {
  auto known = f.folderNameToKey.constFind(folder);
  if (known != f.folderNameToKey.constEnd()) return known.value();
  const QString folderKey = QString::number(draw());
  f.folderNameToKey.insert(folder, folderKey);
  f.folderKeyToName.insert(folderKey, folder);
  return folderKey;
}

// Ties a token to a file and, if a key is given, makes it findable by that key. With an empty key
// the item belongs to the file but cannot be looked up in it.
void CItemAllocator::link(const QString& fileKey, qint32 t, const QString& key, const QString& folder) {
  File* f = fileOf(fileKey);
  Token* tok = find(t);
  if (!f || !tok) return;
  // Has to come first: a dropped item can be read only while the old key and folder are still in
  // place.
  endBacking(t);
  tok->fileKey = fileKey;
  if (key.isEmpty()) return;
  f->tokenToKey.insert(t, key);
  auto held = f->keyToToken.find(key);
  if (held != f->keyToToken.end()) {
    // The other token's stream is this one's from now on (a save of either
    // writes it).
    if (held.value().first != t) endBacking(held.value().first);
    // The newest token wins a duplicate key and goes to the end of the order. If "A" belongs to
    // token 5 and token 9 is linked as "A", lookups give 9, while 5 still remembers its key and
    // file.
    held.value() = {t, f->nextOrder++};
  } else {
    f->keyToToken.insert(key, {t, f->nextOrder++});
  }
  if (!folder.isEmpty()) f->tokenToFolderKey.insert(t, folderKeyOf(*f, folder));
  if (tok->obj) tok->obj->setKey(key);
}

void CItemAllocator::unlink(qint32 t) {
  // Saves a dropped item's text first, since the entries removed below are the way to its stream.
  endBacking(t);
  Token* tok = find(t);
  if (!tok || tok->fileKey.isEmpty()) return;
  if (File* f = fileOf(tok->fileKey)) {
    const auto k = f->tokenToKey.constFind(t);
    if (k != f->tokenToKey.constEnd()) {
      auto kt = f->keyToToken.find(k.value());
      // A key taken over by another token since stays with that token.
      if (kt != f->keyToToken.end() && kt.value().first == t) f->keyToToken.erase(kt);
      f->tokenToKey.erase(k);
    }
    f->tokenToFolderKey.remove(t);
  }
  tok->fileKey.clear();
}

// ----- IAllocItem

DatItemRef CItemAllocator::ialloc(bool linked, qint32 lDomain, qint32 lLockType, const QString& keyval,
                                  qint32& token, const QString& filepath, const QString& folder) {
  FlagScope allocating(m_inIAlloc, m_inIAllocSink);
  // A token that is known in this domain returns its own item, read back if needed, without adding
  // a holder. One that is unknown or of another domain is ignored, and a new item is made.
  if (token > 0) {
    Token* tok = find(token);
    if (tok && tok->domain == lDomain) {
      if (tok->swapped && !swapIn(token)) {
        token = -1;
        return nullptr;
      }
      return find(token)->obj;
    }
  }
  if (!validDomain(lDomain) || lLockType < kTLOCKED || lLockType > kTNOPRESERVE) {
    kyErr(QStringLiteral("CItemAllocator.ialloc: domain %1 or lock type %2 is unknown").arg(lDomain).arg(lLockType));
    token = -1;
    return nullptr;
  }
  qint32 t = draw();
  // May replace the drawn number with the token of a reused no-preserve item, so t is passed on to
  // the object and the caller afterwards.
  DatItemRef obj = newOrReused(lLockType, lDomain, keyval, filepath, folder, linked, t);
  if (!obj) {
    token = -1;
    return nullptr;
  }
  obj->settoken(t);
  token = t;
  return obj;
}

// Moves an item to the locked pool, where it is not swapped out. False means that a swapped item
// could not be read back. An unknown token gives true, so callers that need to know must look it
// up first, as igett does. Without bRefCount the holder counts stay as they were.
bool CItemAllocator::ilockt(qint32 lToken, bool bRefCount) {
  Token* tok = find(lToken);
  if (!tok) return true;
  switch (tok->pool) {
    case Pool::Locked: return true;
    case Pool::Unlocked:
      if (tok->swapped) {
        // Read back into the locked pool, so no unlocked item has to make room.
        leavePool(*tok);
        // Set directly rather than through enterPool, so that swapIn sees a locked item and
        // neither makes room nor adds it to the unlocked index.
        tok->pool = Pool::Locked;
        if (!swapIn(lToken)) {
          tok = find(lToken);
          // Undoes the move. There is no object, so the item gets a new stamp but no entry in the
          // resident index.
          tok->pool = Pool::Unlocked;
          tok->stamp = stamp();
          return false;
        }
        tok = find(lToken);
      }
      enterPool(lToken, *tok, Pool::Locked);
      if (bRefCount) {
        // The holders move along with the item: two unlocked holders become two locked ones.
        tok->lockedHolders = tok->unlockedHolders;
        tok->unlockedHolders = 0;
      }
      return true;
    case Pool::NoPreserve:
      enterPool(lToken, *tok, Pool::Locked);
      // No-preserve items are lent without counting, so the caller becomes the first holder.
      if (bRefCount) tok->lockedHolders = 1;
      return true;
    case Pool::None: break;
  }
  return true;
}

bool CItemAllocator::iunlockt(qint32 lToken, bool bRefCount) {
  Token* tok = find(lToken);
  if (!tok || tok->pool == Pool::None) return false;
  if (tok->pool == Pool::Unlocked) return true;
  // Read before leavePool clears the pool, as the holder counts below depend on it.
  const bool fromLocked = tok->pool == Pool::Locked;
  leavePool(*tok);
  // The item is in no pool while others are swapped out, so it cannot be chosen itself.
  makeRoomUnlocked(tok->domain);
  tok = find(lToken);
  enterPool(lToken, *tok, Pool::Unlocked);
  if (bRefCount) {
    // Three locked holders become three unlocked ones; an item from the no-preserve pool starts
    // with one.
    tok->unlockedHolders = fromLocked ? tok->lockedHolders : 1;
    if (fromLocked) tok->lockedHolders = 0;
  }
  return true;
}

bool CItemAllocator::iunlocko(const DatItemRef& obj, bool bRefCount) {
  return obj && iunlockt(obj->token(), bRefCount);
}

// Fetches an item by token, locks it and, with bRefCount, adds a holder. An unlocked item with two
// holders ends up locked with three. One from the no-preserve pool ends with one, which ilockt has
// already set.
DatItemRef CItemAllocator::igett(qint32 token, bool bRefCount) {
  const Token* before = find(token);
  if (!before) return nullptr;
  const bool wasNoPreserve = before->pool == Pool::NoPreserve;
  if (!ilockt(token, bRefCount)) return nullptr;
  Token* tok = find(token);
  if (!tok || !tok->obj) return nullptr;
  if (bRefCount && !wasNoPreserve) ++tok->lockedHolders;
  return tok->obj;
}

// Finds an item by key, first among the linked tokens and then in the list file. domain is used
// for an item that must be read from the file and is overwritten with the token's own for one
// already known.
DatItemRef CItemAllocator::igetk(const QString& keyval, const QString& filepath, const QString& fld, qint32& domain,
                                 qint32 lLockType) {
  if (keyval.isEmpty() || filepath.isEmpty()) return nullptr;
  const QString fileKey = fileKeyOf(filepath);
  File* f = fileOf(fileKey);
  if (!f) return nullptr;
  const auto known = f->keyToToken.constFind(keyval);
  if (known != f->keyToToken.constEnd()) {
    const qint32 t = known.value().first;
    Token* tok = find(t);
    if (!tok) return nullptr;
    domain = tok->domain;
    // Nobody holds a no-preserve item for good, so it can take the requested lock type. Asked for
    // as no-preserve again, it just becomes the youngest of its pool.
    if (tok->pool == Pool::NoPreserve) {
      if (lLockType == kTLOCKED)
        ilockt(t, true);
      else if (lLockType == kTUNLOCKED)
        iunlockt(t, true);
      else
        enterPool(t, *tok, Pool::NoPreserve);
      tok = find(t);
      return tok ? tok->obj : nullptr;
    }
    // The requested lock type is not applied to an item that has holders. igett reads it in and
    // counts the caller, then an unlocked item goes back: two unlocked holders become three
    // locked, then three unlocked.
    const bool wasLocked = tok->pool == Pool::Locked;
    DatItemRef obj = igett(t, true);
    if (obj && !wasLocked) iunlockt(t, true);
    return obj;
  }
  if (!QFileInfo::exists(filepath)) return nullptr;
  if (!validDomain(domain) || lLockType < kTLOCKED || lLockType > kTNOPRESERVE) return nullptr;
  const std::shared_ptr<CSplitWriter> writer = ownerWriter(fileKey);
  if (!writer) {
    kyErr(QStringLiteral("CItemAllocator.igetk: '%1' has no owner to read item '%2' from").arg(filepath, keyval));
    return nullptr;
  }
  // An item whose stream is missing or damaged is not registered: an empty item
  // under its key could later be saved over the stream.
  const QString text = writer->DoRead(keyval + QStringLiteral(".xml"), fld);
  pugi::xml_document doc;
  if (text.isEmpty()) {
    kyErr(QStringLiteral("CItemAllocator.igetk: item '%1' of '%2' has no stream").arg(keyval, filepath));
    return nullptr;
  }
  if (!parseItem(text, doc, QStringLiteral("item '%1' of '%2'").arg(keyval, filepath))) return nullptr;
  qint32 t = draw();
  DatItemRef obj = newOrReused(lLockType, domain, keyval, filepath, fld, true, t);
  if (!obj) return nullptr;
  IDatItem* owner = obj->Parent();
  // The parent is off while the fields are filled and the flag is cleared, so the list does not
  // count a freshly read item as modified.
  obj->setParent(nullptr);
  bool isValid = true;
  obj->ReadXML(doc.document_element(), isValid);
  obj->settoken(t);
  obj->setIsModified(false);
  obj->setParent(owner);
  // Set last, because linking inside newOrReused clears the mark. From here on the item can be
  // dropped instead of written when it is swapped out.
  if (Token* tok = find(t)) tok->backed = true;
  return obj;
}

// Hands back one holder's claim; the last one frees the token. With two holders the first call
// leaves one and the second frees. A no-preserve item goes at once.
bool CItemAllocator::ifreet(qint32 lToken) {
  FlagScope freeing(true);
  Token* tok = find(lToken);
  if (!tok) return false;
  if (tok->pool == Pool::NoPreserve) {
    freeToken(lToken);
  } else if (tok->pool == Pool::Locked) {
    // A count of 0 also frees, which covers an item locked without bRefCount.
    if (tok->lockedHolders <= 1)
      freeToken(lToken);
    else
      --tok->lockedHolders;
  } else {
    if (tok->unlockedHolders <= 1)
      freeToken(lToken);
    else
      --tok->unlockedHolders;
  }
  // Free-standing or linked, the counting is the same; freeing also unlinks.
  return true;
}

bool CItemAllocator::ifreeo(const DatItemRef& obj) {
  if (!obj) return true;
  // An object already back in a reusable store has nothing left to hand back.
  for (const Domain& d : m_domains)
    if (std::find(d.reusable.begin(), d.reusable.end(), obj) != d.reusable.end()) return true;
  return ifreet(obj->token());
}

bool CItemAllocator::ilinkt(qint32 token, const QString& FileName, const QString& sKey, const QString& fld) {
  Token* tok = find(token);
  if (!tok) return false;
  // Without a file name the item is linked again in its present file, for instance under a new
  // key; a token without a file then has nothing to link to.
  const QString fileKey = FileName.isEmpty() ? tok->fileKey : ifilekey(FileName);
  if (fileKey.isEmpty()) return false;
  tok = find(token);
  // A free-standing item can be linked from any pool. One that already has a link is moved only
  // while locked or no-preserve; an unlocked one keeps its link, and the result is still true.
  if (tok->unlinked) {
    link(fileKey, token, sKey, fld);
    tok->unlinked = false;
  } else if (tok->pool == Pool::NoPreserve || tok->pool == Pool::Locked) {
    unlink(token);
    link(fileKey, token, sKey, fld);
  }
  return true;
}

bool CItemAllocator::ilinko(const DatItemRef& obj, const QString& FileName, const QString& sKey,
                            const QString& fld) {
  return obj && ilinkt(obj->token(), FileName, sKey, fld);
}

bool CItemAllocator::ireplacelink(const QString& FileName, const QString& targetname) {
  const QString fileKey = fileKeyOf(FileName);
  File* f = fileOf(fileKey);
  if (!f || targetname.isEmpty()) return false;
  // The file key stays the same, so tokens linked to it follow the file to its new path without
  // being touched.
  m_pathToKey.remove(FileName);
  m_pathToKey.insert(targetname, fileKey);
  f->path = targetname;
  return false;
}

bool CItemAllocator::iunlinkt(qint32 token) {
  unlink(token);
  return true;
}

bool CItemAllocator::isavet(qint32 lToken) {
  Token* tok = find(lToken);
  if (!tok) return false;
  // A swapped-out item is read back first, as it takes an object to write XML. It stays in memory
  // afterwards.
  if (tok->swapped && !swapIn(lToken)) return false;
  tok = find(lToken);
  // The item may write a stream other than the one it was read from (an
  // inventory item goes by its folder field).
  tok->backed = false;
  const std::shared_ptr<CSplitWriter> writer = ownerWriter(tok->fileKey);
  if (!writer || !tok->obj) {
    kyErr(QStringLiteral("CItemAllocator.isavet: item %1 has no list file to be saved in").arg(lToken));
    return false;
  }
  auto outcome = std::make_shared<SaveOutcome>();
  // The shared XML writer points at the list's storage just for this write, so a later swap does
  // not go there. The result is what WriteXML recorded in the outcome.
  m_xml->setwriterObj(writer);
  tok->obj->WriteXML(*m_xml, outcome.get());
  m_xml->setwriterObj(nullptr);
  return outcome->written;
}

bool CItemAllocator::isaveo(const DatItemRef& obj) { return obj && isavet(obj->token()); }

bool CItemAllocator::icleanup(const QString& filepath) {
  const QString fileKey = fileKeyOf(filepath);
  File* f = fileOf(fileKey);
  if (!f) return false;
  // Collected first because ifreet can erase from m_tokens, which must not happen during a loop
  // over it. Sorting makes the order of freeing independent of the map.
  std::vector<qint32> linked;
  for (const auto& [t, tok] : m_tokens)
    if (tok.fileKey == fileKey) linked.push_back(t);
  std::sort(linked.begin(), linked.end());
  for (qint32 t : linked) ifreet(t);
  // Items that other holders keep lose their link to the forgotten file.
  for (qint32 t : linked)
    if (Token* tok = find(t)) {
      // Done while the owner's writer is still open: for a dropped item, unlink copies its stream
      // to the swap file.
      unlink(t);
      if (tok->obj) tok->obj->setParent(nullptr);
    }
  // Fetched before the file entry is erased, since ownerWriter goes through that entry, and
  // cleaned up last.
  const std::shared_ptr<CSplitWriter> writer = ownerWriter(fileKey);
  m_pathToKey.remove(f->path);
  m_files.erase(fileKey);
  if (writer) writer->ObjectCleanup();
  return false;
}

Dictionary CItemAllocator::iquery(const QString& filepath, const QString& fld, bool /*bDiskOnly*/,
                                  qint32 /*domain*/) {
  Dictionary d;
  if (filepath.isEmpty()) return d;
  const QString fileKey = ifilekey(filepath);
  if (QFileInfo::exists(filepath)) {
    if (const std::shared_ptr<CSplitWriter> writer = ownerWriter(fileKey)) {
      // Names found in the file get an empty value. The linked keys follow further down with their
      // token as text, such as "12".
      for (QString n = writer->GetFirst(fld); !n.isEmpty(); n = writer->GetNext(fld)) d.setItem(n, QString());
    }
  }
  File* f = fileOf(fileKey);
  if (!f) return d;
  const QString folderKey = fld.isEmpty() ? QString() : folderKeyOf(*f, fld);
  std::vector<std::pair<quint64, std::pair<QString, qint32>>> known;
  known.reserve(static_cast<size_t>(f->keyToToken.size()));
  for (auto it = f->keyToToken.constBegin(); it != f->keyToToken.constEnd(); ++it) {
    // Without a folder every linked key passes. With one, items that have no folder fail too, as
    // their empty folder key matches no drawn key.
    if (!fld.isEmpty() && f->tokenToFolderKey.value(it.value().first) != folderKey) continue;
    known.push_back({it.value().second, {it.key(), it.value().first}});
  }
  // Puts the keys in the order in which they were linked; a key taken over by another token counts
  // from the takeover.
  std::sort(known.begin(), known.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [order, kt] : known) d.setItem(kt.first, QString::number(kt.second));
  return d;
}

// Counts what the list's writer reports for the file, so items that are linked but not yet saved
// are not added. A missing file or owner gives 0.
qint32 CItemAllocator::icount(const QString& filepath, const QString& fld) {
  const QString fileKey = ifilekey(filepath);
  if (filepath.isEmpty() || !QFileInfo::exists(filepath)) return 0;
  const std::shared_ptr<CSplitWriter> writer = ownerWriter(fileKey);
  return writer ? writer->GetCount(fld) : 0;
}

// Takes in an object made elsewhere. Here t is the domain, and the new token is the result, or -1
// for a null object or an unknown domain. The item starts locked, with one holder and no link to a
// file.
qint32 CItemAllocator::itokenize(const DatItemRef& o, qint32 t) {
  if (!o || !validDomain(t)) return -1;
  const qint32 token = draw();
  Token& tok = m_tokens[token];
  tok = Token();
  tok.domain = t;
  tok.obj = o;
  tok.unlinked = true;
  enterPool(token, tok, Pool::Locked);
  tok.lockedHolders = 1;
  o->settoken(token);
  return token;
}

}  // namespace ky
