/*
 * Keeps a data source in step with its dataset and passes events on to the links. A new dataset
 * and deUpdateState both lead to UpdateState, which compares against the stored FState and
 * notifies only on a difference. Other events go straight to the links, but not while FState is
 * dsInactive.
 */
#include "platform/data/DataSource.h"

#include <algorithm>
#include <exception>

#include "platform/data/ApplicationExceptionHandler.h"
#include "platform/data/DataLink.h"
#include "platform/data/DataSet.h"
#include "platform/data/DatabaseError.h"

namespace plat {

TDataSource::~TDataSource() {
  // The links hear that the dataset goes; what their handlers raise cannot leave a
  // destructor and goes to the application's handler.
  const auto release = [this](const auto& Step) {
    // Each step has its own try, so one failing handler does not keep the remaining links from
    // being released.
    try {
      Step();
    } catch (const std::exception& error) {
      HandleApplicationException(this, error);
    }
  };
  release([this] { SetDataSet(nullptr); });
  // Takes the last link anew each round, so the loop relies on SetDataSource(nullptr) removing it
  // from FDataLinks.
  while (!FDataLinks.empty()) {
    TDataLink* link = FDataLinks.back();
    release([link] { link->SetDataSource(nullptr); });
  }
}

void TDataSource::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  // Checked before anything changes, so a refusal leaves the old connection in place; nullptr
  // passes, as its chain is empty.
  if (IsLinkedTo(Value)) DatabaseError("Circular datalinks are not allowed", this);
  if (FDataSet) {
    auto& sources = FDataSet->FDataSources;
    sources.erase(std::find(sources.begin(), sources.end(), this));
  }
  FDataSet = Value;
  if (FDataSet) FDataSet->FDataSources.push_back(this);
  // Moving between two datasets in the same state, say both dsBrowse, sends the links nothing from
  // here.
  UpdateState();
}

bool TDataSource::IsLinkedTo(const TDataSet* DataSet) const {
  while (DataSet) {
    const TDataSource* source = DataSet->GetDataSource();
    if (!source) break;
    if (source == this) return true;
    DataSet = source->DataSet();
  }
  return false;
}

void TDataSource::UpdateState() {
  const TDataSetState state = FDataSet ? FDataSet->State() : dsInactive;
  if (state == FState) return;
  // Stored before the links are told, so a handler that asks State() gets the new value.
  FState = state;
  NotifyDataLinks(deUpdateState, nullptr, 0);
}

void TDataSource::DataEvent(TDataEvent Event, const TField* Field, int Distance) {
  if (Event == deUpdateState)
    UpdateState();
  else if (FState != dsInactive)
    NotifyDataLinks(Event, Field, Distance);
}

void TDataSource::NotifyDataLinks(TDataEvent Event, const TField* Field, int Distance) {
  // A link may leave the source while it handles the event.
  for (TDataLink* link : std::vector<TDataLink*>(FDataLinks))
    if (std::find(FDataLinks.begin(), FDataLinks.end(), link) != FDataLinks.end()) link->DataEvent(Event, Field, Distance);
}

}  // namespace plat
