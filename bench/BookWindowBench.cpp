// A book window over a generated book of 50,000 recipes (four bodies of 0.5 to 2 KB in
// several styles, links, a picture in one recipe in ten): the book opened to a filled
// tree and loaded style sheet, then 1,000 moves between seeded random recipes, each
// locating the recipe's row and showing it (its four bodies in the window's editors and
// the view composed from them). Beside it the same tree, editor and view code fed by
// SQLite from an equivalent file (the five columns ordered by Level, SortCode; the four
// bodies of one row by ID), and the reads alone on each side. The last entry prints
// both sides, the file sizes and the ratios (ours divided by SQLite's).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <QSignalBlocker>
#include <QTreeWidget>

#include "app/bookstore/BookStreamOptions.h"
#include "app/bookwindow/BookForm.h"
#include "engine/components/query/QDBQuery.h"
#include "platform/richtext/ByteArrayStream.h"
#include "bench/support/BookWindowBench.h"
#include "bench/support/GeneratedBook.h"
#include "bench/support/QuietBookFormHost.h"
#include "bench/support/SQLiteConnection.h"

namespace {

using larderix::TBookForm;
using Clock = std::chrono::steady_clock;

constexpr int kMoves = 1000;
const char* const kBodies[4] = {"Descr", "Struct", "Cook", "Comment"};

using QuietHost = larderix::bench::TQuietBookFormHost;

struct TBenchBook {
  std::string Path;
  std::string SQLitePath;
  std::vector<std::int32_t> Moves;  // recipe IDs
};

const TBenchBook& Book() {
  static const TBenchBook book = [] {
    larderix::bench::StartBookEngine("larderix-book-window-bench-1");
    const larderix::bench::TGeneratedBook generated = larderix::bench::GeneratedBook();
    TBenchBook made{generated.Path, generated.SQLitePath, {}};
    std::mt19937 random(7);
    for (int i = 0; i < kMoves; ++i)
      made.Moves.push_back(generated.FirstRecipeID + std::int32_t(random() % generated.Recipes));
    return made;
  }();
  return book;
}

// The times of one side, in milliseconds per run.
struct TSide {
  double Open = 0, TreeReads = 0, Moves = 0, MoveReads = 0;
};
TSide gOurs, gSQLite;

double Since(Clock::time_point Start) { return std::chrono::duration<double, std::milli>(Clock::now() - Start).count(); }

// The generated book's rows in SQLite, read only.
class TSQLite : public qdb::bench::TSQLiteConnection {
public:
  TSQLite() : TSQLiteConnection(Book().SQLitePath, SQLITE_OPEN_READONLY) {}
};

// The tree's rows as SQLite reads them.
class TSQLiteTreeRows : public larderix::TTreeRowSource {
public:
  explicit TSQLiteTreeRows(TSQLite& Lite) {
    sqlite3_stmt* count = Lite.Prepare("SELECT COUNT(*) FROM Recipes");
    sqlite3_step(count);
    FCount = sqlite3_column_int(count, 0);
    sqlite3_finalize(count);
    FRows = Lite.Prepare("SELECT ID, ParentID, ItemType, Mark, Name FROM Recipes ORDER BY Level, SortCode");
    Next();
  }
  ~TSQLiteTreeRows() override { sqlite3_finalize(FRows); }
  int Count() override { return FCount; }
  bool Eof() override { return FState != SQLITE_ROW; }
  larderix::TTreeRow Row() override {
    larderix::TTreeRow row;
    row.ID = sqlite3_column_int(FRows, 0);
    row.ParentID = sqlite3_column_int(FRows, 1);
    row.ItemType = larderix::TBookItemTypes(sqlite3_column_int(FRows, 2));
    row.Mark = std::uint16_t(sqlite3_column_int(FRows, 3));
    row.Name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(FRows, 4)),
                                 sqlite3_column_bytes(FRows, 4));
    return row;
  }
  void Next() override { FState = sqlite3_step(FRows); }

private:
  sqlite3_stmt* FRows;
  int FCount = 0;
  int FState = SQLITE_DONE;
};

