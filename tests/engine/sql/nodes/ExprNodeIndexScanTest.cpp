// Comparisons and IS [NOT] NULL offered to the real search planner over 10,000 records
// of a MEMORY table with B-tree indexes on INTEGER, BYTE, DATE and text columns: which
// index conditions a filter yields, and that the planner's view equals a test of every
// record with the same tree. Constants an index key cannot hold exactly give no condition.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/nodes/QDBExprNodeBoolean.h"
#include "engine/sql/nodes/QDBExprNodeComparison.h"
#include "engine/sql/nodes/QDBExprNodeStringFunction.h"
#include "engine/storage/tables/QDBTableData.h"
#include "tests/engine/sql/nodes/NodeTable.h"
#include "tests/engine/sql/nodes/SharedNodeTableTest.h"
#include "tests/engine/sql/nodes/NodeValues.h"
#include "tests/engine/sql/nodes/doubles/NodeExpression.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// Builds one shared table of generated records and runs a single list of filter cases through two
// tests. The first lists the index conditions a case's tree yields; the second reads the table
// through the filtered cursor and compares the record IDs with those from an unfiltered reader.
// Each case carries a factory instead of a tree, because every use binds a new tree to a cursor of
// its own. The cursor is shared too, so a filter has to be detached before its tree goes out of
// scope. The last two tests call the nodes directly with index definitions made by hand.
constexpr std::int32_t kRecords = 10000;
// Day number of the earliest D; the generated dates run from 730000 to 730499.
constexpr std::int32_t kFirstDay = 730000;

void AddItemIndexes(TQDBIndexDefs& indexes) {
  AddIndexDef(indexes, "idxI", {"I"});
  AddIndexDef(indexes, "idxIdown", {"I"}).GetColumn(0).Descending = true;
  AddIndexDef(indexes, "idxB", {"B"});
  AddIndexDef(indexes, "idxD", {"D"});
  AddIndexDef(indexes, "idxS", {"S"});
  AddIndexDef(indexes, "idxSci", {"S"}).GetColumn(0).CaseInsensitive = true;
  AddIndexDef(indexes, "idxN", {"N"});
  AddIndexDef(indexes, "idxBI", {"B", "I"});
}

ItemRow GeneratedRow(std::int32_t i) {
  ItemRow row;
  // 7919 shares no factor with 10000, so the remainders are a permutation and each value from
  // -5000 to 4999 occurs once. Record 0 gets -5000 and record 1 gets 2919; I >= 4990 therefore
  // holds for exactly ten records.
  row.I = static_cast<std::int32_t>((std::int64_t{i} * 7919) % kRecords) - kRecords / 2;
  row.B = static_cast<std::uint8_t>(i % 256);
  row.D = kFirstDay + i % 500;
  // Both spellings of a text occur: record 5 holds "abc5" and record 102 holds "ABC5", since 102 %
  // 97 is 5 and 102 is a multiple of 3. A case-sensitive comparison and one through UPPER thus
  // select different records.
  row.S = (i % 3 == 0 ? "ABC" : "abc") + std::to_string(i % 97);
  // Multiples of 7 leave N null, which gives the IS NULL and IS NOT NULL cases records on both
  // sides.
  if (i % 7 != 0) row.N = i % 50;
  return row;
}

using TreeMaker = std::function<NodePtr(NodeTable&)>;

