#include "engine/foundation/streams/QDBTemporaryStream.h"

namespace qdb {

TQDBTemporaryStream::TQDBTemporaryStream(bool DisableTempFiles) : FDisableTempFiles(DisableTempFiles) {}

TQDBStream& TQDBTemporaryStream::Current() const {
  if (FMemoryStream) return *FMemoryStream;
  return *FFileStream;
}

std::int32_t TQDBTemporaryStream::Write(const void* Buffer, std::int32_t Count) {
  // A write at a position before the start moves nothing, so it is no reason to move.
  if (FMemoryStream && !FDisableTempFiles && FMemoryStream->Position() >= 0 &&
      FMemoryStream->Size() + Count > FMemoryLimit)
    MoveToFile();
  return Current().Write(Buffer, Count);
}

void TQDBTemporaryStream::MoveToFile() {
  auto file = std::make_unique<TQDBFileStream>(GetTemporaryFileName());
  file->LoadFromStream(*FMemoryStream);
  file->SetPosition(FMemoryStream->Position());
  FFileName = file->FileName();
  FFileStream = std::move(file);
  FMemoryStream.reset();
}

}  // namespace qdb
