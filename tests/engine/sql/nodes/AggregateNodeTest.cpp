// Aggregate nodes over the rows of a group: every operator over a group with nulls, an
// empty group and a group of nulls; DISTINCT; SUM of integers in 64 bits with its
// overflow; MIN and MAX of text ignoring case; the types, the errors, and binding only
// under a grouping operator.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/nodes/QDBExprNodeAggregated.h"
#include "engine/sql/nodes/QDBExprNodeField.h"
#include "tests/engine/sql/nodes/NodeValues.h"
#include "tests/engine/sql/nodes/doubles/TestAO.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// One value of a group's column: "null", an integer, a real (with a point) or text
// ('quoted').
TQDBVariant Cell(const std::string& Text, TQDBBaseFieldType IntegerType = bftSignedInt32) {
  TQDBVariant value(IntegerType);
  if (Text == "null") return value;
  if (Text.front() == '\'') {
    value.Clear(bftVarchar);
    value.SetAsAnsiString(Text.substr(1, Text.size() - 2));
  } else if (Text.find('.') != std::string::npos) {
    value.Clear(bftDouble);
    value.SetAsDouble(std::stod(Text));
  } else {
    value.SetAsInt64(std::stoll(Text));
    value.Cast(IntegerType);
  }
  return value;
}

// A result as the cases write it: "null", an integer, a real or 'text'.
std::string Describe(const TQDBVariant& Value) {
  if (Value.IsNull()) return "null";
  if (Value.IsStringDataType()) return "'" + Value.AsAnsiString() + "'";
  if (Value.DataType() == bftDouble) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", Value.AsDouble());
    return text;
  }
  return std::to_string(Value.AsInt64());
}

// A grouping operator double with one column X holding Values, one per row.
struct Group {
  explicit Group(const std::vector<std::string>& Values, TQDBBaseFieldType IntegerType = bftSignedInt32,
                 TQDBAdvancedFieldType ColumnType = aftInteger)
      : AO({{"t", "X", ColumnType, 10}}) {
    AO.Grouping = true;
    for (const std::string& text : Values) {
      std::vector<TQDBVariant> row;
      row.push_back(Cell(text, IntegerType));
      AO.AddRow(std::move(row));
    }
  }

  // An aggregate over X (COUNT(*) without it), bound to the operator.
  std::unique_ptr<TQDBExprNodeAggregated> Aggregate(TQDBDataOperator Op, bool Distinct = false) {
    auto node = Op == doCOUNTALL ? std::make_unique<TQDBExprNodeAggregated>(Op)
                                 : std::make_unique<TQDBExprNodeAggregated>(
                                       Op, Distinct, std::make_unique<TQDBExprNodeField>(nullptr, "X", ""));
    node->AssignAO(&AO, nullptr, nullptr);
    return node;
  }

  // Init, then Accumulate over every row.
  void Run(TQDBExprNodeAggregated& Node) {
    Node.Init();
    for (std::size_t row = 0; row < AO.RowCount(); ++row) {
      AO.SetRow(row);
      Node.Accumulate();
    }
  }

  std::string Result(TQDBDataOperator Op, bool Distinct = false) {
    auto node = Aggregate(Op, Distinct);
    Run(*node);
    return Describe(*node->GetDataValue());
  }

  TestAO AO;
};

