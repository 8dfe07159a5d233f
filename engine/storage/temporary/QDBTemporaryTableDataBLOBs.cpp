// The temporary table's BLOB values: entries appended to the table's BLOB file, whose
// offsets the records hold.
#include <cstring>

#include "engine/foundation/compression/QDBCompressedBLOBStream.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBMemoryBlock.h"
#include "engine/foundation/streams/QDBTemporaryStream.h"
#include "engine/storage/componentservices/QDBLocalCursorFactory.h"
#include "engine/storage/tables/QDBCursor.h"
#include "engine/storage/tables/QDBNullBits.h"
#include "engine/storage/temporary/QDBTemporaryTableData.h"

namespace qdb {

namespace {

// The compressed stream of a BLOB stream the component layer handed back, and the
// holding stream with its region, as InternalCreateBlobStream made them.
struct TWrittenValue {
  // Both are references into the BLOB stream they were taken from, so a TWrittenValue must not
  // outlive that stream.
  TQDBCompressedBLOBStream& Value;
  TQDBStream& Region;
};

// Goes from the component layer's stream to the compressed one and on to the stream that holds its
// bytes. Either cast can fail, and both failures raise ErrorCode, so a caller gets a complete pair
// or an exception.
TWrittenValue WrittenValueOf(TQDBStream& BLOBStream, std::int32_t ErrorCode) {
  auto* local = dynamic_cast<TQDBBaseLocalBLOBStream*>(&BLOBStream);
  if (local == nullptr) throw EQDBException(ErrorCode, "Nil pointer occured");
  TQDBCompressedBLOBStream& value = local->TemporaryStream();
  auto* region = dynamic_cast<TQDBStream*>(&value.CompressedStream());
  if (region == nullptr) throw EQDBException(ErrorCode, "Nil pointer occured");
  return {value, *region};
}

}  // namespace

// The caller passes its own code, so the same lack of a BLOB file is told as 10144, 10140 or
// 10506, depending on the operation.
TQDBTemporaryBLOBFile& TQDBTemporaryTableData::BLOBFileOrRaise(std::int32_t ErrorCode) const {
  if (!FBLOBFile) throw EQDBException(ErrorCode, "Nil pointer occured");
  return *FBLOBFile;
}

// Copies the 64-bit offset out of the record with memcpy, as the field need not be aligned. The
// null bit is not looked at here: callers test IsFieldNull first.
std::int64_t TQDBTemporaryTableData::BLOBOffset(const std::uint8_t* RecordBuffer, std::int32_t FieldNo) const {
  std::int64_t offset = 0;
  std::memcpy(&offset, RecordBuffer + FieldDefs().GetFieldDef(FieldNo).MemoryOffset(), sizeof offset);
  return offset;
}

// Stores the offset and clears the null bit in one step, since the readers pass over the offset of
// a field marked null.
void TQDBTemporaryTableData::SetBLOBOffset(std::uint8_t* RecordBuffer, std::int32_t FieldNo,
                                           std::int64_t Offset) const {
  std::memcpy(RecordBuffer + FieldDefs().GetFieldDef(FieldNo).MemoryOffset(), &Offset, sizeof Offset);
  SetFieldNull(RecordBuffer, FieldNo, false);
}

void TQDBTemporaryTableData::WriteBLOBFieldToRecordBuffer(TQDBCursor& Cursor, std::int32_t FieldNo,
                                                          TQDBStream& BLOBStream) {
  TQDBTemporaryBLOBFile& file = BLOBFileOrRaise(10144);
  // An unmodified stream leaves the field with the entry it has; writing it again would only
  // append a second copy.
  if (!BLOBStream.Modified()) return;
  std::uint8_t* record = Cursor.FCurrentRecordBuffer;
  // Tested before the stream is taken apart, so an empty value appends no entry.
  if (BLOBStream.Size() == 0) {
    SetFieldNull(record, FieldNo, true);
    return;
  }
  const TWrittenValue written = WrittenValueOf(BLOBStream, 10144);
  TQDBPartialTemporaryBLOBDescriptor entry;
  entry.NumBlocks = static_cast<std::int32_t>(written.Value.BLOBDescriptor().NumBlocks);
  entry.UncompressedSize = written.Value.BLOBDescriptor().UncompressedSize;
  // The size comes from the compressed stream itself, not from its descriptor;
  // InternalCreateBlobStream later loads exactly this many bytes. The append below runs before
  // SetBLOBOffset changes the record, so a failed append leaves the field as it was.
  entry.CompressedSize = written.Value.CompressedSize();
  // The field's previous entry stays in the file, unreferenced.
  SetBLOBOffset(record, FieldNo, file.Append(entry, written.Region, {10422, 10145}));
}

std::unique_ptr<TQDBStream> TQDBTemporaryTableData::InternalCreateBlobStream(TQDBCursor& Cursor, bool,
                                                                             std::int32_t FieldNo,
                                                                             TQDBBLOBOpenMode OpenMode) {
  TQDBTemporaryBLOBFile& file = BLOBFileOrRaise(10140);
  TQDBLocalCursorFactory* factory = LocalCursorFactory();
  if (factory == nullptr) throw EQDBException(10140, "Nil pointer occured");
  const TQDBFieldDef& field = FieldDefs().GetFieldDef(FieldNo);
  TQDBBLOBDescriptor descriptor;
  // These three settings come from the field definition; only the block count and the two sizes
  // are taken from the entry. An entry is therefore read with the field's present settings.
  descriptor.BlockSize = field.BLOBBlockSize();
  descriptor.CompressionAlgorithm = field.BLOBCompressionAlgorithm();
  descriptor.CompressionMode = field.BLOBCompressionMode();
  // The value works on this private copy, so changes to it reach the BLOB file only when
  // WriteBLOBFieldToRecordBuffer appends them.
  auto holding = std::make_unique<TQDBTemporaryStream>(DisableTempFiles());
  const std::uint8_t* record = Cursor.FCurrentRecordBuffer;
  // A value written into a record being inserted is read back from its entry too: a
  // new record's BLOB fields are null until written.
  const bool toCreate = OpenMode == bomWrite || record == nullptr || IsFieldNull(record, FieldNo);
  if (!toCreate) {
    // Must come before the load: it leaves the file's stream behind the descriptor, where the
    // compressed bytes begin, and the load starts at that position.
    const TQDBPartialTemporaryBLOBDescriptor entry = file.ReadDescriptor(BLOBOffset(record, FieldNo), {10141, 10142});
    holding->LoadFromStreamWithPosition(file.Stream(), file.Stream().Position(), entry.CompressedSize);
    descriptor.NumBlocks = entry.NumBlocks;
    descriptor.UncompressedSize = entry.UncompressedSize;
  }
  // The value refers to the holding stream, so both go to the factory together; moving the pointer
  // does not move the stream itself.
  auto value = std::make_unique<TQDBCompressedBLOBStream>(*holding, descriptor, toCreate, false);
  return factory->CreateLocalBLOBStream(std::move(value), std::move(holding), Cursor, OpenMode, FieldNo);
}

// Hands out a copy of the entry's bytes still compressed, with the descriptor needed to expand
// them. A null field gives a zeroed descriptor and a nil pointer, even in a table without a BLOB
// file.
void TQDBTemporaryTableData::GetDirectBlobData(TQDBCursor&, std::int32_t FieldNo, std::uint8_t* RecordBuffer,
                                               TQDBPartialTemporaryBLOBDescriptor& BLOBDescriptor,
                                               std::uint8_t*& pBlobData) {
  pBlobData = nullptr;
  if (IsFieldNull(RecordBuffer, FieldNo)) {
    BLOBDescriptor = {};
    return;
  }
  TQDBTemporaryBLOBFile& file = BLOBFileOrRaise(10140);
  TQDBStream& stream = file.Stream();
  // Taken before ReadDescriptor moves the stream, and put back once the bytes are read.
  const std::int64_t position = stream.Position();
  const TQDBPartialTemporaryBLOBDescriptor entry =
      file.ReadDescriptor(BLOBOffset(RecordBuffer, FieldNo), {10509, 10510});
  TQDBMemoryBlock region(entry.CompressedSize);
  if (entry.CompressedSize > 0) stream.ReadBuffer(region.Data(), static_cast<std::int32_t>(entry.CompressedSize));
  stream.SetPosition(position);
  // The results are set only after the read has succeeded; until then pBlobData stays nil.
  BLOBDescriptor = entry;
  pBlobData = static_cast<std::uint8_t*>(region.Detach());
}

// Takes bytes that are already compressed. UncompressedSize alone decides: 0 makes the field null
// whatever pBlobData holds.
void TQDBTemporaryTableData::SetDirectBlobData(TQDBCursor&, std::int32_t FieldNo, std::uint8_t* RecordBuffer,
                                               TQDBPartialTemporaryBLOBDescriptor& BLOBDescriptor,
                                               std::uint8_t*& pBlobData) {
  TQDBTemporaryBLOBFile& file = BLOBFileOrRaise(10506);
  if (BLOBDescriptor.UncompressedSize == 0) {
    SetFieldNull(RecordBuffer, FieldNo, true);
    return;
  }
  SetBLOBOffset(RecordBuffer, FieldNo, file.Append(BLOBDescriptor, pBlobData, {10507, 10508}));
}

// Releases the copy that GetDirectBlobData detached; a null field gave a nil pointer, which is
// passed over.
void TQDBTemporaryTableData::FreeDirectBlobData(TQDBCursor&, std::int32_t, std::uint8_t*,
                                                TQDBPartialTemporaryBLOBDescriptor&, std::uint8_t*& pBlobData) {
  if (pBlobData != nullptr) MemoryManager.FreeAndNillMem(pBlobData);
}

}  // namespace qdb
