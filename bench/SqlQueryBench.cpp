// The query component on a database file next to SQLite's prepared statements on the
// same rows in a file: 10,000 rows of the book's item table (ID, ParentID, ItemType,
// Mark, Name, Level, SortCode). Steps, each timed on both sides:
//  - insert: one prepared INSERT with seven parameters set per row, run for every row
//    inside one transaction; ours through TQDBQuery, and through the bare processor
//    to show what the query adds;
//  - key lookups: 2,000 random "select ... where ID = :ID" through one prepared query,
//    the parameter set, the query opened, its row read and the query closed, against
//    SQLite binding, stepping and resetting its prepared statement;
//  - book query: the book window's tree query (ORDER BY Level, SortCode, no index on
//    them) opened live and walked through its field objects, against SQLite stepping
//    the same SELECT;
//  - ExportToSQL: the table written as INSERT lines into a string, against SQLite
//    producing the same lines with quote() in one SELECT.
// Then a table with a MEMO column (ID INTEGER key, Name VARCHAR(40) indexed, Val FLOAT,
// Body MEMO of 200 to 2,000 bytes), at 2,000 and at 200,000 rows:
//  - point select with MEMO: 10,000 random "select ID, Name, Val, Body ... where
//    ID = :ID" through one prepared query, opened, read and closed, as above;
//  - range selects (on the 2,000 rows): 1,000 selects of the 100 rows whose names lie
//    between :Lo and :Hi, in the order of the indexed name.
// Prints milliseconds per step, our time over SQLite's, and what must agree: the rows
// inserted, a checksum of the rows read, the script's length.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/MemoRows.h"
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
using qdb::bench::AddMemoRow;
using qdb::bench::kMemoColumns;
using qdb::bench::MemoRowOf;
using qdb::bench::NameKey;
using qdb::bench::OpenNewDatabaseFile;
using qdb::bench::TMemoRow;

constexpr int kRows = 10000;
constexpr int kLookups = 2000;
constexpr const char* kBookColumns =
    "(ID INTEGER, ParentID INTEGER, ItemType SMALLINT, Mark SMALLINT, Name VARCHAR(255), Level BYTE, "
    "SortCode INTEGER, PRIMARY KEY (ID))";
constexpr const char* kBookQuery = "select ID, ParentID, ItemType, Mark, Name from %s order by Level,SortCode";
constexpr const char* kLookup = "select ID, ParentID, ItemType, Mark, Name from %s where ID = :ID";
constexpr const char* kInsert =
    "INSERT INTO %s VALUES (:ID, :ParentID, :ItemType, :Mark, :Name, :Level, :SortCode)";

constexpr int kPointSelects = 10000;
constexpr int kRangeSelects = 1000;
constexpr int kRangeRows = 100;
constexpr const char* kMemoInsert = "INSERT INTO %s VALUES (:ID, :Name, :Val, :Body)";
constexpr const char* kPointSelect = "SELECT ID, Name, Val, Body FROM %s WHERE ID = :ID";
constexpr const char* kRangeSelect = "SELECT ID, Name, Val FROM %s WHERE Name >= :Lo AND Name < :Hi ORDER BY Name";

