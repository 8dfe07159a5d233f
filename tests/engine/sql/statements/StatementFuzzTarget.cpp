// The statements' fuzz target, in the form libFuzzer calls. Each input is a script,
// cut at its semicolons into statements that run one after another through the
// processor on one database (MEMORY, or a database file), over a few tables made
// afresh for the input (keys, constraints, nulls, a BLOB and an auto-increment
// column), each result read to the end. A statement written "@N statement" runs N
// times on one processor kept to the input's end, as a prepared query runs again. Lock
// waits pass on a clock that does not sleep. Only the engine's and the platform's
// errors may come out; the sanitizers watch memory, leaks and the stack; temporary
// tables left behind, and tables that a kept processor or a temporary index keeps from
// being restructured or dropped, count as a finding.
//
// Built with -DQDB_LIBFUZZER_ENTRY (the clang build's sql_statements_fuzzer) it is the
// libFuzzer entry point itself.

#include "tests/engine/sql/statements/StatementFuzzTarget.h"

#include <memory>
#include <string_view>
#include <vector>

#include "engine/components/definitions/QDBAdvFieldDefs.h"
#include "engine/components/definitions/QDBDefinitionConversion.h"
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

// "@N statement": N (1 to 9) and the statement after it; 0 for a statement to run once
// on a processor of its own.
int KeptRuns(std::u16string& Statement) {
  std::size_t at = Statement.find_first_not_of(u" \t\r\n");
  if (at == std::u16string::npos || Statement[at] != u'@' || at + 1 >= Statement.size()) return 0;
  const char16_t digit = Statement[at + 1];
  if (digit < u'1' || digit > u'9') return 0;
  Statement.erase(0, at + 2);
  return digit - u'0';
}

// The columns of Table that no index of its own names, but its first one.
std::vector<std::string> ColumnsNoIndexNames(TQDBTable& Table) {
  plat::TStringList named;
  for (int i = 0; i < Table.RestructureIndexDefs().Count(); ++i) {
    const TQDBAdvIndexDef& index = Table.RestructureIndexDefs().GetIndexDef(i);
    if (index.Temporary) continue;
    plat::TStringList fields;
    SplitFieldList(&fields, index.Fields);
    for (int f = 0; f < fields.Count(); ++f) named.Add(fields[f]);
  }
  std::vector<std::string> columns;
  const TQDBAdvFieldDefs& fields = Table.RestructureFieldDefs();
  for (int i = 1; i < fields.Count(); ++i)
    if (named.IndexOf(fields.GetFieldDef(i).Name) < 0) columns.push_back(fields.GetFieldDef(i).Name);
  return columns;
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

std::vector<std::string> TStatementFuzzer::TablesMadeHere() {
  plat::TStringList tables;
  FQuery->Database()->GetTablesList(tables);
  std::vector<std::string> made;
  for (int i = 0; i < tables.Count(); ++i)
    if (FTablesBefore.IndexOf(tables[i]) < 0) made.push_back(tables[i]);
  return made;
}

std::string TStatementFuzzer::OnTablesMadeHere(const std::string& Action,
                                               const std::function<std::string(TQDBTable&)>& Act) {
  std::string refused;
  for (const std::string& name : TablesMadeHere()) {
    std::string reason;
    try {
      TQDBTable table;
      table.SetDatabaseName(FDatabaseName);
      table.SetTableName(name);
      reason = Act(table);
    } catch (const plat::Exception& e) {
      reason = e.Message();
    }
    if (!reason.empty()) refused += "table " + name + " cannot be " + Action + ": " + reason + "\n";
  }
  return refused;
}

std::string TStatementFuzzer::RestructureTablesMadeHere() {
  return OnTablesMadeHere("restructured", [](TQDBTable& Table) -> std::string {
    Table.Open();
    Table.Close();
    const std::vector<std::string> columns = ColumnsNoIndexNames(Table);
    if (columns.empty()) return "";
    for (const std::string& column : columns) Table.RestructureFieldDefs().DeleteFieldDef(column);
    std::string log;
    return Table.RestructureTable(log) ? "" : log;
  });
}

std::string TStatementFuzzer::DropTablesMadeHere() {
  return OnTablesMadeHere("dropped", [](TQDBTable& Table) -> std::string {
    Table.DeleteTable();
    return "";
  });
}

void TStatementFuzzer::MakeStartUpTables() {
  TQDBLocalSQLProcessor processor(*FQuery);
  processor.PrepareStatement(kStartUpTables);
  processor.ExecuteQuery();
}

void TStatementFuzzer::ReadResult(TQDBCursor& Cursor, bool ReadOnly) {
  Cursor.FSettingProjection = true;
  TQDBTable result;
  result.SetDatabaseName(FDatabaseName);
  result.SetTableName("result");
  result.SetExternalHandle(&Cursor);
  result.SetReadOnly(ReadOnly);
  result.Open();
  (void)ReadRows(result);
}

void TStatementFuzzer::RunStatement(const std::u16string& Statement, bool RequestLive) {
  try {
    TQDBLocalSQLProcessor processor(*FQuery);
    processor.SetRequestLive(RequestLive);
    AddParams(processor.SQLParams());
    processor.PrepareStatement(Statement);
    if (TQDBCursor* cursor = processor.OpenQuery()) ReadResult(*cursor, processor.ReadOnly());
  } catch (const plat::Exception&) {
    // Malformed text or a statement the data refuses: an expected outcome.
  }
}

void TStatementFuzzer::RunKept(TQDBLocalSQLProcessor& Processor, const std::u16string& Statement, int Runs,
                               bool RequestLive) {
  Processor.SetRequestLive(RequestLive);
  AddParams(Processor.SQLParams());
  for (int run = 0; run < Runs; ++run) {
    try {
      Processor.PrepareStatement(Statement);
      if (TQDBCursor* cursor = Processor.OpenQuery()) {
        ReadResult(*cursor, Processor.ReadOnly());
        Processor.ReleaseResult();
      }
    } catch (const plat::Exception&) {
      // As in RunStatement.
    }
  }
}

std::string TStatementFuzzer::Run(const std::uint8_t* Data, std::size_t Size) {
  ManualClock clock;
  std::string problems = DropTablesMadeHere();
  if (!problems.empty()) return problems;
  MakeStartUpTables();
  const bool live = (Size & 1) != 0;
  std::vector<std::unique_ptr<TQDBLocalSQLProcessor>> kept;
  for (std::u16string& statement : SplitScript(FromUtf8({reinterpret_cast<const char*>(Data), Size}))) {
    if (const int runs = KeptRuns(statement)) {
      RunKept(*kept.emplace_back(std::make_unique<TQDBLocalSQLProcessor>(*FQuery)), statement, runs, live);
    } else {
      RunStatement(statement, live);
    }
  }
  TQDBDatabase& database = *FQuery->Database();
  if (database.InTransaction()) database.Rollback();
  problems += RestructureTablesMadeHere() + DropTablesMadeHere();
  kept.clear();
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
