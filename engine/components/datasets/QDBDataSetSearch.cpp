// The engine dataset's searches: FindFirst to FindLast through the filters, Locate
// and Lookup through the cursor's Locate.
#include "engine/components/datasets/QDBDataSet.h"
#include "engine/foundation/memory/QDBException.h"
#include "platform/rtl/ScopeExit.h"

namespace qdb {

// Finds a record by reading forward or backward through the filters, which are switched on just
// for the search if Filtered is off. The candidate goes into a scratch buffer, so the visible
// records change only on success.
bool TQDBDataSet::FindRecord(bool Restart, bool GoForward) {
  CheckBrowseMode();
  DoBeforeScroll();
  SetFound(false);
  TQDBCursor& cursor = Cursor(10268);
  // The search has to start from the active record, so the cursor is put there first; the next
  // call then tells the dataset that the cursor is about to leave it.
  UpdateCursorPos();
  CursorPosChanged();
  bool read = false;
  {
    const bool searchOnly = !Filtered();
    std::uint8_t* const previousBuffer = cursor.FCurrentRecordBuffer;
    plat::TRecordBuffer scratch = nullptr;
    // Set up before the filters are activated, so an exception there also switches them off. It
    // runs at the end of this block, which means the Resync below already works without the
    // temporary filters.
    const plat::TScopeExit restore([&] {
      if (scratch != nullptr) FreeRecordBuffer(scratch);
      cursor.FCurrentRecordBuffer = previousBuffer;
      if (searchOnly) {
        FFindingRecord = false;
        cursor.DeactivateFilters();
      }
    });
    if (searchOnly) {
      ActivateFilters();
      // Makes InternalFilterRecord ask the event handler although Filtered is off.
      FFindingRecord = true;
    }
    scratch = AllocRecordBuffer();
    if (GoForward) {
      if (Restart) InternalFirst();
      // InternalFirst leaves the cursor before the first record, so a restart can find that record
      // too; InternalLast mirrors this for gmPrior.
      read = GetRecord(scratch, plat::gmNext, false) == plat::grOK;
    } else {
      if (Restart) InternalLast();
      read = GetRecord(scratch, plat::gmPrior, false) == plat::grOK;
    }
  }
  if (read) {
    Resync(plat::rmExact | plat::rmCenter);
    SetFound(true);
  }
  if (Found()) DoAfterScroll();
  return Found();
}

bool TQDBDataSet::Locate(const std::string& KeyFields, const plat::TVariant& KeyValues,
                         plat::TLocateOptions Options) {
  // The before-scroll event fires even if nothing is found; the after-scroll event follows only a
  // hit.
  DoBeforeScroll();
  const bool found = LocateRecord(KeyFields, KeyValues, Options);
  if (found) {
    Resync(plat::rmExact | plat::rmCenter);
    DoAfterScroll();
  }
  return found;
}

// Shared by Locate and Lookup: searches without moving the visible records, and a hit leaves its
// record in TempBuffer, where Lookup reads it.
bool TQDBDataSet::LocateRecord(const std::string& KeyFields, const plat::TVariant& KeyValues,
                               plat::TLocateOptions Options) {
  if (FHandle == nullptr) throw EQDBException(10271, "Cannot perform LOCATE on a closed dataset");
  TQDBCursor& cursor = *FHandle;
  CheckBrowseMode();
  CursorPosChanged();
  const TStateSave saved = SetTempState(plat::dsFilter);
  // Brings the state back on each way out, including an exception from the cursor's Locate.
  const plat::TScopeExit restore([&] { RestoreState(saved); });
  FFilterBuffer = TempBuffer();
  cursor.FCurrentRecordBuffer = FFilterBuffer;
  return cursor.Locate(KeyFields, KeyValues, (Options & plat::loCaseInsensitive) != 0,
                       (Options & plat::loPartialKey) != 0);
}

plat::TVariant TQDBDataSet::Lookup(const std::string& KeyFields, const plat::TVariant& KeyValues,
                                   const std::string& ResultFields) {
  // Options of 0 mean neither case-insensitive nor partial matching; no match gives Null.
  if (!LocateRecord(KeyFields, KeyValues, 0)) return plat::TVariant::Null();
  // The result fields are read from the temporary buffer the record went into, with
  // its calculated fields computed.
  ClearCalcFields(TempBuffer());
  GetCalcFields(TempBuffer());
  // LocateRecord restored the state when it returned, so dsFilter is set again to make FieldValues
  // read from TempBuffer instead of the active record.
  const TStateSave saved = SetTempState(plat::dsFilter);
  const plat::TScopeExit restore([&] { RestoreState(saved); });
  FFilterBuffer = TempBuffer();
  return FieldValues(ResultFields);
}

}  // namespace qdb
