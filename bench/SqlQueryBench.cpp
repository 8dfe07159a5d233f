// The query component on a database file next to SQLite's prepared statements on the
// same rows in a file: 10,000 rows of the book's item table (ID, ParentID, ItemType,
// Mark, Name, Level, SortCode). Steps, each timed on both sides:
//  - insert: one prepared INSERT with seven parameters set per row, run for every row
//    inside one transaction; ours through TQDBQuery, and through the bare processor
//    to show what the query adds;
//  - ExportToSQL: the table written as INSERT lines into a string, against SQLite
//    producing the same lines with quote() in one SELECT.
// Prints milliseconds per step, our time over SQLite's, and what must agree.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/support/RecipeRows.h"
#include "bench/support/RecipeTables.h"
#include "engine/components/query/QDBQuery.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "engine/components/table/QDBTable.h"
#include "engine/foundation/values/QDBVariant.h"
#include "engine/sql/expressions/QDBSQLExpressionService.h"
#include "engine/sql/statements/QDBSQLProcessor.h"
#include "platform/text/CodePage.h"

namespace {

using namespace qdb;
using Clock = std::chrono::steady_clock;
using qdb::bench::CheckSQLite;
using qdb::bench::MsSince;
using qdb::bench::OpenNewDatabaseFile;

constexpr int kRows = 10000;
constexpr const char* kBookColumns =
    "(ID INTEGER, ParentID INTEGER, ItemType SMALLINT, Mark SMALLINT, Name VARCHAR(255), Level BYTE, "
    "SortCode INTEGER, PRIMARY KEY (ID))";
constexpr const char* kInsert =
    "INSERT INTO %s VALUES (:ID, :ParentID, :ItemType, :Mark, :Name, :Level, :SortCode)";

struct TStep {
  double Ms = 0;
  std::uint64_t Size = 0;
};

struct TBookRow {
  int ID, ParentID, ItemType, Mark, Level, SortCode;
  std::string Name;
};

TBookRow BookRowOf(int ID) {
  const bench::TRecipe recipe = bench::RecipeOf(ID);
  return {ID, ID <= 100 ? 0 : recipe.ParentID % 100 + 1, ID <= 100 ? 1 : 2, ID % 5, ID <= 100 ? 0 : 1,
          recipe.SortCode, recipe.Name};
}

std::string Folder() {
  static const std::string folder = qdb::bench::BenchFolder("qdb-query-bench-");
  return folder;
}

std::string WithTable(const char* Template, const std::string& Table) {
  std::string text(Template);
  return text.replace(text.find("%s"), 2, Table);
}

// --- Ours ----------------------------------------------------------------------

class TOurs {
public:
  TOurs() { OpenNewDatabaseFile(FDatabase, Folder() + "/book.qdb", "Bench"); }

  void Exec(const std::string& Text) {
    TQDBQuery query;
    query.SetDatabaseName("Bench");
    query.SQL().SetText(Text);
    query.ExecSQL();
  }

  TStep InsertThroughQuery(const std::string& Table) {
    Exec("CREATE TABLE " + Table + " " + kBookColumns);
    TQDBQuery query;
    query.SetDatabaseName("Bench");
    query.SQL().SetText(WithTable(kInsert, Table));
    query.Prepare();
    plat::TParam* params[7];
    for (int i = 0; i < 7; ++i) params[i] = &query.Params()[i];
    TStep step;
    const auto start = Clock::now();
    FDatabase.StartTransaction();
    for (int id = 1; id <= kRows; ++id) {
      const TBookRow row = BookRowOf(id);
      const int values[] = {row.ID, row.ParentID, row.ItemType, row.Mark, 0, row.Level, row.SortCode};
      for (int i = 0; i < 7; ++i) {
        if (i == 4) {
          params[i]->SetAsString(row.Name);
        } else {
          params[i]->SetDataType(plat::ftInteger);
          params[i]->SetValue(plat::TVariant::FromInteger(values[i]));
        }
      }
      query.ExecSQL();
      step.Size += static_cast<std::uint64_t>(query.RowsAffected());
    }
    FDatabase.Commit(true);
    step.Ms = MsSince(start);
    return step;
  }

  TStep InsertThroughProcessor(const std::string& Table) {
    Exec("CREATE TABLE " + Table + " " + kBookColumns);
    TQDBQuery holder;
    holder.SetDatabaseName("Bench");
    holder.SetDBFlag(TQDBQuery::kExecSQLDBFlag, true);
    TQDBLocalSQLProcessor processor(holder);
    processor.PrepareStatement(plat::AnsiToWide(WithTable(kInsert, Table)));
    for (const char16_t* name : {u"ID", u"ParentID", u"ItemType", u"Mark", u"Name", u"Level", u"SortCode"})
      processor.AddParam(name);
    TStep step;
    const auto start = Clock::now();
    FDatabase.StartTransaction();
    for (int id = 1; id <= kRows; ++id) {
      const TBookRow row = BookRowOf(id);
      const int values[] = {row.ID, row.ParentID, row.ItemType, row.Mark, 0, row.Level, row.SortCode};
      for (int i = 0; i < 7; ++i) {
        if (i == 4)
          processor.SQLParams().Items(i).SetAsAnsiString(row.Name);
        else
          processor.SQLParams().Items(i).SetAsInteger(values[i]);
      }
      processor.ExecuteQuery();
      step.Size += static_cast<std::uint64_t>(processor.RowsAffected());
    }
    FDatabase.Commit(true);
    step.Ms = MsSince(start);
    holder.SetDBFlag(TQDBQuery::kExecSQLDBFlag, false);
    return step;
  }

