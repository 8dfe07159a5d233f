#include "engine/storage/system/QDBTableLocksFile.h"

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/file/QDBPageType.h"

namespace qdb {

TQDBTableLocksFile::TQDBTableLocksFile(TQDBDiskPageManager& PageManager) : LPageManager(PageManager) {}

TQDBTableLocksFile::~TQDBTableLocksFile() = default;

std::int32_t TQDBTableLocksFile::StartPageNo() const {
  if (!FHandle) throw EQDBException(10483, "Nil pointer occured");
  return FHandle->StartPageNo();
}

TQDBInternalDBDirectAccessFile& TQDBTableLocksFile::Handle(const char* OperationName) const {
  if (!FHandle)
    throw EQDBException(20156, "Cannot perform this operation (%s) on closed internal file", {OperationName});
  return *FHandle;
}

std::int32_t TQDBTableLocksFile::CreateFile(std::int32_t aMaxSessionCount) {
  auto file = std::make_unique<TQDBInternalDBDirectAccessFile>(LPageManager, ptTableLocks);
  file->CreateFile(kTableLocksBytesPerSession * aMaxSessionCount);
  FHandle = std::move(file);
  FMaxSessionCount = aMaxSessionCount;
  return FHandle->StartPageNo();
}

void TQDBTableLocksFile::DeleteFile() {
  Handle("DeleteFile").DeleteFile(-1);
  CloseFile();
}

void TQDBTableLocksFile::OpenFile(std::int32_t aStartPageNo) {
  auto file = std::make_unique<TQDBInternalDBDirectAccessFile>(LPageManager, ptTableLocks);
  file->OpenFile(aStartPageNo);
  FMaxSessionCount = file->GetSize() / kTableLocksBytesPerSession;
  FHandle = std::move(file);
}

void TQDBTableLocksFile::CloseFile() {
  FHandle.reset();
  FMaxSessionCount = 0;
}

bool TQDBTableLocksFile::LockFile() { return Handle("LockFile").LockFile(); }

bool TQDBTableLocksFile::UnlockFile() { return Handle("UnlockFile").UnlockFile(); }

}  // namespace qdb
