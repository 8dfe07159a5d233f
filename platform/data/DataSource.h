#pragma once
// TDataSource: connects a dataset to the data links that follow it. It passes the
// dataset's events on to every link and tells them when the dataset's state changes.

#include <vector>

#include "platform/data/Component.h"
#include "platform/data/DataSetTypes.h"

namespace plat {

class TDataLink;
class TDataSet;
class TField;

class TDataSource : public TComponent {
public:
  explicit TDataSource(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  ~TDataSource() override;

  TDataSet* DataSet() const { return FDataSet; }
  // A dataset whose data source leads back here raises "Circular datalinks are not
  // allowed".
  void SetDataSet(TDataSet* Value);
  TDataSetState State() const { return FState; }
  // DataSet, through its data source and that one's dataset and so on, leads here.
  bool IsLinkedTo(const TDataSet* DataSet) const;

private:
  friend class TDataSet;
  friend class TDataLink;

  void DataEvent(TDataEvent Event, const TField* Field, int Distance);
  void UpdateState();
  void NotifyDataLinks(TDataEvent Event, const TField* Field, int Distance);

  TDataSet* FDataSet = nullptr;
  std::vector<TDataLink*> FDataLinks;
  TDataSetState FState = dsInactive;
};

}  // namespace plat
