#include "foundation/storage/CSysStorageMem.h"

#include "foundation/storage/CSysStorageOLE.h"

namespace ky {

CSysStorageMem::CSysStorageMem(QObject* parent) : QObject(parent) {}

CSysStorageMem::~CSysStorageMem() { ObjectCleanup(); }

void CSysStorageMem::ObjectCleanup() {
  if (!mvarBase) return;
  mvarBase->ObjectCleanup();
  mvarBase.reset();
}

bool CSysStorageMem::init(const QString& key) {
  ObjectCleanup();
  mvarBase = std::make_unique<CSysStorageOLE>();
  connect(mvarBase.get(), &CSysStorageOLE::refresh, this, &CSysStorageMem::refresh);
  return mvarBase->initMemory(key);
}

QString CSysStorageMem::key() const { return mvarBase ? mvarBase->key() : QString(); }

void CSysStorageMem::UpdateStart() {
  if (mvarBase) mvarBase->UpdateStart();
}

bool CSysStorageMem::UpdateEnd() { return mvarBase && mvarBase->UpdateEnd(); }

SysStreamRef CSysStorageMem::CreateStream(const QString& key, int kind) {
  return mvarBase ? mvarBase->CreateStream(key, kind) : nullptr;
}

SysStreamRef CSysStorageMem::GetStream(const QString& key, int kind) {
  return mvarBase ? mvarBase->GetStream(key, kind) : nullptr;
}

SysStreamRef CSysStorageMem::GetOrCreateStream(const QString& key, int kind) {
  return mvarBase ? mvarBase->GetOrCreateStream(key, kind) : nullptr;
}

bool CSysStorageMem::DeleteStream(const QString& key) { return mvarBase && mvarBase->DeleteStream(key); }

}  // namespace ky
