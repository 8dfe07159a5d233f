/*
 * Resolves the linked field names to fields of the master and tells a detail dataset's owner when
 * they change. ActiveChanged rebuilds FFields, and RecordChanged uses that list to pass on only
 * changes that matter. Neither runs a callback while the detail dataset is closed.
 */
#include "platform/data/MasterDataLink.h"

#include <algorithm>

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"

namespace plat {

void TMasterDataLink::SetFieldNames(const std::string& Value) {
  if (Value == FFieldNames) return;
  FFieldNames = Value;
  ActiveChanged();
}

void TMasterDataLink::ActiveChanged() {
  FFields.clear();
  if (Active()) {
    try {
      DataSet()->GetFieldList(FFields, FFieldNames);
    } catch (...) {
      // Drops fields gathered before the failure, so that RecordChanged does not act on part of
      // the list.
      FFields.clear();
      throw;
    }
  }
  if (!FDetailDataSet->Active()) return;
  if (Active() && !FFields.empty()) {
    if (OnMasterChange) OnMasterChange(*this);
  } else if (OnMasterDisable) {
    OnMasterDisable(*this);
  }
}

void TMasterDataLink::RecordChanged(const TField* Field) {
  if (DataSource()->State() == dsSetKey || !FDetailDataSet->Active() || FFields.empty()) return;
  // A null Field names no single field, so it skips this filter and counts as a change.
  if (Field && std::find(FFields.begin(), FFields.end(), Field) == FFields.end()) return;
  if (OnMasterChange) OnMasterChange(*this);
}

void TMasterDataLink::CheckBrowseMode() {
  if (FDetailDataSet->Active()) FDetailDataSet->CheckBrowseMode();
}

}  // namespace plat
