/*
 * Stands in for a parsed filter by keeping each comparison as a node with its constant already
 * laid out as a record buffer. Index conditions are derived from the attached nodes, and each
 * condition carries the pointers of the nodes it came from, so that these can later be detached
 * and handed back through AddNode. One list owns the nodes for the whole life of the expression
 * while a second lists those still attached; evaluation through GetResult looks only at the
 * second. A record buffer has to be assigned before GetResult is called with nodes attached.
 */
#pragma once
// ScriptedExpression: a filter that is a conjunction of comparisons of named columns
// with constants, standing in for the expression layer. It derives index conditions
// from its comparisons, widens them over further columns of an index with the same
// comparison kind, gives up the nodes a chosen condition serves and takes them back,
// and evaluates the comparisons it still holds. Text comparisons may compare prefixes
// or ignore case.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/foundation/containers/BufferBits.h"
#include "engine/foundation/values/QDBCompareValues.h"
#include "engine/storage/catalog/QDBFieldDefs.h"
#include "engine/storage/catalog/QDBIndexDef.h"
#include "engine/storage/catalog/QDBIndexDefs.h"
#include "engine/storage/expressions/QDBBaseExpression.h"
#include "tests/engine/storage/expressions/TextlessExpression.h"
#include "engine/storage/search/QDBScanSearchCondition.h"
#include "engine/storage/search/QDBScanSearchConditionArray.h"
#include "engine/storage/tables/QDBNullBits.h"
#include "tests/engine/storage/search/doubles/ExtractedNodes.h"

namespace qdb::test {

// Value holds an integer or a text, and its type has to suit the column, since KeyRecord copies
// its bytes unconverted. Partial needs a text, because NodeHolds takes the prefix length from it.
struct Comparison {
  std::string Field;
  TQDBSearchCondition Kind;
  std::variant<std::int32_t, std::string> Value;
  bool Partial = false;
  bool CaseInsensitive = false;
  bool NotEqual = false;  // "<>": evaluated only, never an index condition
};

// A record buffer holding only the named field's value (every other field null).
inline std::vector<std::uint8_t> KeyRecord(const TQDBFieldDefs& Fields, const std::string& Field,
                                           const std::variant<std::int32_t, std::string>& Value) {
  // The buffer starts zeroed, so a text shorter than its field is followed by zero bytes. Then
  // every null bit is set, and only the named field's bit is cleared again.
  std::vector<std::uint8_t> record(Fields.GetMemoryRecordBufferSize(), 0);
  for (std::int32_t f = 0; f < Fields.Count(); ++f) SetBufferBit(true, f, record.data());
  const std::int32_t fieldNo = Fields.GetDefNumberByName(Field);
  SetBufferBit(false, fieldNo, record.data());
  std::uint8_t* at = record.data() + Fields.GetFieldDef(fieldNo).MemoryOffset();
  // An integer fills four bytes at the field's offset; a text is copied without a terminator and
  // without a length check, so it has to fit the field.
  if (const auto* number = std::get_if<std::int32_t>(&Value))
    std::memcpy(at, number, 4);
  else
    std::memcpy(at, std::get<std::string>(Value).data(), std::get<std::string>(Value).size());
  return record;
}

class ScriptedExpression : public TextlessExpression {
public:
  struct Node {
    Comparison What;
    std::int32_t FieldNo;
    std::vector<std::uint8_t> Key;
  };

  ScriptedExpression(const TQDBFieldDefs& Fields, const std::vector<Comparison>& Conjuncts) : FFields(Fields) {
    for (const Comparison& c : Conjuncts) {
      // Each node lives in its own allocation, so the raw pointers in FAttached and in the scan
      // conditions stay valid when the vector grows.
      FNodes.push_back(std::make_unique<Node>(
          Node{c, Fields.GetDefNumberByName(c.Field), KeyRecord(Fields, c.Field, c.Value)}));
      FAttached.push_back(FNodes.back().get());
    }
  }

  // Every node is attached again, once.
  bool HoldsAllItsNodes() const {
    // Equal sizes plus exactly one occurrence of each owned node rule out lost nodes, nodes
    // returned twice and foreign ones.
    if (FAttached.size() != FNodes.size()) return false;
    for (const auto& node : FNodes)
      if (std::count(FAttached.begin(), FAttached.end(), node.get()) != 1) return false;
    return true;
  }
  std::size_t AttachedCount() const { return FAttached.size(); }

  // The comparisons on a record, without the extraction.
  bool Holds(const std::uint8_t* Record) const {
    // Runs over the owned nodes, so its answer stays the same while nodes are extracted;
    // GetResult, by contrast, checks just the rest.
    return std::all_of(FNodes.begin(), FNodes.end(), [&](const auto& node) { return NodeHolds(*node, Record); });
  }

