// What the query does before it needs the SQL layer, which this program does not link:
// its data source, and the error of a prepare with no processor factory registered.

#include <gtest/gtest.h>

#include "engine/components/query/QDBQuery.h"
#include "platform/data/DataSource.h"
#include "platform/data/DatabaseError.h"
#include "tests/engine/components/EngineFixture.h"
#include "tests/support/ErrorMessage.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

class QueryWithoutSQLTest : public EngineTest {};

TEST_F(QueryWithoutSQLTest, ADataSourceLeadingBackToTheQueryIsRefused) {
  TQDBQuery query;
  query.SetName("Q1");
  TQDBQuery master;
  plat::TDataSource own, masters;
  own.SetDataSet(&query);
  masters.SetDataSet(&master);
  EXPECT_EQ(MessageOf<plat::EDatabaseError>([&] { query.SetDataSource(&own); }),
            "Q1: Circular datalinks are not allowed");
  query.SetDataSource(&masters);
  EXPECT_EQ(MessageOf<plat::EDatabaseError>([&] { master.SetDataSource(&own); }),
            "Circular datalinks are not allowed");
  EXPECT_EQ(query.DataSource(), &masters);
  EXPECT_EQ(&query.GetDataSource()->DataSet()->Fields(), &master.Fields());
}

TEST_F(QueryWithoutSQLTest, PreparingNeedsTheSQLLayer) {
  TQDBQuery query;
  query.SetDatabaseName("MEMORY");
  query.SQL().SetText("CREATE TABLE t (a INTEGER)");
  EXPECT_QDB_ERROR(query.Prepare(), 30608, "SQL is not available: no SQL layer is registered - Native error: 30608");
  EXPECT_FALSE(query.Prepared());
  EXPECT_EQ(query.DBFlags(), 0);
}

}  // namespace
}  // namespace qdb::test
