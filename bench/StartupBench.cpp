// The program's start: the real larderix (offscreen, private settings and runtime
// folders) started five times with no book and, with open-last on and the generated
// 50,000-recipe book first in the recent list, five times cold (the book's pages
// dropped from the system's cache first) and five times warm. Each time is the one of
// the program's ready line: from the start of main to the shown window with the book
// loaded. Beside it, in this process and in the same cache state, our engine reading
// the tree's rows ("select ID, ParentID, ItemType, Mark, Name from Recipes order by
// Level,SortCode", every row) and SQLite's same SELECT from the equivalent file. The
// last entry prints the medians and the ratios (ours divided by SQLite's).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/BenchSteps.h"
#include "bench/support/GeneratedBook.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/query/QDBQuery.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "engine/sql/expressions/QDBSQLExpressionService.h"
#include "engine/sql/statements/QDBSQLProcessor.h"

namespace {

constexpr int kStarts = 5;
constexpr const char* kTreeQuery =
    "select ID, ParentID, ItemType, Mark, Name from Recipes order by Level,SortCode";

const larderix::bench::TGeneratedBook& Book() {
  static const larderix::bench::TGeneratedBook book = [] {
    qdb::InitializeEngine();
    qdb::RegisterSQLExpressionService();
    qdb::RegisterSQLProcessorFactory();
    return larderix::bench::GeneratedBook();
  }();
  return book;
}

// Drops the file's pages from the system's cache, so that the next read goes to disk.
void DropFromCache(const std::string& Path) {
  const int descriptor = ::open(Path.c_str(), O_RDONLY);
  if (descriptor < 0) throw std::runtime_error("cannot open " + Path);
  ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
  ::close(descriptor);
}

// The folders of one program start: settings, data and runtime, private to the run.
class TProgramHome {
public:
  TProgramHome() : FPath(qdb::bench::BenchFolder("larderix-startup-bench-")) {
    for (const char* folder : {"config/Larderix", "data", "runtime"})
      std::filesystem::create_directories(FPath + "/" + folder);
    std::filesystem::permissions(FPath + "/runtime", std::filesystem::perms::owner_all);
  }
  ~TProgramHome() { std::filesystem::remove_all(FPath); }

  // Settings with open-last on and Book first in the recent list, or no recent book.
  void WriteSettings(const std::string& Book) const {
    std::ofstream settings(FPath + "/config/Larderix/larderix.ini");
    settings << "[Options ]\nLoadLast=1\n";
    if (!Book.empty()) settings << "Files=1\nFiles0=" << Book << "\n";
  }

