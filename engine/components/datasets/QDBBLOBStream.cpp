/*
 * Passes reads, writes and seeks on to the cursor's BLOB stream and tells the dataset of a change
 * when it closes. Writing and resizing set the modified mark on the cursor's stream, and Close
 * carries that mark over before it lets the stream go. A null FBLOBStream is the one sign of a
 * stream that is absent, detached or closed, and the calls then do nothing.
 */
#include "engine/components/datasets/QDBBLOBStream.h"

#include "engine/components/datasets/QDBDataSet.h"
#include "engine/foundation/memory/QDBException.h"
#include "platform/data/ApplicationExceptionHandler.h"
#include "platform/data/BlobField.h"

namespace qdb {

TQDBBLOBStream::TQDBBLOBStream(const plat::TField& Field, plat::TBlobStreamMode Mode) {
  auto& dataSet = dynamic_cast<TQDBDataSet&>(*Field.DataSet());
  if (Mode != plat::TBlobStreamMode::bmRead && dataSet.ReadOnly())
    throw EQDBException(10106, "Dataset is in read only mode");
  // Field is const, so the dataset's own field is looked up by name to get one that can be marked
  // modified later.
  plat::TField* field = dataSet.FieldByName(Field.FieldName());
  TQDBStream* stream = dataSet.OpenCursorBlobStream(*field, Mode);
  if (stream == nullptr) return;
  SetBlockSize(stream->BlockSize());
  FBLOBStream = stream;
  FField = dynamic_cast<plat::TBlobField*>(field);
  FDataSet = &dataSet;
  try {
    if (Mode == plat::TBlobStreamMode::bmWrite) Truncate();
  } catch (...) {
    FBLOBStream = nullptr;  // the cursor closes its stream with the record
    throw;
  }
  // Linked last: a constructor that raises leaves no reference to this object behind.
  if (auto* local = dynamic_cast<TQDBBaseLocalBLOBStream*>(stream)) local->SetUserBLOBStream(this);
}

TQDBBLOBStream::~TQDBBLOBStream() { Close(); }

void TQDBBLOBStream::Close() noexcept {
  if (FBLOBStream == nullptr) return;
  // The mark is read while the cursor's stream is still there, since CloseBlob below may end it.
  SetModified(FBLOBStream->Modified());
  // Unlinking before CloseBlob keeps the cursor from calling back into this object while it is
  // closing.
  if (auto* local = dynamic_cast<TQDBBaseLocalBLOBStream*>(FBLOBStream)) local->SetUserBLOBStream(nullptr);
  FBLOBStream = nullptr;
  try {
    FDataSet->CloseBlob(FField);
    // Without a change the field is left unmarked and no event is sent.
    if (!Modified()) return;
    if (FField != nullptr) FField->SetModified(true);
    FDataSet->DataEvent(plat::deFieldChange, FField);
  } catch (const std::exception& e) {
    plat::HandleApplicationException(FDataSet, e);
  }
}

std::int32_t TQDBBLOBStream::Read(void* Buffer, std::int32_t Count) {
  return FBLOBStream != nullptr ? FBLOBStream->Read(Buffer, Count) : 0;
}

std::int32_t TQDBBLOBStream::Write(const void* Buffer, std::int32_t Count) {
  if (FBLOBStream == nullptr) return 0;
  const std::int32_t written = FBLOBStream->Write(Buffer, Count);
  if (written > 0) FBLOBStream->SetModified(true);
  return written;
}

std::int64_t TQDBBLOBStream::Seek(std::int64_t Offset, plat::TSeekOrigin Origin) {
  return FBLOBStream != nullptr ? FBLOBStream->Seek(Offset, Origin) : 0;
}

void TQDBBLOBStream::SetSize(std::int64_t NewSize) {
  if (FBLOBStream == nullptr) return;
  FBLOBStream->SetSize(NewSize);
  if (FBLOBStream->Size() == NewSize) FBLOBStream->SetModified(true);
}

void TQDBBLOBStream::Truncate() { SetSize(Position()); }

}  // namespace qdb
