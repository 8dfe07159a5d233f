// The node protocol's base answers: construction, the type fold and size rule, the
// calls passed on to the children (and where a walk stops), the node roles an index
// condition can use, and the operators' texts.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/sql/nodes/QDBDataOperator.h"
#include "engine/sql/nodes/QDBExprNodeField.h"
#include "tests/engine/sql/nodes/NodeValues.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// A node that answers what it is told and logs the calls it gets.
class ProbeNode : public TQDBExprNode {
public:
  // The log is held by reference and shared between probes, so one list shows the order of calls
  // across siblings. It must outlive the nodes.
  ProbeNode(std::vector<std::string>& Log, std::string Name, bool Answer = true)
      : TQDBExprNode(false, false), FLog(Log), FName(std::move(Name)), FAnswer(Answer) {}

  TQDBVariant* GetDataValue() override { return &Value; }
  bool IsAggregated() override { return Record("IsAggregated"); }
  void Init() override { Record("Init"); }
  void Accumulate() override { Record("Accumulate"); }
  // Overridden only so that a forwarded call would show up in the log; the base node is expected
  // not to pass it on.
  void SetCountAll(std::int32_t) override { Record("SetCountAll"); }
  void AdjustConstantTypes() override { Record("AdjustConstantTypes"); }
  void AssignAO(TQDBAO*, TQDBAO*, TQDBCursor*) override { Record("AssignAO"); }
  void AssignCursor(TQDBCursor*, TQDBAO*, TQDBCursor*) override { Record("AssignCursor"); }
  void AssignCursorBuffer(std::uint8_t*, bool) override { Record("AssignCursorBuffer"); }
  bool CanBeAssigned(TQDBAO*, TQDBAO*, TQDBCursor*, bool) override { return Record("CanBeAssigned"); }
  bool CanBeUsedInGroupBy(const std::string&) override { return Record("CanBeUsedInGroupBy"); }
  void ReplacePseudonyms(const std::vector<TQDBSelectListItem>&) override { Record("ReplacePseudonyms"); }

private:
  // Writes the entry first and then gives the fixed answer. Overrides without a result drop the
  // answer.
  bool Record(const std::string& Call) {
    FLog.push_back(FName + "." + Call);
    return FAnswer;
  }

  std::vector<std::string>& FLog;
  std::string FName;
  bool FAnswer;
};

// A node of the base kind that evaluates nothing.
class PlainNode : public TQDBExprNode {
public:
  using TQDBExprNode::TQDBExprNode;
  // Value is never set here, so it stays null; these tests look at the base class's own behaviour.
  TQDBVariant* GetDataValue() override { return &Value; }
};