TEST(AggregateNodeTest, EveryOperatorOverGroups) {
  struct Case {
    std::vector<std::string> Values;
    TQDBDataOperator Op;
    bool Distinct;
    std::string Expected;
  };
  const std::vector<std::string> withNull{"1", "null", "2"};
  const std::vector<std::string> repeats{"2", "1", "2", "null", "1"};
  const Case cases[] = {
      {withNull, doCOUNTALL, false, "3"},
      {withNull, doCOUNT, false, "2"},
      {withNull, doSUM, false, "3"},
      {withNull, doAVG, false, "1.50"},
      {withNull, doMIN, false, "1"},
      {withNull, doMAX, false, "2"},
      // An empty group: the counts are 0, the others null.
      {{}, doCOUNTALL, false, "0"},
      {{}, doCOUNT, false, "0"},
      {{}, doSUM, false, "null"},
      {{}, doAVG, false, "null"},
      {{}, doMIN, false, "null"},
      {{}, doMAX, false, "null"},
      // Nulls only.
      {{"null", "null"}, doCOUNTALL, false, "2"},
      {{"null", "null"}, doCOUNT, false, "0"},
      {{"null", "null"}, doSUM, false, "null"},
      {{"null", "null"}, doAVG, false, "null"},
      {{"null", "null"}, doMIN, false, "null"},
      // A null after the first value leaves MIN and MAX alone.
      {{"5", "null", "3"}, doMIN, false, "3"},
      {{"null", "5", "null"}, doMAX, false, "5"},
      // Reals and mixed widths.
      {{"1.5", "2.25"}, doSUM, false, "3.75"},
      {{"1.5", "2.25"}, doAVG, false, "1.88"},
      {{"1.5", "-2.25"}, doMIN, false, "-2.25"},
      // DISTINCT takes each non-null value once; MIN and MAX are unchanged by it.
      {repeats, doCOUNT, true, "2"},
      {repeats, doSUM, true, "3"},
      {repeats, doAVG, true, "1.50"},
      {repeats, doCOUNT, false, "4"},
      {repeats, doSUM, false, "6"},
      {repeats, doMIN, true, "1"},
      {repeats, doMAX, true, "2"},
      // Text: MIN and MAX ignore case and keep the first of equals; DISTINCT does not
      // ignore case (as grouping compares).
      {{"'b'", "'A'", "'a'"}, doMIN, false, "'A'"},
      {{"'a'", "'B'", "'b'"}, doMAX, false, "'B'"},
      {{"'a'", "'A'", "'a'", "null"}, doCOUNT, true, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(OperatorToText(c.Op) + (c.Distinct ? " DISTINCT" : "") + " over " + std::to_string(c.Values.size()) +
                 " rows, expecting " + c.Expected);
    Group group(c.Values);
    EXPECT_EQ(group.Result(c.Op, c.Distinct), c.Expected);
  }
}

TEST(AggregateNodeTest, SumOfIntegersAddsInSixtyFourBits) {
  // Each narrow type past its own range: the sum is a LARGEINT value.
  struct Case {
    TQDBBaseFieldType Type;
    std::vector<std::string> Values;
    std::string Expected;
  };
  const Case cases[] = {
      {bftSignedInt32, {"2147483647", "1"}, "2147483648"},
      {bftSignedInt32, {"-2147483648", "-1"}, "-2147483649"},
      {bftUnsignedInt8, {"200", "100"}, "300"},
      {bftSignedInt16, {"32767", "32767"}, "65534"},
      {bftUnsignedInt32, {"4294967295", "4294967295"}, "8589934590"},
      {bftSignedInt64, {"9223372036854775806", "1"}, "9223372036854775807"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Expected);
    Group group(c.Values, c.Type);
    auto sum = group.Aggregate(doSUM);
    group.Run(*sum);
    EXPECT_EQ(Describe(*sum->GetDataValue()), c.Expected);
    EXPECT_EQ(sum->GetDataValue()->DataType(), bftSignedInt64);
  }
  // Beyond 2^63 the platform's integer overflow is raised, in either direction.
  for (const std::vector<std::string>& values : {std::vector<std::string>{"9223372036854775807", "1"},
                                                 std::vector<std::string>{"-9223372036854775807", "-1", "-1"}}) {
    Group group(values, bftSignedInt64);
    auto sum = group.Aggregate(doSUM);
    EXPECT_THROW(group.Run(*sum), plat::EIntOverflow);
  }
}

TEST(AggregateNodeTest, InitStartsEachGroupAfresh) {
  Group group({"4", "4", "7"});
  for (TQDBDataOperator op : {doCOUNTALL, doCOUNT, doSUM, doAVG, doMIN, doMAX}) {
    SCOPED_TRACE(OperatorToText(op));
    auto node = group.Aggregate(op, true);
    group.Run(*node);
    node->Init();
    group.AO.SetRow(2);
    node->Accumulate();
    const std::string expected = op == doCOUNTALL || op == doCOUNT ? "1" : op == doAVG ? "7.00" : "7";
    EXPECT_EQ(Describe(*node->GetDataValue()), expected);
  }
}

TEST(AggregateNodeTest, CountAllTakesARowCountWithoutAScan) {
  Group group({"1"});
  auto countAll = group.Aggregate(doCOUNTALL);
  EXPECT_TRUE(countAll->IsAggregated());
  EXPECT_TRUE(countAll->IsAggregatedCountAll());
  EXPECT_FALSE(group.Aggregate(doCOUNT)->IsAggregatedCountAll());
  countAll->Init();
  countAll->SetCountAll(12);
  EXPECT_EQ(Describe(*countAll->GetDataValue()), "12");
  EXPECT_EQ(group.AO.Reads, 0);
}

TEST(AggregateNodeTest, TypesAndSizes) {
  struct Case {
    TQDBDataOperator Op;
    TQDBAdvancedFieldType Argument;
    TQDBAdvancedFieldType Expected;
    std::int32_t Size;
  };
  const Case cases[] = {
      {doSUM, aftInteger, aftLargeint, 0},     {doSUM, aftByte, aftLargeint, 0},
      {doSUM, aftSingle, aftSingle, 0},        {doSUM, aftDouble, aftDouble, 0},
      {doSUM, aftExtended, aftExtended, 0},    {doSUM, aftCurrency, aftCurrency, 0},
      {doAVG, aftInteger, aftDouble, 0},       {doMIN, aftString, aftString, 10},
      {doMAX, aftDate, aftDate, 10},           {doCOUNT, aftString, aftInteger, 0},
      {doCOUNTALL, aftUnknown, aftInteger, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(OperatorToText(c.Op));
    Group group({}, bftSignedInt32, c.Argument);
    auto node = group.Aggregate(c.Op);
    EXPECT_EQ(node->GetDataType(), c.Expected);
    EXPECT_EQ(node->GetDataSize(), c.Size);
  }
  TQDBExprNodeAggregated sumWithoutArgument(doSUM);
  EXPECT_EQ(sumWithoutArgument.GetDataType(), aftUnknown);
}

TEST(AggregateNodeTest, Errors) {
  Group text({"'a'"});
  EXPECT_QDB_ERROR(text.Result(doSUM), 30132, "Not numeric argument in numeric operator 'SUM' - Native error: 30132");
  EXPECT_QDB_ERROR(text.Result(doAVG), 30133, "Not numeric argument in numeric operator 'AVG' - Native error: 30133");
  EXPECT_QDB_ERROR(text.Result(doADD), 30134, "Unknown operator: '+' - Native error: 30134");
  // A null never reaches the type check.
  Group nulls({"null"});
  EXPECT_EQ(nulls.Result(doSUM), "null");
}

TEST(AggregateNodeTest, BindsOnlyUnderAGroupingOperator) {
  Group group({"1"});
  auto sum = group.Aggregate(doSUM);
  EXPECT_TRUE(sum->CanBeAssigned(&group.AO, nullptr, nullptr, true));
  EXPECT_TRUE(sum->CanBeUsedInGroupBy(""));
  group.AO.Grouping = false;
  EXPECT_FALSE(sum->CanBeAssigned(&group.AO, nullptr, nullptr, false));
  EXPECT_FALSE(sum->CanBeAssigned(nullptr, nullptr, nullptr, false));
  // Under a grouping operator the argument must still be one of its columns.
  group.AO.Grouping = true;
  TQDBExprNodeAggregated missing(doMAX, false, std::make_unique<TQDBExprNodeField>(nullptr, "Y", ""));
  EXPECT_FALSE(missing.CanBeAssigned(&group.AO, nullptr, nullptr, false));
}

}  // namespace
}  // namespace qdb::test