struct TStep {
  double Ms = 0;
  std::uint64_t Check = 0;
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
      step.Check += static_cast<std::uint64_t>(query.RowsAffected());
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
      step.Check += static_cast<std::uint64_t>(processor.RowsAffected());
    }
    FDatabase.Commit(true);
    step.Ms = MsSince(start);
    holder.SetDBFlag(TQDBQuery::kExecSQLDBFlag, false);
    return step;
  }

  TStep Lookups(const std::string& Table, const std::vector<int>& IDs) {
    return SelectsByID(WithTable(kLookup, Table), IDs, AddRow);
  }

  TStep BookQuery(const std::string& Table) {
    TQDBQuery query;
    query.SetDatabaseName("Bench");
    query.SetRequestLive(true);
    query.SQL().SetText(WithTable(kBookQuery, Table));
    TStep step;
    const auto start = Clock::now();
    query.Open();
    for (; !query.Eof(); query.Next()) AddRow(query, step.Check);
    step.Ms = MsSince(start);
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
    step.Check = std::hash<std::string>()(plat::WideToAnsi(script));
    return step;
  }

  TStep FillMemo(const std::string& Table, int Rows) {
    Exec("CREATE TABLE " + Table + " " + kMemoColumns);
    Exec("CREATE INDEX " + Table + "ByName ON " + Table + " (Name)");
    TQDBQuery query;
    query.SetDatabaseName("Bench");
    query.SQL().SetText(WithTable(kMemoInsert, Table));
    query.Prepare();
    TStep step;
    const auto start = Clock::now();
    FDatabase.StartTransaction();
    for (int id = 1; id <= Rows; ++id) {
      const TMemoRow row = MemoRowOf(id, Rows);
      query.Params()[0].SetDataType(plat::ftInteger);
      query.Params()[0].SetValue(plat::TVariant::FromInteger(row.ID));
      query.Params()[1].SetAsString(row.Name);
      query.Params()[2].SetDataType(plat::ftFloat);
      query.Params()[2].SetValue(plat::TVariant::FromDouble(row.Val));
      query.Params()[3].SetAsString(row.Body);
      query.ExecSQL();
      step.Check += static_cast<std::uint64_t>(query.RowsAffected());
    }
    FDatabase.Commit(true);
    step.Ms = MsSince(start);
    return step;
  }

  TStep PointSelects(const std::string& Table, const std::vector<int>& IDs) {
    return SelectsByID(WithTable(kPointSelect, Table), IDs, AddMemoFields);
  }

  TStep RangeSelects(const std::string& Table, const std::vector<int>& Firsts) {
    TQDBQuery query;
    query.SetDatabaseName("Bench");
    query.SQL().SetText(WithTable(kRangeSelect, Table));
    query.Prepare();
    plat::TParam& low = query.ParamByName("Lo");
    plat::TParam& high = query.ParamByName("Hi");
    TStep step;
    const auto start = Clock::now();
    for (const int first : Firsts) {
      low.SetAsString(NameKey(first));
      high.SetAsString(NameKey(first + kRangeRows));
      query.Open();
      for (; !query.Eof(); query.Next()) {
        const plat::TFields& fields = query.Fields();
        AddMemoRow(step.Check, fields[0]->AsInteger(), fields[1]->AsString(), fields[2]->AsFloat(), "");
      }
      query.Close();
    }
    step.Ms = MsSince(start);
    return step;
  }

