#pragma once

#include <QString>
#include <algorithm>

#include "foundation/base/Dictionary.h"
#include "foundation/records/IDatItem.h"
#include "foundation/base/KyObject.h"

namespace ky {

// The six pool limits of the item allocator. A value below kMinimum counts as
// kMinimum (a pool of fewer items makes every walk thrash).
struct AllocLimits {
  static constexpr int kMinimum = 5;
  int MAX_NOPRESERVED_BATCH = 5;
  int MAX_NOPRESERVED_INV = 5;
  int MAX_REUSABLE_BATCH = 10;
  int MAX_REUSABLE_INV = 10;
  int MAX_UNLOCKED_BATCH = 10;
  int MAX_UNLOCKED_INV = 10;

  // The limits of a configuration object that has members named as the fields
  // above (the application's configuration, a test's stand-in).
  template <class Cfg>
  static AllocLimits from(const Cfg& ocfg) {
    AllocLimits l;
    l.MAX_NOPRESERVED_BATCH = ocfg.MAX_NOPRESERVED_BATCH();
    l.MAX_NOPRESERVED_INV = ocfg.MAX_NOPRESERVED_INV();
    l.MAX_REUSABLE_BATCH = ocfg.MAX_REUSABLE_BATCH();
    l.MAX_REUSABLE_INV = ocfg.MAX_REUSABLE_INV();
    l.MAX_UNLOCKED_BATCH = ocfg.MAX_UNLOCKED_BATCH();
    l.MAX_UNLOCKED_INV = ocfg.MAX_UNLOCKED_INV();
    return l;
  }
};

// The item allocator as the lists, their items and the other components use it:
// every batch item and inventory item is created, found, loaded from its list
// file, lent out and handed back through it. Every item has a whole-number token;
// a linked token belongs to a list file under a key (and, for the inventory, a
// folder). Members never throw: they answer none, false, -1 or 0.
//
// Lock types: a TLOCKED item stays in memory while it has holders; a TUNLOCKED
// item may be written to the swap file when its pool is full and is read back on
// its next use, so the object given out for an unlocked item is only good until
// the next call of the allocator (keep the token, use igett); a TNOPRESERVE item
// serves walks over a list: when its pool is full the object of the least
// recently used one that is not modified is taken for the next item.
//
// Items lent out are handed back through ObjectDelete (the core's release
// routine), which passes batch and inventory items to ifreeo; ItemLease does it
// at the end of a scope.
class IAllocItem : public KyObject {
 public:
  static constexpr qint32 kTLOCKED = 0;
  static constexpr qint32 kTUNLOCKED = 1;
  static constexpr qint32 kTNOPRESERVE = 2;
  static constexpr qint32 kTLINKED = 0;
  static constexpr qint32 kTUNLINKED = 1;
  static constexpr qint32 kTBATCH = 0;
  static constexpr qint32 kTINVENTORY = 1;

  // The item of `token` when it is an item of lDomain; otherwise a new item of
  // lDomain with lLockType, linked (or not) to filepath under keyval and folder.
  // `token` receives the item's token, -1 on an error.
  virtual DatItemRef ialloc(bool linked, qint32 lDomain, qint32 lLockType, const QString& keyval, qint32& token,
                            const QString& filepath, const QString& folder) = 0;
  // Locks the token and gives its object; with bRefCount (and a token that was not
  // in a no-preserve pool) one more holder.
  virtual DatItemRef igett(qint32 token, bool bRefCount) = 0;
  // The item of a key of a list file (and folder), read from the file when it is
  // not known yet; `domain` receives the domain of a known item.
  virtual DatItemRef igetk(const QString& keyval, const QString& filepath, const QString& fld, qint32& domain,
                           qint32 lLockType) = 0;
  // Hands back one holder; the last one frees the item.
  virtual bool ifreet(qint32 lToken) = 0;
  virtual bool ifreeo(const DatItemRef& obj) = 0;
  virtual bool ilockt(qint32 lToken, bool bRefCount) = 0;
  virtual bool iunlockt(qint32 lToken, bool bRefCount) = 0;
  virtual bool iunlocko(const DatItemRef& obj, bool bRefCount) = 0;
  virtual bool ilinkt(qint32 token, const QString& FileName, const QString& sKey, const QString& fld) = 0;
  virtual bool ilinko(const DatItemRef& obj, const QString& FileName, const QString& sKey, const QString& fld) = 0;
  // Every item linked to FileName follows it to targetname; always false.
  virtual bool ireplacelink(const QString& FileName, const QString& targetname) = 0;
  virtual bool iunlinkt(qint32 token) = 0;
  // Writes the item into its own stream of its list file; false when it could not
  // be written (the item then stays modified).
  virtual bool isavet(qint32 lToken) = 0;
  virtual bool isaveo(const DatItemRef& obj) = 0;
  // Frees every item of a list file and forgets the file; always false.
  virtual bool icleanup(const QString& filepath) = 0;
  virtual bool iprint(const QString& FileName) = 0;
  // Item key -> token text ("" for an item only on disk), for a file or a folder.
  virtual Dictionary iquery(const QString& filepath, const QString& fld, bool bDiskOnly, qint32 domain) = 0;
  virtual qint32 icount(const QString& filepath, const QString& fld) = 0;

  qint32 TLOCKED() const { return kTLOCKED; }
  qint32 TUNLOCKED() const { return kTUNLOCKED; }
  qint32 TNOPRESERVE() const { return kTNOPRESERVE; }
  qint32 TLINKED() const { return kTLINKED; }
  qint32 TUNLINKED() const { return kTUNLINKED; }
  qint32 TBATCH() const { return kTBATCH; }
  qint32 TINVENTORY() const { return kTINVENTORY; }

  // The owner of a list file (an IItemIterator and IDatItem), or none. The
  // allocator does not keep owners alive: an owner calls icleanup before it goes.
  virtual ObjectRef iparent(const QString& filepath) = 0;
  virtual bool isetparent(const QString& filepath, const ObjectRef& obj) = 0;
  virtual QString ifilekey(const QString& spath) = 0;
  virtual QString ifilename(const QString& sKey) = 0;
  virtual qint32 ilocktype(qint32 t) = 0;
  // The file key (as a number) of a linked token, -1 for a free-standing one,
  // -2 for any other.
  virtual qint32 ilinktype(qint32 t) = 0;
  virtual qint32 idomaintype(qint32 t) = 0;
  // Registers an existing item of domain t as a new locked, unlinked item with one
  // holder; its token, or -1.
  virtual qint32 itokenize(const DatItemRef& o, qint32 t) = 0;
  virtual bool iconfig(const AllocLimits& ocfg) = 0;
  template <class Cfg>
  bool iconfig(const Cfg& ocfg) {
    return iconfig(AllocLimits::from(ocfg));
  }
};

}  // namespace ky
