#pragma once
// TDataLink: follows the dataset of a data source. Descendants override the notices
// they care about: ActiveChanged (the dataset opened or closed), RecordChanged (a
// field, or with nullptr the whole record, changed), DataSetChanged, DataSetScrolled
// (by default both count as a change of the whole record) and CheckBrowseMode (the
// dataset is about to leave an edit).

#include "platform/data/DataSetTypes.h"

namespace plat {

class TDataSet;
class TDataSource;
class TField;

class TDataLink {
public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* Value);
  // The data source has an open dataset.
  bool Active() const { return FActive; }
  TDataSet* DataSet() const;

protected:
  virtual void ActiveChanged() {}
  virtual void RecordChanged(const TField*) {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int) { DataSetChanged(); }
  virtual void CheckBrowseMode() {}

private:
  friend class TDataSource;

  void DataEvent(TDataEvent Event, const TField* Field, int Distance);
  void UpdateActive();

  TDataSource* FDataSource = nullptr;
  bool FActive = false;
};

}  // namespace plat
