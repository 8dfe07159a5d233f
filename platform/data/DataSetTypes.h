#pragma once
// The small types of the dataset framework: states, read modes and results, bookmark
// flags, data events and option sets.

#include <cstdint>
#include <vector>

namespace plat {

enum TDataSetState : std::uint8_t {
  dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue, dsOldValue,
  dsInternalCalc,
};

// The states in which a field may be written.
constexpr bool IsWriteState(TDataSetState State) {
  return State == dsEdit || State == dsInsert || State == dsSetKey || State == dsCalcFields ||
         State == dsFilter || State == dsNewValue || State == dsInternalCalc;
}

enum TGetMode : std::uint8_t { gmCurrent, gmNext, gmPrior };
enum TGetResult : std::uint8_t { grOK, grBOF, grEOF, grError };

// Where a record buffer stands: on a record, before the first, after the last, or on a
// record being inserted.
enum TBookmarkFlag : std::uint8_t { bfCurrent, bfBOF, bfEOF, bfInserted };

enum TFieldKind : std::uint8_t { fkData, fkCalculated };

// A provider's update of one record: which change, and what became of it.
enum TUpdateKind : std::uint8_t { ukModify, ukInsert, ukDelete };
enum TUpdateAction : std::uint8_t { uaFail, uaAbort, uaSkip, uaRetry, uaApplied };

// What a dataset tells its data sources.
enum TDataEvent : std::uint8_t {
  deFieldChange,      // a field of the active record was written (the field comes along)
  deRecordChange,     // the active record changed as a whole
  deDataSetChange,    // the records shown changed
  deDataSetScroll,    // the active record moved (the distance comes along)
  deUpdateState,      // the state changed
  deCheckBrowseMode,  // the dataset is about to leave or post an edit
  dePropertyChange,   // a property changed; the field definitions are out of date
};

// Resynchronising after the cursor moved: rmExact fails when the cursor's record is
// gone; rmCenter puts the record in the middle of the buffers.
using TResyncMode = unsigned;
constexpr TResyncMode rmExact = 1;
constexpr TResyncMode rmCenter = 2;

using TFilterOptions = unsigned;
constexpr TFilterOptions foCaseInsensitive = 1;
constexpr TFilterOptions foNoPartialCompare = 2;

using TLocateOptions = unsigned;
constexpr TLocateOptions loCaseInsensitive = 1;
constexpr TLocateOptions loPartialKey = 2;

enum class TBlobStreamMode : std::uint8_t { bmRead, bmWrite, bmReadWrite };

// A record buffer, laid out by the dataset that allocates it.
using TRecordBuffer = std::uint8_t*;
// A bookmark: BookmarkSize bytes, empty for none.
using TBookmark = std::vector<std::uint8_t>;

}  // namespace plat
