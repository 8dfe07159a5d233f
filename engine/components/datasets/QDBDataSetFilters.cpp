// The engine dataset's filters: the filter text and options, Filtered, the record
// filter event and the routine through which the cursor asks it.
#include <exception>

#include "engine/components/datasets/QDBDataSet.h"
#include "engine/foundation/memory/QDBException.h"
#include "platform/data/ApplicationExceptionHandler.h"
#include "platform/rtl/ScopeExit.h"

namespace qdb {

// Hands the cursor the filter text, its two options and the record event. SetFilterData,
// SetFiltered, SetOnFilterRecord and FindRecord all come through here, so the cursor gets its
// filters in one way only.
void TQDBDataSet::ActivateFilters() {
  TQDBCursor& cursor = Cursor(10269);
  if (!Filter().empty()) {
    const plat::TFilterOptions options = FilterOptions();
    // The second option is negative and therefore inverted: with foCaseInsensitive alone set, the
    // cursor receives true and true; adding foNoPartialCompare turns the last argument to false.
    cursor.ActivateFilters(Filter(), (options & plat::foCaseInsensitive) != 0,
                           (options & plat::foNoPartialCompare) == 0);
  } else {
    // An empty text can still go with a record event, so only the text filter is dropped before
    // the event is set below.
    cursor.DeactivateFilters();
  }
  cursor.FilterRecord = OnFilterRecord() ? &TQDBDataSet::FilterRecord : nullptr;
}

void TQDBDataSet::DeactivateFilters() { Cursor(10270).DeactivateFilters(); }

void TQDBDataSet::SetFilterData(const std::string& Text, plat::TFilterOptions Options) {
  if (Active()) {
    CheckBrowseMode();
    Cursor(10266);
  }
  const std::string previousText = Filter();
  const plat::TFilterOptions previousOptions = FilterOptions();
  plat::TDataSet::SetFilterText(Text);
  plat::TDataSet::SetFilterOptions(Options);
  // On a closed or unfiltered dataset the new settings are only stored.
  if (!Active() || !Filtered()) return;
  try {
    ActivateFilters();
  } catch (...) {
    // The cursor still filters by the previous text: the settings say so again.
    plat::TDataSet::SetFilterText(previousText);
    plat::TDataSet::SetFilterOptions(previousOptions);
    throw;
  }
  First();
}

void TQDBDataSet::SetFiltered(bool Value) {
  if (!Active()) {
    plat::TDataSet::SetFiltered(Value);
    return;
  }
  CheckBrowseMode();
  Cursor(10267);
  // The cursor changes before the stored flag, so if ActivateFilters throws, Filtered keeps its
  // old value.
  if (Value != Filtered()) {
    if (Value)
      ActivateFilters();
    else
      DeactivateFilters();
    plat::TDataSet::SetFiltered(Value);
  }
  // With the filter on, the current record may no longer pass, hence the move to the first one,
  // even if Value was already true.
  if (Value)
    First();
  else
    Refresh();
}

void TQDBDataSet::SetOnFilterRecord(TFilterRecordEvent Value) {
  if (!Active()) {
    plat::TDataSet::SetOnFilterRecord(std::move(Value));
    return;
  }
  Cursor(10275);
  CheckBrowseMode();
  // Must be read before the base setter replaces the handler.
  const bool hadHandler = static_cast<bool>(OnFilterRecord());
  plat::TDataSet::SetOnFilterRecord(std::move(Value));
  if (Filtered()) {
    // Also for one handler replacing another: the verdicts the cursor keeps of the
    // old handler must go.
    ActivateFilters();
    First();
  } else if (hadHandler != static_cast<bool>(OnFilterRecord())) {
    DeactivateFilters();
  }
}

void TQDBDataSet::InternalRefresh() {
  if (FHandle != nullptr && Active() && HasActiveRecordFilter()) FHandle->DisableRecordBitmap();
}

// A plain function pointer carries no object, so the dataset travels as the untyped argument,
// which must point to a TQDBDataSet.
bool TQDBDataSet::FilterRecord(std::uint8_t* Buffer, void* Dataset) {
  return static_cast<TQDBDataSet*>(Dataset)->InternalFilterRecord(Buffer);
}

bool TQDBDataSet::InternalFilterRecord(std::uint8_t* Buffer) {
  // FFindingRecord lets FindRecord consult the handler although Filtered is off; otherwise the
  // record passes unasked.
  if (!OnFilterRecord() || !(Filtered() || FFindingRecord)) return true;
  const TStateSave saved = SetTempState(plat::dsFilter);
  std::uint8_t* const previousBuffer = FFilterBuffer;
  const plat::TScopeExit restore([&] {
    FFilterBuffer = previousBuffer;
    RestoreState(saved);
  });
  // Together with the dsFilter state this makes GetStateRecordBuffer return the candidate record,
  // so the handler's field reads see it and not the active record.
  FFilterBuffer = Buffer;
  bool accept = true;
  try {
    OnFilterRecord()(*this, accept);
  } catch (const std::exception& error) {
    // The exception stops here and the cursor still gets an answer: true, unless the handler had
    // set accept to false before it threw.
    plat::HandleApplicationException(this, error);
  }
  return accept;
}

}  // namespace qdb
