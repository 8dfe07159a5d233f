// The statements' fuzz target, in the form libFuzzer calls. Each input is a script,
// cut at its semicolons into statements that run one after another through the
// processor on one database (MEMORY, or a database file), over a few tables made
// afresh for the input (keys, constraints, nulls, a BLOB and an auto-increment
// column), each result read to the end. Lock waits pass on a clock that does not sleep. Only the engine's and the
// platform's errors may come out; the sanitizers watch memory, leaks and the stack;
// temporary tables left behind count as a finding.
//
// Built with -DQDB_LIBFUZZER_ENTRY (the clang build's sql_statements_fuzzer) it is the
// libFuzzer entry point itself.

#include "tests/engine/sql/statements/StatementFuzzTarget.h"

#include <string_view>
#include <vector>

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/table/QDBTable.h"
#include "engine/sql/statements/QDBSQLProcessor.h"
#include "engine/storage/tables/QDBCursor.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "tests/engine/sql/ResultTables.h"
#include "tests/engine/sql/lexer/Utf8Text.h"
#include "tests/engine/sql/statements/QueryDouble.h"
#include "tests/support/ManualClock.h"

namespace qdb::test {
namespace {

constexpr const char16_t* kStartUpTables =
    u"CREATE TABLE emp (id INTEGER NOT NULL, name VARCHAR(20), dept INTEGER, salary INTEGER MAXVALUE 9000, "
    u"boss INTEGER, PRIMARY KEY (id), INDEX idept (dept));"
    u"INSERT INTO emp VALUES (1, 'ann', 10, 3000, null), (2, 'Bob', 10, 2000, 1), (3, 'cy', 20, 2500, 1),"
    u" (4, '', 20, 2500, 3), (5, 'Ёж', null, null, 3);"
    u"CREATE TABLE dept (id INTEGER, name VARCHAR(20) NOT NULL, city VARCHAR(20), UNIQUE INDEX uname (name));"
    u"INSERT INTO dept VALUES (10, 'sales', 'oslo'), (20, 'research', null), (30, 'empty', 'oslo');"
    u"CREATE TABLE num (k INTEGER, x FLOAT, d DATE, b BLOB, m MEMO, n AUTOINC);"
    u"INSERT INTO num (k, x, d, b, m) VALUES (1, 1.5, DATE '2024-02-29', 'ab', 'memo'), (2, null, null, null, null),"
    u" (2, -0.0, DATE '1899-12-30', '', ''), (null, 1e300, null, 'x', null)";

// Values for the parameters the corpus names; "?" stands for Param1.
void AddParams(TQDBSQLParams& Params) {
  TQDBSQLParam& a = Params.AddCreated();
  a.Name = u"a";
  a.SetAsInteger(1);
  TQDBSQLParam& raise = Params.AddCreated();
  raise.Name = u"raise";
  raise.SetAsInteger(100);
  TQDBSQLParam& name = Params.AddCreated();
  name.Name = u"name";
  name.SetAsWideString(u"Ёж");
  Params.AddCreated().Name = u"Param1";
}

// The statements of a script: its text cut at each semicolon outside quotes.
std::vector<std::u16string> SplitScript(std::u16string_view Script) {
  std::vector<std::u16string> statements(1);
  char16_t quote = 0;
  for (char16_t c : Script) {
    if (quote == 0 && c == u';') {
      statements.emplace_back();
      continue;
    }
    if (c == quote)
      quote = 0;
    else if (quote == 0 && (c == u'\'' || c == u'"'))
      quote = c;
    statements.back() += c;
  }
  return statements;
}

bool IsMachineryTable(const std::string& Name) {
  for (const char* prefix : {"TEMPORARY_TABLE_", "TmpTableForInsert", "NEW_"})
    if (Name.rfind(prefix, 0) == 0) return true;
  return false;
}

}  // namespace

TStatementFuzzer::TStatementFuzzer(const std::string& DatabaseName)
    : FDatabaseName(DatabaseName), FQuery(std::make_unique<TQueryDouble>()) {
  FQuery->SetDatabaseName(FDatabaseName);
  FQuery->SetDBFlag(TQueryDouble::kRunFlag, true);
  FQuery->Database()->GetTablesList(FTablesBefore);
}

TStatementFuzzer::~TStatementFuzzer() {
  try {
    (void)DropTablesMadeHere();
  } catch (...) {
    // Nothing left to report to.
  }
  FQuery->SetDBFlag(TQueryDouble::kRunFlag, false);
}

std::string TStatementFuzzer::DropTablesMadeHere() {
  plat::TStringList tables;
  FQuery->Database()->GetTablesList(tables);
  std::string refused;
  for (int i = 0; i < tables.Count(); ++i) {
    if (FTablesBefore.IndexOf(tables[i]) >= 0) continue;
    try {
      TQDBTable table;
      table.SetDatabaseName(FDatabaseName);
      table.SetTableName(tables[i]);
      table.DeleteTable();
    } catch (const plat::Exception& e) {
      refused += "table " + tables[i] + " cannot be dropped: " + e.Message() + "\n";
    }
  }
  return refused;
}

void TStatementFuzzer::MakeStartUpTables() {
  TQDBLocalSQLProcessor processor(*FQuery);
  processor.PrepareStatement(kStartUpTables);
  processor.ExecuteQuery();
}

void TStatementFuzzer::RunStatement(const std::u16string& Statement, bool RequestLive) {
  try {
    TQDBLocalSQLProcessor processor(*FQuery);
    processor.SetRequestLive(RequestLive);
    AddParams(processor.SQLParams());
    processor.PrepareStatement(Statement);
    if (TQDBCursor* cursor = processor.OpenQuery()) {
      cursor->FSettingProjection = true;
      TQDBTable result;
      result.SetDatabaseName(FDatabaseName);
      result.SetTableName("result");
      result.SetExternalHandle(cursor);
      result.SetReadOnly(processor.ReadOnly());
      result.Open();
      (void)ReadRows(result);
    }
  } catch (const plat::Exception&) {
    // Malformed text or a statement the data refuses: an expected outcome.
  }
}

std::string TStatementFuzzer::Run(const std::uint8_t* Data, std::size_t Size) {
  ManualClock clock;
  std::string problems = DropTablesMadeHere();
  if (!problems.empty()) return problems;
  MakeStartUpTables();
  for (const std::u16string& statement : SplitScript(FromUtf8({reinterpret_cast<const char*>(Data), Size})))
    RunStatement(statement, (Size & 1) != 0);
  TQDBDatabase& database = *FQuery->Database();
  if (database.InTransaction()) database.Rollback();
  for (const std::string& table : TempTables())
    if (IsMachineryTable(table)) problems += "temporary table " + table + " left\n";
  return problems + DropTablesMadeHere();
}

}  // namespace qdb::test

#ifdef QDB_LIBFUZZER_ENTRY
#include <cstdio>
#include <cstdlib>

#include "engine/components/startup/QDBEngineStartup.h"
#include "engine/sql/expressions/QDBSQLExpressionService.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qdb::InitializeEngine();
  qdb::RegisterSQLExpressionService();
  qdb::RegisterSQLProcessorFactory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  // Lives as long as the process: libFuzzer never returns.
  static auto* fuzzer = new qdb::test::TStatementFuzzer();
  const std::string problems = fuzzer->Run(Data, Size);
  if (!problems.empty()) {
    std::fprintf(stderr, "%s", problems.c_str());
    std::abort();
  }
  return 0;
}
#endif