class ExprNodeIndexScanTest : public SharedNodeTableTest<ExprNodeIndexScanTest> {
protected:
  // The records are inserted once for the whole suite, so tests must leave the table's contents as
  // they found them.
  static void SetUpTestSuite() {
    TQDBIndexDefs indexes;
    AddItemIndexes(indexes);
    Shared = new NodeTable(indexes);
    for (std::int32_t i = 0; i < kRecords; ++i) Shared->Insert(GeneratedRow(i));
  }
  // The index conditions the filter yields, widened as the planner widens them: the
  // index name, the search condition and the key field count of each.
  std::vector<std::string> Conditions(const TreeMaker& Make) {
    NodeExpression filter(Make(t));
    filter.AssignCursor(t.Cursor.get(), nullptr, nullptr);
    return IndexConditions(filter, [](const TQDBScanSearchCondition& c) {
      return std::to_string(c.Condition) + " " + std::to_string(c.KeyFieldCount);
    });
  }
  // The planner's view through the filter equals the tree tested on every record.
  void ExpectSameRows(const TreeMaker& Make) {
    std::vector<TQDBPageItemID> expected;
    {
      // A second cursor does the reference pass, without any filter, so the planner has no part in
      // the expected list.
      auto reader = t.Engine.OpenTable(*t.Session, "Items");
      NodeExpression test(Make(t));
      test.AssignCursor(reader.get(), nullptr, nullptr);
      reader->InternalFirst();
      while (reader->GetRecordBuffer(grmNext) == grrOK) {
        // The tree reads its columns from this buffer, so it has to be handed over again for each
        // record before the result is asked for.
        test.AssignCursorBuffer(reader->FCurrentRecordBuffer, false);
        if (test.GetResult()) expected.push_back(reader->CurrentRecordID);
      }
      reader->CloseTable();
    }
    // A second tree is made because the first was bound to the reader, which is closed by now.
    NodeExpression filter(Make(t));
    filter.AssignCursor(t.Cursor.get(), nullptr, nullptr);
    // The cursor holds a plain pointer to this local object; it must be cleared before the
    // function returns.
    t.Cursor->FFilterExpression = &filter;
    // Dropped before the first read so that no bitmap of an earlier case decides which records are
    // seen.
    t.Cursor->DisableRecordBitmap();
    std::vector<TQDBPageItemID> seen;
    t.Cursor->InternalFirst();
    while (t.Cursor->GetRecordBuffer(grmNext) == grrOK) seen.push_back(t.Cursor->CurrentRecordID);
    // Detached ahead of the checks, so a mismatch still leaves the shared cursor without a filter
    // for the next case.
    t.Cursor->FFilterExpression = nullptr;
    t.Cursor->DisableRecordBitmap();
    // Vectors compare element by element, so the view must also deliver the records in the
    // reader's order, without duplicates.
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(filter.ExtractedCount(), 0u);
  }

};

// Takes ownership of both operands. Three-valued logic is the default; only the last null case
// turns it off, and that is what makes a comparison with null yield a condition.
NodePtr Compare(TQDBDataOperator Op, NodePtr Left, NodePtr Right, bool ThreeValued = true) {
  return std::make_unique<TQDBExprNodeComparison>(Op, std::move(Left), std::move(Right), ThreeValued, false, false);
}
NodePtr Field(NodeTable& T, const char* Name) {
  auto field = T.Field(Name);
  // Forces a case-sensitive column, so the plain text case is offered idxS and not idxSci.
  field->FCaseInsensitive = false;
  return field;
}
// Day and time of day are given apart: kFirstDay + 3 with 1000 is one second into that day, which
// a date key has no room for.
NodePtr DateTimeConst(std::int32_t Day, std::int32_t Milliseconds) {
  return MakeConst(bftDateTime, [&](TQDBVariant& v) { v.SetAsQDBDateTime({Day, Milliseconds}); });
}
// The column inside stays case-sensitive, so the choice of idxSci in these cases comes from UPPER
// alone.
NodePtr Upper(NodeTable& T, const char* Name) {
  return std::make_unique<TQDBExprNodeStringFunction>(doUPPER, Field(T, Name), false, false);
}

struct ScanCase {
  const char* Name;
  // Called anew for each use, since a tree is owned by the expression that holds it.
  TreeMaker Make;
  // Order counts, as the whole vector is compared. An empty list means that no index may be used
  // and the filter must test the records itself.
  std::vector<std::string> Conditions;  // "index searchcondition keyfields"
};

