// The provider's statement of any engine dataset, run through a query of its own: the
// dataset layer lies below the query, so this operation lives beside it.
#include "engine/components/datasets/QDBDataSet.h"
#include "engine/components/query/QDBQuery.h"

namespace qdb {

std::int32_t TQDBDataSet::PSExecuteStatement(const std::string& ASQL, const plat::TParams& AParams) {
  TQDBQuery query;
  query.SetDatabaseName(FDatabaseName);
  query.SetSessionName(FSessionName);
  query.SetInMemory(FInMemory);
  query.SQL().SetText(ASQL);
  query.Params().Assign(AParams);
  query.ExecSQL();
  return query.RowsAffected();
}

}  // namespace qdb
