/*
 * Builds and walks the tree of FROM items. MakeJoin pushes the present item down into a new left
 * node and turns this same object into the join, so pointers to the root stay valid as joins are
 * added. ForEachTable then visits the tree's tables from left to right. SplitQuotedTableName works
 * on plain strings and needs no tree.
 */
#include "engine/sql/statements/QDBTableReference.h"

#include "engine/sql/expressions/QDBExpression.h"
#include "engine/sql/statements/QDBSQLUnion.h"

namespace qdb {

TQDBTableReference::TQDBTableReference() = default;

TQDBTableReference::~TQDBTableReference() = default;

void TQDBTableReference::MakeJoin(std::unique_ptr<TQDBTableReference> RightNode, TQDBJoinType JType,
                                  bool IsNatural, std::vector<std::string> Fields,
                                  std::unique_ptr<TQDBExpression> OnCondition) {
  auto left = std::make_unique<TQDBTableReference>();
  left->TableType = TableType;
  left->DatabaseName = DatabaseName;
  left->TableName = TableName;
  left->Pseudonym = Pseudonym;
  left->Password = Password;
  left->InMemory = InMemory;
  left->NaturalJoin = NaturalJoin;
  left->JoinType = JoinType;
  // The old children and conditions must move into the new node before this item's own pointers
  // are assigned below, since assigning to them first would destroy what they own.
  left->LeftTable = std::move(LeftTable);
  left->RightTable = std::move(RightTable);
  left->UsingFields = std::move(UsingFields);
  left->SearchCondition = std::move(SearchCondition);
  left->SubQuery = std::move(SubQuery);
  TableType = attJoinedTable;
  LeftTable = std::move(left);
  RightTable = std::move(RightNode);
  JoinType = JType;
  NaturalJoin = IsNatural;
  UsingFields = std::move(Fields);
  SearchCondition = std::move(OnCondition);
}

void TQDBTableReference::MakeSubQuery(TQDBLexer& Lexer, TQDBDataSet& Query) {
  TableType = attSubQuery;
  SubQuery = TQDBSQLCommand::Create<TQDBSQLUnion>(Lexer, Query);
}

void TQDBTableReference::ForEachTable(const std::function<void(const TQDBTableReference&)>& Visit) const {
  // TableType decides which pointers may be followed: a joined table needs both children set, a
  // subquery needs SubQuery, and a plain table needs neither.
  switch (TableType) {
    case attTable:
      Visit(*this);
      break;
    case attJoinedTable:
      LeftTable->ForEachTable(Visit);
      RightTable->ForEachTable(Visit);
      break;
    case attSubQuery:
      SubQuery->ForEachFromTable(Visit);
      break;
  }
}

// For "a""b.dat".t the file name becomes a"b.dat and the table name t. A value without a leading
// quote leaves DatabaseName empty.
void SplitQuotedTableName(const std::string& Value, std::string& DatabaseName, std::string& TableName) {
  DatabaseName.clear();
  if (Value.empty() || Value[0] != '"') {
    TableName = Value;
    return;
  }
  std::size_t i = 1;
  for (; i < Value.size(); ++i) {
    if (Value[i] != '"') {
      DatabaseName += Value[i];
    } else if (i + 1 < Value.size() && Value[i + 1] == '"') {
      DatabaseName += '"';
      ++i;
    } else {
      // Leaves i on the closing quote, so that i + 2 passes it and the separator. Without a
      // closing quote i ends at the value's size and the table name becomes empty.
      break;
    }
  }
  // The closing quote, then one separator character.
  TableName = i + 2 <= Value.size() ? Value.substr(i + 2) : std::string();
}

}  // namespace qdb