// Steps Bodies (the four bodies of a row by ID) onto the row of ID.
void StepToRow(sqlite3_stmt* Bodies, std::int32_t ID) {
  sqlite3_reset(Bodies);
  sqlite3_bind_int(Bodies, 1, ID);
  if (sqlite3_step(Bodies) != SQLITE_ROW) throw std::runtime_error("a recipe is missing");
}

QByteArray Body(sqlite3_stmt* Bodies, int Column) {
  return QByteArray(static_cast<const char*>(sqlite3_column_blob(Bodies, Column)), sqlite3_column_bytes(Bodies, Column));
}

plat::TRichViewEdit* Editors(TBookForm& Form, int Body) {
  plat::TRichViewEdit* editors[4] = {Form.edDescr, Form.edStruct, Form.edCook, Form.edComment};
  return editors[Body];
}

void BM_OpenOurs(benchmark::State& state) {
  Book();
  QuietHost host;
  for (auto _ : state) {
    auto form = std::make_unique<TBookForm>(host);
    const auto start = Clock::now();
    form->Open(Book().Path);
    gOurs.Open = Since(start);
    state.PauseTiming();
    form.reset();
    state.ResumeTiming();
  }
}

void BM_OpenSQLite(benchmark::State& state) {
  Book();
  QuietHost host;
  TSQLite lite;
  for (auto _ : state) {
    auto form = std::make_unique<TBookForm>(host);
    const auto start = Clock::now();
    TSQLiteTreeRows rows(lite);
    form->LoadTree(rows);
    sqlite3_stmt* styles = lite.Prepare("SELECT Styles FROM Settings");
    sqlite3_step(styles);
    plat::TByteArrayStream sheet(QByteArray(static_cast<const char*>(sqlite3_column_blob(styles, 0)),
                                            sqlite3_column_bytes(styles, 0)));
    sqlite3_finalize(styles);
    form->tmpRV->RVFOptions = larderix::StyleSheetRVFOptions;
    form->tmpRV->LoadRVFFromStream(sheet);
    form->tmpRV->RVFOptions = larderix::HiddenEditorRVFOptions;
    gSQLite.Open = Since(start);
    state.PauseTiming();
    form.reset();
    state.ResumeTiming();
  }
}

void BM_TreeReadsOurs(benchmark::State& state) {
  Book();
  QuietHost host;
  TBookForm form(host);
  form.Open(Book().Path);
  for (auto _ : state) {
    const auto start = Clock::now();
    qdb::TQDBQuery query;
    query.SetDatabaseName(form.Alias());
    query.SQL().SetText(larderix::TTreeRows::kTreeQuery);
    query.SetRequestLive(true);
    query.Open();
    larderix::TTreeRows rows(query);
    for (; !rows.Eof(); rows.Next()) benchmark::DoNotOptimize(rows.Row());
    gOurs.TreeReads = Since(start);
  }
}

void BM_TreeReadsSQLite(benchmark::State& state) {
  Book();
  TSQLite lite;
  for (auto _ : state) {
    const auto start = Clock::now();
    TSQLiteTreeRows rows(lite);
    for (; !rows.Eof(); rows.Next()) benchmark::DoNotOptimize(rows.Row());
    gSQLite.TreeReads = Since(start);
  }
}

// Each move locates the row and shows the item as the window does once the tree's
// selection settled: the name, the four bodies in the editors and the view composed
// from them.
void BM_MovesOurs(benchmark::State& state) {
  Book();
  QuietHost host;
  TBookForm form(host);
  form.Open(Book().Path);
  {
    // A selected node lets the window show items; the moves themselves go by ID.
    const QSignalBlocker quiet(form.TreeView);
    form.TreeView->setCurrentItem(form.FindNodeByID(Book().Moves.front()));
  }
  for (auto _ : state) {
    const auto start = Clock::now();
    for (std::int32_t id : Book().Moves) {
      if (!form.LocateItem(id)) throw std::runtime_error("a recipe is missing");
      form.ShowCurrentItem();
    }
    gOurs.Moves = Since(start);
  }
}