  // Starts the program, waits for its ready line and ends it; the line's milliseconds.
  double StartToReady() const {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(ready[0]);
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ::setenv("XDG_CONFIG_HOME", (FPath + "/config").c_str(), 1);
      ::setenv("XDG_DATA_HOME", (FPath + "/data").c_str(), 1);
      ::setenv("XDG_RUNTIME_DIR", (FPath + "/runtime").c_str(), 1);
      ::setenv("LARDERIX_READY_FD", std::to_string(ready[1]).c_str(), 1);
      const int quiet = ::open("/dev/null", O_WRONLY);
      ::dup2(quiet, STDERR_FILENO);
      ::execl(LARDERIX_PROGRAM, LARDERIX_PROGRAM, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ready[1]);
    std::string line;
    char c;
    while (::read(ready[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    if (line.rfind("ready ", 0) != 0) throw std::runtime_error("the program gave no ready line");
    return std::stod(line.substr(6));
  }

private:
  std::string FPath;
};

// Every time taken, in milliseconds, by the name of what was timed.
std::map<std::string, std::vector<double>> gTimes;

double Median(std::vector<double> Times) {
  if (Times.empty()) return 0;
  std::sort(Times.begin(), Times.end());
  return Times[Times.size() / 2];
}

void Record(benchmark::State& state, const std::string& Name, double Milliseconds) {
  gTimes[Name].push_back(Milliseconds);
  state.SetIterationTime(Milliseconds / 1000);
}

void BM_StartWithoutBook(benchmark::State& state) {
  Book();
  TProgramHome home;
  home.WriteSettings({});
  for (auto _ : state) Record(state, "start, no book", home.StartToReady());
}

void BM_StartWithBook(benchmark::State& state) {
  const bool cold = state.range(0) != 0;
  TProgramHome home;
  home.WriteSettings(Book().Path);
  for (auto _ : state) {
    if (cold) DropFromCache(Book().Path);
    Record(state, cold ? "start with the book, cold" : "start with the book, warm", home.StartToReady());
  }
}

int ReadTreeOurs() {
  qdb::TQDBDatabase database;
  database.SetDatabaseName("StartupBench");
  database.SetDatabaseFileName(Book().Path);
  database.Open();
  qdb::TQDBQuery query;
  query.SetDatabaseName("StartupBench");
  query.SQL().SetText(kTreeQuery);
  query.Open();
  int rows = 0;
  for (; !query.Eof(); query.Next()) {
    for (int field = 0; field < 4; ++field) benchmark::DoNotOptimize(query.Fields()[field]->AsInteger());
    benchmark::DoNotOptimize(query.Fields()[4]->AsString());
    ++rows;
  }
  return rows;
}

int ReadTreeSQLite() {
  sqlite3* database = nullptr;
  if (sqlite3_open_v2(Book().SQLitePath.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    throw std::runtime_error("SQLite cannot open the book");
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(database, kTreeQuery, -1, &statement, nullptr);
  int rows = 0;
  for (; sqlite3_step(statement) == SQLITE_ROW; ++rows) {
    for (int field = 0; field < 4; ++field) benchmark::DoNotOptimize(sqlite3_column_int(statement, field));
    benchmark::DoNotOptimize(sqlite3_column_text(statement, 4));
  }
  sqlite3_finalize(statement);
  sqlite3_close(database);
  return rows;
}

// Ours and SQLite's read in turn, both cold or both warm.
void BM_TreeRead(benchmark::State& state) {
  const bool cold = state.range(0) != 0;
  const std::string when = cold ? ", cold" : ", warm";
  Book();
  ReadTreeOurs();
  ReadTreeSQLite();
  for (auto _ : state) {
    if (cold) {
      DropFromCache(Book().Path);
      DropFromCache(Book().SQLitePath);
    }
    int ours = 0, theirs = 0;
    const double oursMs = qdb::bench::StepSeconds([&] { ours = ReadTreeOurs(); }) * 1000;
    const double sqliteMs = qdb::bench::StepSeconds([&] { theirs = ReadTreeSQLite(); }) * 1000;
    if (ours != theirs) throw std::runtime_error("the two reads gave other row counts");
    gTimes["tree read, ours" + when].push_back(oursMs);
    gTimes["tree read, sqlite" + when].push_back(sqliteMs);
    state.SetIterationTime((oursMs + sqliteMs) / 1000);
  }
}

void BM_StartupFigures(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gTimes);
  for (const auto& [name, times] : gTimes) std::printf("%s: median %.1f ms\n", name.c_str(), Median(times));
  const double empty = Median(gTimes["start, no book"]);
  for (const char* when : {"cold", "warm"}) {
    const double book = Median(gTimes[std::string("start with the book, ") + when]);
    const double ours = Median(gTimes[std::string("tree read, ours, ") + when]);
    const double theirs = Median(gTimes[std::string("tree read, sqlite, ") + when]);
    std::printf("%s: the book's share of the start %.1f ms; tree read ours %.1f ms, sqlite %.1f ms, ratio %.2f\n",
                when, book - empty, ours, theirs, theirs > 0 ? ours / theirs : 0);
    state.counters[std::string("tree read ratio, ") + when] = theirs > 0 ? ours / theirs : 0;
  }
}

}  // namespace

BENCHMARK(BM_StartWithoutBook)->Unit(benchmark::kMillisecond)->Iterations(kStarts)->UseManualTime();
BENCHMARK(BM_StartWithBook)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(kStarts)->UseManualTime();
BENCHMARK(BM_TreeRead)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(kStarts)->UseManualTime();
BENCHMARK(BM_StartupFigures)->Iterations(1);
