// Opening and closing a small database file: two tables of 100 rows each, opened and
// closed 1,000 times through a TQDBDatabase, next to sqlite3_open_v2, a statement
// reading the schema and sqlite3_close on a SQLite file of the same tables and rows;
// then eight sessions of one process each opening the file through its own component
// (single-user: one shared object), next to eight SQLite connections. Ours also
// prints its system calls per open and close. SessionsRatio gives ours divided by
// SQLite's time for each step.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessioncomponents/QDBSession.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "platform/os/FileSystemCalls.h"
#include "tests/support/cursor/CursorTable.h"

namespace {

using namespace qdb;
using namespace qdb::test;
using Clock = std::chrono::steady_clock;

// The names in kStepNames spell out this 1000, so the two change together.
constexpr int kRounds = 1000;
constexpr int kRows = 100;
constexpr int kSessions = 8;
// The values index both kStepNames and TSide::Step, while sStepCount sizes the array and bounds
// the report's loop. A new step goes before sStepCount, with its name at the same position.
enum Step { sOpenClose, sEightSessions, sStepCount };
const char* const kStepNames[] = {"open and close x1000", "eight sessions open and close x1000"};

struct TSide {
  double Step[sStepCount] = {};
};
// Filled by the first two benchmarks and read by BM_SessionsRatio, so the three have to run in one
// process and in the order they are registered. A repeated pass overwrites the earlier time.
TSide gOurs, gSQLite;

std::string Folder() {
  // The directory is created on the first call only, and its process id keeps parallel runs apart.
  // After BM_SessionsRatio has deleted it, later calls would still return the path without
  // creating it again.
  static const std::string folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("qdb-sessions-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path.string();
  }();
  return folder;
}

double Ms(Clock::time_point Start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

// Counts every file system call.
class TCountingCalls : public plat::TFileSystemCalls {
public:
  // Installs itself on construction and puts the previous object back on destruction, so counting
  // lasts as long as the scope. Calls go on to the base class, not to FPrevious. The comma
  // operator raises Count before the call, so a call that fails is counted too.
  TCountingCalls() : FPrevious(plat::SetFileSystemCalls(this)) {}
  ~TCountingCalls() override { plat::SetFileSystemCalls(FPrevious); }
  int Open(const char* Path, int Flags, mode_t Mode) override { return ++Count, TFileSystemCalls::Open(Path, Flags, Mode); }
  int Close(int D) override { return ++Count, TFileSystemCalls::Close(D); }
  ssize_t PRead(int D, void* B, size_t C, off_t O) override { return ++Count, TFileSystemCalls::PRead(D, B, C, O); }
  ssize_t PWrite(int D, const void* B, size_t C, off_t O) override {
    return ++Count, TFileSystemCalls::PWrite(D, B, C, O);
  }
  ssize_t PWriteV(int D, const struct iovec* B, int C, off_t O) override {
    return ++Count, TFileSystemCalls::PWriteV(D, B, C, O);
  }
  int FStat(int D, struct stat* S) override { return ++Count, TFileSystemCalls::FStat(D, S); }
  int FDataSync(int D) override { return ++Count, TFileSystemCalls::FDataSync(D); }
  int FSync(int D) override { return ++Count, TFileSystemCalls::FSync(D); }
  int FcntlLock(int D, int C, struct flock* L) override { return ++Count, TFileSystemCalls::FcntlLock(D, C, L); }
  long Count = 0;

private:
  plat::TFileSystemCalls* FPrevious;
};

// Builds the file only if it does not exist yet. The session used for building is local and
// disconnected before the path is returned, so it takes no part in the timed opens.
std::string OurFile() {
  const std::string path = Folder() + "/book.qdb";
  if (std::filesystem::exists(path)) return path;
  TQDBLocalSession session;
  session.DatabaseName = "Book";
  session.DatabaseFileName = path;
  session.CreateDatabase();
  session.SetConnected(true);
  for (const char* name : {"Recipes", "Notes"}) {
    CreateTable(session, name, {{"ID", aftAutoIncInteger}, {"Title", aftString, 40}}, {{"idxID", {"ID"}, true, true}});
    CursorTable table(session, name);
    // The empty first value falls on the auto-increment ID, so no key is supplied here; the titles
    // run from "Title 0" to "Title 99" in both tables.
    for (int i = 0; i < kRows; ++i) table.Append({std::monostate{}, std::string("Title ") + std::to_string(i)});
  }
  session.SetConnected(false);
  return path;
}

// SQLITE_ROW and SQLITE_DONE are success codes as well, so they pass along with SQLITE_OK. Without
// a connection to ask for a message, the exception just says "sqlite".
void Check(int Result, sqlite3* Db) {
  if (Result != SQLITE_OK && Result != SQLITE_DONE && Result != SQLITE_ROW)
    throw std::runtime_error(Db != nullptr ? sqlite3_errmsg(Db) : "sqlite");
}

std::string SQLiteFile() {
  const std::string path = Folder() + "/book.sqlite";
  if (std::filesystem::exists(path)) return path;
  sqlite3* db = nullptr;
  Check(sqlite3_open(path.c_str(), &db), db);
  // One transaction around both tables lets the 200 inserts share a single commit; outside it each
  // INSERT would commit, and sync the file, by itself.
  Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
  for (const char* name : {"Recipes", "Notes"}) {
    Check(sqlite3_exec(db, (std::string("CREATE TABLE ") + name + " (ID INTEGER PRIMARY KEY, Title TEXT)").c_str(),
                       nullptr, nullptr, nullptr),
          db);
    for (int i = 0; i < kRows; ++i)
      Check(sqlite3_exec(db,
                         (std::string("INSERT INTO ") + name + " (Title) VALUES ('Title " + std::to_string(i) + "')")
                             .c_str(),
                         nullptr, nullptr, nullptr),
            db);
  }
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  sqlite3_close(db);
  return path;
}

void SQLiteOpenClose(const std::string& Path) {
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(Path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
  sqlite3_stmt* statement = nullptr;
  // SQLite puts off reading the file until a statement needs it, so an open and close alone would
  // measure little. This select forces the schema to be read.
  Check(sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master", -1, &statement, nullptr), db);
  while (sqlite3_step(statement) == SQLITE_ROW) {
  }
  // The statement has to be finalized first: sqlite3_close refuses with SQLITE_BUSY while one is
  // outstanding and leaves the connection open.
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

void BM_SessionsOurs(benchmark::State& state) {
  InitializeEngine();
  const std::string path = OurFile();
  std::printf("ours: file of %lld bytes\n", static_cast<long long>(std::filesystem::file_size(path)));
  for (auto _ : state) {
    {
      TQDBDatabase database;
      database.SetDatabaseName("Book");
      database.SetDatabaseFileName(path);
      // Created after the database is configured, so only the rounds are counted, and destroyed
      // before the database because it is declared later. Its counting runs inside the timed
      // stretch.
      TCountingCalls calls;
      const auto start = Clock::now();
      for (int round = 0; round < kRounds; ++round) {
        database.Open();
        database.Close();
      }
      gOurs.Step[sOpenClose] = Ms(start);
      std::printf("ours: %.1f file system calls per open and close\n", double(calls.Count) / kRounds);
    }
    std::vector<std::unique_ptr<TQDBSession>> sessions;
    std::vector<std::unique_ptr<TQDBDatabase>> databases;
    for (int s = 0; s < kSessions; ++s) {
      sessions.push_back(std::make_unique<TQDBSession>());
      sessions.back()->SetSessionName("Bench" + std::to_string(s));
      // Each database is tied to its own session by a raw pointer. All eight use the same database
      // name and the same file.
      databases.push_back(std::make_unique<TQDBDatabase>(sessions.back().get()));
      databases.back()->SetDatabaseName("Book");
      databases.back()->SetDatabaseFileName(path);
    }
    const auto start = Clock::now();
    for (int round = 0; round < kRounds; ++round) {
      // All eight are opened before the first is closed, so within a round the file is open
      // through up to eight components at once.
      for (auto& database : databases) database->Open();
      for (auto& database : databases) database->Close();
    }
    gOurs.Step[sEightSessions] = Ms(start);
    // The databases go first because they were constructed with pointers to the sessions.
    databases.clear();
    sessions.clear();
  }
  FinalizeEngine();
}

void BM_SessionsSQLite(benchmark::State& state) {
  const std::string path = SQLiteFile();
  std::printf("sqlite: file of %lld bytes\n", static_cast<long long>(std::filesystem::file_size(path)));
  for (auto _ : state) {
    auto start = Clock::now();
    for (int round = 0; round < kRounds; ++round) SQLiteOpenClose(path);
    gSQLite.Step[sOpenClose] = Ms(start);
    start = Clock::now();
    for (int round = 0; round < kRounds; ++round) {
      std::vector<sqlite3*> connections(kSessions, nullptr);
      // The loop variable is a reference to the pointer, so sqlite3_open_v2 stores the handle in
      // the vector, where the closing loop finds it.
      for (sqlite3*& db : connections) {
        Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
        // With no callback the rows are dropped, but the query still runs to its end and so reads
        // the schema, as in the single-connection step.
        Check(sqlite3_exec(db, "SELECT name FROM sqlite_master", nullptr, nullptr, nullptr), db);
      }
      for (sqlite3* db : connections) sqlite3_close(db);
    }
    gSQLite.Step[sEightSessions] = Ms(start);
  }
}

void BM_SessionsRatio(benchmark::State& state) {
  // The empty loop only satisfies the framework, which expects every benchmark to run its state
  // loop; the report uses the times already stored.
  for (auto _ : state) {
  }
  for (int s = 0; s < sStepCount; ++s)
    std::printf("%s: ours %.1f ms, sqlite %.1f ms, ratio %.2f\n", kStepNames[s], gOurs.Step[s], gSQLite.Step[s],
                gOurs.Step[s] / gSQLite.Step[s]);
  std::filesystem::remove_all(Folder());
}

// One iteration is enough because the bodies repeat the work kRounds times themselves. The
// registration order matters: the ratio needs both stored times and then deletes the folder with
// both files.
BENCHMARK(BM_SessionsOurs)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SessionsSQLite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SessionsRatio)->Iterations(1);

}  // namespace
