#pragma once
// TMasterDataLink: ties a detail dataset to the fields of its master. OnMasterChange
// runs when the master opens with the linked fields, scrolls, or changes one of the
// linked fields (not while it edits a key); OnMasterDisable when the master closes
// or the link loses its fields.

#include <functional>
#include <string>
#include <vector>

#include "platform/data/DataLink.h"

namespace plat {

class TMasterDataLink : public TDataLink {
public:
  using TNotifyEvent = std::function<void(TMasterDataLink& Sender)>;

  explicit TMasterDataLink(TDataSet* DetailDataSet) : FDetailDataSet(DetailDataSet) {}

  // The master's ";"-separated field names.
  const std::string& FieldNames() const { return FFieldNames; }
  void SetFieldNames(const std::string& Value);
  // The master's fields of those names while the master is open.
  const std::vector<TField*>& Fields() const { return FFields; }

  TNotifyEvent OnMasterChange;
  TNotifyEvent OnMasterDisable;

protected:
  void ActiveChanged() override;
  void RecordChanged(const TField* Field) override;
  void CheckBrowseMode() override;

private:
  TDataSet* FDetailDataSet;
  std::string FFieldNames;
  std::vector<TField*> FFields;
};

}  // namespace plat
