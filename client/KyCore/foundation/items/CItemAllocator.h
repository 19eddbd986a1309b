#pragma once

#include <QHash>
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

#include "foundation/items/IAllocItem.h"
#include "foundation/items/IAllocItemMaker.h"
#include "foundation/base/InstanceRegistry.h"

namespace ky {

class CSplitWriter;
class CUtlXMLWriter;
class IItemIterator;

// The item allocator: the one factory of batch and inventory items (IAllocItem
// says what each member does).
//
// Tokens, file keys and folder keys come from one counter (1, 2, 3, ...), so they
// never coincide. Every use of an item gives it a fresh stamp from a second
// counter; the least recently used item of a pool is the one with the smallest
// stamp.
//
// Items in memory. Per domain at most
//   MAX_UNLOCKED   unlocked items in memory (the "resident" part of the unlocked
//                  pool; swapped-out unlocked items stay in the pool, holders and
//                  all, but do not count),
//   MAX_NOPRESERVED no-preserve items, and
//   MAX_REUSABLE   freed objects kept for reuse,
// plus the locked items, which their holders keep in memory on purpose. Before
// an item enters the unlocked part, the least recently used unlocked item in
// memory is written to the swap file until the pool is below its limit; since
// the limit is at least 5, a full pool always holds an item to swap out. When the
// no-preserve pool is full, the least recently used item that is not modified
// gives its object to the next one; when every item of the pool is modified, the
// oldest moves to the unlocked pool with one holder (it may then be swapped out,
// its modified flag kept) and the pool makes room that way. A modified item is
// therefore never reset before it is written somewhere. Only when a swap write
// fails does a pool grow past its limit (the log says so), so that nothing is
// lost.
//
// The swap file "swappro.lod" (a split file of kind "batch", mode 0600) is made
// anew by each allocator; a swapped-out item is the stream "<token>.xml".
//
// Items that need no swap write. An item that igetk read from the stream of its
// list file, that has not been seen modified since and whose link is unchanged
// is "backed by its stream": the list file holds exactly what the item holds.
// That rests on two rules of this program: the owner keeps its list file open
// for this process alone, and an item's stream is only written by a save of
// that item, which writes what the item holds (an edit sets the modified flag,
// and only such a save clears it) - the same rule by which the no-preserve pool
// drops unmodified items and igetk reads them again. Swapping a backed item out
// writes nothing: its object is dropped and the item is read back from its list
// stream, as igetk reads it, on its next use. The mark is lost for good when the
// item is seen modified at a swap-out, at a save through isavet (an inventory
// item may then write another folder's stream), when its link changes or goes
// (ilinkt, iunlinkt, icleanup, the no-preserve pool taking its token for another
// item) and when another token takes its key. A dropped item whose link is about
// to change is first copied from its list stream into the swap file, so that it
// still reads back. A modified item is never dropped.
//
// The allocator installs itself as the release routine's item hook: ObjectDelete
// of a batch or inventory item comes back as ifreeo. An owner of a list file is
// held weakly and must call icleanup before it goes; items keep a plain pointer
// to it as their Parent.
class CItemAllocator : public IAllocItem {
 public:
  static constexpr const char* kSwapFileName = "swappro.lod";
  // Swap writes between two commits of the swap file.
  static constexpr int kSwapCommitEvery = 64;

  // swapPath: the swap file (its folder is made when missing); maker: the typed
  // item objects (may be given later with setItemMaker).
  explicit CItemAllocator(const QString& swapPath, std::shared_ptr<IAllocItemMaker> maker = nullptr);
  ~CItemAllocator() override;

  QString typeName() const override { return QStringLiteral("CItemAllocator"); }
  // Releases every item object and forgets every token and file.
  void ObjectCleanup() override;

  void setItemMaker(std::shared_ptr<IAllocItemMaker> maker) { m_maker = std::move(maker); }
  // The maker of allocators created without one (the listing model installs it).
  static void setDefaultItemMaker(std::shared_ptr<IAllocItemMaker> maker);
  // Told when InIAlloc changes (the application object keeps the flag).
  void setInIAllocSink(std::function<void(bool)> sink) { m_inIAllocSink = std::move(sink); }
  bool InIAlloc() const { return m_inIAlloc; }

  DatItemRef ialloc(bool linked, qint32 lDomain, qint32 lLockType, const QString& keyval, qint32& token,
                    const QString& filepath, const QString& folder) override;
  DatItemRef igett(qint32 token, bool bRefCount) override;
  DatItemRef igetk(const QString& keyval, const QString& filepath, const QString& fld, qint32& domain,
                   qint32 lLockType) override;
  bool ifreet(qint32 lToken) override;
  bool ifreeo(const DatItemRef& obj) override;
  bool ilockt(qint32 lToken, bool bRefCount) override;
  bool iunlockt(qint32 lToken, bool bRefCount) override;
  bool iunlocko(const DatItemRef& obj, bool bRefCount) override;
  bool ilinkt(qint32 token, const QString& FileName, const QString& sKey, const QString& fld) override;
  bool ilinko(const DatItemRef& obj, const QString& FileName, const QString& sKey, const QString& fld) override;
  bool ireplacelink(const QString& FileName, const QString& targetname) override;
  bool iunlinkt(qint32 token) override;
  bool isavet(qint32 lToken) override;
  bool isaveo(const DatItemRef& obj) override;
  bool icleanup(const QString& filepath) override;
  bool iprint(const QString&) override { return false; }
  Dictionary iquery(const QString& filepath, const QString& fld, bool bDiskOnly, qint32 domain) override;
  qint32 icount(const QString& filepath, const QString& fld) override;
  ObjectRef iparent(const QString& filepath) override;
  bool isetparent(const QString& filepath, const ObjectRef& obj) override;
  QString ifilekey(const QString& spath) override;
  QString ifilename(const QString& sKey) override;
  qint32 ilocktype(qint32 t) override;
  qint32 ilinktype(qint32 t) override;
  qint32 idomaintype(qint32 t) override;
  qint32 itokenize(const DatItemRef& o, qint32 t) override;
  using IAllocItem::iconfig;
  bool iconfig(const AllocLimits& ocfg) override;

