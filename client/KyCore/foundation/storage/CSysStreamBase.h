#pragma once

#include <memory>

#include "foundation/storage/ISysStream.h"
#include "foundation/base/InstanceRegistry.h"

namespace ky {

class CSysStorageBaseStream;

// The part of a view that ties it to its shared stream: the view, the shared stream
// and the slot the shared stream gave the view. One per view.
class CSysStreamBase : public KyObject {
 public:
  CSysStreamBase(ISysStream* view, std::shared_ptr<CSysStorageBaseStream> stream);
  ~CSysStreamBase() override;

  QString typeName() const override { return QStringLiteral("CSysStreamBase"); }
  void ObjectCleanup() override { detach(); }

  // Leaves the shared stream; a second call does nothing.
  void detach();
  // The shared stream went away (its stream was deleted): leave it and tell the view.
  void INTDetached();
  void INTRaiseRefresh();

  ISysStorage* Storage() const;
  QString key() const;
  QString contents(bool* ok);
  bool setContents(const QString& text);
  bool ReadContents();
  bool WriteContents();
  SysStreamRef GetAs(int kind);

 private:
  bool usable(const char* what) const;

  InstanceCount mvarCount{"CSysStreamBase"};
  ISysStream* m_view;
  std::shared_ptr<CSysStorageBaseStream> m_stream;
  int m_slot = 0;
  QString m_key;
};

}  // namespace ky
