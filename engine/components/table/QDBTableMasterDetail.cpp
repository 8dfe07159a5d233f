// Master-detail: the detail's range follows the master's current record, and a new
// detail record starts with the master's values.
#include <cstring>

#include "engine/components/table/QDBTable.h"
#include "engine/components/table/QDBTableKeyHeader.h"
#include "platform/data/DatabaseError.h"

namespace qdb {

// The link is a member of the table, so the callbacks, which hold a plain this pointer, do not
// outlive it.
TQDBTable::TQDBTable(plat::TComponent* AOwner) : TQDBDataSet(AOwner), FMasterLink(this) {
  FMasterLink.OnMasterChange = [this](plat::TMasterDataLink&) { MasterChanged(); };
  FMasterLink.OnMasterDisable = [this](plat::TMasterDataLink&) { MasterDisabled(); };
}

void TQDBTable::SetMasterSource(plat::TDataSource* Value) {
  // Checked before the link is set: in a ring of datasets, each change of a master would come back
  // to its origin.
  if (Value != nullptr && IsLinkedTo(Value)) plat::DatabaseError("Circular datalinks are not allowed", this);
  FMasterLink.SetDataSource(Value);
}

// Pairs master fields with index columns by position and uses one key for both bounds: master
// values 7 and 3 give the range from (7, 3) to (7, 3).
void TQDBTable::SetLinkRanges(const std::vector<plat::TField*>& MasterFields) {
  TQDBCursor& cursor = Cursor(10299);
  const TStateSave saved = SetTempState(plat::dsSetKey);
  try {
    std::uint8_t* buffer = ClearKeyBuffer(KeyBuffer(kRangeStartKey));
    SetEditedKeyBuffer(buffer);
    std::uint8_t* header = buffer + cursor.FKeyOffset;
    header[keyheader::kModified] = 1;
    for (std::size_t i = 0; i < MasterFields.size(); ++i)
      GetIndexField(static_cast<int>(i))->Assign(MasterFields[i]);
    keyheader::SetFieldCount(header, static_cast<std::int32_t>(MasterFields.size()));
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  // The range is the one key.
  std::memcpy(KeyBuffer(kRangeEndKey), KeyBuffer(kRangeStartKey), static_cast<std::size_t>(cursor.FKeyBufferSize));
}

// Sets the range on the cursor without moving to a record, unlike MasterChanged, which goes
// through ApplyRange and First.
void TQDBTable::CheckMasterRange() {
  if (!FMasterLink.Active() || FMasterLink.Fields().empty()) return;
  UpdateRange();
  SetCursorRange();
}

void TQDBTable::MasterChanged() {
  CheckBrowseMode();
  UpdateRange();
  ApplyRange();
}

void TQDBTable::DoOnNewRecord() {
  // The linked values are assigned before the base call, so whatever that call does for a new
  // record already finds them in place.
  if (FMasterLink.Active() && !FMasterLink.Fields().empty()) {
    const std::vector<plat::TField*>& master = FMasterLink.Fields();
    for (std::size_t i = 0; i < master.size(); ++i) GetIndexField(static_cast<int>(i))->Assign(master[i]);
  }
  TQDBDataSet::DoOnNewRecord();
  InitBlobDefaults();
}

}  // namespace qdb
