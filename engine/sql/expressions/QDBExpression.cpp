/*
 * Owns the node tree of one condition or value and serves it from planning to evaluation. A tree
 * is passed in or built for a search, bound to a cursor, buffer or operator, and then evaluated
 * through GetValue or GetResult. During planning, conditions joined by AND are moved out of the
 * tree into operator filters, join field lists or index scans. Nodes used by a scan are parked in
 * FLentNodes, from where AddNode can put them back. Many methods accept a missing tree and then do
 * nothing or give a neutral answer.
 */
#include "engine/sql/expressions/QDBExpression.h"

#include <algorithm>

#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/lexer/QDBLexer.h"
#include "engine/sql/nodes/QDBExprNodeBoolean.h"
#include "engine/sql/nodes/QDBExprNodeComparison.h"
#include "engine/sql/nodes/QDBExprNodeConst.h"
#include "engine/sql/nodes/QDBExprNodeField.h"
#include "engine/sql/nodes/QDBFieldNameList.h"
#include "engine/sql/operators/QDBAO.h"
#include "engine/storage/catalog/QDBIndexDefs.h"
#include "engine/storage/search/QDBScanSearchCondition.h"
#include "engine/storage/search/QDBScanSearchConditionArray.h"
#include "engine/storage/tables/QDBCursor.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Variant.h"

