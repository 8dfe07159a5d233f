#pragma once
// NodeExpression: a filter made of a node tree, standing in for the expression object.
// It offers the search planner the tree's comparisons and IS [NOT] NULL nodes, found
// at the root or under AND nodes, for every index (column 0, no search operator, the
// session), widens conditions over further index columns, takes out the nodes a chosen
// condition serves (keeping them alive) and puts them back, and evaluates what is left
// (null counts as false).

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/nodes/QDBExprNode.h"
#include "engine/storage/catalog/QDBIndexDef.h"
#include "engine/storage/catalog/QDBIndexDefs.h"
#include "engine/storage/expressions/QDBBaseExpression.h"
#include "tests/engine/storage/expressions/TextlessExpression.h"
#include "engine/storage/search/QDBScanSearchConditionArray.h"
#include "tests/engine/storage/search/doubles/ExtractedNodes.h"

namespace qdb::test {

class NodeExpression : public TextlessExpression {
public:
  explicit NodeExpression(std::unique_ptr<TQDBExprNode> Root) : FRoot(std::move(Root)) {}

  TQDBExprNode* Root() const { return FRoot.get(); }
  // Nodes the planner took out and has not given back.
  std::size_t ExtractedCount() const { return FExtracted.size(); }

  bool ParseForDefaultValueExpression(const std::string&) override { return false; }
  TQDBVariant* GetValue(bool) override { return FRoot != nullptr ? FRoot->GetDataValue() : nullptr; }
  bool GetResult() override {
    ++Evaluations;
    if (FRoot == nullptr) return true;
    const TQDBVariant* value = FRoot->GetDataValue();
    return !value->IsNull() && value->AsBoolean();
  }
  void AssignCursor(TQDBCursor* Cursor, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) override {
    FRoot->AssignCursor(Cursor, ParentQueryAO, ParentCursor);
    FRoot->AdjustConstantTypes();
  }
  void AssignCursorBuffer(std::uint8_t* Buffer, bool ApplyToParentQueryFields) override {
    if (FRoot != nullptr) FRoot->AssignCursorBuffer(Buffer, ApplyToParentQueryFields);
  }
  bool IsEmpty() override { return FRoot == nullptr || (FRoot->Operator == doAND && FRoot->Children.empty()); }
  void CreateIndexScanConditions(TQDBIndexDefs& IndexDefs, TQDBScanSearchConditionArray& ScanConditions,
                                 std::int32_t SessionID) override {
    ForEachCandidate([&](TQDBExprNode& Node) {
      for (std::int32_t i = 0; i < IndexDefs.Count(); ++i) {
        const auto& def = static_cast<const TQDBIndexDef&>(IndexDefs.GetDef(i));
        if (Node.CanUseIndex(0, scNone, def, SessionID)) Node.AddAsIndexScanCondition(ScanConditions, def, this);
      }
    });
  }
  bool ExtendMultiFieldIndexCondition(TQDBScanSearchCondition& ScanCondition, TQDBIndexDef& IndexDef) override {
    bool extended = false;
    ForEachCandidate([&](TQDBExprNode& Node) {
      if (extended || ScanCondition.KeyFieldCount >= IndexDef.ColumnCount()) return;
      if (!Node.CanUseIndex(ScanCondition.KeyFieldCount, ScanCondition.Condition, IndexDef, -1)) return;
      Node.ExtendIndexScanCondition(ScanCondition, IndexDef, this);
      extended = true;
    });
    return extended;
  }
  void RemoveExtractedNodes(TQDBScanSearchConditionArray& ScanConditions, std::int32_t ScanConditionNo,
                            std::int32_t ScanEndConditionNo) override {
    ForEachExtractedNode(ScanConditions, ScanConditionNo, ScanEndConditionNo, this,
                         [this](TQDBExprNode* Node) { Detach(Node); });
  }
  void AddNode(TQDBExprNode* Node) override {
    auto taken = std::find_if(FExtracted.begin(), FExtracted.end(), [&](const auto& n) { return n.get() == Node; });
    if (taken == FExtracted.end()) return;
    std::unique_ptr<TQDBExprNode> node = std::move(*taken);
    FExtracted.erase(taken);
    if (FRoot == nullptr)
      FRoot = std::move(node);
    else
      FRoot->Children.push_back(std::move(node));
  }

  std::int64_t Evaluations = 0;

private:
  // The root, or the operands of AND nodes from the root down.
  void ForEachCandidate(const std::function<void(TQDBExprNode&)>& Visit) {
    if (FRoot == nullptr) return;
    if (FRoot->Operator != doAND) return Visit(*FRoot);
    std::function<void(TQDBExprNode&)> walk = [&](TQDBExprNode& And) {
      for (const auto& child : And.Children)
        if (child->Operator == doAND)
          walk(*child);
        else
          Visit(*child);
    };
    walk(*FRoot);
  }
  void Detach(TQDBExprNode* Node) {
    if (FRoot.get() == Node) {
      FExtracted.push_back(std::move(FRoot));
      return;
    }
    std::function<bool(TQDBExprNode&)> take = [&](TQDBExprNode& Parent) {
      for (auto it = Parent.Children.begin(); it != Parent.Children.end(); ++it) {
        if (it->get() == Node) {
          FExtracted.push_back(std::move(*it));
          Parent.Children.erase(it);
          return true;
        }
        if ((*it)->Operator == doAND && take(**it)) return true;
      }
      return false;
    };
    if (FRoot != nullptr) take(*FRoot);
  }

  std::unique_ptr<TQDBExprNode> FRoot;
  std::vector<std::unique_ptr<TQDBExprNode>> FExtracted;
};

}  // namespace qdb::test
