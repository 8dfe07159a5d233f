#pragma once
// TQDBQueryExprNode: one node of a query expression: a leaf holding a query
// block (one SELECT), or a set operation (UNION, EXCEPT, INTERSECT) over two nodes.
// Operations nest to the left.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/types/QDBEnums.h"

namespace qdb {

class TQDBSQLSelect;
class TQDBTableReference;

class TQDBQueryExprNode {
public:
  TQDBQueryExprNode();
  ~TQDBQueryExprNode();
  TQDBQueryExprNode(const TQDBQueryExprNode&) = delete;
  TQDBQueryExprNode& operator=(const TQDBQueryExprNode&) = delete;

  // Turns this node into an operation over (what it was so far, RightNode).
  void AddNode(TQDBQueryExprType NewType, std::unique_ptr<TQDBQueryExprNode> RightNode, bool bAll,
               bool bCorresponding, std::unique_ptr<std::vector<std::string>> ColumnList);
  bool AllConditionsApplied() const;
  bool HasInto() const;
  void ForEachFromTable(const std::function<void(const TQDBTableReference&)>& Visit) const;

  TQDBQueryExprType NodeType = qetSelect;
  std::unique_ptr<TQDBQueryExprNode> Left;
  std::unique_ptr<TQDBQueryExprNode> Right;
  bool All = false;
  bool Corresponding = false;
  // CORRESPONDING BY (columns); nullptr when BY was not written.
  std::unique_ptr<std::vector<std::string>> CorrespondingFields;
  std::unique_ptr<TQDBSQLSelect> SelectCommand;
};

}  // namespace qdb