// Search conditions: 1 equal, 2 lower, 3 greater, 4 lower or equal, 5 greater or equal.
const std::vector<ScanCase>& Cases() {
  // Built on the first call and shared by both tests. On the descending index a range turns round:
  // I >= 4990 is "idxI 5 1" but "idxIdown 4 1", while equality stays 1 on both.
  static const std::vector<ScanCase> cases = {
      {"equality", [](NodeTable& T) { return Compare(doEQ, Field(T, "I"), IntConst(5)); }, {"idxI 1 1", "idxIdown 1 1"}},
      {"mirrored constant", [](NodeTable& T) { return Compare(doGT, IntConst(5), Field(T, "I")); },
       {"idxI 2 1", "idxIdown 3 1"}},
      {"greater or equal", [](NodeTable& T) { return Compare(doGE, Field(T, "I"), IntConst(4990)); },
       {"idxI 5 1", "idxIdown 4 1"}},
      {"not equal", [](NodeTable& T) { return Compare(doNE, Field(T, "I"), IntConst(5)); }, {}},
      {"byte", [](NodeTable& T) { return Compare(doEQ, Field(T, "B"), IntConst(44)); }, {"idxB 1 1", "idxBI 1 1"}},
      {"date", [](NodeTable& T) { return Compare(doLE, Field(T, "D"), DateConst(kFirstDay + 3)); }, {"idxD 4 1"}},
      {"text", [](NodeTable& T) { return Compare(doEQ, Field(T, "S"), TextConst("abc5")); }, {"idxS 1 1"}},
      {"upper of a column with an upper-case constant",
       [](NodeTable& T) { return Compare(doEQ, Upper(T, "S"), TextConst("ABC5")); }, {"idxSci 1 1"}},
      {"upper of a column with a lower-case letter",
       [](NodeTable& T) { return Compare(doEQ, Upper(T, "S"), TextConst("ABc5")); }, {}},
      {"constant longer than the column",
       [](NodeTable& T) { return Compare(doLT, Field(T, "S"), TextConst("abcdefghijk")); }, {}},
      {"real that an integer key holds", [](NodeTable& T) { return Compare(doGE, Field(T, "I"), DoubleConst(4990.0)); },
       {"idxI 5 1", "idxIdown 4 1"}},
      {"two columns", [](NodeTable& T) {
         auto both = std::make_unique<TQDBExprNodeBoolean>(doAND, Compare(doEQ, Field(T, "B"), IntConst(3)),
                                                           Compare(doEQ, Field(T, "I"), IntConst(-4997)), false, false);
         return NodePtr(std::move(both));
       },
       {"idxB 1 1", "idxBI 1 2", "idxI 1 1", "idxIdown 1 1"}},
      {"is null", [](NodeTable& T) { return NodePtr(std::make_unique<TQDBExprNodeBoolean>(doISNULL, Field(T, "N"), false, false)); },
       {"idxN 1 1"}},
      {"is not null",
       [](NodeTable& T) { return NodePtr(std::make_unique<TQDBExprNodeBoolean>(doISNOTNULL, Field(T, "N"), false, false)); },
       {"idxN 3 1"}},
      // Constants that an index key would change: no condition, the filter decides.
      {"beyond the integer range", [](NodeTable& T) { return Compare(doLT, Field(T, "I"), Int64Const(3000000000)); }, {}},
      {"beyond the byte range", [](NodeTable& T) { return Compare(doLT, Field(T, "B"), IntConst(300)); }, {}},
      {"a fraction", [](NodeTable& T) { return Compare(doLE, Field(T, "I"), DoubleConst(3.5)); }, {}},
      {"a time of day against a date", [](NodeTable& T) { return Compare(doGT, Field(T, "D"), DateTimeConst(kFirstDay + 3, 1000)); },
       {}},
      {"text against an integer", [](NodeTable& T) { return Compare(doLT, Field(T, "I"), TextConst("5")); }, {}},
      {"null under three-valued logic",
       [](NodeTable& T) { return Compare(doEQ, Field(T, "N"), NullConst(bftSignedInt32)); }, {}},
      {"null without three-valued logic",
       [](NodeTable& T) { return Compare(doEQ, Field(T, "N"), NullConst(bftSignedInt32), false); }, {"idxN 1 1"}},
  };
  return cases;
}