private:
  // One prepared query of SQL with the parameter :ID, opened for each of IDs, its row
  // added to the check by AddFields and the query closed again.
  static TStep SelectsByID(const std::string& SQL, const std::vector<int>& IDs,
                           void (*AddFields)(TQDBQuery&, std::uint64_t&)) {
    TQDBQuery query;
    query.SetDatabaseName("Bench");
    query.SQL().SetText(SQL);
    query.Prepare();
    plat::TParam& id = query.ParamByName("ID");
    id.SetDataType(plat::ftInteger);
    TStep step;
    const auto start = Clock::now();
    for (const int key : IDs) {
      id.SetValue(plat::TVariant::FromInteger(key));
      query.Open();
      AddFields(query, step.Check);
      query.Close();
    }
    step.Ms = MsSince(start);
    return step;
  }

  static void AddMemoFields(TQDBQuery& Query, std::uint64_t& Sum) {
    const plat::TFields& fields = Query.Fields();
    AddMemoRow(Sum, fields[0]->AsInteger(), fields[1]->AsString(), fields[2]->AsFloat(), fields[3]->AsString());
  }

  // The row through the query's field objects, as the book window reads them.
  static void AddRow(TQDBQuery& Query, std::uint64_t& Sum) {
    const plat::TFields& fields = Query.Fields();
    bench::AddToSum(Sum, fields[0]->AsInteger(), fields[1]->AsInteger(),
                    fields[2]->AsInteger() * 10 + fields[3]->AsInteger(), fields[4]->AsString());
  }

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
    return InsertInOneTransaction("INSERT INTO Items VALUES (?, ?, ?, ?, ?, ?, ?)", kRows,
                                  [](sqlite3_stmt* Insert, int ID) {
                                    const TBookRow row = BookRowOf(ID);
                                    const int values[] = {row.ID,    row.ParentID, row.ItemType, row.Mark,
                                                          0,         row.Level,    row.SortCode};
                                    for (int i = 0; i < 7; ++i) {
                                      if (i == 4)
                                        sqlite3_bind_text(Insert, 5, row.Name.data(),
                                                          static_cast<int>(row.Name.size()), SQLITE_TRANSIENT);
                                      else
                                        sqlite3_bind_int(Insert, i + 1, values[i]);
                                    }
                                  });
  }

  TStep Lookups(const std::vector<int>& IDs) {
    sqlite3_stmt* select = Prepare("select ID, ParentID, ItemType, Mark, Name from Items where ID = ?");
    TStep step;
    const auto start = Clock::now();
    for (const int key : IDs) {
      sqlite3_bind_int(select, 1, key);
      while (sqlite3_step(select) == SQLITE_ROW) AddRow(select, step.Check);
      sqlite3_reset(select);
    }
    step.Ms = MsSince(start);
    sqlite3_finalize(select);
    return step;
  }

  TStep BookQuery() {
    sqlite3_stmt* select = Prepare(WithTable(kBookQuery, "Items").c_str());
    TStep step;
    const auto start = Clock::now();
    while (sqlite3_step(select) == SQLITE_ROW) AddRow(select, step.Check);
    step.Ms = MsSince(start);
    sqlite3_finalize(select);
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
    // The table's script ends with a line break of its own.
    script += "\r\n";
    step.Ms = MsSince(start);
    step.Check = std::hash<std::string>()(script);
    sqlite3_finalize(select);
    return step;
  }

  TStep FillMemo(int Rows) {
    Exec("DROP TABLE IF EXISTS Memos");
    Exec("CREATE TABLE Memos (ID INTEGER PRIMARY KEY, Name VARCHAR(40), Val FLOAT, Body TEXT)");
    Exec("CREATE INDEX MemosByName ON Memos (Name)");
    return InsertInOneTransaction("INSERT INTO Memos VALUES (?, ?, ?, ?)", Rows, [Rows](sqlite3_stmt* Insert, int ID) {
      qdb::bench::BindMemoRow(Insert, MemoRowOf(ID, Rows));
    });
  }

  TStep PointSelects(const std::vector<int>& IDs) {
    sqlite3_stmt* select = Prepare("SELECT ID, Name, Val, Body FROM Memos WHERE ID = ?");
    TStep step;
    const auto start = Clock::now();
    for (const int key : IDs) {
      sqlite3_bind_int(select, 1, key);
      while (sqlite3_step(select) == SQLITE_ROW)
        AddMemoRow(step.Check, sqlite3_column_int64(select, 0), Text(select, 1), sqlite3_column_double(select, 2),
                   Text(select, 3));
      sqlite3_reset(select);
    }
    step.Ms = MsSince(start);
    sqlite3_finalize(select);
    return step;
  }

  TStep RangeSelects(const std::vector<int>& Firsts) {
    sqlite3_stmt* select = Prepare(WithTable(kRangeSelect, "Memos").c_str());
    TStep step;
    const auto start = Clock::now();
    for (const int first : Firsts) {
      const std::string low = NameKey(first), high = NameKey(first + kRangeRows);
      sqlite3_bind_text(select, 1, low.data(), static_cast<int>(low.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(select, 2, high.data(), static_cast<int>(high.size()), SQLITE_TRANSIENT);
      while (sqlite3_step(select) == SQLITE_ROW)
        AddMemoRow(step.Check, sqlite3_column_int64(select, 0), Text(select, 1), sqlite3_column_double(select, 2), "");
      sqlite3_reset(select);
    }
    step.Ms = MsSince(start);
    sqlite3_finalize(select);
    return step;
  }

private:
  // Rows 1..Rows inserted through one prepared statement in one transaction; BindRow
  // binds the row of an ID. The step counts the rows SQLite reports as changed.
  template <typename TBindRow>
  TStep InsertInOneTransaction(const char* SQL, int Rows, TBindRow BindRow) {
    sqlite3_stmt* insert = Prepare(SQL);
    TStep step;
    const auto start = Clock::now();
    Exec("BEGIN");
    for (int id = 1; id <= Rows; ++id) {
      BindRow(insert, id);
      CheckSQLite(sqlite3_step(insert), FDb);
      sqlite3_reset(insert);
      step.Check += static_cast<std::uint64_t>(sqlite3_changes(FDb));
    }
    Exec("COMMIT");
    step.Ms = MsSince(start);
    sqlite3_finalize(insert);
    return step;
  }

  static std::string Text(sqlite3_stmt* Select, int Column) {
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(Select, Column)),
                       static_cast<std::size_t>(sqlite3_column_bytes(Select, Column)));
  }

  static void AddRow(sqlite3_stmt* Select, std::uint64_t& Sum) {
    const std::string name(reinterpret_cast<const char*>(sqlite3_column_text(Select, 4)),
                           static_cast<std::size_t>(sqlite3_column_bytes(Select, 4)));
    bench::AddToSum(Sum, sqlite3_column_int64(Select, 0), sqlite3_column_int64(Select, 1),
                    sqlite3_column_int64(Select, 2) * 10 + sqlite3_column_int64(Select, 3), name);
  }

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
  std::printf("%-22s ours %9.1f ms, SQLite %9.1f ms, ratio %.2f; %llx %llx%s\n", Step, Ours.Ms, SQLite.Ms, ratio,
              static_cast<unsigned long long>(Ours.Check), static_cast<unsigned long long>(SQLite.Check),
              Ours.Check == SQLite.Check ? "" : " DIFFER");
}

