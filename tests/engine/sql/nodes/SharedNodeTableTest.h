#pragma once
// A test suite over one NodeTable made once for the whole suite (filling it is the slow
// part): the suite's SetUpTestSuite sets Shared, each test reads it as t and leaves the
// cursor without filter or record bitmap. Suite names the deriving class so that each
// suite has a table of its own.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/expressions/QDBBaseExpression.h"
#include "engine/storage/search/QDBScanSearchCondition.h"
#include "engine/storage/search/QDBScanSearchConditionArray.h"
#include "engine/storage/tables/QDBTableData.h"
#include "tests/engine/sql/nodes/NodeTable.h"

namespace qdb::test {

template <class Suite>
class SharedNodeTableTest : public ::testing::Test {
protected:
  static void TearDownTestSuite() {
    delete Shared;
    Shared = nullptr;
  }
  void TearDown() override {
    t.Cursor->FFilterExpression = nullptr;
    t.Cursor->DisableRecordBitmap();
  }

  // The index conditions the planner makes of Filter, widened as it widens them: the
  // index name of each, then what Describe says of it.
  template <class DescribeCondition>
  std::vector<std::string> IndexConditions(TQDBBaseExpression& Filter, DescribeCondition Describe) {
    TQDBScanSearchConditionArray list;
    list.AddExpression(&Filter);
    list.CreateIndexScanConditionsFromExpressions(t.Cursor->GetTableData()->IndexManager()->IndexDefs(),
                                                  t.Cursor->SessionID());
    std::vector<std::string> conditions;
    for (std::int32_t i = 0; i < list.Count(); ++i) {
      const TQDBScanSearchCondition& c = list.Item(i);
      if (c.IndexID != -1) conditions.push_back(IndexName(c.IndexID) + " " + Describe(c));
    }
    return conditions;
  }

  static inline NodeTable* Shared = nullptr;
  NodeTable& t = *Shared;

private:
  // The name of the table's index with the object ID given, "?" for none.
  std::string IndexName(std::int32_t IndexID) {
    const TQDBIndexDefs& defs = t.Cursor->GetTableData()->IndexManager()->IndexDefs();
    for (std::int32_t i = 0; i < defs.Count(); ++i)
      if (defs.GetDef(i).ObjectID() == IndexID) return defs.GetDef(i).Name();
    return "?";
  }
};

}  // namespace qdb::test
