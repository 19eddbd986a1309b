/*
 * Replaces the record, the item allocator and the message boxes that shell code normally works
 * with by objects a test can steer. A test sets their public fields first, runs the code, then
 * reads the counters and vectors they filled. Records and allocators keep their state to
 * themselves, but a MessageRecorder hooks into ShellMessages for its whole lifetime, so it must be
 * built before the code that asks and outlive it.
 */
#pragma once

// Small stand-ins of the tests: records that answer a chosen class name, an item
// allocator that records what it is asked, and a recorder of the message boxes.

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

#include "foundation/items/IAllocItem.h"
#include "foundation/records/CDumbDatItem.h"
#include "shell/ShellMessages.h"

namespace ky::test {

// A record of any class name: key, parent, modified flag and clipboard text as set.
class NamedItem : public CDumbDatItem {
 public:
  // The type name has no setter, so make() is the way to give an item one; an item built directly
  // keeps an empty type name.
  static std::shared_ptr<NamedItem> make(const QString& type, const QString& key = QString()) {
    auto item = std::make_shared<NamedItem>();
    item->m_type = type;
    item->m_key = key;
    return item;
  }
  QString typeName() const override { return m_type; }
  QString key() const override { return m_key; }
  void setKey(const QString& key) override { m_key = key; }
  IDatItem* Parent() const override { return m_parent; }
  void setParent(IDatItem* parent) override { m_parent = parent; }
  bool IsModified() const override { return m_modified; }
  void setIsModified(bool on) override { m_modified = on; }
  QString GetExtClipText() override { return clipText; }
  void ObjectCleanup() override {
    // Counted before the throw, so a failed attempt counts too. With throwOnCleanup set, two calls
    // leave cleanups at 2 and the base cleanup has not run.
    ++cleanups;
    if (throwOnCleanup) throw std::runtime_error("cleanup failed");
    CDumbDatItem::ObjectCleanup();
  }

  QString clipText;
  int cleanups = 0;
  bool throwOnCleanup = false;

 private:
  QString m_type;
  QString m_key;
  // Not owned: the test must keep the parent alive for as long as Parent() may be used.
  IDatItem* m_parent = nullptr;
  bool m_modified = false;
};

// An item allocator that answers igetk from a table and records the calls.
class RecordingAllocator : public IAllocItem {
 public:
  struct GetK {
    QString key, file, folder;
    qint32 domain, lockType;
  };
  QString typeName() const override { return QStringLiteral("RecordingAllocator"); }

  DatItemRef ialloc(bool, qint32, qint32, const QString&, qint32& token, const QString&, const QString&) override {
    // The token is an output, so it gets a definite -1 along with the null item instead of keeping
    // whatever the caller had in it.
    token = -1;
    return nullptr;
  }
  DatItemRef igett(qint32, bool) override { return nullptr; }
  // Each key gets the same answer, null until a test sets one. The domain comes by reference but
  // is only read, so the caller's value stays as it was and the copy in calls shows what was
  // passed in.
  DatItemRef igetk(const QString& keyval, const QString& filepath, const QString& fld, qint32& domain,
                   qint32 lLockType) override {
    calls.push_back({keyval, filepath, fld, domain, lLockType});
    return answer;
  }
  bool ifreet(qint32) override { return false; }
  bool ifreeo(const DatItemRef& obj) override {
    // Kept in the order of the calls; an item freed twice is listed twice.
    freed.push_back(obj);
    return true;
  }
  bool ilockt(qint32, bool) override { return false; }
  bool iunlockt(qint32, bool) override { return false; }
  bool iunlocko(const DatItemRef&, bool) override { return false; }
  bool ilinkt(qint32, const QString&, const QString&, const QString&) override { return false; }
  bool ilinko(const DatItemRef&, const QString&, const QString&, const QString&) override { return false; }
  bool ireplacelink(const QString&, const QString&) override { return false; }
  bool iunlinkt(qint32) override { return false; }
  bool isavet(qint32) override { return false; }
  bool isaveo(const DatItemRef&) override { return false; }
  bool icleanup(const QString&) override { return false; }
  bool iprint(const QString&) override { return false; }
  Dictionary iquery(const QString&, const QString&, bool, qint32) override { return Dictionary(); }
  qint32 icount(const QString&, const QString&) override { return 0; }
  ObjectRef iparent(const QString&) override { return nullptr; }
  bool isetparent(const QString&, const ObjectRef&) override { return false; }
  QString ifilekey(const QString&) override { return QString(); }
  // A key that is not in files gives an empty name and is not added to the table.
  QString ifilename(const QString& sKey) override { return files.value(sKey); }
  qint32 ilocktype(qint32) override { return -1; }
  qint32 ilinktype(qint32) override { return -2; }
  qint32 idomaintype(qint32) override { return -1; }
  qint32 itokenize(const DatItemRef&, qint32) override { return -1; }
  bool iconfig(const AllocLimits&) override { return false; }

  QHash<QString, QString> files;  // file key -> list file
  DatItemRef answer;
  std::vector<GetK> calls;
  std::vector<DatItemRef> freed;
};

// Answers the message boxes with a fixed answer and keeps what they showed.
class MessageRecorder {
 public:
  struct Shown {
    QString title, text;
    IAppHost::Buttons buttons;
    IAppHost::Icon icon;
    IAppHost::Answer defaultAnswer;
  };
  explicit MessageRecorder(IAppHost::Answer answer = IAppHost::Answer::Ok) : m_answer(answer) {
    // The handler captures this, so the recorder must stay at one address; that is why copying is
    // deleted below.
    ShellMessages::setHandler([this](const QString& title, const QString& text, IAppHost::Buttons buttons,
                                     IAppHost::Icon icon, IAppHost::Answer def) {
      shown.push_back({title, text, buttons, icon, def});
      // Runs after the box is recorded and before the answer is read, so the callback can look at
      // shown.back() and can still change the reply to this very box with setAnswer().
      if (onAsk) onAsk();
      return m_answer;
    });
  }
  // Clears the handler and does not put an earlier one back, so the lifetimes of two recorders
  // should not overlap.
  ~MessageRecorder() { ShellMessages::setHandler(nullptr); }
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;
  void setAnswer(IAppHost::Answer a) { m_answer = a; }

  std::vector<Shown> shown;
  std::function<void()> onAsk;

 private:
  IAppHost::Answer m_answer;
};

}  // namespace ky::test