  TStep Export(const std::string& Table) {
    TQDBTable table;
    table.SetDatabaseName("Bench");
    table.SetTableName(Table);
    table.ExportToSqlOptions().Structure = false;
    table.ExportToSqlOptions().Data = true;
    TStep step;
    const auto start = Clock::now();
    const std::u16string script = table.ExportToSQL();
    step.Ms = MsSince(start);
    step.Size = script.size();
    return step;
  }

private:
  TQDBDatabase FDatabase;
};

// --- SQLite --------------------------------------------------------------------

class TSQLite {
public:
  TSQLite() {
    const std::string path = Folder() + "/book.sqlite";
    std::filesystem::remove(path);
    CheckSQLite(sqlite3_open(path.c_str(), &FDb), FDb);
    Exec(std::string("CREATE TABLE Items ") +
         "(ID INTEGER PRIMARY KEY, ParentID INTEGER, ItemType SMALLINT, Mark SMALLINT, Name VARCHAR(255), "
         "Level TINYINT, SortCode INTEGER)");
  }
  ~TSQLite() { sqlite3_close(FDb); }

  TStep Insert() {
    sqlite3_stmt* insert = Prepare("INSERT INTO Items VALUES (?, ?, ?, ?, ?, ?, ?)");
    TStep step;
    const auto start = Clock::now();
    Exec("BEGIN");
    for (int id = 1; id <= kRows; ++id) {
      const TBookRow row = BookRowOf(id);
      const int values[] = {row.ID, row.ParentID, row.ItemType, row.Mark, 0, row.Level, row.SortCode};
      for (int i = 0; i < 7; ++i) {
        if (i == 4)
          sqlite3_bind_text(insert, 5, row.Name.data(), static_cast<int>(row.Name.size()), SQLITE_TRANSIENT);
        else
          sqlite3_bind_int(insert, i + 1, values[i]);
      }
      CheckSQLite(sqlite3_step(insert), FDb);
      sqlite3_reset(insert);
      step.Size += static_cast<std::uint64_t>(sqlite3_changes(FDb));
    }
    Exec("COMMIT");
    step.Ms = MsSince(start);
    sqlite3_finalize(insert);
    return step;
  }

  TStep Export() {
    sqlite3_stmt* select = Prepare(
        "SELECT 'INSERT INTO Items values (' || quote(ID) || ', ' || quote(ParentID) || ', ' || quote(ItemType) || "
        "', ' || quote(Mark) || ', ' || quote(Name) || ', ' || quote(Level) || ', ' || quote(SortCode) || ');' "
        "FROM Items");
    TStep step;
    const auto start = Clock::now();
    std::string script;
    while (sqlite3_step(select) == SQLITE_ROW) {
      script.append(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
                    static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
      script += "\r\n";
    }
    step.Ms = MsSince(start);
    step.Size = script.size();
    sqlite3_finalize(select);
    return step;
  }

private:
  void Exec(const std::string& SQL) { CheckSQLite(sqlite3_exec(FDb, SQL.c_str(), nullptr, nullptr, nullptr), FDb); }
  sqlite3_stmt* Prepare(const char* SQL) {
    sqlite3_stmt* statement = nullptr;
    CheckSQLite(sqlite3_prepare_v2(FDb, SQL, -1, &statement, nullptr), FDb);
    return statement;
  }

  sqlite3* FDb = nullptr;
};

// --- The comparison ------------------------------------------------------------

void Report(benchmark::State& state, const char* Step, const TStep& Ours, const TStep& SQLite) {
  const double ratio = Ours.Ms / SQLite.Ms;
  state.counters[std::string(Step) + "_ratio"] = ratio;
  std::printf("%-22s ours %9.1f ms, SQLite %9.1f ms, ratio %.2f; sizes %llu %llu\n", Step, Ours.Ms, SQLite.Ms, ratio,
              static_cast<unsigned long long>(Ours.Size), static_cast<unsigned long long>(SQLite.Size));
}

void BM_SqlQuery(benchmark::State& state) {
  InitializeEngine();
  RegisterSQLExpressionService();
  RegisterSQLProcessorFactory();
  {
    TOurs ours;
    TSQLite sqlite;
    for (auto _ : state) {
      const TStep bare = ours.InsertThroughProcessor("Bare");
      const TStep query = ours.InsertThroughQuery("Items");
      const TStep sqliteInsert = sqlite.Insert();
      Report(state, "insert (query)", query, sqliteInsert);
      Report(state, "insert (processor)", bare, sqliteInsert);
      std::printf("the query adds %.1f ms to the bare processor's %.1f ms\n", query.Ms - bare.Ms, bare.Ms);
      ours.Export("Items");
      Report(state, "ExportToSQL", ours.Export("Items"), sqlite.Export());
    }
  }
  UnregisterSQLProcessorFactory();
  UnregisterSQLExpressionService();
  FinalizeEngine();
  std::filesystem::remove_all(Folder());
}

BENCHMARK(BM_SqlQuery)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
