#pragma once
// TQDBRecordBitmap: the set of records one cursor sees while its view is restricted (a
// filter, a key range or a distinct count), numbered by record ID or, for a cursor with
// an index, by position in that index so that the set bits follow the cursor's order.
// The planner builds it; the table reads counts and record numbers from it and shows
// or hides single records as they change. A set bit is a visible record; bits beyond
// the size read as hidden, and showing or hiding one grows the bitmap first.

#include <cstdint>

#include "engine/foundation/containers/QDBBitsArray.h"
#include "engine/storage/file/QDBPageItemID.h"

namespace qdb {

class TQDBIndexPosition;
class TQDBRecordNumbering;

class TQDBRecordBitmap {
public:
  // 10425 without a table.
  explicit TQDBRecordBitmap(TQDBRecordNumbering* aTableData);
  TQDBRecordBitmap(const TQDBRecordBitmap&) = delete;
  TQDBRecordBitmap& operator=(const TQDBRecordBitmap&) = delete;

  // Not active, no bits: rebuilt on its next use.
  void Clear();
  bool Active() const { return FActive; }
  void SetActive(bool Value) { FActive = Value; }
  bool IndexBased() const { return FIndexBased; }
  void SetIndexBased(bool Value) { FIndexBased = Value; }
  // The table changed since the bitmap was stamped: its state counter moved, or a
  // reload of changes thrown away began another generation of the counter.
  bool Outdated() const;
  // Stamps the bitmap with the table's current state, when it is built; a delete
  // through the cursor stamps it again.
  void StampTableState();
  std::int64_t Size() const { return FBitmap.Size(); }
  // 10394 for a size the bits cannot hold.
  void SetSize(std::int64_t Size);

  // Visible records.
  std::int64_t GetRecordCount() const { return FBitmap.NonZeroBitCount(); }
  // 1-based numbers among the visible records; -1 beyond the bitmap.
  std::int64_t GetRecNoByRecordID(TQDBPageItemID RecordID);
  std::int64_t GetRecNoByIndexPos(std::int32_t IndexID, const TQDBIndexPosition& IndexPos);
  // 10428 for a number outside 1 to the record count.
  TQDBPageItemID GetRecordIDByRecNo(std::int64_t RecNo);
  void GetIndexPosByRecNo(std::int32_t IndexID, std::int64_t RecNo, TQDBIndexPosition& IndexPos);

  bool IsRecordVisible(TQDBPageItemID RecordID);
  bool IsRecordVisible(std::int32_t IndexID, const TQDBIndexPosition& IndexPos);
  // By record ID: an index-based bitmap is only cleared (it will be rebuilt).
  void ShowRecord(TQDBPageItemID RecordID);
  void HideRecord(TQDBPageItemID RecordID);
  void ShowRecord(std::int32_t IndexID, const TQDBIndexPosition& IndexPos);
  void HideRecord(std::int32_t IndexID, const TQDBIndexPosition& IndexPos);
  void SetAllBits() { FBitmap.SetAllBits(); }

  // The first (forward) or last visible record with Restart, else the next one after
  // or before CurRecordID.
  bool FindRecord(bool Restart, bool GoForward, TQDBPageItemID CurRecordID, TQDBPageItemID& FoundRecordID);
  // The same by positions in the index; with Restart CurIndexPos is not read.
  bool FindRecord(bool Restart, bool GoForward, const TQDBIndexPosition* CurIndexPos,
                  TQDBIndexPosition& FoundRecordIndexPos, std::int32_t IndexID);

private:
  std::int64_t RecNoOfBit(std::int64_t BitNo) const;
  std::int64_t BitOfRecNo(std::int64_t RecNo) const;
  bool IsBitSet(std::int64_t BitNo) const;
  void SetBitGrowing(std::int64_t BitNo, bool Value);
  bool FindBit(bool Restart, bool GoForward, std::int64_t CurBitNo, std::int64_t& FoundBitNo) const;

  TQDBBitsArray FBitmap;
  TQDBRecordNumbering* FTableData;
  bool FActive = false;
  bool FIndexBased = false;
  std::int32_t FTableState = -1;
  std::uint64_t FTableStateGeneration = 0;
};

}  // namespace qdb
