/*
 * Turns the events of a data source into the virtual notices of a link. Link and source point at
 * each other, so SetDataSource and the destructor keep the source's FDataLinks in step with
 * FDataSource.
 */
#include "platform/data/DataLink.h"

#include <algorithm>

#include "platform/data/DataSource.h"

namespace plat {

TDataLink::~TDataLink() {
  if (FDataSource) {
    auto& links = FDataSource->FDataLinks;
    links.erase(std::find(links.begin(), links.end(), this));
  }
}

void TDataLink::SetDataSource(TDataSource* Value) {
  if (Value == FDataSource) return;
  if (FDataSource) {
    auto& links = FDataSource->FDataLinks;
    links.erase(std::find(links.begin(), links.end(), this));
  }
  FDataSource = Value;
  if (FDataSource) FDataSource->FDataLinks.push_back(this);
  UpdateActive();
}

TDataSet* TDataLink::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

// ActiveChanged comes only when the answer turns: a move from one open source to another does not
// send it.
void TDataLink::UpdateActive() {
  const bool active = FDataSource && FDataSource->State() != dsInactive;
  if (active == FActive) return;
  FActive = active;
  ActiveChanged();
}

void TDataLink::DataEvent(TDataEvent Event, const TField* Field, int Distance) {
  // Handled before the FActive test, as this event is what makes an inactive link active.
  if (Event == deUpdateState) return UpdateActive();
  if (!FActive) return;
  switch (Event) {
    case deFieldChange:
    case deRecordChange:
      RecordChanged(Field);
      break;
    case deDataSetChange:
      DataSetChanged();
      break;
    case deDataSetScroll:
      DataSetScrolled(Distance);
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    default:
      break;
  }
}

}  // namespace plat
