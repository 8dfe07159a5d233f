#pragma once
// TQDBQueryDataLink: ties a query to its master data source. A change of the master's
// whole record (a move, an open or a close) runs the query again with the master's
// values; a change of one field does not.

#include "platform/data/DataLink.h"

namespace qdb {

class TQDBQuery;

class TQDBQueryDataLink : public plat::TDataLink {
public:
  explicit TQDBQueryDataLink(TQDBQuery& Query) : FQuery(Query) {}

  TQDBQuery& GetDetailDataSet() const { return FQuery; }

protected:
  void ActiveChanged() override;
  void RecordChanged(const plat::TField* Field) override;
  void CheckBrowseMode() override;

private:
  TQDBQuery& FQuery;
};

}  // namespace qdb
