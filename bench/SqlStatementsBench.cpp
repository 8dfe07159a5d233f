// SQL statements through the processor with parameters, next to SQLite in the same run
// (a file with synchronous=FULL and journal_mode=DELETE, prepared statements), on a
// table of the book's recipe layout:
//  - 100,000 parameterised INSERTs in one transaction;
//  - 1,000 auto-committed INSERTs;
//  - 100,000 random "SELECT * FROM Recipes WHERE ID = :id", each row read (live: the
//    one-table result reads the table itself, as SQLite's statement does);
//  - the book's tree query over 10,000 rows, live, read to the end;
//  - a 1 MB BLOB inserted through a parameter and read back;
//  - on two tables of the same 20,000 rows with MEMO bodies of 200 to 2,000 bytes
//    (their names indexed), one autocommitted DELETE of 10 % of the rows, spread over
//    the table, and one UPDATE that gives the same rows of the other table new bodies
//    (the checksums add the rows affected to the table as read after the statement).
// Each text runs on a processor kept for it, as a prepared query component runs it:
// what the processor parses again, and every table opening, counts. Prints both times,
// our time over SQLite's, checksums that must agree, and for ours the part spent
// parsing (the parses the run made times the mean time of one, tokenizer included,
// timed apart) beside the rest (operator tree, table opening, locks, execution and
// commit).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/MemoRows.h"
#include "bench/support/RecipeRows.h"
#include "bench/support/RecipeTables.h"
#include "engine/components/datasets/QDBDataSet.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "engine/components/table/QDBTable.h"
#include "engine/sql/lexer/QDBLexer.h"
#include "engine/sql/statements/QDBSQLInsert.h"
#include "engine/sql/statements/QDBSQLProcessor.h"
#include "engine/sql/statements/QDBSQLUnion.h"
#include "engine/storage/tables/QDBCursor.h"
#include "platform/text/CodePage.h"

