#pragma once

#include <memory>

#include "foundation/storage/ISysStream.h"
#include "foundation/base/InstanceRegistry.h"

namespace ky {

class CSysStreamBase;

// The text stream: the one view kind that callers open. It forwards everything to
// its view base.
class CSysStreamBinary final : public ISysStream {
 public:
  CSysStreamBinary() = default;
  ~CSysStreamBinary() override;

  QString typeName() const override { return QStringLiteral("CSysStreamBinary"); }
  // Releases the view base (and so detaches the view).
  void ObjectCleanup() override;

  ISysStorage* Storage() const override;
  QString key() const override;
  QString contents(bool* ok = nullptr) override;
  bool setContents(const QString& text) override;
  bool ReadContents() override;
  bool WriteContents() override;
  SysStreamRef GetAs(int kind) override;
  void Finalize() override;
  void INTRaiseRefresh() override { raiseRefresh(); }
  void INTInit(const std::shared_ptr<CSysStorageBaseStream>& stream) override;

 private:
  bool usable(const char* what) const;

  InstanceCount mvarCount{"CSysStreamBinary"};
  std::shared_ptr<CSysStreamBase> m_base;
};

}  // namespace ky