TEST(ExprNodeTest, EachConstructorSetsOperatorFlagsAndChildrenInOrder) {
  // Without an operator argument the node is doUNDEFINED. The two flags get opposite values, here
  // and in the next node, so that swapping them would be noticed.
  const PlainNode none(true, false);
  EXPECT_EQ(none.Operator, doUNDEFINED);
  EXPECT_TRUE(none.FCaseInsensitive);
  EXPECT_FALSE(none.FPartialKey);
  EXPECT_TRUE(none.Children.empty());
  EXPECT_TRUE(none.Value.IsNull());
  EXPECT_EQ(none.Value.DataType(), bftUnknown);

  const PlainNode op(doADD, false, true);
  EXPECT_EQ(op.Operator, doADD);
  EXPECT_FALSE(op.FCaseInsensitive);
  EXPECT_TRUE(op.FPartialKey);
  EXPECT_TRUE(op.Children.empty());

  const PlainNode one(doNOT, IntConst(1), false, false);
  ASSERT_EQ(one.Children.size(), 1u);
  EXPECT_EQ(one.Children[0]->GetDataValue()->AsInteger(), 1);

  // The operands 1, 2 and 3 differ, so a child stored out of order fails the loop below.
  const PlainNode three(doBETWEEN, IntConst(1), IntConst(2), IntConst(3), false, false);
  ASSERT_EQ(three.Children.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(three.Children[i]->GetDataValue()->AsInteger(), i + 1);
  const PlainNode two(doEQ, IntConst(1), IntConst(2), false, false);
  ASSERT_EQ(two.Children.size(), 2u);
  EXPECT_EQ(two.Children[1]->GetDataValue()->AsInteger(), 2);
}

struct TypeFoldCase {
  std::vector<TQDBBaseFieldType> Children;
  // An empty optional stands for the error, so one table holds both the types and the failures.
  std::optional<TQDBAdvancedFieldType> Expected;  // none: 30283
};

// Gives a real value for the types the fold combines; any other type, bftUnknown among them,
// becomes a null constant of that type.
NodePtr ValueOfType(TQDBBaseFieldType Type) {
  switch (Type) {
    case bftSignedInt32: return IntConst(7);
    case bftSignedInt64: return Int64Const(7);
    case bftDouble: return DoubleConst(1.5);
    case bftVarchar: return TextConst("ab");
    case bftWideVarchar: return WideConst(u"ab");
    case bftDate: return DateConst(40000);
    case bftLogical: return BoolConst(true);
    default: return NullConst(Type);
  }
}

TEST(ExprNodeTest, TypeFoldsTheChildrenLeftToRightInArithmeticForm) {
  const std::vector<TypeFoldCase> cases = {
      {{bftSignedInt32}, aftInteger},
      {{bftSignedInt32, bftSignedInt32}, aftInteger},
      {{bftSignedInt32, bftSignedInt64}, aftLargeint},
      {{bftSignedInt32, bftDouble}, aftDouble},
      {{bftDouble, bftSignedInt32, bftSignedInt64}, aftDouble},
      {{bftVarchar, bftVarchar}, aftString},
      {{bftVarchar, bftWideVarchar}, aftWideString},
      // A string with a date stays a string in arithmetic.
      {{bftVarchar, bftDate}, aftString},
      {{}, std::nullopt},
      {{bftUnknown}, std::nullopt},
      {{bftSignedInt32, bftUnknown}, std::nullopt},
  };
  for (const TypeFoldCase& c : cases) {
    // A new node for each case, because children are added to it and would otherwise pile up.
    PlainNode node(doADD, false, false);
    for (TQDBBaseFieldType type : c.Children) node.Children.push_back(ValueOfType(type));
    // Prints the child types with a failure, as the cases have no names.
    SCOPED_TRACE(::testing::PrintToString(c.Children));
    if (c.Expected)
      EXPECT_EQ(node.GetDataType(), *c.Expected);
    else
      EXPECT_QDB_ERROR(node.GetDataType(), 30283, "Cannot determine expression type - Native error: 30283");
  }
}

TEST(ExprNodeTest, SizeSumsTheChildrenOnlyForStringAdditionConcatenationAndCast) {
  struct Case {
    TQDBDataOperator Operator;
    // A function and not a ready list, because the nodes are held by unique pointers and cannot be
    // copied out of an initializer list.
    std::vector<NodePtr> (*Children)();
    std::int32_t Expected;
  };
  const auto texts = [] {
    std::vector<NodePtr> c;
    c.push_back(TextConst("ab"));
    c.push_back(TextConst("cde"));
    return c;
  };
  const auto mixedWidth = [] {
    std::vector<NodePtr> c;
    c.push_back(TextConst("ab"));
    c.push_back(WideConst(u"cde"));
    return c;
  };
  const auto numbers = [] {
    std::vector<NodePtr> c;
    c.push_back(IntConst(1));
    c.push_back(IntConst(2));
    return c;
  };
  // The plus sign turns a lambda without captures into the plain function pointer that Case
  // stores. The texts add up to 2 + 3 = 5; in the mixed pair the wide text counts 2 bytes a
  // character, so 2 + 6 = 8. Numbers give 0 even under doADD, and so does UPPER over texts.
  const Case cases[] = {
      {doADD, +texts, 5},   {doCONCAT, +texts, 5}, {doCAST, +texts, 5},
      {doCONCAT, +mixedWidth, 8}, {doUPPER, +texts, 0}, {doADD, +numbers, 0},
  };
  for (const Case& c : cases) {
    PlainNode node(c.Operator, false, false);
    node.Children = c.Children();
    EXPECT_EQ(node.GetDataSize(), c.Expected) << OperatorToText(c.Operator);
    EXPECT_EQ(node.GetPrecision(), 0);
  }
}

TEST(ExprNodeTest, PassesBindingAndAggregationCallsToEveryChildButNotTheRowCount) {
  std::vector<std::string> log;
  // Two children are enough to show the order: each call reaches a and then b before the next call
  // begins.
  PlainNode node(doADD, std::make_unique<ProbeNode>(log, "a"), std::make_unique<ProbeNode>(log, "b"), false, false);
  node.AdjustConstantTypes();
  node.Init();
  node.Accumulate();
  // Has no entry in the expected log; the base node keeps the row count to itself.
  node.SetCountAll(5);
  node.AssignAO(nullptr, nullptr, nullptr);
  node.AssignCursor(nullptr, nullptr, nullptr);
  node.AssignCursorBuffer(nullptr, false);
  node.ReplacePseudonyms({});
  EXPECT_EQ(log, (std::vector<std::string>{"a.AdjustConstantTypes", "b.AdjustConstantTypes", "a.Init", "b.Init",
                                           "a.Accumulate", "b.Accumulate", "a.AssignAO", "b.AssignAO",
                                           "a.AssignCursor", "b.AssignCursor", "a.AssignCursorBuffer",
                                           "b.AssignCursorBuffer", "a.ReplacePseudonyms", "b.ReplacePseudonyms"}));
}

TEST(ExprNodeTest, QuestionsStopAtTheDecidingChild) {
  std::vector<std::string> log;
  PlainNode node(doADD, false, false);
  node.Children.push_back(std::make_unique<ProbeNode>(log, "yes", true));
  node.Children.push_back(std::make_unique<ProbeNode>(log, "no", false));
  node.Children.push_back(std::make_unique<ProbeNode>(log, "last", true));
  // The two CanBe questions need every child to agree, so the second child's no ends the walk.
  // IsAggregated needs one yes and ends at the first child. "last" is therefore never asked and
  // has no entry.
  EXPECT_FALSE(node.CanBeAssigned(nullptr, nullptr, nullptr, false));
  EXPECT_FALSE(node.CanBeUsedInGroupBy("A"));
  EXPECT_TRUE(node.IsAggregated());
  EXPECT_EQ(log, (std::vector<std::string>{"yes.CanBeAssigned", "no.CanBeAssigned", "yes.CanBeUsedInGroupBy",
                                           "no.CanBeUsedInGroupBy", "yes.IsAggregated"}));

  log.clear();
  PlainNode sparse(doADD, false, false);
  // A missing child is passed over, and the walk goes on to the next one.
  sparse.Children.push_back(nullptr);
  sparse.Children.push_back(std::make_unique<ProbeNode>(log, "no", false));
  EXPECT_FALSE(sparse.IsAggregated());
  EXPECT_EQ(log, std::vector<std::string>{"no.IsAggregated"});
}

TEST(ExprNodeTest, LeafAnswersAndEmptyNodes) {
  PlainNode empty(doAND, false, false);
  // With no children nothing can object, so the CanBe questions give true, while IsAggregated
  // finds no child to say yes and gives false.
  EXPECT_TRUE(empty.CanBeAssigned(nullptr, nullptr, nullptr, true));
  EXPECT_TRUE(empty.CanBeUsedInGroupBy(""));
  EXPECT_FALSE(empty.IsAggregated());
  EXPECT_FALSE(empty.IsAggregatedCountAll());
  EXPECT_EQ(empty.GetSubqueryFieldValue(0), nullptr);
  EXPECT_FALSE(empty.IsJoinCondition(nullptr, nullptr));
}

TEST(ExprNodeTest, IndexRolesOfNodes) {
  // No cursor is bound; the role follows from the kind of node alone.
  TQDBExprNodeField inner(nullptr, "Code", "");
  EXPECT_TRUE(TQDBExprNode::CanUseNodeAsField(&inner));
  EXPECT_FALSE(TQDBExprNode::CanUseNodeAsConst(&inner));

  const auto constant = IntConst(1);
  EXPECT_FALSE(TQDBExprNode::CanUseNodeAsField(constant.get()));
  EXPECT_TRUE(TQDBExprNode::CanUseNodeAsConst(constant.get()));

  // UPPER and LOWER over a column still count as the column, as a case-insensitive index can
  // answer them. TRIM does not, and none of the three counts as a constant.
  for (TQDBDataOperator op : {doUPPER, doLOWER, doTRIM}) {
    PlainNode function(op, std::make_unique<TQDBExprNodeField>(nullptr, "Name", ""), false, false);
    EXPECT_EQ(TQDBExprNode::CanUseNodeAsField(&function), op != doTRIM) << OperatorToText(op);
    EXPECT_FALSE(TQDBExprNode::CanUseNodeAsConst(&function));
  }
  // The function alone is not enough: its operand has to be a column.
  PlainNode upperOfConst(doUPPER, TextConst("a"), false, false);
  EXPECT_FALSE(TQDBExprNode::CanUseNodeAsField(&upperOfConst));
  // Null is a permitted argument and has neither role.
  EXPECT_FALSE(TQDBExprNode::CanUseNodeAsField(nullptr));
  EXPECT_FALSE(TQDBExprNode::CanUseNodeAsConst(nullptr));
}

TEST(OperatorToTextTest, EveryOperatorHasItsText) {
  const std::vector<std::string> expected = {
      "unknown", "=",       "<>",      ">",   "<",        ">=",       "<=",          "NOT",     "AND",
      "OR",      "unknown", "unknown", "unknown", "unknown", "unknown", "LIKE",        "NOT LIKE", "IS NULL",
      "IS NOT NULL", "unknown", "unknown", "+",  "-",        "*",        "/",           "||",      "UPPER",
      "LOWER",   "TRIM",    "LTRIM",   "RTRIM",  "unknown",  "unknown",  "unknown",     "SUM",     "AVG",
      "MIN",     "MAX",     "COUNT",   "COUNT(*)"};
  // Fatal on purpose, since the loop below indexes this list for operators under 40.
  ASSERT_EQ(expected.size(), 40u);
  for (int op = 0; op < DataOperatorCount; ++op) {
    // Operators from 40 upward have no text of their own and must all answer "unknown".
    const std::string want = op < 40 ? expected[op] : "unknown";
    EXPECT_EQ(OperatorToText(static_cast<TQDBDataOperator>(op)), want) << op;
  }
  // Ties the count to the last enumerator: an operator added without raising DataOperatorCount
  // fails here instead of escaping the loop above.
  EXPECT_EQ(static_cast<int>(doSQRT), DataOperatorCount - 1);
}

}  // namespace
}  // namespace qdb::test