namespace {

using namespace qdb;
using Clock = std::chrono::steady_clock;
using qdb::bench::AddToSum;
using qdb::bench::AddMemoRow;
using qdb::bench::CheckSQLite;
using qdb::bench::kMemoColumns;
using qdb::bench::MemoRowOf;
using qdb::bench::MsSince;
using qdb::bench::OpenNewDatabaseFile;
using qdb::bench::RecipeOf;

// These rows take IDs 1 to 100,000, the range the random key SELECTs draw from.
constexpr int kTransactionInserts = 100000;
// Numbered on from the transaction's rows: IDs 100,001 to 101,000.
constexpr int kCommittedInserts = 1000;
constexpr int kKeySelects = 100000;
constexpr int kTreeRows = 10000;
constexpr int kBlobBytes = 1 << 20;
constexpr int kMemoRows = 20000;
// A tenth of the MEMO rows: the names are a permutation of the row numbers.
constexpr const char* kMemoDelete = "DELETE FROM Deleted WHERE Name < 'N002000'";
// Puts the name in front of the body, so each changed body grows by the length of its name and
// cannot simply be rewritten at its old length.
constexpr const char* kMemoUpdate = "UPDATE Updated SET Body = Name || Body WHERE Name < 'N002000'";

// ItemType and Mark are the constants 1 and 0 here and in SQLite's INSERT text, so both tables
// receive the same rows.
constexpr const char* kInsertText =
    "INSERT INTO Recipes (ID, ParentID, ItemType, Mark, Name, Level, SortCode) "
    "VALUES (:ID, :ParentID, 1, 0, :Name, :Level, :SortCode)";
constexpr const char* kSelectText = "SELECT * FROM Recipes WHERE ID = :id";
// Name stands fifth here, as it does in the table and therefore in SELECT *. TSQLite::ReadRows
// relies on that when it reads column 4 for both queries.
constexpr const char* kTreeQuery = "select ID, ParentID, ItemType, Mark, Name from Recipes order by Level,SortCode";

// The statements parsed from its making on.
class TParseCounter {
public:
  // Read this before calling MeanParseMs, which parses statements of its own that do not belong to
  // the run.
  double Made() const { return static_cast<double>(TQDBSQLCommand::ParseCount() - FStart); }

private:
  // Taken when the counter is made, so a counter belongs directly before the work it is to count.
  std::int64_t FStart = TQDBSQLCommand::ParseCount();
};

// What one engine needed for one step of the comparison. Report sets two of them side by side.
struct TStep {
  double Ms = 0;
  // An estimate, parses times mean parse time. It stays 0 for SQLite and for our BLOB, DELETE and
  // UPDATE steps, where it is not worked out.
  double ParseMs = 0;
  // Comparable only between the two engines' runs of the same step: rows affected for INSERTs,
  // contents read for queries, both together for DELETE and UPDATE.
  std::uint64_t Sum = 0;
};

std::string Folder() {
  // Made on the first call and kept, so every database file lands in the one folder that the
  // benchmark removes at its end.
  static const std::string folder = qdb::bench::BenchFolder("qdb-sql-statements-bench-");
  return folder;
}

// The recipe row of the book's layout for ID.
struct TBookRow {
  int ID;
  int ParentID;
  int Level;
  int SortCode;
  std::string Name;
};

// Level is taken from the ID and not from the recipe: ID % 7 spreads the rows over levels 0 to 6,
// so ID 10 gets level 3.
TBookRow BookRowOf(int ID) {
  const qdb::bench::TRecipe recipe = RecipeOf(ID);
  return {recipe.ID, recipe.ParentID, ID % 7, recipe.SortCode, recipe.Name};
}

std::string BlobOf(int Size) {
  std::string bytes(static_cast<std::size_t>(Size), '\0');
  // Gives values 0 to 250 in a pattern that repeats after 251 bytes: i = 1 gives 131, i = 2 gives
  // 262 % 251 = 11. The product is computed in int, which holds for sizes up to about 16 million
  // bytes; 1 MB reaches only some 137 million.
  for (int i = 0; i < Size; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(i * 131 % 251);
  return bytes;
}

// A sum that depends on the order of the bytes: 1, 2 gives 1 * 131 + 2 = 133, while 2, 1 gives
// 263. It wraps modulo 2^64. Reading through unsigned char keeps the result the same where char is
// signed.
std::uint64_t SumOfBytes(const std::string& Bytes) {
  std::uint64_t sum = 0;
  for (unsigned char byte : Bytes) sum = sum * 131 + byte;
  return sum;
}

// One text for both engines. ORDER BY ID fixes the row order, so the sums cannot differ merely
// because the engines would return the rows in different orders.
std::string MemoRowsRead(const std::string& Table) {
  return "SELECT ID, Name, Val, Body FROM " + Table + " ORDER BY ID";
}

// --- Ours ----------------------------------------------------------------------

// What the processor needs of a query dataset: its database, held while it runs.
class TBenchQuery : public TQDBDataSet {
public:
  bool IsQuery() const override { return true; }
};

// Our side of each step. All processors of one object work on the same FQuery and so on the same
// database file. The method names mirror those of TSQLite, so that the benchmark can pair the
// calls.
class TOurs {
public:
  // A new database file Name.qdb under the alias Name.
  explicit TOurs(const std::string& Name) : FAlias(Name) {
    // The database is opened under its alias first; the query dataset and the result views then
    // find it by that name.
    OpenNewDatabaseFile(FDatabase, Folder() + "/" + Name + ".qdb", Name);
    FQuery.SetDatabaseName(Name);
    // Stays raised for the whole life of the object, across all statements; the destructor lowers
    // it.
    FQuery.SetDBFlag(kRunFlag, true);
    // The order of creation fixes the indexes 0 to 4 by which InsertRecipe fills the values.
    // Change both together.
    for (const char16_t* name : {u"ID", u"ParentID", u"Name", u"Level", u"SortCode"})
      FInsert.SQLParams().AddCreated().Name = name;
    // ByLevel covers exactly the columns the tree query sorts by. SQLite's table gets the same
    // index, so both engines maintain it during the INSERTs.
    Run("CREATE TABLE Recipes (ID INTEGER NOT NULL, ParentID INTEGER, ItemType BYTE, Mark SMALLINT, "
        "Name VARCHAR(100), Level INTEGER, SortCode INTEGER, Body BLOB, PRIMARY KEY (ID), "
        "INDEX ByLevel (Level, SortCode))");
  }
  // Runs before the members are destroyed, so the query dataset and its database still exist when
  // the flag is lowered.
  ~TOurs() { FQuery.SetDBFlag(kRunFlag, false); }

  TStep InsertInTransaction(int First, int Count) {
    TStep step;
    const TParseCounter parses;
    const auto start = Clock::now();
    // This and COMMIT run on processors of their own inside the timed and counted stretch, so any
    // parse they make is charged at the mean time of an INSERT.
    Run("START TRANSACTION");
    for (int id = First; id < First + Count; ++id) InsertRecipe(id, step);
    Run("COMMIT");
    // The clock is read before the parse timing below, which would otherwise be added to the step.
    step.Ms = MsSince(start);
    const double made = parses.Made();
    // For example, 3 parses at a mean of 0.02 ms count as 0.06 ms, however long the whole step
    // took.
    step.ParseMs = made * MeanParseMs<TQDBSQLInsert>(kInsertText, &FInsert.SQLParams());
    return step;
  }
  TStep InsertCommitted(int First, int Count) {
    TStep step;
    const TParseCounter parses;
    const auto start = Clock::now();
    // No transaction is started around the loop, so each INSERT commits by itself. That is the
    // cost this step measures.
    for (int id = First; id < First + Count; ++id) InsertRecipe(id, step);
    step.Ms = MsSince(start);
    const double made = parses.Made();
    step.ParseMs = made * MeanParseMs<TQDBSQLInsert>(kInsertText, &FInsert.SQLParams());
    return step;
  }
  TStep SelectByKey(const std::vector<int>& IDs) {
    TStep step;
    // One processor serves all the keys and is made before the clock starts. Only the parameter's
    // value changes from one SELECT to the next.
    TQDBLocalSQLProcessor processor(FQuery);
    processor.SQLParams().AddCreated().Name = u"id";
    const TParseCounter parses;
    const auto start = Clock::now();
    for (const int id : IDs) {
      processor.SQLParams().Items(0).SetAsInteger(id);
      ReadResult(processor, kSelectText, true, step);
    }
    step.Ms = MsSince(start);
    const double made = parses.Made();
    step.ParseMs = made * MeanParseMs<TQDBSQLUnion>(kSelectText, &processor.SQLParams());
    return step;
  }
  TStep TreeQuery() {
    TStep step;
    const auto start = Clock::now();
    // Made inside the timed stretch, unlike in SelectByKey, because this query runs once and its
    // preparation is part of the step.
    TQDBLocalSQLProcessor processor(FQuery);
    ReadResult(processor, kTreeQuery, true, step);
    step.Ms = MsSince(start);
    // The text is run once on a new processor, so one mean parse is charged without counting.
    step.ParseMs = MeanParseMs<TQDBSQLUnion>(kTreeQuery, nullptr);
    return step;
  }
  TStep Blob(const std::string& Bytes) {
    TStep step;
    const auto start = Clock::now();
    {
      // The scope ends the INSERT's processor before the row is read back through another one.
      TQDBLocalSQLProcessor processor(FQuery);
      processor.SQLParams().AddCreated().Name = u"b";
      processor.SQLParams().Items(0).SetData(Bytes.data(), static_cast<std::int32_t>(Bytes.size()), bftBlob, true);
      // ID 0 lies outside the recipe rows, which start at 1. The primary key allows this row only
      // once per database.
      Run(processor, "INSERT INTO Recipes (ID, Body) VALUES (0, :b)");
    }
    TQDBLocalSQLProcessor processor(FQuery);
    processor.SetRequestLive(true);
    processor.PrepareStatement(u"SELECT Body FROM Recipes WHERE ID = 0");
    // Declared after the processor and therefore destroyed before it, so the view never outlives
    // the processor whose result it reads.
    TQDBTable view;
    TakeUp(processor, view);
    // The checksum is computed before the clock stops, here and in TSQLite::Blob, so its cost
    // falls on both sides.
    step.Sum = SumOfBytes(view.Fields()[0]->AsString());
    step.Ms = MsSince(start);
    return step;
  }

  // The MEMO table Table of Rows rows, filled in one transaction.
  void FillMemos(const std::string& Table, int Rows) {
    Run("CREATE TABLE " + Table + " " + kMemoColumns);
    // The index exists before the rows do, so it is maintained with every INSERT. The DELETE and
    // UPDATE later select their rows by this column.
    Run("CREATE INDEX " + Table + "ByName ON " + Table + " (Name)");
    TQDBLocalSQLProcessor insert(FQuery);
    TQDBSQLParams& params = insert.SQLParams();
    // Created in the order of the table's columns; the indexes 0 to 3 below depend on it.
    for (const char16_t* name : {u"ID", u"Name", u"Val", u"Body"}) params.AddCreated().Name = name;
    Run("START TRANSACTION");
    for (int id = 1; id <= Rows; ++id) {
      const qdb::bench::TMemoRow row = MemoRowOf(id, Rows);
      params.Items(0).SetAsInteger(row.ID);
      params.Items(1).SetAsAnsiString(row.Name);
      params.Items(2).SetAsDouble(row.Val);
      params.Items(3).SetAsAnsiString(row.Body);
      Run(insert, "INSERT INTO " + Table + " VALUES (:ID, :Name, :Val, :Body)");
    }
    Run("COMMIT");
  }
  // One statement on its own processor, autocommitted, that changes the MEMO table Table.
  TStep Statement(const std::string& Text, const std::string& Table) {
    TStep step;
    const auto start = Clock::now();
    // Construction, parsing, execution and the automatic commit all fall within the measured time.
    TQDBLocalSQLProcessor processor(FQuery);
    Run(processor, Text);
    step.Ms = MsSince(start);
    // Worked out after the clock has stopped, so reading the table back is not charged to the
    // statement. The count exposes a wrong number of rows, the sum wrong contents.
    step.Sum = static_cast<std::uint64_t>(processor.RowsAffected()) + MemoRowsSum(Table);
    return step;
  }

private:
  static constexpr int kRunFlag = 2;

  std::uint64_t MemoRowsSum(const std::string& Table) {
    TQDBLocalSQLProcessor processor(FQuery);
    processor.SetRequestLive(true);
    processor.PrepareStatement(plat::AnsiToWide(MemoRowsRead(Table)));
    TQDBTable view;
    TakeUp(processor, view);
    std::uint64_t sum = 0;
    for (; !view.Eof(); view.Next())
      AddMemoRow(sum, view.Fields()[0]->AsInteger(), view.Fields()[1]->AsString(), view.Fields()[2]->AsFloat(),
                 view.Fields()[3]->AsString());
    view.Close();
    processor.ReleaseResult();
    return sum;
  }

  void Run(const std::string& Text) {
    TQDBLocalSQLProcessor processor(FQuery);
    Run(processor, Text);
  }
  // For a processor the caller keeps: its parameters must be set beforehand, and it still holds
  // RowsAffected afterwards.
  static void Run(TQDBLocalSQLProcessor& Processor, const std::string& Text) {
    Processor.PrepareStatement(plat::AnsiToWide(Text));
    Processor.ExecuteQuery();
  }
  void InsertRecipe(int ID, TStep& Step) {
    const TBookRow row = BookRowOf(ID);
    TQDBSQLParams& params = FInsert.SQLParams();
    params.Items(0).SetAsInteger(row.ID);
    params.Items(1).SetAsInteger(row.ParentID);
    params.Items(2).SetAsAnsiString(row.Name);
    params.Items(3).SetAsInteger(row.Level);
    params.Items(4).SetAsInteger(row.SortCode);
    // The same text is handed over for every row, as a prepared query would do. Whether that costs
    // another parse is what TParseCounter finds out.
    FInsert.PrepareStatement(plat::AnsiToWide(kInsertText));
    FInsert.ExecuteQuery();
    // Adds the rows the statement reports, so 1,000 INSERTs of one row each bring the sum to
    // 1,000.
    Step.Sum += static_cast<std::uint64_t>(FInsert.RowsAffected());
  }
  // Opens the processor's result as the query component does: a dataset over the
  // result cursor, the select list's fields kept.
  void TakeUp(TQDBLocalSQLProcessor& Processor, TQDBTable& View) const {
    TQDBCursor* cursor = Processor.OpenQuery();
    if (cursor == nullptr) throw std::runtime_error("no result");
    cursor->FSettingProjection = true;
    View.SetDatabaseName(FAlias);
    View.SetTableName("result");
    // The cursor is handed over before Open, so that the view opens on the finished result and not
    // on a table named "result".
    View.SetExternalHandle(cursor);
    View.Open();
  }
  void ReadResult(TQDBLocalSQLProcessor& Processor, const std::string& Text, bool Live, TStep& Step) {
    Processor.SetRequestLive(Live);
    Processor.PrepareStatement(plat::AnsiToWide(Text));
    TQDBTable view;
    TakeUp(Processor, view);
    // The fields are looked up by name once, before the loop, so the lookup is not paid again for
    // each of the rows.
    plat::TField* id = view.FieldByName("ID");
    plat::TField* parent = view.FieldByName("ParentID");
    plat::TField* name = view.FieldByName("Name");
    for (; !view.Eof(); view.Next()) AddToSum(Step.Sum, id->AsInteger(), parent->AsInteger(), 0, name->AsString());
    // Done with the result, as the query component is when it closes.
    view.Close();
    // Must follow the closing of the view, which reads through the cursor of this result.
    Processor.ReleaseResult();
  }
  // The mean time the tokenizer and the statement's parse take for Text alone.
  template <class Statement>
  double MeanParseMs(const std::string& Text, const TQDBSQLParams* Params) {
    // The mean of many runs, since one parse is too short to time well: 5 ms in all would give
    // 0.005 ms each.
    constexpr int kParses = 1000;
    // Converted before the clock starts, so the change to wide characters counts as part of the
    // rest and not as parsing.
    const std::u16string text = plat::AnsiToWide(Text);
    const auto start = Clock::now();
    for (int i = 0; i < kParses; ++i) {
      // A new lexer for each pass, so that every pass pays for tokenizing the text from its
      // beginning.
      TQDBLexer lexer(text, Params, false);
      lexer.GetNextCommand();
      // The statement is only built, never executed, so repeating an INSERT here adds no rows.
      TQDBSQLCommand::Create<Statement>(lexer, FQuery);
    }
    return MsSince(start) / kParses;
  }

  std::string FAlias;
  TQDBDatabase FDatabase;
  // Must stay declared before FInsert, which is constructed on it and has to be destroyed first.
  TBenchQuery FQuery;
  // The INSERT's processor, kept over the runs as a prepared query keeps it.
  TQDBLocalSQLProcessor FInsert{FQuery};
};

// --- SQLite --------------------------------------------------------------------

class TSQLite {
public:
  // A new SQLite file Name.sqlite.
  explicit TSQLite(const std::string& Name) {
    const std::string path = Folder() + "/" + Name + ".sqlite";
    // Clears a file left under this name, on which CREATE TABLE would fail. A file that does not
    // exist is no error here.
    std::filesystem::remove(path);
    CheckSQLite(sqlite3_open(path.c_str(), &FDb), FDb);
    // INTEGER PRIMARY KEY makes ID SQLite's rowid, so a lookup by ID goes straight to the table
    // without a separate index.
    Exec("PRAGMA synchronous=FULL; PRAGMA journal_mode=DELETE;"
         "CREATE TABLE Recipes (ID INTEGER PRIMARY KEY, ParentID INTEGER, ItemType INTEGER, Mark INTEGER, "
         "Name VARCHAR(100), Level INTEGER, SortCode INTEGER, Body BLOB);"
         "CREATE INDEX ByLevel ON Recipes(Level, SortCode)");
  }
  // sqlite3_close refuses while statements are still open, so each method finalizes what it
  // prepares.
  ~TSQLite() { sqlite3_close(FDb); }

  TStep InsertInTransaction(int First, int Count) {
    TStep step;
    const auto start = Clock::now();
    Exec("BEGIN");
    Insert(First, Count, step);
    Exec("COMMIT");
    step.Ms = MsSince(start);
    return step;
  }
  TStep InsertCommitted(int First, int Count) {
    TStep step;
    const auto start = Clock::now();
    Insert(First, Count, step);
    step.Ms = MsSince(start);
    return step;
  }
  TStep SelectByKey(const std::vector<int>& IDs) {
    // Prepared before the clock starts: SQLite's time for this step holds only binding, stepping
    // and resetting.
    sqlite3_stmt* select = Prepare("SELECT * FROM Recipes WHERE ID = ?");
    TStep step;
    const auto start = Clock::now();
    for (const int id : IDs) {
      sqlite3_bind_int(select, 1, id);
      ReadRows(select, step);
      // A statement that has been stepped must be reset before a new value can be bound to it.
      sqlite3_reset(select);
    }
    step.Ms = MsSince(start);
    sqlite3_finalize(select);
    return step;
  }
  TStep TreeQuery() {
    sqlite3_stmt* select = Prepare(kTreeQuery);
    TStep step;
    const auto start = Clock::now();
    ReadRows(select, step);
    step.Ms = MsSince(start);
    sqlite3_finalize(select);
    return step;
  }
  TStep Blob(const std::string& Bytes) {
    TStep step;
    const auto start = Clock::now();
    sqlite3_stmt* insert = Prepare("INSERT INTO Recipes (ID, Body) VALUES (0, ?)");
    // SQLITE_STATIC makes SQLite use the caller's bytes without copying them. They must stay
    // unchanged until the statement is finalized, which happens before this method returns.
    sqlite3_bind_blob(insert, 1, Bytes.data(), static_cast<int>(Bytes.size()), SQLITE_STATIC);
    CheckSQLite(sqlite3_step(insert), FDb);
    sqlite3_finalize(insert);
    sqlite3_stmt* select = Prepare("SELECT Body FROM Recipes WHERE ID = 0");
    CheckSQLite(sqlite3_step(select), FDb);
    // The pointer from sqlite3_column_blob is valid only until the statement is stepped, reset or
    // finalized, so the bytes are copied and summed first.
    step.Sum = SumOfBytes(std::string(static_cast<const char*>(sqlite3_column_blob(select, 0)),
                                      static_cast<std::size_t>(sqlite3_column_bytes(select, 0))));
    sqlite3_finalize(select);
    step.Ms = MsSince(start);
    return step;
  }

  void FillMemos(const std::string& Table, int Rows) {
    Exec(("CREATE TABLE " + Table + " (ID INTEGER PRIMARY KEY, Name VARCHAR(40), Val FLOAT, Body TEXT);" +
          "CREATE INDEX " + Table + "ByName ON " + Table + " (Name)")
             .c_str());
    sqlite3_stmt* insert = Prepare(("INSERT INTO " + Table + " VALUES (?, ?, ?, ?)").c_str());
    Exec("BEGIN");
    for (int id = 1; id <= Rows; ++id) {
      qdb::bench::BindMemoRow(insert, MemoRowOf(id, Rows));
      CheckSQLite(sqlite3_step(insert), FDb);
      sqlite3_reset(insert);
    }
    Exec("COMMIT");
    sqlite3_finalize(insert);
  }
  TStep Statement(const char* Text, const std::string& Table) {
    TStep step;
    const auto start = Clock::now();
    Exec(Text);
    step.Ms = MsSince(start);
    // sqlite3_changes keeps the count of the last INSERT, UPDATE or DELETE. The SELECT in
    // MemoRowsSum does not alter it, so the order in which the two operands are evaluated does not
    // matter.
    step.Sum = static_cast<std::uint64_t>(sqlite3_changes(FDb)) + MemoRowsSum(Table);
    return step;
  }

private:
  void Exec(const char* SQL) { CheckSQLite(sqlite3_exec(FDb, SQL, nullptr, nullptr, nullptr), FDb); }
  std::uint64_t MemoRowsSum(const std::string& Table) {
    sqlite3_stmt* select = Prepare(MemoRowsRead(Table).c_str());
    std::uint64_t sum = 0;
    while (sqlite3_step(select) == SQLITE_ROW)
      AddMemoRow(sum, sqlite3_column_int64(select, 0), Text(select, 1), sqlite3_column_double(select, 2),
                 Text(select, 3));
    sqlite3_finalize(select);
    return sum;
  }
  // Takes the length from SQLite and does not stop at a zero byte. The column must not be NULL,
  // for which sqlite3_column_text returns a null pointer.
  static std::string Text(sqlite3_stmt* Select, int Column) {
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(Select, Column)),
                       static_cast<std::size_t>(sqlite3_column_bytes(Select, Column)));
  }
  // The caller owns the statement and must finalize it. The length -1 lets SQLite read the text up
  // to its terminating zero.
  sqlite3_stmt* Prepare(const char* SQL) {
    sqlite3_stmt* statement = nullptr;
    CheckSQLite(sqlite3_prepare_v2(FDb, SQL, -1, &statement, nullptr), FDb);
    return statement;
  }
  // Used inside a transaction and without one; the caller decides which. The statement is prepared
  // once per call, within the caller's timing.
  void Insert(int First, int Count, TStep& Step) {
    sqlite3_stmt* insert = Prepare(
        "INSERT INTO Recipes (ID, ParentID, ItemType, Mark, Name, Level, SortCode) VALUES (?, ?, 1, 0, ?, ?, ?)");
    for (int id = First; id < First + Count; ++id) {
      const TBookRow row = BookRowOf(id);
      sqlite3_bind_int(insert, 1, row.ID);
      sqlite3_bind_int(insert, 2, row.ParentID);
      // SQLITE_TRANSIENT makes SQLite copy the name, because row ends with each pass while the
      // binding survives sqlite3_reset.
      sqlite3_bind_text(insert, 3, row.Name.data(), static_cast<int>(row.Name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(insert, 4, row.Level);
      sqlite3_bind_int(insert, 5, row.SortCode);
      CheckSQLite(sqlite3_step(insert), FDb);
      Step.Sum += static_cast<std::uint64_t>(sqlite3_changes(FDb));
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
  }
  // Serves the key SELECT and the tree query, which both have ID, ParentID and Name in columns 0,
  // 1 and 4. The constant 0 given to AddToSum matches the one in TOurs::ReadResult; the sums agree
  // only if both pass the same.
  static void ReadRows(sqlite3_stmt* Select, TStep& Step) {
    while (sqlite3_step(Select) == SQLITE_ROW) {
      const std::string name(reinterpret_cast<const char*>(sqlite3_column_text(Select, 4)),
                             static_cast<std::size_t>(sqlite3_column_bytes(Select, 4)));
      AddToSum(Step.Sum, sqlite3_column_int64(Select, 0), sqlite3_column_int64(Select, 1), 0, name);
    }
  }

  sqlite3* FDb = nullptr;
};

// --- The comparison ------------------------------------------------------------

void Report(benchmark::State& state, const char* Step, const TStep& Ours, const TStep& SQLite) {
  // Below 1 our side was faster: 50 ms against 100 ms gives 0.50.
  const double ratio = Ours.Ms / SQLite.Ms;
  state.counters[std::string(Step) + "_ratio"] = ratio;
  std::printf("%-22s ours %9.1f ms (parse %8.1f, the rest %9.1f), SQLite %9.1f ms, ratio %6.2f; checksums %016llx "
              "%016llx%s\n",
              Step, Ours.Ms, Ours.ParseMs, Ours.Ms - Ours.ParseMs, SQLite.Ms, ratio,
              static_cast<unsigned long long>(Ours.Sum), static_cast<unsigned long long>(SQLite.Sum),
              Ours.Sum == SQLite.Sum ? "" : " DIFFER");
  // The line is printed first, so the times and both sums can still be read when the benchmark
  // reports the error.
  if (Ours.Sum != SQLite.Sum) state.SkipWithError("checksums differ");
}

void BM_SqlStatements(benchmark::State& state) {
  // The engine must be running before the first TOurs is made and until the last one is gone; the
  // inner scope sees to the latter.
  InitializeEngine();
  {
    TOurs ours("Bench");
    TSQLite sqlite("recipes");
    // The tree query reads a book of its own size.
    TOurs oursTree("Tree");
    TSQLite sqliteTree("tree");
    // Setup outside the measured loop: the steps these calls return are dropped.
    oursTree.InsertInTransaction(1, kTreeRows);
    sqliteTree.InsertInTransaction(1, kTreeRows);
    TOurs oursMemos("Memos");
    TSQLite sqliteMemos("memos");
    // A table for each statement, so the DELETE does not take away the rows that the UPDATE is to
    // change.
    for (const char* table : {"Deleted", "Updated"}) {
      oursMemos.FillMemos(table, kMemoRows);
      sqliteMemos.FillMemos(table, kMemoRows);
    }
    std::vector<int> ids(kKeySelects);
    // A fixed seed, so that the keys repeat from run to run. Both engines get the same list, in
    // which an ID may occur more than once.
    std::mt19937 random(1);
    std::uniform_int_distribution<int> pick(1, kTransactionInserts);
    for (int& id : ids) id = pick(random);
    for (auto _ : state) {
      // C++ leaves open which of the two arguments is evaluated first, but they never overlap, and
      // each engine works on its own file.
      Report(state, "INSERT in transaction", ours.InsertInTransaction(1, kTransactionInserts),
             sqlite.InsertInTransaction(1, kTransactionInserts));
      Report(state, "INSERT committed", ours.InsertCommitted(kTransactionInserts + 1, kCommittedInserts),
             sqlite.InsertCommitted(kTransactionInserts + 1, kCommittedInserts));
      // Needs the rows of the transaction step above, which contain every ID that can be drawn.
      Report(state, "SELECT by ID", ours.SelectByKey(ids), sqlite.SelectByKey(ids));
      Report(state, "tree query", oursTree.TreeQuery(), sqliteTree.TreeQuery());
      const std::string blob = BlobOf(kBlobBytes);
      Report(state, "1 MB BLOB", ours.Blob(blob), sqlite.Blob(blob));
      Report(state, "DELETE of MEMO rows", oursMemos.Statement(kMemoDelete, "Deleted"),
             sqliteMemos.Statement(kMemoDelete, "Deleted"));
      Report(state, "UPDATE of MEMO bodies", oursMemos.Statement(kMemoUpdate, "Updated"),
             sqliteMemos.Statement(kMemoUpdate, "Updated"));
    }
  }
  // Comes after the scope has closed all databases. The folder is removed last, when neither
  // engine has a file open in it.
  FinalizeEngine();
  std::filesystem::remove_all(Folder());
}

// Exactly one iteration: a second would insert IDs from 1 again into the same tables and break the
// primary key.
BENCHMARK(BM_SqlStatements)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