  bool ParseForDefaultValueExpression(const std::string&) override { return false; }
  TQDBVariant* GetValue(bool) override { return nullptr; }
  // With no node attached the result is true, since an empty conjunction holds. Evaluations counts
  // the calls, not the comparisons made.
  bool GetResult() override {
    ++Evaluations;
    return std::all_of(FAttached.begin(), FAttached.end(), [&](Node* node) { return NodeHolds(*node, FBuffer); });
  }
  void AssignCursor(TQDBCursor*, TQDBAO*, TQDBCursor*) override {}
  void AssignCursorBuffer(std::uint8_t* Buffer, bool) override { FBuffer = Buffer; }
  bool IsEmpty() override { return FAttached.empty(); }
  // Adds one condition for each pair of an attached node and an index whose first column the node
  // serves. A comparison on a later column yields nothing here; it can only join through
  // ExtendMultiFieldIndexCondition.
  void CreateIndexScanConditions(TQDBIndexDefs& IndexDefs, TQDBScanSearchConditionArray& ScanConditions,
                                 std::int32_t) override {
    for (Node* node : FAttached)
      for (std::int32_t i = 0; i < IndexDefs.Count(); ++i) {
        auto& def = static_cast<TQDBIndexDef&>(IndexDefs.GetDef(i));
        if (!Serves(def, 0, *node)) continue;
        TQDBScanSearchCondition condition(true);
        condition.Condition = node->What.Kind;
        condition.IndexID = def.ObjectID();
        // The condition borrows the node's own key buffer, which is why it is constructed as
        // external.
        condition.KeyRecordBuffer = node->Key.data();
        condition.KeyRecordBufferSize = static_cast<std::int32_t>(node->Key.size());
        condition.KeyFieldCount = 1;
        condition.PartialCompare = node->What.Partial;
        condition.CreatedFromExpression = true;
        condition.ParentExpressions.push_back(this);
        // The node travels as an opaque handle: it is no real TQDBExprNode and must be cast back
        // to Node before use.
        condition.ParentExpressionNodes.push_back(reinterpret_cast<TQDBExprNode*>(node));
        ScanConditions.AddCondition(condition);
      }
  }
  // Adds at most one column per call. KeyFieldCount is both the number of columns covered so far
  // and the position of the next one: with an index over Rating, Code and Name and a count of 1, a
  // node on Code is looked for and the count becomes 2. False means that nothing was changed.
  bool ExtendMultiFieldIndexCondition(TQDBScanSearchCondition& Condition, TQDBIndexDef& IndexDef) override {
    // A prefix comparison ends the key, so no column may follow it.
    if (Condition.KeyFieldCount >= IndexDef.ColumnCount() || Condition.PartialCompare) return false;
    for (Node* node : FAttached) {
      if (node->What.Kind != Condition.Condition || node->What.Partial ||
          !Serves(IndexDef, Condition.KeyFieldCount, *node))
        continue;
      // Both buffers have the layout of a record, so the value goes to the same offset in each.
      // Its null bit has to be cleared too, or the added column would still count as null.
      const auto& field = FFields.GetFieldDef(node->FieldNo);
      std::memcpy(Condition.KeyRecordBuffer + field.MemoryOffset(), node->Key.data() + field.MemoryOffset(),
                  field.MemoryDataSize());
      SetBufferBit(false, node->FieldNo, Condition.KeyRecordBuffer);
      ++Condition.KeyFieldCount;
      // The two lists are parallel: ForEachExtractedNode reads the expression and the node at the
      // same position, so they must grow together.
      Condition.ParentExpressions.push_back(this);
      Condition.ParentExpressionNodes.push_back(reinterpret_cast<TQDBExprNode*>(node));
      return true;
    }
    return false;
  }
  void RemoveExtractedNodes(TQDBScanSearchConditionArray& ScanConditions, std::int32_t ScanConditionNo,
                            std::int32_t ScanEndConditionNo) override {
    // Only the attachment ends; FNodes still owns the node, so the handle stays usable for
    // AddNode. A node named by both chosen conditions is erased once, and the second attempt finds
    // nothing.
    ForEachExtractedNode(ScanConditions, ScanConditionNo, ScanEndConditionNo, this, [this](TQDBExprNode* Taken) {
      std::erase(FAttached, reinterpret_cast<Node*>(Taken));
    });
  }
  void AddNode(TQDBExprNode* aNode) override { FAttached.push_back(reinterpret_cast<Node*>(aNode)); }

  std::int64_t Evaluations = 0;

private:
  // A column serves a node only if it is ascending and treats case as the comparison does;
  // otherwise the index order would not match the order the comparison uses.
  bool Serves(const TQDBIndexDef& Def, std::int32_t Column, const Node& aNode) const {
    if (Column >= Def.ColumnCount() || aNode.What.NotEqual) return false;
    const TQDBIndexColumn& column = Def.GetColumn(Column);
    return column.FieldName == aNode.What.Field && !column.Descending &&
           column.CaseInsensitive == aNode.What.CaseInsensitive;
  }
  bool NodeHolds(const Node& aNode, const std::uint8_t* Record) const {
    // A null field fails every comparison, "<>" included.
    if (IsFieldNull(Record, aNode.FieldNo)) return false;
    const auto& field = FFields.GetFieldDef(aNode.FieldNo);
    const TQDBValueView value{Record + field.MemoryOffset(), field.MemoryDataSize(), field.BaseFieldType(), false};
    const TQDBValueView key{aNode.Key.data() + field.MemoryOffset(), field.MemoryDataSize(), field.BaseFieldType(),
                            false};
    // A prefix comparison is limited to the length of the constant, so "Tea" compares three bytes;
    // -1 asks for the whole value.
    const std::int32_t length =
        aNode.What.Partial ? static_cast<std::int32_t>(std::get<std::string>(aNode.What.Value).size()) : -1;
    const int order = CompareValuesOrder(value, key, length, aNode.What.CaseInsensitive);
    if (aNode.What.NotEqual) return order != 0;
    return aNode.What.Kind != scNone && OrderHolds(order, aNode.What.Kind);
  }

  // Held by reference, so the field definitions must outlive the expression.
  const TQDBFieldDefs& FFields;
  std::vector<std::unique_ptr<Node>> FNodes;
  std::vector<Node*> FAttached;
  std::uint8_t* FBuffer = nullptr;
};

}  // namespace qdb::test