  // ----- state for diagnostics, tests and benchmarks
  const AllocLimits& limits() const { return m_limits; }
  const QString& swapPath() const { return m_swapPath; }
  bool isSwappedOut(qint32 t) const;
  // Swapped out without a swap write: reads back from its list stream.
  bool readsBackFromList(qint32 t) const;
  // Holders of a token (locked or unlocked count by its pool); 0 when unknown.
  int holders(qint32 t) const;
  // Item objects the allocator holds: live items and the reusable stores.
  int objectsInMemory() const;
  int unlockedInMemory(qint32 domain) const;
  int noPreserveCount(qint32 domain) const;
  int reusableCount(qint32 domain) const;
  int tokenCount() const { return static_cast<int>(m_tokens.size()); }

 private:
  enum class Pool : quint8 { None, Locked, Unlocked, NoPreserve };
  struct Token {
    qint32 domain = 0;
    Pool pool = Pool::None;
    qint64 stamp = 0;
    int lockedHolders = 0;
    int unlockedHolders = 0;
    bool unlinked = false;
    bool swapped = false;
    bool swappedModified = false;
    // Backed by its list stream (see above); with `swapped`, the item was dropped
    // and reads back from that stream instead of the swap file.
    bool backed = false;
    bool dropped = false;
    DatItemRef obj;
    QString fileKey;
  };
  struct File {
    QString path;
    std::weak_ptr<KyObject> owner;
    QHash<qint32, QString> tokenToKey;
    QHash<QString, std::pair<qint32, quint64>> keyToToken;  // key -> token, order of entry
    quint64 nextOrder = 0;
    QHash<qint32, QString> tokenToFolderKey;
    QHash<QString, QString> folderNameToKey;
    QHash<QString, QString> folderKeyToName;
  };
  struct Domain {
    std::map<qint64, qint32> noPreserve;        // stamp -> token
    std::map<qint64, qint32> unlockedResident;  // stamp -> token, unlocked items in memory
    std::deque<DatItemRef> reusable;
  };
  class FlagScope;

  static bool validDomain(qint32 d) { return d == kTBATCH || d == kTINVENTORY; }
  Token* find(qint32 t);
  const Token* find(qint32 t) const;
  qint32 draw() { return m_nextToken++; }
  qint64 stamp() { return m_nextStamp++; }
  int noPreserveLimit(qint32 d) const;
  int unlockedLimit(qint32 d) const;
  int reusableLimit(qint32 d) const;

  void enterPool(qint32 t, Token& tok, Pool pool);
  void leavePool(Token& tok);
  void markResident(qint32 t, Token& tok);

  DatItemRef takeFree(qint32 domain);
  void giveBack(qint32 domain, DatItemRef obj);
  static void detach(IDatItem& obj);
  DatItemRef registerNew(const QString& key, qint32 t, qint32 lockType, const QString& filepath,
                         const QString& folder, qint32 domain, bool linked);
  DatItemRef reuseNoPreserve(qint32 domain, const QString& key, const QString& filepath, const QString& folder,
                             bool linked, qint32& t);
  DatItemRef newOrReused(qint32 lockType, qint32 domain, const QString& key, const QString& filepath,
                         const QString& folder, bool linked, qint32& t);
  void makeRoomUnlocked(qint32 domain);
  // Writes a swap stream and commits the swap file every kSwapCommitEvery writes.
  bool writeSwap(qint32 t, const QString& text);
  bool swapOut(qint32 t);
  bool swapIn(qint32 t);
  // The list stream of a token backed by it (empty on any failure).
  QString readBackingStream(qint32 t);
  // Copies a dropped item from its list stream into the swap file; false when
  // the stream could not be read or the copy not written.
  bool keepInSwapFile(qint32 t);
  // Ends a token's backing by its list stream, keeping a dropped item readable.
  void endBacking(qint32 t);
  void freeToken(qint32 t);

  File* fileOf(const QString& fileKey);
  QString fileKeyOf(const QString& path) const { return m_pathToKey.value(path); }
  // The key of a folder of a file, drawn when the folder is new.
  QString folderKeyOf(File& f, const QString& folder);
  void link(const QString& fileKey, qint32 t, const QString& key, const QString& folder);
  void unlink(qint32 t);
  IDatItem* ownerItem(const QString& fileKey);
  std::shared_ptr<CSplitWriter> ownerWriter(const QString& fileKey);

  InstanceCount mvarCount{"CItemAllocator"};
  std::shared_ptr<IAllocItemMaker> m_maker;
  std::function<void(bool)> m_inIAllocSink;
  bool m_inIAlloc = false;
  qint32 m_nextToken = 1;
  qint64 m_nextStamp = 1;
  AllocLimits m_limits;
  std::unordered_map<qint32, Token> m_tokens;
  Domain m_domains[2];
  QHash<QString, QString> m_pathToKey;
  std::unordered_map<QString, File> m_files;  // file key -> file
  QString m_swapPath;
  std::shared_ptr<CSplitWriter> m_swapWriter;
  std::shared_ptr<CUtlXMLWriter> m_xml;
  quint64 m_swapWrites = 0;
};

}  // namespace ky
