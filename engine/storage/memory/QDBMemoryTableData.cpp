/*
 * Runs a table that lives wholly in memory, adding BLOB ownership to the record changes of its
 * base class. A written value goes from its stream into a new block, whose address is put into the
 * cursor's record buffer and into FEditBlocks; a successful InsertRecord or UpdateRecord takes it
 * out of that set, as the stored record then owns it. A block must have one owner at a time, or it
 * would be freed twice or not at all. CreateTable builds the managers the other methods work with.
 * ReplaceFieldBlock and BlocksStored take no lock themselves and are called with the database lock
 * held.
 */
#include "engine/storage/memory/QDBMemoryTableData.h"

#include <algorithm>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBMemoryManager.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/foundation/streams/QDBExactTransfer.h"
#include "engine/foundation/streams/QDBTemporaryStream.h"
#include "engine/storage/catalog/QDBConstraintDef.h"
#include "engine/storage/componentservices/QDBDesignMode.h"
#include "engine/storage/componentservices/QDBLocalCursorFactory.h"
#include "engine/storage/memory/QDBMemoryBLOBBlock.h"
#include "engine/storage/planner/QDBTableSearchPlanner.h"
#include "engine/storage/records/QDBBaseFieldManager.h"
#include "engine/storage/tables/QDBCursor.h"
#include "engine/storage/tables/QDBNullBits.h"
#include "engine/storage/tables/QDBPartialTemporaryBLOBDescriptor.h"

