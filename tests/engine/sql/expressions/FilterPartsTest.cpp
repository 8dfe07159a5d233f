// Pushing the parts of a condition down to the operators that can evaluate them, and
// taking join conditions out, on stub operators and stub conditions.

#include <gtest/gtest.h>

#include "engine/sql/nodes/QDBExprNodeBoolean.h"
#include "tests/engine/sql/expressions/doubles/StubOperators.h"
#include "tests/engine/sql/nodes/doubles/TestAO.h"

namespace qdb::test {
namespace {

using Log = std::vector<std::string>;

// Starts from an AND with no children and moves the parts in, so the node owns them and may have
// any number of children, one included.
TQDBExprNode::TNodePtr AndOf(std::vector<TQDBExprNode::TNodePtr> Parts) {
  auto node = std::make_unique<TQDBExprNodeBoolean>(doAND, true, false, std::string());
  for (auto& part : Parts) node->Children.push_back(std::move(part));
  return node;
}

// The fold over the comma operator runs from left to right, so the children keep the order of the
// arguments, which the expected texts rely on. An initializer list would have to copy the nodes
// instead of moving them.
template <class... Parts>
TQDBExprNode::TNodePtr And(Parts... parts) {
  std::vector<TQDBExprNode::TNodePtr> list;
  (list.push_back(std::move(parts)), ...);
  return AndOf(std::move(list));
}

// To holds the operators that can evaluate the condition, and an empty set means that none can.
// Join marks it as a join condition for ExtractJoinConditions.
TQDBExprNode::TNodePtr Stub(const char* Name, std::set<const TQDBAO*> To, bool Join = false) {
  return std::make_unique<StubCondition>(Name, std::move(To), Join);
}

// A join over two tables whose operators write to one log, which shows who was given what and in
// which order. The member order matters: Calls must exist before the operators that are built with
// it, and A and B come before the join that takes their addresses.
struct JoinOfTwo {
  explicit JoinOfTwo(bool Outer) : A("A", Calls), B("B", Calls), Join("Join", Calls, &A, &B, Outer) {}
  Log Calls;
  StubAO A;
  StubAO B;
  StubAO Join;
};

TEST(FilterParts, EachPartGoesToTheLowestOperatorThatCanTakeIt) {
  JoinOfTwo ops(false);
  TQDBExpression where(And(Stub("A.x=1", {&ops.A, &ops.Join}), Stub("B.y=2", {&ops.B, &ops.Join}),
                           Stub("A.x=B.y", {&ops.Join})));
  where.ApplyFilterParts(&ops.Join, nullptr, nullptr, true, false);
  // The join could evaluate all three parts, but the first two go further down to the tables. Only
  // A.x=B.y, which needs both sides, stays with the join.
  EXPECT_EQ(ops.Calls, (Log{"A: A.x=1", "B: B.y=2", "Join: A.x=B.y"}));
  EXPECT_TRUE(where.IsEmpty());
  EXPECT_EQ(where.Root(), nullptr);
}

TEST(FilterParts, NothingIsPushedBelowAnOuterJoin) {
  JoinOfTwo ops(true);
  TQDBExpression where(And(Stub("A.x=1", {&ops.A, &ops.Join}), Stub("B.y=2", {&ops.B, &ops.Join}),
                           Stub("A.x=B.y", {&ops.Join})));
  where.ApplyFilterParts(&ops.Join, nullptr, nullptr, true, false);
  // The same condition over an outer join arrives whole, in one call. Filtering an input first
  // could turn a matched row into an unmatched one that the join fills with nulls, and so change
  // the result.
  EXPECT_EQ(ops.Calls, (Log{"Join: AND(A.x=1, B.y=2, A.x=B.y)"}));
  EXPECT_TRUE(where.IsEmpty());
}

TEST(FilterParts, ABareConditionOfTheRightTableGoesToIt) {
  JoinOfTwo ops(false);
  // The root is a single condition and no AND, so it has to be offered down the tree as it is.
  TQDBExpression where(Stub("B.flag", {&ops.B, &ops.Join}));
  where.ApplyFilterParts(&ops.Join, nullptr, nullptr, true, false);
  EXPECT_EQ(ops.Calls, (Log{"B: B.flag"}));
  EXPECT_TRUE(where.IsEmpty());
}

TEST(FilterParts, WhatNoOperatorTakesStays) {
  JoinOfTwo ops(false);
  TQDBExpression where(And(Stub("A.x=1", {&ops.A}), Stub("outer", {})));
  where.ApplyFilterParts(&ops.Join, nullptr, nullptr, true, false);
  EXPECT_EQ(ops.Calls, (Log{"A: A.x=1"}));
  EXPECT_FALSE(where.IsEmpty());
  // The AND stays as the root even with one part left, and that part is still the caller's to deal
  // with.
  EXPECT_EQ(StubText(where.Root()), "AND(outer)");

  TQDBExpression single(Stub("outer", {}));
  single.ApplyFilterParts(&ops.A, nullptr, nullptr, false, false);
  EXPECT_EQ(StubText(single.Root()), "outer");
}

TEST(FilterParts, WithoutRecursionOnlyTheOperatorItselfIsAsked) {
  JoinOfTwo ops(false);
  // Both parts could go to a table, but with the fourth argument false the join gets them together
  // as one AND.
  TQDBExpression where(And(Stub("A.x=1", {&ops.A, &ops.Join}), Stub("B.y=2", {&ops.B, &ops.Join})));
  where.ApplyFilterParts(&ops.Join, nullptr, nullptr, false, false);
  EXPECT_EQ(ops.Calls, (Log{"Join: AND(A.x=1, B.y=2)"}));
}

TEST(FilterParts, JoinConditionsAreTakenOutWithTheirColumns) {
  Log calls;
  StubAO a("A", calls);
  StubAO b("B", calls);
  TQDBExpression where(And(Stub("A.x=B.y", {}, true), Stub("A.z=1", {}), Stub("A.w=B.v", {}, true)));
  std::vector<TQDBSelectListItem> first;
  std::vector<TQDBSelectListItem> second;
  // The return value is the number of conditions taken. The two lists run in parallel: entry i of
  // the first is compared with entry i of the second, A.x with B.y and A.w with B.v.
  EXPECT_EQ(where.ExtractJoinConditions(&a, &b, first, second), 2);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].TableName + "." + first[0].FieldName + " " + first[1].TableName + "." + first[1].FieldName,
            "A.x A.w");
  EXPECT_EQ(second[0].TableName + "." + second[0].FieldName + " " + second[1].TableName + "." + second[1].FieldName,
            "B.y B.v");
  EXPECT_EQ(StubText(where.Root()), "AND(A.z=1)");