// The view made from the four editors as the window composes it, for the SQLite side.
void ComposeView(TBookForm& Form) {
  Form.Viewer->Clear();
  for (int body = 0; body < 4; ++body) {
    plat::TRichViewEdit& editor = *Editors(Form, body);
    plat::TByteArrayStream stream;
    editor.SaveRVFToStream(stream, false);
    stream.Seek(0, plat::TSeekOrigin::soBeginning);
    Form.Viewer->AppendRVFFromStream(stream, editor.GetItemPara(0));
  }
  Form.Viewer->Format();
  Form.Viewer->ScrollTo(0);
}

void BM_MovesSQLite(benchmark::State& state) {
  Book();
  QuietHost host;
  TBookForm form(host);
  TSQLite lite;
  sqlite3_stmt* bodies = lite.Prepare("SELECT Descr, Struct, Cook, Comment FROM Recipes WHERE ID = ?");
  for (auto _ : state) {
    const auto start = Clock::now();
    for (std::int32_t id : Book().Moves) {
      StepToRow(bodies, id);
      for (int body = 0; body < 4; ++body) {
        plat::TByteArrayStream stream(Body(bodies, body));
        plat::TRichViewEdit& editor = *Editors(form, body);
        editor.Clear();
        editor.LoadRVFFromStream(stream);
        editor.Format();
      }
      ComposeView(form);
    }
    gSQLite.Moves = Since(start);
  }
  sqlite3_finalize(bodies);
}

void BM_MoveReadsOurs(benchmark::State& state) {
  Book();
  QuietHost host;
  TBookForm form(host);
  form.Open(Book().Path);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (std::int32_t id : Book().Moves) {
      form.LocateItem(id);
      for (const char* body : kBodies) {
        auto stream = form.TblRecipes.CreateBlobStream(form.TblRecipes.FieldByName(body), plat::TBlobStreamMode::bmRead);
        QByteArray content(stream->Size(), 0);
        stream->ReadBuffer(content.data(), std::int32_t(content.size()));
        bytes += content.size();
      }
    }
    gOurs.MoveReads = Since(start);
  }
  benchmark::DoNotOptimize(bytes);
}

void BM_MoveReadsSQLite(benchmark::State& state) {
  Book();
  TSQLite lite;
  sqlite3_stmt* bodies = lite.Prepare("SELECT Descr, Struct, Cook, Comment FROM Recipes WHERE ID = ?");
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (std::int32_t id : Book().Moves) {
      StepToRow(bodies, id);
      for (int body = 0; body < 4; ++body) bytes += Body(bodies, body).size();
    }
    gSQLite.MoveReads = Since(start);
  }
  sqlite3_finalize(bodies);
  benchmark::DoNotOptimize(bytes);
}

void BM_BookWindowRatio(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gOurs);
  const auto size = [](const std::string& Path) { return double(std::filesystem::file_size(Path)) / 1048576.0; };
  std::printf("files: ours %.1f MB, sqlite %.1f MB\n", size(Book().Path), size(Book().SQLitePath));
  const std::pair<const char*, double TSide::*> steps[] = {{"open to a filled tree", &TSide::Open},
                                                           {"tree rows read", &TSide::TreeReads},
                                                           {"1000 moves shown", &TSide::Moves},
                                                           {"1000 moves, reads alone", &TSide::MoveReads}};
  for (const auto& [name, field] : steps) {
    const double ratio = gSQLite.*field > 0 ? gOurs.*field / (gSQLite.*field) : 0;
    std::printf("%s: ours %.1f ms, sqlite %.1f ms, ratio %.2f\n", name, gOurs.*field, gSQLite.*field, ratio);
    state.counters[name] = ratio;
  }
}

}  // namespace

BENCHMARK(BM_OpenOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenSQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TreeReadsOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TreeReadsSQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MovesOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MovesSQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MoveReadsOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MoveReadsSQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BookWindowRatio)->Iterations(1);
