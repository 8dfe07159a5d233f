/*
 * Translates between three ways to name a record: its ID or index position, its bit number, and
 * its rank among the set bits. The table supplies the bit number; private helpers then test, set,
 * rank or search bits, and results go back through the table. Whether bits stand for record IDs or
 * index positions depends on FIndexBased, so a caller must use the overloads that match it.
 * Lookups do not check the stamp themselves: ask Outdated before relying on them.
 */
#include "engine/storage/search/QDBRecordBitmap.h"

#include <algorithm>
#include <limits>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/search/QDBRecordNumbering.h"

namespace qdb {

namespace {

// The bits array counts in 32 bits while the table's bit numbers have 64, so numbers are checked
// against a limit before they are narrowed.
constexpr std::int64_t kMaxBits = std::numeric_limits<std::int32_t>::max();

}  // namespace

TQDBRecordBitmap::TQDBRecordBitmap(TQDBRecordNumbering* aTableData) : FTableData(aTableData) {
  if (aTableData == nullptr) throw EQDBException(10425, "Nil pointer occured");
}

// Keeps the index-based flag and the stamp; only the active flag and the bits go.
void TQDBRecordBitmap::Clear() {
  FActive = false;
  FBitmap.SetSize(0);
}

bool TQDBRecordBitmap::Outdated() const {
  // Both must match: a stamp of state 7 in generation 2 is outdated at state 7 in generation 3.
  return FTableState != FTableData->CurrentTableState() || FTableStateGeneration != FTableData->TableStateGeneration();
}

void TQDBRecordBitmap::StampTableState() {
  FTableState = FTableData->CurrentTableState();
  FTableStateGeneration = FTableData->TableStateGeneration();
}

void TQDBRecordBitmap::SetSize(std::int64_t Size) {
  if (Size < 0 || Size > kMaxBits)
    throw EQDBException(10394, "Invalid bit no = %d, number of bits = %d", {Size, std::int64_t{FBitmap.Size()}});
  FBitmap.SetSize(static_cast<std::int32_t>(Size));
}

std::int64_t TQDBRecordBitmap::RecNoOfBit(std::int64_t BitNo) const {
  if (BitNo < 0 || BitNo >= FBitmap.Size()) return -1;
  // Positions among the set bits start at 0, record numbers at 1: with bits 1, 4 and 6 set, bit 4
  // has position 1 and record number 2.
  return std::int64_t{FBitmap.GetBitPositionByBitNo(static_cast<std::int32_t>(BitNo))} + 1;
}

// The bits array refuses (10428) a number outside 1 to the record count, so that no
// number reaches a bit of another record.
std::int64_t TQDBRecordBitmap::BitOfRecNo(std::int64_t RecNo) const {
  // With 3 visible records, 3 gives position 2, while 0 and 4 give -1. The range is checked in 64
  // bits because 4294967297 less 1 would narrow to position 0, the first record.
  const std::int64_t position = RecNo < 1 || RecNo > GetRecordCount() ? -1 : RecNo - 1;
  return FBitmap.GetBitNoByBitPosition(static_cast<std::int32_t>(position));
}

bool TQDBRecordBitmap::IsBitSet(std::int64_t BitNo) const {
  return BitNo >= 0 && BitNo < FBitmap.Size() && FBitmap.GetBit(static_cast<std::int32_t>(BitNo));
}

void TQDBRecordBitmap::SetBitGrowing(std::int64_t BitNo, bool Value) {
  // Bit 10 in a bitmap of 8 bits makes the size 11, even when the bit is being cleared. A number
  // past the limit raises in SetSize before any bit changes.
  if (BitNo >= FBitmap.Size()) SetSize(BitNo + 1);
  FBitmap.SetBit(static_cast<std::int32_t>(BitNo), Value);
}

std::int64_t TQDBRecordBitmap::GetRecNoByRecordID(TQDBPageItemID RecordID) {
  return RecNoOfBit(FTableData->RecordIDToBitNo(RecordID));
}

std::int64_t TQDBRecordBitmap::GetRecNoByIndexPos(std::int32_t IndexID, const TQDBIndexPosition& IndexPos) {
  return RecNoOfBit(FTableData->IndexPositionToBitNo(IndexID, IndexPos));
}

TQDBPageItemID TQDBRecordBitmap::GetRecordIDByRecNo(std::int64_t RecNo) {
  return FTableData->BitNoToRecordID(BitOfRecNo(RecNo));
}

void TQDBRecordBitmap::GetIndexPosByRecNo(std::int32_t IndexID, std::int64_t RecNo, TQDBIndexPosition& IndexPos) {
  FTableData->BitNoToIndexPosition(IndexID, IndexPos, BitOfRecNo(RecNo));
}

bool TQDBRecordBitmap::IsRecordVisible(TQDBPageItemID RecordID) {
  return IsBitSet(FTableData->RecordIDToBitNo(RecordID));
}

bool TQDBRecordBitmap::IsRecordVisible(std::int32_t IndexID, const TQDBIndexPosition& IndexPos) {
  return IsBitSet(FTableData->IndexPositionToBitNo(IndexID, IndexPos));
}

void TQDBRecordBitmap::ShowRecord(TQDBPageItemID RecordID) {
  // Here bits number index positions, so the bit number of a record ID would mark some unrelated
  // record.
  if (FIndexBased) return Clear();
  SetBitGrowing(FTableData->RecordIDToBitNo(RecordID), true);
}

void TQDBRecordBitmap::HideRecord(TQDBPageItemID RecordID) {
  if (FIndexBased) return Clear();
  SetBitGrowing(FTableData->RecordIDToBitNo(RecordID), false);
}

void TQDBRecordBitmap::ShowRecord(std::int32_t IndexID, const TQDBIndexPosition& IndexPos) {
  SetBitGrowing(FTableData->IndexPositionToBitNo(IndexID, IndexPos), true);
}

void TQDBRecordBitmap::HideRecord(std::int32_t IndexID, const TQDBIndexPosition& IndexPos) {
  SetBitGrowing(FTableData->IndexPositionToBitNo(IndexID, IndexPos), false);
}

bool TQDBRecordBitmap::FindBit(bool Restart, bool GoForward, std::int64_t CurBitNo, std::int64_t& FoundBitNo) const {
  // A current bit beyond the bits is a place after the last one.
  const auto current = static_cast<std::int32_t>(std::min<std::int64_t>(CurBitNo, kMaxBits));
  std::int32_t found = 0;
  // On failure FoundBitNo keeps its old value.
  if (!FBitmap.Find(Restart, GoForward, current, found)) return false;
  FoundBitNo = found;
  return true;
}

bool TQDBRecordBitmap::FindRecord(bool Restart, bool GoForward, TQDBPageItemID CurRecordID,
                                  TQDBPageItemID& FoundRecordID) {
  std::int64_t found = 0;
  // With Restart the current ID is not translated, so it need not name a record.
  if (!FindBit(Restart, GoForward, Restart ? 0 : FTableData->RecordIDToBitNo(CurRecordID), found)) return false;
  FoundRecordID = FTableData->BitNoToRecordID(found);
  return true;
}

bool TQDBRecordBitmap::FindRecord(bool Restart, bool GoForward, const TQDBIndexPosition* CurIndexPos,
                                  TQDBIndexPosition& FoundRecordIndexPos, std::int32_t IndexID) {
  const std::int64_t current =
      Restart || CurIndexPos == nullptr ? 0 : FTableData->IndexPositionToBitNo(IndexID, *CurIndexPos);
  std::int64_t found = 0;
  // A nil position must count as a restart here too; otherwise the placeholder 0 would be taken as
  // the current bit and a forward search would skip bit 0.
  if (!FindBit(Restart || CurIndexPos == nullptr, GoForward, current, found)) return false;
  FTableData->BitNoToIndexPosition(IndexID, FoundRecordIndexPos, found);
  return true;
}

}  // namespace qdb