  TQDBExpression onlyJoins(And(Stub("A.x=B.y", {}, true)));
  // Once its last part is taken the AND itself goes too, so the caller sees a null root and not an
  // empty AND.
  EXPECT_EQ(onlyJoins.ExtractJoinConditions(&a, &b, first, second), 1);
  EXPECT_EQ(onlyJoins.Root(), nullptr);

  // A root that is no AND and no equality is left alone.
  TQDBExpression other(Stub("A.x=B.y", {}, true));
  EXPECT_EQ(other.ExtractJoinConditions(&a, &b, first, second), 0);
  EXPECT_NE(other.Root(), nullptr);
}

TEST(FilterParts, AnEqualityOfTwoColumnsIsTakenWhole) {
  TestAO a({{"A", "x", aftInteger}});
  TestAO b({{"B", "y", aftInteger}});
  std::vector<TQDBSelectListItem> first;
  std::vector<TQDBSelectListItem> second;
  // Here the real parser builds the condition, and its root is the equality itself with no AND
  // around it. Taking it leaves nothing behind.
  TQDBExpression on;
  on.ParseForFilter(nullptr, u"A.x = B.y", false, false);
  EXPECT_EQ(on.ExtractJoinConditions(&a, &b, first, second), 1);
  EXPECT_EQ(on.Root(), nullptr);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].TableName + "." + second[0].FieldName, "B.y");

  TQDBExpression less;
  // The columns are the same, but only an equality can be taken out as a pair of join columns; the
  // comparison stays in the expression to be evaluated.
  less.ParseForFilter(nullptr, u"A.x < B.y", false, false);
  EXPECT_EQ(less.ExtractJoinConditions(&a, &b, first, second), 0);
  EXPECT_NE(less.Root(), nullptr);
}

}  // namespace
}  // namespace qdb::test
