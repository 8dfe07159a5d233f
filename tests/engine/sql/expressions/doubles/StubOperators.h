#pragma once
// Stub operators and conditions for pushing condition parts down an operator tree: an
// operator has inputs, an outer-join flag and a log of the filters handed to it; a
// condition answers CanBeAssigned from the operators it names and IsJoinCondition from
// a flag, and prints as its name.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/sql/expressions/QDBExpression.h"
#include "engine/sql/nodes/QDBExprNodeField.h"
#include "engine/sql/operators/QDBAO.h"

namespace qdb::test {

class StubCondition : public TQDBExprNode {
public:
  StubCondition(std::string Name, std::set<const TQDBAO*> AssignableTo, bool JoinCondition = false)
      : TQDBExprNode(true, false), FName(std::move(Name)), FAssignableTo(std::move(AssignableTo)),
        FJoinCondition(JoinCondition) {
    // A join condition compares two columns: table and field names from its own name
    // "A.x=B.y".
    if (!FJoinCondition) return;
    const auto equals = FName.find('=');
    AppendChild(FieldOf(FName.substr(0, equals)));
    AppendChild(FieldOf(FName.substr(equals + 1)));
  }
  TQDBVariant* GetDataValue() override { return &Value; }
  bool CanBeAssigned(TQDBAO* AO, TQDBAO*, TQDBCursor*, bool) override { return FAssignableTo.count(AO) > 0; }
  bool IsJoinCondition(TQDBAO*, TQDBAO*) override { return FJoinCondition; }
  const std::string& Name() const { return FName; }

private:
  static TNodePtr FieldOf(const std::string& Qualified) {
    const auto dot = Qualified.find('.');
    return std::make_unique<TQDBExprNodeField>(nullptr, Qualified.substr(dot + 1), Qualified.substr(0, dot));
  }
  std::string FName;
  std::set<const TQDBAO*> FAssignableTo;
  bool FJoinCondition;
};

// The stub names of a tree: "x" for a condition, AND(...) around several.
inline std::string StubText(const TQDBExprNode* Node) {
  if (Node == nullptr) return "-";
  if (const auto* stub = dynamic_cast<const StubCondition*>(Node)) return stub->Name();
  std::string text = Node->Operator == doAND ? "AND(" : "?(";
  for (std::size_t i = 0; i < Node->Children.size(); ++i) text += (i ? ", " : "") + StubText(Node->Children[i].get());
  return text + ")";
}

class StubAO : public TQDBAO {
public:
  StubAO(std::string Name, std::vector<std::string>& Log, StubAO* Left = nullptr, StubAO* Right = nullptr,
         bool OuterJoin = false)
      : FName(std::move(Name)), FLog(Log), FLeft(Left), FRight(Right), FOuterJoin(OuterJoin) {}

  std::int32_t FieldExists(const std::string&, const std::string&, bool, TQDBIntegerArray*, bool, bool) override {
    return 0;
  }
  std::string GetFieldNameByColumnNo(std::int32_t) override { return {}; }
  TQDBAdvancedFieldType GetFieldType(std::int32_t) override { return aftUnknown; }
  std::int32_t GetFieldSize(std::int32_t) override { return 0; }
  std::int32_t GetFieldPrecision(std::int32_t) override { return 0; }
  void GetFieldValue(TQDBVariant&, std::int32_t, bool, bool) override {}
  TQDBAO* LeftAO() override { return FLeft; }
  TQDBAO* RightAO() override { return FRight; }
  bool IsOuterJoin() const override { return FOuterJoin; }
  void SetFilter(std::unique_ptr<TQDBBaseExpression> Filter) override {
    auto& expression = static_cast<TQDBExpression&>(*Filter);
    FLog.push_back(FName + ": " + StubText(expression.Root()));
    if (FFilter) {
      FFilter->AddAndMoveNodesFromExpression(expression);
    } else {
      FFilter.reset(static_cast<TQDBExpression*>(Filter.release()));
    }
  }

private:
  std::string FName;
  std::vector<std::string>& FLog;
  StubAO* FLeft;
  StubAO* FRight;
  bool FOuterJoin;
  std::unique_ptr<TQDBExpression> FFilter;
};

}  // namespace qdb::test