namespace qdb {
namespace {

// Accepts null, so callers can pass the root without testing for a tree first.
bool IsBooleanOf(const TQDBExprNode* Node, TQDBDataOperator Operator) {
  return Node != nullptr && Node->Operator == Operator && dynamic_cast<const TQDBExprNodeBoolean*>(Node) != nullptr;
}

std::unique_ptr<TQDBExprNodeBoolean> NewAndNode() {
  return std::make_unique<TQDBExprNodeBoolean>(doAND, true, false, std::string());
}

// Takes Node out of the AND chain below Parent (its children, and theirs through AND
// nodes: where the scan candidates were found); nullptr when it is not there.
TQDBExprNode::TNodePtr TakeFromAndChain(TQDBExprNode& Parent, const TQDBExprNode* Node) {
  // Erasing ends the loop's use of the iterator, so the function returns at once. The AND node
  // that held the condition stays in place, even when it has one child left or none.
  auto& children = Parent.Children;
  for (auto child = children.begin(); child != children.end(); ++child) {
    if (child->get() == Node) {
      TQDBExprNode::TNodePtr taken = std::move(*child);
      children.erase(child);
      return taken;
    }
    if (IsBooleanOf(child->get(), doAND))
      if (TQDBExprNode::TNodePtr taken = TakeFromAndChain(**child, Node)) return taken;
  }
  return nullptr;
}

// Follows the same path as TakeFromAndChain but leaves the tree as it is.
bool AndChainHolds(const TQDBExprNode& Parent, const TQDBExprNode* Node) {
  return std::any_of(Parent.Children.begin(), Parent.Children.end(), [Node](const TQDBExprNode::TNodePtr& child) {
    return child.get() == Node || (IsBooleanOf(child.get(), doAND) && AndChainHolds(*child, Node));
  });
}

// Only comparisons and null tests qualify. A part of an OR does not restrict the rows by itself,
// so the walk must not reach into one.
bool IsScanCandidate(const TQDBExprNode& Node) {
  if (dynamic_cast<const TQDBExprNodeComparison*>(&Node) != nullptr) return true;
  return IsBooleanOf(&Node, doISNULL) || IsBooleanOf(&Node, doISNOTNULL);
}

// Offers the scan candidates reached from Node through AND nodes to Try, in order,
// until it answers true.
template <class Try>
bool WalkScanCandidates(TQDBExprNode& Node, Try&& Offer) {
  if (IsScanCandidate(Node)) return Offer(Node);
  if (!IsBooleanOf(&Node, doAND)) return false;
  for (auto& child : Node.Children) {
    // A true answer ends the walk at every level above as well, so no later candidate is offered.
    if (child && WalkScanCandidates(*child, Offer)) return true;
  }
  return false;
}

bool IsDateTimeStorage(TQDBBaseFieldType Type) { return Type == bftDate || Type == bftTime || Type == bftDateTime; }

// A Locate key as a constant: a number searched in a date or time field is a day
// count with the time as fraction.
TQDBVariant LocateKey(const plat::TVariant& Key, const TQDBExprNodeField& Field) {
  TQDBVariant value;
  // Integer key 2 on a date field becomes day 2 at midnight, and 2.5 becomes noon of that day.
  // Keys of other variant types go through SetAsVariant even for such a field.
  const bool numeric = Key.VarType() == plat::varInteger || Key.VarType() == plat::varDouble;
  if (numeric && IsDateTimeStorage(Field.BaseFieldType())) {
    value.SetAsTDateTime(Key.VarType() == plat::varInteger ? static_cast<double>(Key.IntegerValue()) : Key.RealValue());
  } else {
    value.SetAsVariant(Key);
  }
  return value;
}

}  // namespace

TQDBExpression::TQDBExpression() = default;

TQDBExpression::TQDBExpression(TNodePtr RootNode) : FRootExprNode(std::move(RootNode)) {}

TQDBExpression::~TQDBExpression() = default;

// Builds one equality per field name, paired with the key value at the same position, and replaces
// the tree held before. The old tree is dropped first, so it is gone even when the counts do not
// match.
void TQDBExpression::ParseForLocate(TQDBCursor* Cursor, const std::string& FieldNames,
                                    const plat::TVariant& KeyValues, bool CaseInsensitive, bool PartialKey) {
  FRootExprNode.reset();
  LCursor = Cursor;
  F3ValueLogic = false;
  plat::TStringList names;
  SplitFieldNameList(names, FieldNames);
  const bool isArray = KeyValues.VarType() == (plat::varArray | plat::varVariant);
  // A single value that is not an array counts as one, so two names with such a key raise 30112 (2
  // against 1).
  const auto valueCount = isArray ? static_cast<std::int32_t>(KeyValues.Elements().size()) : 1;
  if (valueCount != names.Count()) {
    throw EQDBException(30112, "Count of FieldNames (%d) not equal counts of KeyValues (%d)",
                        {names.Count(), valueCount});
  }
  std::vector<TNodePtr> comparisons;
  for (std::int32_t i = 0; i < names.Count(); ++i) {
    auto field = std::make_unique<TQDBExprNodeField>(Cursor, names.Strings(i), "");
    auto constant = std::make_unique<TQDBExprNodeConst>(true, false);
    constant->Value = LocateKey(isArray ? KeyValues.Elements()[i] : KeyValues, *field);
    comparisons.push_back(std::make_unique<TQDBExprNodeComparison>(doEQ, std::move(field), std::move(constant), false,
                                                                   CaseInsensitive, PartialKey));
  }
  // An array gives an AND root even with one element. Without an array the count check has made
  // sure that there is exactly one comparison, so front() is valid.
  if (isArray) {
    auto root = NewAndNode();
    for (auto& comparison : comparisons) root->Children.push_back(std::move(comparison));
    FRootExprNode = std::move(root);
  } else {
    FRootExprNode = std::move(comparisons.front());
  }
  if (LCursor != nullptr) FRootExprNode->AdjustConstantTypes();
}

// Builds the single comparison of FieldName with Value. The last two flags are those that
// ParseForLocate fills with CaseInsensitive and PartialKey; both are off here.
void TQDBExpression::ParseForIsAnyRecordMatchCondition(TQDBCursor* Cursor, const std::string& FieldName,
                                                       TQDBDataOperator Operator, const TQDBVariant& Value) {
  FRootExprNode.reset();
  LCursor = Cursor;
  F3ValueLogic = false;
  auto constant = std::make_unique<TQDBExprNodeConst>(true, false);
  constant->Value.Assign(Value, true);
  FRootExprNode = std::make_unique<TQDBExprNodeComparison>(
      Operator, std::make_unique<TQDBExprNodeField>(Cursor, FieldName, ""), std::move(constant), false, false, false);
  if (LCursor != nullptr) FRootExprNode->AdjustConstantTypes();
}

// The constants are adjusted after the binding, here and in the two methods below, so that they
// are matched to the fields as newly bound.
void TQDBExpression::AssignCursor(TQDBCursor* Cursor, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) {
  if (!FRootExprNode) return;
  FRootExprNode->AssignCursor(Cursor, ParentQueryAO, ParentCursor);
  FRootExprNode->AdjustConstantTypes();
}

void TQDBExpression::AssignCursorBuffer(std::uint8_t* Buffer, bool ApplyToParentQueryFields) {
  if (!FRootExprNode) return;
  FRootExprNode->AssignCursorBuffer(Buffer, ApplyToParentQueryFields);
  FRootExprNode->AdjustConstantTypes();
}

void TQDBExpression::AssignAO(TQDBAO* AO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) {
  if (!FRootExprNode) return;
  FRootExprNode->AssignAO(AO, ParentQueryAO, ParentCursor);
  FRootExprNode->AdjustConstantTypes();
}

// Returns nullptr only when there is no tree. Unless the caller asks for three-valued logic, a
// null result is turned into false in the very value the node returned, not in a copy.
TQDBVariant* TQDBExpression::GetValue(bool TrueFalseNullLogic) {
  if (!FRootExprNode) return nullptr;
  TQDBVariant* value = FRootExprNode->GetDataValue();
  if (value->IsNull() && !TrueFalseNullLogic) value->SetAsBoolean(false);
  return value;
}

// A condition that evaluates to null counts as false, so 30110 is raised only when there is no
// tree at all.
bool TQDBExpression::GetResult() {
  TQDBVariant* value = GetValue(false);
  if (value == nullptr) throw EQDBException(30110, "Value is Null");
  return value->AsBoolean();
}

void TQDBExpression::ResetSubqueryFieldValues() {
  if (FRootExprNode) FRootExprNode->ResetSubqueryFieldValues();
}

TQDBVariant* TQDBExpression::GetSubqueryFieldValue(std::int32_t FieldNo) {
  return FRootExprNode ? FRootExprNode->GetSubqueryFieldValue(FieldNo) : nullptr;
}

bool TQDBExpression::IsAggregated() { return FRootExprNode && FRootExprNode->IsAggregated(); }

bool TQDBExpression::IsAggregatedCountAll() { return FRootExprNode && FRootExprNode->IsAggregatedCountAll(); }

void TQDBExpression::Init() {
  if (FRootExprNode) FRootExprNode->Init();
}

void TQDBExpression::Accumulate() {
  if (FRootExprNode) FRootExprNode->Accumulate();
}

void TQDBExpression::SetCountAll(std::int32_t RecordCount) {
  if (FRootExprNode) FRootExprNode->SetCountAll(RecordCount);
}

TQDBAdvancedFieldType TQDBExpression::GetDataType() {
  return FRootExprNode ? FRootExprNode->GetDataType() : aftUnknown;
}

std::int32_t TQDBExpression::GetDataSize() { return FRootExprNode ? FRootExprNode->GetDataSize() : 0; }

std::int32_t TQDBExpression::GetPrecision() { return FRootExprNode ? FRootExprNode->GetPrecision() : 0; }

// Without a tree nothing stands against grouping, so the answer is true, while the aggregate tests
// above answer false.
bool TQDBExpression::CanBeUsedInGroupBy(const std::string& GroupByFields) {
  return !FRootExprNode || FRootExprNode->CanBeUsedInGroupBy(GroupByFields);
}

void TQDBExpression::ReplacePseudonyms(const std::vector<TQDBSelectListItem>& SelectList) {
  if (FRootExprNode) FRootExprNode->ReplacePseudonyms(SelectList);
}

// A boolean root without children counts as empty too. An AND root is left like that once its last
// condition has been lent to a scan.
bool TQDBExpression::IsEmpty() {
  if (!FRootExprNode) return true;
  return dynamic_cast<TQDBExprNodeBoolean*>(FRootExprNode.get()) != nullptr && FRootExprNode->Children.empty();
}

bool TQDBExpression::IsField() const { return dynamic_cast<TQDBExprNodeField*>(FRootExprNode.get()) != nullptr; }

// Looks at the root and its direct children only, and one field among them is enough: a field
// compared with a constant qualifies, but a field deeper down does not count.
bool TQDBExpression::IsFieldsExpression() const {
  if (IsField()) return true;
  if (!FRootExprNode) return false;
  return std::any_of(FRootExprNode->Children.begin(), FRootExprNode->Children.end(),
                     [](const TNodePtr& child) { return dynamic_cast<TQDBExprNodeField*>(child.get()) != nullptr; });
}

void TQDBExpression::GetFieldInfo(std::string& TableName, std::string& FieldName) const {
  auto* field = dynamic_cast<TQDBExprNodeField*>(FRootExprNode.get());
  if (field == nullptr) throw EQDBException(30198, "Node is not a field");
  TableName = field->TableName();
  FieldName = field->FieldName();
}

// Flattens nested ANDs of any depth into the root, because ApplyFilterParts and
// ExtractJoinConditions look only at the root's direct children.
void TQDBExpression::MoveAndNodesToRoot() {
  if (!FRootExprNode || FRootExprNode->Operator != doAND) return;
  auto& children = FRootExprNode->Children;
  std::size_t index = 0;
  while (index < children.size()) {
    if (children[index] && children[index]->Operator == doAND) {
      TNodePtr inner = std::move(children[index]);
      children.erase(children.begin() + static_cast<std::ptrdiff_t>(index));
      // The grandchildren go to the end and the index stays, so each of them is examined in its
      // turn. AND(AND(a, b), c) becomes AND(c, a, b), which shows that the order of conditions is
      // not kept.
      for (auto& grandChild : inner->Children) children.push_back(std::move(grandChild));
    } else {
      ++index;
    }
  }
}

// Puts a condition back and owns it afterwards. A lent node is moved out of FLentNodes, a node
// already in the tree is left alone, and any other pointer is taken over, so the caller must not
// free it.
void TQDBExpression::AddNode(TQDBExprNode* Node) {
  auto lent = std::find_if(FLentNodes.begin(), FLentNodes.end(),
                           [Node](const TNodePtr& node) { return node.get() == Node; });
  TNodePtr node;
  if (lent != FLentNodes.end()) {
    node = std::move(*lent);
    FLentNodes.erase(lent);
  } else if (Holds(Node)) {
    // Named by two key columns or by both chosen conditions, the node came back once.
    return;
  } else {
    node.reset(Node);
  }
  if (!FRootExprNode) {
    FRootExprNode = std::move(node);
  } else {
    // Lend leaves an AND root standing even without children, so conditions that come back find
    // their AND again.
    FRootExprNode->Children.push_back(std::move(node));
  }
}

// Searches the root and its AND chain, the places from which Lend can take a node.
bool TQDBExpression::Holds(const TQDBExprNode* Node) const {
  if (!FRootExprNode) return false;
  return FRootExprNode.get() == Node || (IsBooleanOf(FRootExprNode.get(), doAND) && AndChainHolds(*FRootExprNode, Node));
}

// Joins both conditions with AND and leaves Expr without a tree.
void TQDBExpression::AddAndMoveNodesFromExpression(TQDBExpression& Expr) {
  if (!FRootExprNode) {
    FRootExprNode = std::move(Expr.FRootExprNode);
    return;
  }
  // A root that is not an AND must be wrapped before a second condition can stand beside it. With
  // a here and AND(b, c) in Expr, the wrap gives AND(a, AND(b, c)), and the flattening below makes
  // it AND(a, b, c).
  if (!IsBooleanOf(FRootExprNode.get(), doAND)) {
    auto root = NewAndNode();
    root->Children.push_back(std::move(FRootExprNode));
    FRootExprNode = std::move(root);
  }
  if (Expr.FRootExprNode) FRootExprNode->Children.push_back(std::move(Expr.FRootExprNode));
  MoveAndNodesToRoot();
}

// Hands each condition to an operator that can evaluate it and keeps the rest in this expression.
// The inputs are served before the operator itself, so a condition ends up as low as it can be
// assigned, and what the left input takes is no longer offered to the right one.
void TQDBExpression::ApplyFilterParts(TQDBAO* AO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor,
                                      bool AllowRecurse, bool ForHavingClause) {
  // Stops the descent as well: nothing below such an operator is offered a condition.
  if (AO != nullptr && AO->KeepsConditionsAbove()) return;
  // The inputs of an outer join are not entered; conditions are offered to the join itself.
  if (AllowRecurse && AO != nullptr && !AO->IsOuterJoin()) {
    if (TQDBAO* left = AO->LeftAO()) ApplyFilterParts(left, ParentQueryAO, ParentCursor, true, ForHavingClause);
    if (TQDBAO* right = AO->RightAO()) ApplyFilterParts(right, ParentQueryAO, ParentCursor, true, ForHavingClause);
  }
  // The inputs may have taken the whole tree by now.
  if (!FRootExprNode) return;
  TNodePtr taken;
  if (IsBooleanOf(FRootExprNode.get(), doAND)) {
    auto& children = FRootExprNode->Children;
    for (std::size_t i = 0; i < children.size();) {
      if (!children[i]->CanBeAssigned(AO, ParentQueryAO, ParentCursor, ForHavingClause)) {
        ++i;
        continue;
      }
      TNodePtr child = std::move(children[i]);
      children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
      // The first condition stands alone, the second creates an AND, and later ones join it: a,
      // then AND(a, b), then AND(a, b, c).
      if (!taken) {
        taken = std::move(child);
      } else if (IsBooleanOf(taken.get(), doAND)) {
        taken->Children.push_back(std::move(child));
      } else {
        auto both = NewAndNode();
        both->Children.push_back(std::move(taken));
        both->Children.push_back(std::move(child));
        taken = std::move(both);
      }
    }
    // A childless AND would still be a tree, so it is dropped and the calls that follow see that
    // no condition is left.
    if (children.empty()) FRootExprNode.reset();
  } else if (FRootExprNode->CanBeAssigned(AO, ParentQueryAO, ParentCursor, ForHavingClause)) {
    taken = std::move(FRootExprNode);
  }
  if (taken) AO->SetFilter(std::make_unique<TQDBExpression>(std::move(taken)));
}

// Moves the conditions that join AO1 and AO2 out of the tree and returns how many there were. Both
// lists grow together, so the entries added at the same step name the two fields of one condition.
std::int32_t TQDBExpression::ExtractJoinConditions(TQDBAO* AO1, TQDBAO* AO2,
                                                   std::vector<TQDBSelectListItem>& FieldList1,
                                                   std::vector<TQDBSelectListItem>& FieldList2) {
  auto takeNames = [&](TQDBExprNode& condition) {
    TQDBSelectListItem first;
    TQDBSelectListItem second;
    // The casts are unchecked, so this may run only on a condition that IsJoinCondition has
    // accepted, with a field on each side.
    static_cast<TQDBExprNodeField&>(*condition.Children[0]).FillItem(first);
    static_cast<TQDBExprNodeField&>(*condition.Children[1]).FillItem(second);
    FieldList1.push_back(std::move(first));
    FieldList2.push_back(std::move(second));
  };
  if (IsBooleanOf(FRootExprNode.get(), doAND)) {
    auto& children = FRootExprNode->Children;
    std::int32_t taken = 0;
    for (std::size_t i = 0; i < children.size();) {
      if (children[i]->IsJoinCondition(AO1, AO2)) {
        // The names are read before the erase, which destroys the condition. The index then stays,
        // as the next child has moved into its place.
        takeNames(*children[i]);
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
        ++taken;
      } else {
        ++i;
      }
    }
    if (children.empty()) FRootExprNode.reset();
    return taken;
  }
  // A lone condition has no AND around it and is taken as the whole tree.
  if (dynamic_cast<TQDBExprNodeComparison*>(FRootExprNode.get()) != nullptr && FRootExprNode->Operator == doEQ &&
      FRootExprNode->IsJoinCondition(AO1, AO2)) {
    takeNames(*FRootExprNode);
    FRootExprNode.reset();
    return 1;
  }
  return 0;
}

void TQDBExpression::CreateIndexScanConditions(TQDBIndexDefs& IndexDefs, TQDBScanSearchConditionArray& ScanConditions,
                                               std::int32_t SessionID) {
  if (!FRootExprNode) return;
  WalkScanCandidates(*FRootExprNode, [&](TQDBExprNode& node) {
    TryCreateIndexScanConditionsFromNode(node, IndexDefs, ScanConditions, SessionID);
    // Answering false keeps the walk going, so every candidate is tried against the indexes.
    return false;
  });
}

void TQDBExpression::TryCreateIndexScanConditionsFromNode(TQDBExprNode& Node, TQDBIndexDefs& IndexDefs,
                                                          TQDBScanSearchConditionArray& ScanConditions,
                                                          std::int32_t SessionID) {
  for (std::int32_t i = 0; i < IndexDefs.Count(); ++i) {
    TQDBIndexDef& indexDef = IndexDefs.GetIndexDef(i);
    // Position 0 asks about the first column of the index, and scNone stands for a scan that has
    // no condition yet. One node may serve several indexes, so the loop does not stop at a match.
    if (Node.CanUseIndex(0, scNone, indexDef, SessionID)) Node.AddAsIndexScanCondition(ScanConditions, indexDef, this);
  }
}

// Adds at most one condition per call, since the walk ends at the first candidate that fits. False
// means that no candidate could extend the scan.
bool TQDBExpression::ExtendMultiFieldIndexCondition(TQDBScanSearchCondition& ScanCondition, TQDBIndexDef& IndexDef) {
  if (!FRootExprNode) return false;
  return WalkScanCandidates(*FRootExprNode, [&](TQDBExprNode& node) {
    return ExtendMultiFieldIndexConditionFromNode(node, ScanCondition, IndexDef);
  });
}

bool TQDBExpression::ExtendMultiFieldIndexConditionFromNode(TQDBExprNode& Node, TQDBScanSearchCondition& ScanCondition,
                                                            TQDBIndexDef& IndexDef) {
  // KeyFieldCount is also the position of the next column to fill. With 1 key field on a 3-column
  // index the node is asked about position 1; at 3 the index is used up.
  if (ScanCondition.KeyFieldCount >= IndexDef.ColumnCount()) return false;
  if (!Node.CanUseIndex(ScanCondition.KeyFieldCount, ScanCondition.Condition, IndexDef, -1)) return false;
  Node.ExtendIndexScanCondition(ScanCondition, IndexDef, this);
  return true;
}

// Takes the conditions that the chosen scan already checks out of this tree. Either number may lie
// outside the array, such as -1, and is then skipped.
void TQDBExpression::RemoveExtractedNodes(TQDBScanSearchConditionArray& ScanConditions, std::int32_t ScanConditionNo,
                                          std::int32_t ScanEndConditionNo) {
  for (std::int32_t conditionNo : {ScanConditionNo, ScanEndConditionNo}) {
    if (conditionNo < 0 || conditionNo >= ScanConditions.Count()) continue;
    TQDBScanSearchCondition& condition = ScanConditions.Item(conditionNo);
    // ParentExpressions and ParentExpressionNodes run in parallel. Nodes that came from another
    // expression are left to that expression.
    for (std::size_t i = 0; i < condition.ParentExpressions.size(); ++i)
      if (condition.ParentExpressions[i] == this) Lend(condition.ParentExpressionNodes[i]);
  }
}

// Moves the node to FLentNodes instead of freeing it, because the scan condition still points to
// it and AddNode may bring it back.
void TQDBExpression::Lend(const TQDBExprNode* Node) {
  if (!FRootExprNode) return;
  // Lending the root leaves the expression without a tree until a node is added again.
  if (FRootExprNode.get() == Node) {
    FLentNodes.push_back(std::move(FRootExprNode));
    return;
  }
  // A node named a second time is out already.
  if (!IsBooleanOf(FRootExprNode.get(), doAND)) return;
  if (TNodePtr taken = TakeFromAndChain(*FRootExprNode, Node)) FLentNodes.push_back(std::move(taken));
}

}  // namespace qdb