// The MEMO table of Rows rows on both sides, its point selects and, on the small
// table, its range selects; each step is run once unmeasured first, as above.
void MemoSteps(benchmark::State& state, TOurs& Ours, TSQLite& SQLite, int Rows) {
  const std::string table = "Memos" + std::to_string(Rows);
  const TStep oursFill = Ours.FillMemo(table, Rows);
  Report(state, ("fill MEMO " + std::to_string(Rows)).c_str(), oursFill, SQLite.FillMemo(Rows));
  std::vector<int> ids(kPointSelects);
  std::mt19937 random(2);
  for (int& id : ids) id = static_cast<int>(random() % Rows) + 1;
  Ours.PointSelects(table, ids);
  SQLite.PointSelects(ids);
  Report(state, ("point select with MEMO " + std::to_string(Rows)).c_str(), Ours.PointSelects(table, ids),
         SQLite.PointSelects(ids));
  if (Rows > 2000) return;
  std::vector<int> firsts(kRangeSelects);
  for (int& first : firsts) first = static_cast<int>(random() % (Rows - kRangeRows));
  Ours.RangeSelects(table, firsts);
  SQLite.RangeSelects(firsts);
  Report(state, "range selects", Ours.RangeSelects(table, firsts), SQLite.RangeSelects(firsts));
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
      std::vector<int> ids(kLookups);
      std::mt19937 random(1);
      for (int& id : ids) id = static_cast<int>(random() % kRows) + 1;
      ours.Lookups("Items", ids);
      sqlite.Lookups(ids);
      Report(state, "key lookups", ours.Lookups("Items", ids), sqlite.Lookups(ids));
      ours.BookQuery("Items");
      sqlite.BookQuery();
      Report(state, "book query", ours.BookQuery("Items"), sqlite.BookQuery());
      ours.Export("Items");
      Report(state, "ExportToSQL", ours.Export("Items"), sqlite.Export());
    }
  }
  UnregisterSQLProcessorFactory();
  UnregisterSQLExpressionService();
  FinalizeEngine();
  std::filesystem::remove_all(Folder());
}

// Run first, in a process whose heap no earlier step has grown: a select that takes and
// gives back large blocks then pays what it pays in a program.
void BM_SqlQueryMemo(benchmark::State& state) {
  InitializeEngine();
  RegisterSQLExpressionService();
  RegisterSQLProcessorFactory();
  {
    TOurs ours;
    TSQLite sqlite;
    for (auto _ : state)
      for (const int rows : {2000, 200000}) MemoSteps(state, ours, sqlite, rows);
  }
  UnregisterSQLProcessorFactory();
  UnregisterSQLExpressionService();
  FinalizeEngine();
}

BENCHMARK(BM_SqlQueryMemo)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlQuery)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
