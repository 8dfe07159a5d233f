#pragma once
// Statements run the way the query component runs them: a processor over a query
// double that names its database and holds it while the text runs, on MEMORY or on a
// database file reached through a database component of the alias "Book".

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/statements/QDBSQLProcessor.h"
#include "platform/rtl/StringList.h"
#include "platform/text/CodePage.h"
#include "tests/engine/components/table/TableFixture.h"
#include "tests/engine/sql/statements/QueryDouble.h"
#include "tests/support/ErrorMessage.h"

namespace qdb::test {

// A text that must fail, and the whole message it fails with.
struct MessageCase {
  std::string Text;
  std::string Message;
};

class StatementTest : public TableTest {
protected:
  // The query on Alias ("MEMORY" or "Book", a new file, multi-user when asked), holding
  // its database. MEMORY outlives a test and the whole program shares it: a case on it
  // starts without the tables earlier tests left there, since names compare regardless
  // of case and "S" would stand in the way of "s".
  void UseQueryAlias(const std::string& Alias, bool MultiUser = false) {
    UseAlias(Alias, MultiUser);
    Query = std::make_unique<TQueryDouble>();
    Query->SetDatabaseName(Alias);
    Query->SetDBFlag(kRunFlag, true);
    if (Alias == "MEMORY") DropEveryTable();
  }
  void DropEveryTable() {
    plat::TStringList tables;
    Query->Database()->GetTablesList(tables);
    for (int i = 0; i < tables.Count(); ++i) {
      try {
        NewTable(tables[i])->DeleteTable();
      } catch (const plat::Exception&) {
        // A table another test keeps open for the program's life stays.
      }
    }
  }
  void TearDown() override {
    if (Query) Query->SetDBFlag(kRunFlag, false);
    Query.reset();
    TableTest::TearDown();
  }

  // Runs Text through a new processor, which is handed back with its result.
  std::unique_ptr<TQDBLocalSQLProcessor> Run(const std::string& Text) {
    auto processor = std::make_unique<TQDBLocalSQLProcessor>(*Query);
    processor->PrepareStatement(plat::AnsiToWide(Text));
    processor->OpenQuery();
    return processor;
  }

  // Each text fails with its message and leaves the database file byte for byte as it
  // was.
  void ExpectFailuresLeaveTheFile(const std::vector<MessageCase>& Cases) {
    if (FDatabase) FDatabase->FlushBuffers();
    const std::string before = FDatabase ? FileBytes(Path) : "";
    for (const MessageCase& c : Cases) {
      EXPECT_EQ(MessageOf<EQDBException>([&] { Run(c.Text); }), c.Message) << c.Text;
      if (FDatabase) {
        EXPECT_TRUE(FileBytes(Path) == before) << c.Text;
      }
    }
  }

  // The rows of the table t as "a|b|k", read through Index ("" for the physical order),
  // sorted.
  std::vector<std::string> RowsOfTByIndex(const std::string& Index) {
    auto table = NewTable("t");
    table->SetIndexName(Index);
    table->Open();
    std::vector<std::string> rows;
    for (; !table->Eof(); table->Next())
      rows.push_back(table->FieldByName("a")->AsString() + "|" + table->FieldByName("b")->AsString() + "|" +
                     table->FieldByName("k")->AsString());
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // Closes the database file, puts Bytes in its place unless it is null, and opens it
  // again: what the file keeps of a statement, and a file as it was before one.
  void ReopenFile(const std::string* Bytes) {
    Query->SetDBFlag(kRunFlag, false);
    FDatabase->Close();
    if (Bytes != nullptr) std::ofstream(Path, std::ios::binary | std::ios::trunc) << *Bytes;
    FDatabase->Open();
    Query->SetDBFlag(kRunFlag, true);
  }

  // The table Table of the database file, open through Other, a second connection to
  // the file under the alias "Other".
  std::unique_ptr<TQDBTable> OpenThroughOtherConnection(TQDBDatabase& Other, const std::string& Table) {
    Other.SetDatabaseName("Other");
    Other.SetDatabaseFileName(Path);
    Other.Open();
    auto table = std::make_unique<TQDBTable>();
    table->SetDatabaseName("Other");
    table->SetTableName(Table);
    table->Open();
    return table;
  }

  // The values of Column in the table Table of the database file File, as texts, sorted.
  static std::vector<std::string> ColumnInFile(const std::string& File, const std::string& Table,
                                               const std::string& Column) {
    TQDBDatabase database;
    database.SetDatabaseName("Other");
    database.SetDatabaseFileName(File);
    database.Open();
    auto table = std::make_unique<TQDBTable>();
    table->SetDatabaseName("Other");
    table->SetTableName(Table);
    table->Open();
    std::vector<std::string> values;
    for (; !table->Eof(); table->Next()) values.push_back(table->FieldByName(Column)->AsString());
    std::sort(values.begin(), values.end());
    return values;
  }

  // The flag the query holds its database by while a text runs.
  static constexpr int kRunFlag = TQueryDouble::kRunFlag;
  std::unique_ptr<TQueryDouble> Query;
};

}  // namespace qdb::test
