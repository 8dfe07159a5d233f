// The function nodes over column values: record buffers of the node tests' table
// (values linked to the buffer, nulls in its bitmap) and the rows of an operator
// double, with the types and sizes the columns declare.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/sql/nodes/QDBExprNodeArithmetic.h"
#include "engine/sql/nodes/QDBExprNodeCase.h"
#include "engine/sql/nodes/QDBExprNodeCast.h"
#include "engine/sql/nodes/QDBExprNodeStringFunction.h"
#include "tests/engine/sql/nodes/FunctionNodes.h"
#include "tests/engine/sql/nodes/NodeTable.h"
#include "tests/engine/sql/nodes/doubles/TestAO.h"

namespace qdb {
namespace {

using namespace qdb::test;
using Arith = TQDBExprNodeArithmetic;
using Str = TQDBExprNodeStringFunction;

// Evaluates function nodes over column values and compares their type, size and outcome with
// expected text. The first test builds one tree per case on a fresh table, evaluates it over a
// filled row, then rebinds the same tree to a row of nulls. The second binds two trees to one
// operator double and steps it through its rows. Both read results through ValueOf, so a raised
// error such as this one is compared like any value.
const std::string IntOverflow = "EIntOverflow: Integer overflow";

struct TRowCase {
  const char* Name;
  std::function<NodePtr(NodeTable&)> Build;
  // Name that TypeOf gives for the node; the type word inside Full comes from the value itself, so
  // the two are checked separately.
  std::string Type;
  std::int32_t Size;  // a column's size is its memory size: VARCHAR(10) takes 11 bytes
  std::string Full;  // over a row with every column set
  std::string Empty;  // over a row of nulls
};

TEST(FunctionNodesOverRows, ColumnValuesOfRecordBuffers) {
  const ItemRow full{.I = 2147483647, .B = 200, .D = 738000, .S = "Pear", .W = u"щи", .R = -2.25, .L = true};
  const ItemRow empty{};
  const auto field = [](NodeTable& t, const char* name) { return NodePtr(t.Field(name)); };
  const std::vector<TRowCase> cases = {
      {"I + 1", [&](NodeTable& t) { return Make<Arith>(doADD, field(t, "I"), IntConst(1)); }, "INTEGER", 0,
       IntOverflow, "null"},
      {"I + N", [&](NodeTable& t) { return Make<Arith>(doADD, field(t, "I"), field(t, "N")); }, "INTEGER", 0,
       "null", "null"},
      {"I - I", [&](NodeTable& t) { return Make<Arith>(doADD, field(t, "I"), Make<Arith>(doSUB, field(t, "I"))); },
       "INTEGER", 0, "INTEGER 0", "null"},
      {"B + B", [&](NodeTable& t) { return Make<Arith>(doADD, field(t, "B"), field(t, "B")); }, "BYTE", 0,
       IntOverflow, "null"},
      {"B - BYTE 201",
       [&](NodeTable& t) {
         // Subtraction is written as adding a negated child. 200 - 201 = -1 lies below the BYTE
         // range, as 200 + 200 = 400 lies above it, and both must raise instead of wrapping.
         return Make<Arith>(doADD, field(t, "B"), Make<Arith>(doSUB, TypedConst(bftUnsignedInt8, 201)));
       },
       "BYTE", 0, IntOverflow, "null"},
      {"B - BYTE 100",
       [&](NodeTable& t) {
         return Make<Arith>(doADD, field(t, "B"), Make<Arith>(doSUB, TypedConst(bftUnsignedInt8, 100)));
       },
       "BYTE", 0, "BYTE 100", "null"},
      {"D + 3000000000", [&](NodeTable& t) { return Make<Arith>(doADD, field(t, "D"), Int64Const(3000000000LL)); },
       "DATE", 0, IntOverflow, "null"},
      {"ABS(R)", [&](NodeTable& t) { return Make<Arith>(doABS, field(t, "R")); }, "FLOAT", 0, "FLOAT 2.25", "null"},
      {"SQRT(R)", [&](NodeTable& t) { return Make<Arith>(doSQRT, field(t, "R")); }, "FLOAT", 0,
       "EInvalidOp: Invalid floating point operation", IsNull},
      {"ROUND(R, 1)", [&](NodeTable& t) { return Make<Arith>(doROUND, field(t, "R"), IntConst(1)); }, "FLOAT", 0,
       "FLOAT -2.2000000000000002", IsNull},
      {"UPPER(S)", [&](NodeTable& t) { return Make<Str>(doUPPER, field(t, "S")); }, "STRING", 11, "STRING PEAR",
       "null"},
      {"SUBSTRING(S, 2, 2)",
       [&](NodeTable& t) { return Make<Str>(doSUBSTRING, field(t, "S"), IntConst(2), IntConst(2)); }, "STRING", 11,
       "STRING ea", "null"},
      {"LENGTH(W)", [&](NodeTable& t) { return Make<Str>(doLENGTH, field(t, "W")); }, "INTEGER", 0, "INTEGER 2",
       "INTEGER 0"},
      {"S || I", [&](NodeTable& t) { return Make<Str>(doCONCAT, field(t, "S"), field(t, "I")); }, "STRING", 22,
       "STRING Pear2147483647", "null"},
      {"CAST(I AS STRING)",
       [&](NodeTable& t) { return NodePtr(std::make_unique<TQDBExprNodeCast>(field(t, "I"), aftString, nullptr)); },
       "STRING", 11, "STRING 2147483647", "null"},
      {"CAST(S AS CHAR)",
       [&](NodeTable& t) { return NodePtr(std::make_unique<TQDBExprNodeCast>(field(t, "S"), aftChar, nullptr)); },
       "CHAR", 11, "CHAR Pear", "null"},
      {"COALESCE(N, I)",
       [&](NodeTable& t) { return NodePtr(TQDBExprNodeCase::CreateCoalesce(List(field(t, "N"), field(t, "I")))); },
       "INTEGER", 4, "INTEGER 2147483647", "null"},
  };
  for (const TRowCase& c : cases) {
    SCOPED_TRACE(c.Name);
    NodeTable t;
    t.Insert(full);
    NodePtr node = c.Build(t);
    EXPECT_EQ(TypeOf(*node), c.Type);
    EXPECT_EQ(node->GetDataSize(), c.Size);
    EXPECT_EQ(ValueOf(*node), c.Full);
    t.Insert(empty);
    // Moves the tree built over the full row to the buffer of the row just inserted. A value kept
    // from the first evaluation would show up as a wrong Empty.
    node->AssignCursorBuffer(t.Cursor->FCurrentRecordBuffer, false);
    EXPECT_EQ(ValueOf(*node), c.Empty);
  }
}

// Each tree is evaluated on all rows, so an error must not affect the row after it: the sum
// overflows in the second row and must give 7 in the third.
TEST(FunctionNodesOverRows, ColumnsOfAnOperator) {
  TestAO ao({{"t", "A", aftInteger, 4}, {"t", "B", aftInteger, 4}});
  ao.AddIntRow({7, 2});
  ao.AddIntRow({2147483647, 1});
  ao.AddIntRow({7, 0});
  NodePtr sum = Make<Arith>(doADD, std::make_unique<TQDBExprNodeField>(nullptr, "A", ""),
                            std::make_unique<TQDBExprNodeField>(nullptr, "B", ""));
  NodePtr quotient = Make<Arith>(doDIV, std::make_unique<TQDBExprNodeField>(nullptr, "A", ""),
                                 std::make_unique<TQDBExprNodeField>(nullptr, "B", ""));
  // The field nodes were made with a column name and no link to ao; this call hands the operator
  // to the tree, so it has to come before the first ValueOf.
  sum->AssignAO(&ao, nullptr, nullptr);
  quotient->AssignAO(&ao, nullptr, nullptr);
  // 7 / 2 gives 3 because the quotient of two INTEGER columns is an INTEGER without the fraction.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"INTEGER 9", "INTEGER 3"},
      {IntOverflow, "INTEGER 2147483647"},
      {"INTEGER 7", Error(30128, "Division error: Division by zero")},
  };
  for (std::size_t row = 0; row < expected.size(); ++row) {
    SCOPED_TRACE(row);
    ao.SetRow(row);
    EXPECT_EQ(ValueOf(*sum), expected[row].first);
    EXPECT_EQ(ValueOf(*quotient), expected[row].second);
  }
}

}  // namespace
}  // namespace qdb