TEST_F(ExprNodeIndexScanTest, ConditionsOfEachFilter) {
  for (const ScanCase& c : Cases()) EXPECT_EQ(Conditions(c.Make), c.Conditions) << c.Name;
}

TEST_F(ExprNodeIndexScanTest, ThePlannersViewEqualsATestOfEveryRecord) {
  for (const ScanCase& c : Cases()) {
    // ExpectSameRows does not know the case, so the trace puts its name on a failure.
    SCOPED_TRACE(c.Name);
    ExpectSameRows(c.Make);
  }
}

TEST_F(ExprNodeIndexScanTest, AnotherSessionsTemporaryIndexIsNotOffered) {
  TQDBIndexDef temporary;
  temporary.SetColumnCount(1);
  temporary.GetColumn(0).FieldName = "I";
  temporary.SetTemporary(true);
  // One more than the cursor's own number is certain to belong to a different session.
  temporary.SetSessionID(t.Cursor->SessionID() + 1);
  // Both node kinds are asked, as a comparison and an IS NULL test each have to respect the owner
  // of a temporary index.
  auto comparison = Compare(doEQ, Field(t, "I"), IntConst(5));
  auto isNull = std::make_unique<TQDBExprNodeBoolean>(doISNULL, Field(t, "I"), false, false);
  EXPECT_FALSE(comparison->CanUseIndex(0, scNone, temporary, t.Cursor->SessionID()));
  EXPECT_FALSE(isNull->CanUseIndex(0, scNone, temporary, t.Cursor->SessionID()));
  // Only the session number changes here, so the acceptance below shows that the refusals above
  // came from the owner and not from the column or the node.
  temporary.SetSessionID(t.Cursor->SessionID());
  EXPECT_TRUE(comparison->CanUseIndex(0, scNone, temporary, t.Cursor->SessionID()));
  EXPECT_TRUE(isNull->CanUseIndex(0, scNone, temporary, t.Cursor->SessionID()));
}

TEST_F(ExprNodeIndexScanTest, ScanConditionErrors) {
  TQDBIndexDef index;
  index.SetColumnCount(1);
  index.GetColumn(0).FieldName = "I";
  // Its column count is never set, so there is no key field to search on.
  TQDBIndexDef noColumns;
  TQDBScanSearchConditionArray list;

  // Two columns leave nothing to serve as the search value.
  auto noConstant = Compare(doEQ, Field(t, "I"), Field(t, "B"));
  EXPECT_QDB_ERROR(noConstant->AddAsIndexScanCondition(list, index, nullptr), 20055,
                   "Pointer is nil - Native error: 20055");
  auto unbound = Compare(doEQ, std::make_unique<TQDBExprNodeField>(nullptr, "I", ""), IntConst(1));
  EXPECT_QDB_ERROR(unbound->AddAsIndexScanCondition(list, index, nullptr), 20054,
                   "Pointer is nil - Native error: 20054");
  // The comparison itself is in order, which leaves the index as the only cause of the error.
  auto bound = Compare(doEQ, Field(t, "I"), IntConst(1));
  EXPECT_QDB_ERROR(bound->AddAsIndexScanCondition(list, noColumns, nullptr), 20057,
                   "Invalid index for search - Native error: 20057");

  // IS NULL needs no constant operand, so it has two failures to check where the comparison has
  // three.
  TQDBExprNodeBoolean unboundIsNull(doISNULL, std::make_unique<TQDBExprNodeField>(nullptr, "I", ""), false, false);
  EXPECT_QDB_ERROR(unboundIsNull.AddAsIndexScanCondition(list, index, nullptr), 20254,
                   "Pointer is nil - Native error: 20254");
  TQDBExprNodeBoolean isNull(doISNULL, Field(t, "I"), false, false);
  EXPECT_QDB_ERROR(isNull.AddAsIndexScanCondition(list, noColumns, nullptr), 20255,
                   "Invalid index for search - Native error: 20255");
  // All the calls above shared this list; a failing one must raise before it adds anything.
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace qdb::test
