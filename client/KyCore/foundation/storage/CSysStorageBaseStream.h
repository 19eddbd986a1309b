#pragma once

#include <QString>
#include <vector>

#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

class CSysStorageBase;
class CSysStreamBase;
class ISysStorage;
class ISysStorageINT;

// The one shared stream per open key of a storage: its text, whether the text was
// loaded, the views attached to it and the back end's stream object (null until the
// stream exists in the storage). Every view of the key reads and writes this text.
class CSysStorageBaseStream : public KyObject {
 public:
  CSysStorageBaseStream(CSysStorageBase* storage, const QString& key, ObjectRef backendStream);
  ~CSysStorageBaseStream() override;

  QString typeName() const override { return QStringLiteral("CSysStorageBaseStream"); }
  // Drops the references to the storage; the views can no longer reach it.
  void ObjectCleanup() override;

  const QString& key() const { return m_key; }
  // The owning storage, null once it was finalized.
  ISysStorage* storage() const { return m_storage; }

  // Gives the view the next slot (slots are never reused).
  int attach(CSysStreamBase* view);
  // Frees a slot; when the last view goes, the storage forgets this stream.
  void detach(int slot);
  // Detaches every view and lets each raise its change event (the stream was deleted).
  void detachAll();

  // The text, read through the back end first when not loaded yet.
  bool contents(QString* text);
  void setContents(const QString& text);
  bool ReadContents();
  // Writes the text (creating the back-end stream on the first write), tells every
  // other view but `slot` to refresh, then lets the storage refresh.
  bool WriteContents(int slot);

 private:
  bool reachable(const char* what) const;

  InstanceCount mvarCount{"CSysStorageBaseStream"};
  CSysStorageBase* m_base = nullptr;
  ISysStorage* m_storage = nullptr;
  ISysStorageINT* m_int = nullptr;
  QString m_key;
  QString m_contents;
  bool m_loaded = false;
  std::vector<CSysStreamBase*> m_slots{nullptr};  // slot 0 is never used
  int m_attached = 0;
  ObjectRef m_object;
};

}  // namespace ky
