// The key buffers, the current index and the record buffer each state works on.
#include "engine/components/datasets/QDBDataSet.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBMemoryManager.h"

namespace qdb {

namespace {

// The positions in the key buffer list of the current range's bounds.
constexpr int kCurrentRangeStart = 3;
constexpr int kCurrentRangeEnd = 4;

}  // namespace

// Returns the buffer it was given, so AllocateKeyBuffers can allocate, initialise and store in one
// expression.
std::uint8_t* TQDBDataSet::ClearKeyBuffer(std::uint8_t* Buffer) {
  Cursor(10280).InternalInitKeyBuffer(Buffer);
  return Buffer;
}

void TQDBDataSet::AllocateKeyBuffers() {
  TQDBCursor& cursor = Cursor(10281);
  try {
    for (std::uint8_t*& buffer : FKeyBuffers) buffer = ClearKeyBuffer(cursor.AllocateKeyRecordBuffer());
  } catch (...) {
    // A failure part-way releases the buffers already stored. Slots not reached yet must be null
    // by then, because the release frees whatever is not null.
    ReleaseKeyBuffers();
    throw;
  }
}

void TQDBDataSet::ReleaseKeyBuffers() {
  for (std::uint8_t*& buffer : FKeyBuffers)
    if (buffer != nullptr) MemoryManager.FreeAndNillMem(buffer);
}

void TQDBDataSet::SelectIndex(const std::string& IndexName) {
  TQDBCursor& cursor = Cursor(10282);
  // The range was set for the old index, so it is cleared while that index is still the current
  // one.
  ClearCursorRange();
  UpdateCursorPos();
  cursor.SetIndexName(IndexName);
  FKeySize = 0;
  FIndexFieldCount = 0;
  ReadIndexInfo();
}

// Rebuilds the field map, field count and key size from the cursor's index name. Without an index
// the map is empty and both numbers are zero.
void TQDBDataSet::ReadIndexInfo() {
  TQDBCursor& cursor = Cursor(10283);
  FIndexFieldMap.clear();
  FIndexFieldCount = 0;
  FKeySize = 0;
  if (cursor.FIndexName.empty()) return;
  const TQDBIndexDef* index = cursor.FIndexDefs.GetIndexDefByName(cursor.FIndexName);
  if (index == nullptr) throw EQDBException(10325, "Cannot find index %s", {cursor.FIndexName});
  for (std::int32_t c = 0; c < index->ColumnCount(); ++c) {
    const std::string& fieldName = index->GetColumn(c).FieldName;
    const std::int32_t position = cursor.FFieldDefs.GetDefNumberByName(fieldName);
    // A damaged catalogue may name a field the table lacks: it has no number and no size.
    if (position < 0)
      throw EQDBException(10325, "Cannot find index %s: its field '%s' is not in the table",
                          {cursor.FIndexName, fieldName});
    // The map counts fields from one, the definitions from zero: the table's first field, position
    // 0, is stored as 1.
    FIndexFieldMap.push_back(static_cast<std::uint16_t>(position + 1));
    // The key size is the sum of the fields' sizes in memory: fields of 4 and 8 bytes give 12.
    FKeySize += cursor.FFieldDefs.GetFieldDef(position).MemoryDataSize();
  }
  // Set only after every column was resolved, so an exception in the loop leaves the count at zero
  // even if the map is partly filled.
  FIndexFieldCount = index->ColumnCount();
}

// Clears both bounds of the current range and tells the caller whether either was set. The
// cursor's own range is reset in both cases.
bool TQDBDataSet::ClearCursorRange() {
  TQDBCursor& cursor = Cursor(10287);
  const auto isSet = [&](int Index) {
    const std::uint8_t* buffer = FKeyBuffers[static_cast<size_t>(Index)];
    // A nonzero byte at FKeyOffset marks a key buffer as filled in; a buffer not allocated counts
    // as not set.
    return buffer != nullptr && buffer[cursor.FKeyOffset] != 0;
  };
  const bool wasSet = isSet(kCurrentRangeStart) || isSet(kCurrentRangeEnd);
  if (wasSet) {
    ClearKeyBuffer(FKeyBuffers[kCurrentRangeStart]);
    ClearKeyBuffer(FKeyBuffers[kCurrentRangeEnd]);
  }
  cursor.ResetRange();
  return wasSet;
}

bool TQDBDataSet::HasCurrentIndex() const { return Cursor(10381).FIndexID != -1; }

// Picks the record memory that belongs to the current state. Code that switches to dsFilter must
// therefore set FFilterBuffer as well, or it works on the buffer of an earlier call.
plat::TRecordBuffer TQDBDataSet::GetStateRecordBuffer() const {
  switch (State()) {
    // An empty dataset has no record to show, so callers must expect null here.
    case plat::dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case plat::dsEdit:
    case plat::dsInsert: return ActiveBuffer();
    case plat::dsSetKey: return FKeyBuffer;
    case plat::dsCalcFields: return CalcBuffer();
    case plat::dsFilter: return FFilterBuffer;
    // This is the copy InternalEdit made before any change; it is null when no edit has one.
    case plat::dsOldValue: return FEditRecordBuffer;
    default: return nullptr;
  }
}

}  // namespace qdb