namespace qdb {

namespace {


}  // namespace

TQDBMemoryTableData::TQDBMemoryTableData(TQDBDatabaseData& aDatabaseData, std::int32_t AllocRecordsBy)
    : TQDBInPlaceTableData(aDatabaseData), FAllocRecordsBy(AllocRecordsBy) {
  // The page manager is a member of this class, so it does not exist yet while the base
  // constructor runs; the base can be given its pointer only here.
  SetPageManager(FMemoryPageManager.get());
  SetSearchPlanner(std::make_unique<TQDBTableSearchPlanner>(*this));
  SetDisableTempFiles(true);
}

// An exception in the first part skips the rest of that part only; the edit blocks and the index
// manager are still released, and nothing leaves the destructor.
TQDBMemoryTableData::~TQDBMemoryTableData() {
  try {
    if (FRecordManager) {
      // Before Empty, because the records hold the only addresses of their BLOB blocks.
      FreeAllStoredBLOBs();
      FRecordManager->Empty(kSystemSession);
    }
    DeleteAllIndexes(nullptr);
    FPageManager->ApplyChanges(kSystemSession);
  } catch (...) {
    // The pages and blocks go with the table all the same.
  }
  // These blocks were never taken over by a stored record, so none of them was freed with the
  // records above.
  for (void* block : FEditBlocks) MemoryManager.FreeMem(block);
  // The indexes work on the pages, which go with this object.
  FIndexManager.reset();
}

// The cast relies on FRecordManager being of the kind CreateRecordManager makes here; an override
// making another kind would break it. The error code lets each caller report a missing manager
// under its own number.
TQDBMemoryRecordManager& TQDBMemoryTableData::MemoryRecords(std::int32_t ErrorCode) const {
  if (!FRecordManager) throw EQDBException(ErrorCode, "Nil pointer occured");
  return static_cast<TQDBMemoryRecordManager&>(*FRecordManager);
}

void TQDBMemoryTableData::CreateRecordManager() {
  // The old manager goes first, so a constructor that throws leaves none rather than one with an
  // outdated record size.
  FRecordManager.reset();
  FRecordManager =
      std::make_unique<TQDBMemoryRecordManager>(FieldDefs().GetMemoryRecordBufferSize(), FAllocRecordsBy);
}

void TQDBMemoryTableData::CreateFieldManager(TQDBFieldDefs& FieldDefs) {
  FFieldManager = std::make_unique<TQDBBaseFieldManager>(this);
  TQDBTableData::CreateFieldManager(FieldDefs);
}

void TQDBMemoryTableData::CreateIndexManager(TQDBIndexDefs& IndexDefs) {
  // Without this the new manager would be built while the old one still existed, both on the same
  // page manager.
  FIndexManager.reset();
  FIndexManager = std::make_unique<TQDBBaseIndexManager>(*this, FPageManager, IndexFactory());
  TQDBTableData::CreateIndexManager(IndexDefs);
}

void TQDBMemoryTableData::CreateConstraintManager(TQDBConstraintDefs& ConstraintDefs) {
  for (std::int32_t i = 0; i < ConstraintDefs.Count(); ++i) {
    const TQDBConstraintType type = ConstraintDefs.GetConstraintDef(i).ConstraintType();
    // The second test leans on the order of the enumeration: kinds placed after ctCheck are
    // refused. A new supported kind has to go before it or change this line.
    if (type == ctFK || type > ctCheck) throw EQDBException(30040, "Not implemented yet");
  }
  FConstraintManager = std::make_unique<TQDBBaseConstraintManager>(*this);
  TQDBTableData::CreateConstraintManager(ConstraintDefs);
}

void TQDBMemoryTableData::CreateTable(TQDBCursor* Cursor, TQDBFieldDefs& FieldDefs, TQDBIndexDefs& IndexDefs,
                                      TQDBConstraintDefs& ConstraintDefs) {
  TQDBDatabaseLock lock(FDatabaseData);
  if (FieldDefs.Count() == 0 && !EngineDesignMode())
    throw EQDBException(10025, "Error creating table - no fields were specified");
  if (Cursor != nullptr) FTableName = Cursor->FTableName;
  try {
    // Fields come first, since CreateRecordManager takes its record size from the field
    // definitions; the indexes are created last, when all the managers exist.
    CreateFieldManager(FieldDefs);
    CreateIndexManager(IndexDefs);
    CreateConstraintManager(ConstraintDefs);
    CreateRecordManager();
    // Without a cursor the managers are made but no index is created from the definitions.
    if (Cursor != nullptr) {
      InitCursorRecordLayout(*Cursor);
      FIndexManager->CreateIndexesByIndexDefs(*Cursor);
    }
    ApplyPages(SessionOf(Cursor));
  } catch (...) {
    // Built again from the start by the next attempt.
    FIndexManager.reset();
    FConstraintManager.reset();
    FRecordManager.reset();
    FFieldManager.reset();
    throw;
  }
}

void TQDBMemoryTableData::EmptyTable(TQDBCursor* Cursor) {
  TQDBDatabaseLock lock(FDatabaseData);
  WithPagesApplied(SessionOf(Cursor), [&] {
    TQDBTableData::EmptyTable(Cursor);
    if (FRecordManager) {
      // The addresses are gone once Empty has run, so the blocks have to be freed first.
      FreeAllStoredBLOBs();
      FRecordManager->Empty(kSystemSession);
    }
  });
}

void TQDBMemoryTableData::OpenTable(TQDBCursor& Cursor) {
  TQDBDatabaseLock lock(FDatabaseData);
  FTableName = Cursor.FTableName;
  TQDBTableData::OpenTable(Cursor);
}

void TQDBMemoryTableData::AddIndex(TQDBIndexDef& IndexDef, TQDBCursor& Cursor) {
  TQDBDatabaseLock lock(FDatabaseData);
  // A failed build released its pages, which are applied too.
  WithPagesApplied(Cursor.SessionID(), [&] { TQDBTableData::AddIndex(IndexDef, Cursor); });
}

void TQDBMemoryTableData::DeleteIndex(std::int32_t IndexID, TQDBCursor* Cursor) {
  TQDBDatabaseLock lock(FDatabaseData);
  WithPagesApplied(SessionOf(Cursor), [&] { TQDBTableData::DeleteIndex(IndexID, Cursor); });
}

std::int64_t TQDBMemoryTableData::GetRecordBitmapSize(std::int32_t) { return MemoryRecords().FRecordCount; }

std::int32_t TQDBMemoryTableData::BLOBOffset(std::int32_t FieldNo) const {
  return FieldDefs().GetFieldDef(FieldNo).MemoryOffset();
}

// Collects only, freeing nothing. A nil buffer gives an empty list, which StoredBLOBBlocks relies
// on for a slot that is not in use.
std::vector<void*> TQDBMemoryTableData::BLOBBlocksOf(const std::uint8_t* RecordBuffer) const {
  std::vector<void*> blocks;
  if (RecordBuffer == nullptr || !FFieldManager->BlobFieldsPresent()) return blocks;
  const TQDBFieldDefs& defs = FieldDefs();
  for (std::int32_t i = 0; i < defs.Count(); ++i) {
    if (!IsBlobBaseFieldType(defs.GetFieldDef(i).BaseFieldType()) || IsFieldNull(RecordBuffer, i)) continue;
    if (void* block = GetMemoryBLOBAddress(RecordBuffer, BLOBOffset(i))) blocks.push_back(block);
  }
  return blocks;
}

// The list is a snapshot of addresses. UpdateRecord and DeleteRecord take it before the change, as
// the record can no longer be asked afterwards.
std::vector<void*> TQDBMemoryTableData::StoredBLOBBlocks(TQDBPageItemID RecordID, std::int32_t ErrorCode) const {
  return BLOBBlocksOf(MemoryRecords(ErrorCode).StoredRecord(RecordID.PageNo));
}

void TQDBMemoryTableData::FreeBlocks(const std::vector<void*>& Blocks) {
  for (void* block : Blocks) MemoryManager.FreeMem(block);
}

// Leaves the freed addresses in the records, so the caller must empty the record manager straight
// after. Deleted slots within the bounds yield a nil record and are passed over; their blocks are
// not freed a second time.
void TQDBMemoryTableData::FreeAllStoredBLOBs() {
  TQDBMemoryRecordManager& records = MemoryRecords();
  if (records.FRecordCount == 0 || !FFieldManager->BlobFieldsPresent()) return;
  for (std::int32_t slot = records.FirstRecordID(); slot <= records.LastRecordID(); ++slot)
    FreeBlocks(BLOBBlocksOf(records.StoredRecord(slot)));
}

// Only gives up ownership, freeing nothing. Blocks that were already stored and came back
// unchanged in the buffer are not in the set, and erasing them does nothing. If this were left
// out, the destructor would free stored blocks twice.
void TQDBMemoryTableData::BlocksStored(const std::uint8_t* RecordBuffer) {
  for (void* block : BLOBBlocksOf(RecordBuffer)) FEditBlocks.erase(block);
}

void TQDBMemoryTableData::ReplaceFieldBlock(std::uint8_t* RecordBuffer, std::int32_t FieldNo, void* Block) {
  const std::int32_t offset = BLOBOffset(FieldNo);
  if (!IsFieldNull(RecordBuffer, FieldNo)) {
    // Read before the new address overwrites it; after that an edit block could no longer be found
    // through the buffer.
    void* old = GetMemoryBLOBAddress(RecordBuffer, offset);
    // A stored value stays with its record until an update replacing it is stored.
    if (FEditBlocks.erase(old) > 0) MemoryManager.FreeMem(old);
  }
  SetMemoryBLOBAddress(RecordBuffer, offset, Block);
  SetFieldNull(RecordBuffer, FieldNo, Block == nullptr);
  if (Block != nullptr) FEditBlocks.insert(Block);
}

void TQDBMemoryTableData::ClearBlobsCacheInRecordBuffer(std::uint8_t* RecordBuffer) {
  TQDBDatabaseLock lock(FDatabaseData);
  if (RecordBuffer == nullptr || !FFieldManager || !FFieldManager->BlobFieldsPresent()) return;
  const TQDBFieldDefs& defs = FieldDefs();
  for (std::int32_t i = 0; i < defs.Count(); ++i) {
    if (!IsBlobBaseFieldType(defs.GetFieldDef(i).BaseFieldType()) || IsFieldNull(RecordBuffer, i)) continue;
    // A field showing a stored value keeps its address and stays non-null, unlike in
    // ClearBLOBFieldInRecordBuffer.
    if (FEditBlocks.contains(GetMemoryBLOBAddress(RecordBuffer, BLOBOffset(i))))
      ReplaceFieldBlock(RecordBuffer, i, nullptr);
  }
}

void TQDBMemoryTableData::ClearBLOBFieldInRecordBuffer(std::uint8_t* RecordBuffer, std::int32_t FieldNo) {
  TQDBDatabaseLock lock(FDatabaseData);
  if (!FFieldManager->BlobFieldsPresent() || IsFieldNull(RecordBuffer, FieldNo)) return;
  if (GetMemoryBLOBAddress(RecordBuffer, BLOBOffset(FieldNo)) == nullptr)
    throw EQDBException(10118, "Nil pointer occured");
  // For a stored value this only drops the address from the buffer. When the buffer is stored,
  // UpdateRecord misses the block among those kept and frees it.
  ReplaceFieldBlock(RecordBuffer, FieldNo, nullptr);
}

// Copies the compressed bytes as they are, with the block count and uncompressed size in the head,
// so nothing is compressed again. The new block is complete before ReplaceFieldBlock touches the
// field; a failure on the way leaves the old value in the buffer.
void TQDBMemoryTableData::WriteBLOBFieldToRecordBuffer(TQDBCursor& Cursor, std::int32_t FieldNo,
                                                       TQDBStream& BLOBStream) {
  TQDBDatabaseLock lock(FDatabaseData);
  if (!BLOBStream.Modified()) return;
  if (BLOBStream.Size() == 0) return ReplaceFieldBlock(Cursor.FCurrentRecordBuffer, FieldNo, nullptr);
  auto* cursorStream = dynamic_cast<TQDBBaseLocalBLOBStream*>(&BLOBStream);
  if (cursorStream == nullptr)
    throw EQDBException(OwnErrorCode::BlobStreamNotCursors, "The BLOB stream is not a cursor's BLOB stream");
  const TQDBCompressedBLOBStream& value = cursorStream->TemporaryStream();
  plat::TStream& holding = value.CompressedStream();
  const std::int64_t size = holding.Size();
  const TQDBMemoryBLOBHead head{static_cast<std::int32_t>(value.BLOBDescriptor().NumBlocks),
                                value.BLOBDescriptor().UncompressedSize};
  void* block = AllocMemoryBLOBBlock(head, size);
  // The stream may stand anywhere after writing, and the read has to cover it from the start.
  holding.SetPosition(0);
  const std::int32_t read = holding.Read(MemoryBLOBRegion(block), static_cast<std::int32_t>(size));
  if (read != size) {
    // The block is not in FEditBlocks yet, so nothing else would free it once the error is raised.
    MemoryManager.FreeMem(block);
    RaiseShortRead(10117, 0, size, static_cast<std::int32_t>(size), read);
  }
  ReplaceFieldBlock(Cursor.FCurrentRecordBuffer, FieldNo, block);
}

std::unique_ptr<TQDBStream> TQDBMemoryTableData::InternalCreateBlobStream(TQDBCursor& Cursor, bool,
                                                                          std::int32_t FieldNo,
                                                                          TQDBBLOBOpenMode OpenMode) {
  TQDBDatabaseLock lock(FDatabaseData);
  const TQDBFieldDef& def = FieldDefs().GetFieldDef(FieldNo);
  if (def.BLOBBlockSize() == 0) throw EQDBException(10420, "Stream block size = 0 is not allowed");
  auto holding = std::make_unique<TQDBTemporaryStream>(true);
  TQDBBLOBDescriptor descriptor;
  descriptor.BlockSize = def.BLOBBlockSize();
  descriptor.CompressionAlgorithm = def.BLOBCompressionAlgorithm();
  descriptor.CompressionMode = def.BLOBCompressionMode();
  const std::uint8_t* record = Cursor.FCurrentRecordBuffer;
  // Write mode starts from an empty value even if the field holds one; a null field or a missing
  // buffer also gives an empty stream, not an error.
  const bool create = OpenMode == bomWrite || record == nullptr || IsFieldNull(record, FieldNo);
  if (!create) {
    const void* block = GetMemoryBLOBAddress(record, def.MemoryOffset());
    if (block == nullptr) throw EQDBException(10112, "Nil pointer occured");
    const TQDBMemoryBLOBHead head = ReadMemoryBLOBHead(block);
    descriptor.NumBlocks = head.NumBlocks;
    descriptor.UncompressedSize = head.UncompressedSize;
    // The stream works on a copy of the region. Writing to it leaves the block untouched until
    // WriteBLOBFieldToRecordBuffer puts a new block into the buffer.
    WriteStreamExact(MemoryBLOBRegion(block), static_cast<std::int32_t>(MemoryBLOBRegionSize(block)), *holding, 10112);
    holding->SetPosition(0);
  }
  TQDBLocalCursorFactory* factory = LocalCursorFactory();
  if (factory == nullptr) throw EQDBException(10112, "Nil pointer occured");
  auto value = std::make_unique<TQDBCompressedBLOBStream>(*holding, descriptor, create, false);
  // Moving the pointer does not move the stream object, so the value can go on using the holding
  // stream it was built on. Both are handed over together for that reason.
  return factory->CreateLocalBLOBStream(std::move(value), std::move(holding), Cursor, OpenMode, FieldNo);
}

void TQDBMemoryTableData::GetDirectBlobData(TQDBCursor&, std::int32_t FieldNo, std::uint8_t* RecordBuffer,
                                            TQDBPartialTemporaryBLOBDescriptor& BLOBDescriptor,
                                            std::uint8_t*& pBlobData) {
  TQDBDatabaseLock lock(FDatabaseData);
  // The outputs are cleared first, so a null field returns an empty descriptor and a nil pointer.
  BLOBDescriptor = {};
  pBlobData = nullptr;
  if (IsFieldNull(RecordBuffer, FieldNo)) return;
  const void* block = GetMemoryBLOBAddress(RecordBuffer, BLOBOffset(FieldNo));
  if (block == nullptr) throw EQDBException(10511, "Nil pointer occured");
  const TQDBMemoryBLOBHead head = ReadMemoryBLOBHead(block);
  BLOBDescriptor.NumBlocks = head.NumBlocks;
  BLOBDescriptor.UncompressedSize = head.UncompressedSize;
  BLOBDescriptor.CompressedSize = MemoryBLOBRegionSize(block);
  // An empty region still reports its block count and uncompressed size, but with no memory to
  // free.
  if (BLOBDescriptor.CompressedSize == 0) return;
  // The copy belongs to the caller, who gives it back through FreeDirectBlobData; the block in the
  // record is not shared.
  pBlobData = static_cast<std::uint8_t*>(MemoryManager.GetMem(BLOBDescriptor.CompressedSize));
  std::copy_n(MemoryBLOBRegion(block), BLOBDescriptor.CompressedSize, pBlobData);
}

void TQDBMemoryTableData::SetDirectBlobData(TQDBCursor&, std::int32_t FieldNo, std::uint8_t* RecordBuffer,
                                            TQDBPartialTemporaryBLOBDescriptor& BLOBDescriptor,
                                            std::uint8_t*& pBlobData) {
  TQDBDatabaseLock lock(FDatabaseData);
  void* block = nullptr;
  // A compressed size of 0 makes the field null, matching the empty descriptor GetDirectBlobData
  // returns for a null field.
  if (BLOBDescriptor.CompressedSize != 0)
    block = MakeMemoryBLOBBlock({BLOBDescriptor.NumBlocks, BLOBDescriptor.UncompressedSize}, pBlobData,
                                BLOBDescriptor.CompressedSize);
  ReplaceFieldBlock(RecordBuffer, FieldNo, block);
}

void TQDBMemoryTableData::FreeDirectBlobData(TQDBCursor&, std::int32_t, std::uint8_t*,
                                             TQDBPartialTemporaryBLOBDescriptor&, std::uint8_t*& pBlobData) {
  // A nil pointer is what GetDirectBlobData leaves for a null field, so it is accepted here.
  if (pBlobData != nullptr) MemoryManager.FreeAndNillMem(pBlobData);
}

bool TQDBMemoryTableData::InsertRecord(TQDBCursor& Cursor) {
  TQDBDatabaseLock lock(FDatabaseData);
  // On a refusal or an exception the new blocks stay edit blocks: the buffer can be stored again,
  // or dropped with its values freed.
  if (!StoreNewRecord(Cursor, {10010, 10018})) return false;
  BlocksStored(Cursor.FCurrentRecordBuffer);
  return true;
}

// If the stored record has blocks 1 and 2 and the buffer holds 1 and a new block 3, a successful
// update frees 2, keeps 1 and takes 3 out of the edit blocks. A refused update changes none of
// them.
bool TQDBMemoryTableData::UpdateRecord(TQDBCursor& Cursor) {
  TQDBDatabaseLock lock(FDatabaseData);
  // Has to come before the store, which overwrites the addresses in the record.
  const std::vector<void*> stored = StoredBLOBBlocks(Cursor.CurrentRecordID, 10014);
  if (!StoreChangedRecord(Cursor, {10014, 10017})) return false;
  // The stored values the update replaced go now; the new ones are stored.
  const std::vector<void*> kept = BLOBBlocksOf(Cursor.FCurrentRecordBuffer);
  for (void* block : stored)
    if (std::find(kept.begin(), kept.end(), block) == kept.end()) MemoryManager.FreeMem(block);
  BlocksStored(Cursor.FCurrentRecordBuffer);
  return true;
}

bool TQDBMemoryTableData::DeleteRecord(TQDBCursor& Cursor) {
  TQDBDatabaseLock lock(FDatabaseData);
  // Kept apart from the cursor, because the record manager's DeleteRecord can change the ID it is
  // given: deleting the last slot returns the new last one.
  const std::int32_t slot = Cursor.CurrentRecordID.PageNo;
  const std::vector<void*> stored = StoredBLOBBlocks(Cursor.CurrentRecordID, 10013);
  // The values go only once the record is gone: a refused delete keeps them whole.
  bool removed = false;
  try {
    removed = RemoveRecord(Cursor, {10013, 10013});
  } catch (...) {
    // The error may come after the record was removed. Then no record refers to the blocks any
    // more and they are freed here; if the slot is still in use, its values stay.
    if (!MemoryRecords().IsSlotInUse(slot)) FreeBlocks(stored);
    throw;
  }
  if (removed) FreeBlocks(stored);
  return removed;
}

void TQDBMemoryTableData::InternalSetRecNo(TQDBCursor& Cursor, std::int64_t RecNo) {
  TQDBDatabaseLock lock(FDatabaseData);
  const std::int32_t slot = MemoryRecords(10074).SlotOfRecNo(RecNo);
  // A record number outside 1 to the record count leaves the cursor where it is, without an error.
  if (slot >= 0) Cursor.CurrentRecordID = {slot, 0};
}

std::int64_t TQDBMemoryTableData::InternalGetRecNo(TQDBCursor& Cursor) {
  TQDBDatabaseLock lock(FDatabaseData);
  // For a cursor on a record deleted meanwhile this gives the number of the record before it, as
  // RecNoOfSlot counts.
  return MemoryRecords(10033).RecNoOfSlot(Cursor.CurrentRecordID.PageNo);
}

std::int64_t TQDBMemoryTableData::InternalGetRecordCount(TQDBCursor&) {
  TQDBDatabaseLock lock(FDatabaseData);
  return MemoryRecords(10009).FRecordCount;
}

std::int64_t TQDBMemoryTableData::LastAutoincValue(std::int32_t FieldNo, TQDBBaseSession& Session) {
  return FFieldManager->GetLastAutoinc(Session, FieldNo);
}

}  // namespace qdb
