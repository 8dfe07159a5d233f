// The case node: COALESCE, simple and searched CASE, what they evaluate and what they
// leave alone, the value linked rather than copied, and the casts a size question puts
// in once.

#include "engine/sql/nodes/QDBExprNodeCase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/sql/nodes/QDBExprNodeCast.h"
#include "tests/engine/sql/nodes/FunctionNodes.h"
#include "tests/engine/sql/nodes/TestNodes.h"

namespace qdb {
namespace {

using namespace qdb::test;
using Case = TQDBExprNodeCase;

std::unique_ptr<Case> Coalesce(std::vector<NodePtr> Nodes) { return Case::CreateCoalesce(std::move(Nodes)); }

// Adds one WHEN together with its THEN, so the two stay paired by position. Both nodes pass into
// the case node, which lists them among its children in this order.
void AddBranch(Case& Node, NodePtr When, NodePtr Then) {
  Node.AddWhenExpression(std::move(When));
  Node.AddResultExpression(std::move(Then));
}

TEST(CaseNode, CoalesceLinksTheFirstValueAndEvaluatesNothingAfterIt) {
  // FailingNode raises error 99999 when evaluated, so getting 5 here proves that evaluation
  // stopped at the second argument.
  std::unique_ptr<Case> coalesce = Coalesce(List(NullConst(bftSignedInt32), IntConst(5), std::make_unique<FailingNode>()));
  EXPECT_EQ(ValueOf(*coalesce), "INTEGER 5");
  // Linked means the value points at the data of the child that supplied it. The child must
  // therefore stay alive and unchanged while the result is read.
  EXPECT_TRUE(coalesce->Value.IsDataLinked());
  EXPECT_EQ(coalesce->Value.pData(), coalesce->Children[1]->Value.pData());
  EXPECT_EQ(TypeOf(*coalesce), "INTEGER");
  // The declared type comes from all the arguments, but the value stays as the chosen child made
  // it: INTEGER 1 beside a FLOAT declares FLOAT and still yields INTEGER 1. Asking for the type
  // evaluates nothing, since the row with a failing first argument still reports INTEGER.
  RunCases({
      {"all null", [] { return Coalesce(List(NullConst(bftVarchar), NullConst(bftVarchar))); }, "STRING", "null"},
      {"no argument", [] { return Coalesce({}); }, "Unknown", "null"},
      {"a failing first argument", [] { return Coalesce(List(std::make_unique<FailingNode>(), IntConst(5))); },
       "INTEGER", Error(99999, "evaluated")},
      {"INTEGER and FLOAT", [] { return Coalesce(List(IntConst(1), DoubleConst(2.5))); }, "FLOAT", "INTEGER 1"},
  });
}

TEST(CaseNode, SimpleCaseComparesTheInputOnceWithEachWhen) {
  auto counter = std::make_unique<CountingNode>();
  // The reference is taken before the move, which leaves counter empty. The node itself lives on
  // inside the case node, so the count can still be read later.
  CountingNode& count = *counter;
  std::unique_ptr<Case> node = Case::CreateSimpleCase(std::move(counter));
  AddBranch(*node, IntConst(2), TextConst("two"));
  AddBranch(*node, IntConst(1), TextConst("one"));
  node->SetElseResultExpression(TextConst("other"));
  // The counter yields 1, 2 and 3 on successive evaluations, which pick the second branch, the
  // first branch and the ELSE.
  EXPECT_EQ(ValueOf(*node), "STRING one");
  EXPECT_EQ(ValueOf(*node), "STRING two");
  EXPECT_EQ(ValueOf(*node), "STRING other");
  // The input runs once per evaluation even when it is compared with both WHENs. Evaluating it
  // again for each comparison would raise this count above 3 and shift the values seen above.
  EXPECT_EQ(count.Evaluations, 3);
  EXPECT_TRUE(node->Value.IsDataLinked());

  // Matching differs from SQL equality: a null input does match a null WHEN, where a plain = would
  // give unknown.
  RunCases({
      {"a null input picks WHEN null",
       [] {
         std::unique_ptr<Case> n = Case::CreateSimpleCase(NullConst(bftSignedInt32));
         AddBranch(*n, IntConst(1), TextConst("a"));
         AddBranch(*n, NullConst(bftSignedInt32), TextConst("b"));
         n->SetElseResultExpression(TextConst("c"));
         return n;
       },
       "STRING", "STRING b"},
      {"text compares without regard to case",
       [] {
         std::unique_ptr<Case> n = Case::CreateSimpleCase(TextConst("ABC"));
         AddBranch(*n, TextConst("abc"), TextConst("x"));
         return n;
       },
       "STRING", "STRING x"},
      {"nothing after the chosen branch is evaluated",
       [] {
         std::unique_ptr<Case> n = Case::CreateSimpleCase(IntConst(1));
         AddBranch(*n, IntConst(1), TextConst("a"));
         AddBranch(*n, std::make_unique<FailingNode>(), std::make_unique<FailingNode>());
         n->SetElseResultExpression(std::make_unique<FailingNode>());
         return n;
       },
       "STRING", "STRING a"},
      {"no match and no ELSE",
       [] {
         std::unique_ptr<Case> n = Case::CreateSimpleCase(IntConst(3));
         AddBranch(*n, IntConst(1), TextConst("a"));
         return n;
       },
       "STRING", "null"},
  });
}

TEST(CaseNode, SearchedCaseTakesTheFirstTrueCondition) {
  // A null condition counts as not true, so the search moves on and ends in null when there is no
  // ELSE. The type again covers branches that are not chosen: INTEGER, FLOAT and INTEGER results
  // declare FLOAT.
  RunCases({
      {"second condition true",
       [] {
         std::unique_ptr<Case> n = Case::CreateSearchedCase();
         AddBranch(*n, BoolConst(false), IntConst(1));
         AddBranch(*n, BoolConst(true), DoubleConst(2.5));
         AddBranch(*n, std::make_unique<FailingNode>(), IntConst(3));
         return n;
       },
       "FLOAT", "FLOAT 2.5"},
      {"a null condition",
       [] {
         std::unique_ptr<Case> n = Case::CreateSearchedCase();
         AddBranch(*n, NullConst(bftLogical), IntConst(1));
         return n;
       },
       "INTEGER", IsNull},
      {"the ELSE",
       [] {
         std::unique_ptr<Case> n = Case::CreateSearchedCase();
         AddBranch(*n, BoolConst(false), IntConst(1));
         n->SetElseResultExpression(IntConst(9));
         return n;
       },
       "INTEGER", "INTEGER 9"},
      {"no THEN", [] { return Case::CreateSearchedCase(); }, "Unknown", "null"},
  });
}

TEST(CaseNode, SizeCastsTheOtherResultsOnceInBothPlaces) {
  std::unique_ptr<Case> node = Case::CreateSearchedCase();
  AddBranch(*node, BoolConst(false), TextConst("abc"));
  AddBranch(*node, BoolConst(false), TextConst("abcd"));
  node->SetElseResultExpression(IntConst(12345));
  EXPECT_EQ(TypeOf(*node), "STRING");
  // The size is the largest among the results once they are text: 3 for abc, 4 for abcd, and 11
  // for an INTEGER, whose longest form is -2147483648.
  EXPECT_EQ(node->GetDataSize(), 11);
  ASSERT_EQ(node->Children.size(), 5u);
  // The children run WHEN, THEN, WHEN, THEN, ELSE, so index 4 is the ELSE. The size question has
  // replaced the bare integer there with a cast that wraps it.
  auto* cast = dynamic_cast<TQDBExprNodeCast*>(node->Children[4].get());
  ASSERT_NE(cast, nullptr);
  // The ELSE is reachable both through Children and through FElseResultExpression, and both must
  // name the cast. If just one were replaced, evaluation and size could work on different nodes.
  EXPECT_EQ(node->FElseResultExpression, cast);
  EXPECT_EQ(node->FResultExpressions[1], node->Children[3].get());
  // A second question must find the cast already in place; wrapping again would change the pointer
  // checked below.
  EXPECT_EQ(node->GetDataSize(), 11);
  EXPECT_EQ(node->Children[4].get(), cast);
  EXPECT_EQ(ValueOf(*node), "STRING 12345");

  std::unique_ptr<Case> coalesce = Coalesce(List(TextConst("ab"), IntConst(5)));
  EXPECT_EQ(coalesce->GetDataSize(), 11);
  auto* wrapped = dynamic_cast<TQDBExprNodeCast*>(coalesce->Children[1].get());
  ASSERT_NE(wrapped, nullptr);
  EXPECT_EQ(coalesce->FCoalesceNodes[1], wrapped);
  EXPECT_EQ(coalesce->FCoalesceNodes[0], coalesce->Children[0].get());
  EXPECT_EQ(coalesce->GetDataSize(), 11);
  EXPECT_EQ(coalesce->Children[1].get(), wrapped);
}

}  // namespace
}  // namespace qdb
