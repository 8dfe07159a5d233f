#pragma once
// Operator trees built directly, as SELECT execution builds them: tables filled through
// the table component in MEMORY (or a database file), one-table operators over them,
// the other operators from their constructors, select lists of plain columns and of
// expressions parsed from text; then filter, result columns, ordering, TOP, locks,
// Execute and the root's result table read back as text rows ("1|null|x").

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/table/QDBTable.h"
#include "engine/sql/algebra/AggregateNodeFactory.h"
#include "engine/sql/algebra/QDBAOTable.h"
#include "engine/sql/expressions/QDBExpression.h"
#include "engine/sql/lexer/QDBLexer.h"
#include "engine/sql/nodes/QDBSelectListItem.h"
#include "tests/engine/sql/ResultTables.h"
#include "tests/engine/sql/lexer/Utf8Text.h"
#include "tests/engine/sql/nodes/MemoryEngine.h"
#include "tests/support/TempDir.h"

namespace qdb::test {

// A cell as the tests write it: an integer, or nothing for null.
using Cell = std::optional<std::int32_t>;
using IntRows = std::vector<std::vector<Cell>>;

class OperatorTreeTest : public ::testing::Test {
protected:
  void SetUp() override { RegisterAggregateNodeFactory(); }
  void TearDown() override {
    FDatabase.reset();
    UnregisterAggregateNodeFactory();
  }

  // The tables that follow lie in a new database file of the alias "Book".
  void UseDatabaseFile() {
    const std::string path = FDir.File("Book.lrx");
    TQDBLocalSession creator;
    creator.DatabaseName = "Book";
    creator.DatabaseFileName = path;
    creator.CreateDatabase();
    FDatabase = std::make_unique<TQDBDatabase>();
    FDatabase->SetDatabaseName("Book");
    FDatabase->SetDatabaseFileName(path);
    FDatabase->Open();
    FDatabaseName = "Book";
  }

  // A MEMORY table of integer columns filled with Rows.
  void MakeTable(const std::string& Name, const std::vector<std::string>& Columns, const IntRows& Rows) {
    auto table = NewTable(Name);
    for (const std::string& column : Columns) table->FieldDefs().Add(column, plat::ftInteger, 0, false);
    table->CreateTable();
    table->Open();
    for (const std::vector<Cell>& row : Rows) {
      table->Insert();
      for (std::size_t i = 0; i < row.size(); ++i) {
        if (row[i]) table->Fields()[static_cast<int>(i)]->SetAsInteger(*row[i]);
      }
      table->Post();
    }
  }
  std::unique_ptr<TQDBTable> NewTable(const std::string& Name) {
    auto table = std::make_unique<TQDBTable>();
    table->SetDatabaseName(FDatabaseName);
    table->SetTableName(Name);
    return table;
  }
  std::unique_ptr<TQDBAOTable> Scan(const std::string& Name, const std::string& Alias = "") {
    return std::make_unique<TQDBAOTable>(Name, Alias, FDatabase.get(), NewTable(Name));
  }

  // Select-list items: a column ("T.A" or "A"), "*", or an expression ("=A + B").
  static TQDBSelectListItem Column(const std::string& Name, const std::string& Alias = "") {
    TQDBSelectListItem item;
    const auto dot = Name.find('.');
    item.TableName = dot == std::string::npos ? "" : Name.substr(0, dot);
    item.FieldName = dot == std::string::npos ? Name : Name.substr(dot + 1);
    item.AllFields = item.FieldName == "*";
    if (item.AllFields) item.FieldName.clear();
    item.Pseudonym = Alias;
    return item;
  }
  TQDBSelectListItem Expression(const std::string& Text, const std::string& Alias = "") {
    TQDBSelectListItem item;
    item.IsExpression = true;
    item.ValueExpr = ParseValue(Text).release();
    FOwnedItems.emplace_back(item.ValueExpr);
    item.Pseudonym = Alias;
    return item;
  }
  std::unique_ptr<TQDBExpression> ParseValue(const std::string& Text) { return Parse(Text, false); }
  std::unique_ptr<TQDBExpression> ParseCondition(const std::string& Text) { return Parse(Text, true); }
  static std::unique_ptr<TQDBExpression> Parse(const std::string& Text, bool Condition) {
    TQDBLexer lexer(FromUtf8(Text), nullptr, false);
    lexer.GetNextCommand();
    auto expression = std::make_unique<TQDBExpression>();
    if (Condition)
      expression->ParseForBooleanExpression(nullptr, &lexer);
    else
      expression->ParseForValueExpression(nullptr, &lexer);
    return expression;
  }
  // The operator takes over the expressions it makes columns of (the item's ValueExpr
  // is then cleared): the test lets go of those, also when the call raises.
  void SetResultFields(TQDBAO& Operator, std::vector<TQDBSelectListItem> Items, bool Distinct = false) {
    std::vector<TQDBExpression*> given;
    for (const TQDBSelectListItem& item : Items) given.push_back(item.ValueExpr);
    try {
      Operator.SetResultFields(Items, Distinct);
    } catch (...) {
      LetGoOfTakenExpressions(given, Items);
      throw;
    }
    LetGoOfTakenExpressions(given, Items);
  }
  void LetGoOfTakenExpressions(const std::vector<TQDBExpression*>& Given, const std::vector<TQDBSelectListItem>& Items) {
    for (std::size_t i = 0; i < Items.size(); ++i) {
      if (!Given[i] || Items[i].ValueExpr) continue;
      for (auto& owned : FOwnedItems) {
        if (owned.get() == Given[i]) (void)owned.release();
      }
    }
  }

  // Locks, executes the root and reads its result table.
  std::vector<std::string> Run(TQDBAO& Root) {
    EXPECT_TRUE(Root.LockTables());
    Root.Execute(true, nullptr, nullptr);
    EXPECT_TRUE(Root.UnlockTables());
    return ReadRows(*Root.ResultDataset());
  }

  MemoryEngine FEngine;
  TempDir FDir;
  std::unique_ptr<TQDBDatabase> FDatabase;
  std::string FDatabaseName = "MEMORY";
  // Select-list expressions until an operator takes them.
  std::vector<std::unique_ptr<TQDBExpression>> FOwnedItems;
};

}  // namespace qdb::test

namespace qdb::test {

// The same trees over MEMORY tables and over tables of a database file.
class OperatorTreeOnEveryDatabase : public OperatorTreeTest, public ::testing::WithParamInterface<std::string> {
protected:
  void SetUp() override {
    OperatorTreeTest::SetUp();
    if (GetParam() == "Book") UseDatabaseFile();
  }
};

}  // namespace qdb::test
