#pragma once
// TQDBTableReference: one FROM item of a query: a table, a join of two items, or a
// subquery. Joins nest to the left: A JOIN B JOIN C is ((A, B), C).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/types/QDBEnums.h"
#include "engine/sql/statements/QDBSQLTableObjects.h"

namespace qdb {

class TQDBDataSet;
class TQDBExpression;
class TQDBLexer;
class TQDBSQLUnion;

class TQDBTableReference {
public:
  TQDBTableReference();
  ~TQDBTableReference();
  TQDBTableReference(const TQDBTableReference&) = delete;
  TQDBTableReference& operator=(const TQDBTableReference&) = delete;

  // Turns this item into a join of (what it was so far, RightNode).
  void MakeJoin(std::unique_ptr<TQDBTableReference> RightNode, TQDBJoinType JType, bool IsNatural,
                std::vector<std::string> Fields, std::unique_ptr<TQDBExpression> OnCondition);
  // This item becomes the subquery parsed from the lexer's current SELECT.
  void MakeSubQuery(TQDBLexer& Lexer, TQDBDataSet& Query);
  // Calls Visit for every plain table this item reads, subqueries included.
  void ForEachTable(const std::function<void(const TQDBTableReference&)>& Visit) const;

  TQDBTableType TableType = attTable;
  // The database file part of a name written as file.table; empty when none.
  std::string DatabaseName;
  std::string TableName;
  std::string Pseudonym;
  std::string Password;
  bool InMemory = false;
  bool NaturalJoin = false;
  TQDBJoinType JoinType = ajtInner;
  std::unique_ptr<TQDBTableReference> LeftTable;
  std::unique_ptr<TQDBTableReference> RightTable;
  // USING (names); empty when none was written.
  std::vector<std::string> UsingFields;
  // The ON condition.
  std::unique_ptr<TQDBExpression> SearchCondition;
  std::unique_ptr<TQDBSQLUnion> SubQuery;
  // The private database component made when the table is opened; it lives with the
  // item, the table component with its operator.
  std::unique_ptr<TQDBDatabase> ExternalDBToFree;
};

// A value that begins with a double quote is "file"<separator>table (quotes inside the
// file name doubled); any other value is the table name alone.
void SplitQuotedTableName(const std::string& Value, std::string& DatabaseName, std::string& TableName);

}  // namespace qdb
