// The book window's book-wide commands over a generated book of 50,000 recipes (four
// bodies of 200 to 1,000 bytes in several styles, a table in one recipe in twenty, one
// Cyrillic word planted in lower case into 1% of the recipes): the search with the
// four part boxes, end to end as the window runs it, in each word mode; the statistics
// count; the "Все разделы" sort by name with its renumbering, each run on a fresh copy
// of the book. Beside them SQLite over the same rows with the parts as plain text (each
// text item on a line of its own, table cells included): the LIKE query per mode, the
// GROUP BY count, and one transaction updating "Level" and "SortCode" of every row to
// the places the sort gave. The last entry prints both sides, the ratios (ours divided
// by SQLite's) and the hit counts, which must agree.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include "app/bookwindow/BookForm.h"
#include "app/bookwindow/BookStatistics.h"
#include "app/bookwindow/TreeNode.h"
#include "app/dialogs/SortForm.h"
#include "bench/support/BenchSteps.h"
#include "bench/support/BookWindowBench.h"
#include "bench/support/QuietBookFormHost.h"
#include "bench/support/SQLiteConnection.h"
#include "platform/richtext/ByteArrayStream.h"
#include "platform/richtext/RichViewEdit.h"
#include "tests/support/testbook/MakeTestBook.h"

namespace {

using larderix::TBookForm;

constexpr int kRecipes = 50000;
const QString kPlanted = QStringLiteral("щавель");
constexpr std::uint16_t kFourParts = larderix::ssDescr | larderix::ssStruct | larderix::ssCook | larderix::ssComment;

using QuietHost = larderix::bench::TQuietBookFormHost;

using TSQLite = qdb::bench::TSQLiteConnection;

// The text items of a document, one a line, the cells of its tables included.
void AppendPlainText(const plat::TRVDocument& Document, std::u16string& Text) {
  for (const plat::TRVItem& item : Document.Items) {
    if (item.Kind == plat::TRVItemKind::Text) Text += item.Text + u"\n";
    if (item.Kind != plat::TRVItemKind::Table) continue;
    for (int row = 0; row < item.Table->RowCount(); ++row)
      for (int col = 0; col < item.Table->ColCount(); ++col) AppendPlainText(item.Table->Cell(row, col).Document, Text);
  }
}

// Copies the rows of the generated book's SQLite twin into Path with each body as
// plain text.
void WritePlainTextTwin(const std::string& Twin, const std::string& Path) {
  std::filesystem::remove(Path);
  TSQLite source(Twin, SQLITE_OPEN_READONLY);
  TSQLite target(Path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  target.Execute(
      "CREATE TABLE Recipes (ID INTEGER PRIMARY KEY, ParentID INTEGER, ItemType INTEGER, Mark INTEGER, Name TEXT, "
      "Descr TEXT, Struct TEXT, Cook TEXT, Comment TEXT, Level INTEGER, SortCode INTEGER)");
  target.Execute("BEGIN");
  sqlite3_stmt* rows = source.Prepare(
      "SELECT ID, ParentID, ItemType, Mark, Name, Descr, Struct, Cook, Comment, Level, SortCode FROM Recipes");
  sqlite3_stmt* insert = target.Prepare("INSERT INTO Recipes VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  plat::TRVStyle sheet;
  plat::TRichViewEdit reader(sheet);
  while (sqlite3_step(rows) == SQLITE_ROW) {
    sqlite3_reset(insert);
    for (int column : {0, 1, 2, 3, 9, 10}) sqlite3_bind_int(insert, column + 1, sqlite3_column_int(rows, column));
    sqlite3_bind_text(insert, 5, reinterpret_cast<const char*>(sqlite3_column_text(rows, 4)), -1, SQLITE_TRANSIENT);
    for (int part = 0; part < 4; ++part) {
      const int column = 5 + part;
      plat::TByteArrayStream body(QByteArray(static_cast<const char*>(sqlite3_column_blob(rows, column)),
                                             sqlite3_column_bytes(rows, column)));
      std::u16string text;
      if (body.Size() > 0 && reader.LoadRVFFromStream(body)) AppendPlainText(reader.Document(), text);
      const QByteArray utf8 = QString::fromStdU16String(text).toUtf8();
      sqlite3_bind_text(insert, column + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(target.Database));
  }
  sqlite3_finalize(insert);
  sqlite3_finalize(rows);
  target.Execute("COMMIT");
}

struct TBenchBook {
  std::string Path;
  std::string PlainTextPath;
};

// Generated once into the temporary folder and kept for later runs.
const TBenchBook& Book() {
  static const TBenchBook book = [] {
    larderix::bench::StartBookEngine("larderix-book-search-bench-1");
    const auto folder = std::filesystem::temp_directory_path() / "larderix-book-search-bench-1";
    std::filesystem::create_directories(folder);
    TBenchBook made{(folder / "book.lrx").string(), (folder / "plain.sqlite").string()};
    if (std::filesystem::exists(folder / "complete")) return made;
    larderix::test::TTestBookOptions options;
    options.Recipes = kRecipes;
    options.Sections = 20;
    options.SubSections = 10;
    options.MinBodyBytes = 200;
    options.MaxBodyBytes = 1000;
    options.TextStyles = 4;
    options.ParaStyles = 2;
    options.TableEvery = 20;
    options.PlantedWords = {kPlanted};
    options.PlantEvery = 100;
    options.SQLiteFile = (folder / "twin.sqlite").string();
    const double seconds = qdb::bench::StepSeconds([&] {
      larderix::test::MakeTestBook(made.Path, options);
      WritePlainTextTwin(options.SQLiteFile, made.PlainTextPath);
    });
    std::printf("generated the book in %.1f s\n", seconds);
    if (std::FILE* stamp = std::fopen((folder / "complete").c_str(), "w")) std::fclose(stamp);
    return made;
  }();
  return book;
}

// The times in milliseconds and the hit counts of one side.
struct TSide {
  std::map<std::string, double> Milliseconds;
  std::map<std::string, long> Hits;
};
TSide gOurs, gSQLite;

// Keeps the fastest of a step's runs, which a busy machine disturbs least.
void KeepFastest(double& Slot, double Milliseconds) {
  Slot = Slot > 0 ? std::min(Slot, Milliseconds) : Milliseconds;
}

const std::pair<const char*, larderix::TSearchType> kModes[] = {{"search, фраза целиком", larderix::stExactPhrase},
                                                               {"search, все слова", larderix::stAllWords},
                                                               {"search, любое из слов", larderix::stSomeWord}};

// The process's resident memory in megabytes.
double ResidentMegabytes() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Resident memory before the book is opened, after the first mode's searches and after
// the book is closed: the growth is what the open book and its page cache hold, and
// what is left after closing is what the closed book still costs.
double gResidentBeforeOpen = 0, gResidentAfterSearch = 0, gResidentAfterClose = 0;

void BM_SearchOurs(benchmark::State& state) {
  Book();
  const bool firstMode = state.range(0) == 0;
  if (firstMode) gResidentBeforeOpen = ResidentMegabytes();
  {
    QuietHost host;
    TBookForm form(host);
    form.Open(Book().Path);
    const auto& [step, type] = kModes[state.range(0)];
    for (auto _ : state) {
      KeepFastest(gOurs.Milliseconds[step], 1000 * qdb::bench::StepSeconds([&, type = type] {
                    form.Search(kPlanted.toStdU16String(), type, kFourParts);
                  }));
      gOurs.Hits[step] = form.SearchResults->topLevelItemCount();
    }
    if (firstMode) gResidentAfterSearch = ResidentMegabytes();
  }
  if (firstMode) gResidentAfterClose = ResidentMegabytes();
}

// The part of the search that is the engine's: the four bodies of every recipe read
// into memory, nothing decoded.
double gBodyReads = 0;

void BM_BodyReadsOurs(benchmark::State& state) {
  Book();
  QuietHost host;
  TBookForm form(host);
  form.Open(Book().Path);
  qdb::TQDBTable& recipes = form.TblRecipes;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    KeepFastest(gBodyReads, 1000 * qdb::bench::StepSeconds([&] {
      for (recipes.First(); !recipes.Eof(); recipes.Next())
        for (const char* part : {"Descr", "Struct", "Cook", "Comment"}) {
          auto stream = recipes.CreateBlobStream(recipes.FieldByName(part), plat::TBlobStreamMode::bmRead);
          QByteArray content(stream->Size(), 0);
          stream->ReadBuffer(content.data(), std::int32_t(content.size()));
          bytes += content.size();
        }
    }));
  }
  benchmark::DoNotOptimize(bytes);
}

void BM_SearchSQLite(benchmark::State& state) {
  Book();
  TSQLite lite(Book().PlainTextPath, SQLITE_OPEN_READONLY);
  sqlite3_stmt* query = lite.Prepare(
      "SELECT ID, Name, Mark FROM Recipes WHERE ItemType = 1 AND (Descr LIKE ?1 OR Struct LIKE ?1 OR Cook LIKE ?1 OR "
      "Comment LIKE ?1) ORDER BY ID");
  const QByteArray pattern = (QLatin1Char('%') + kPlanted + QLatin1Char('%')).toUtf8();
  const char* step = kModes[state.range(0)].first;
  for (auto _ : state) {
    long hits = 0;
    KeepFastest(gSQLite.Milliseconds[step], 1000 * qdb::bench::StepSeconds([&] {
      sqlite3_reset(query);
      sqlite3_bind_text(query, 1, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
      while (sqlite3_step(query) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_text(query, 1));
        ++hits;
      }
    }));
    gSQLite.Hits[step] = hits;
  }
  sqlite3_finalize(query);
}

// The counts as one number to compare: sections, recipes and each rating's count.
long StatisticsDigest(const larderix::TBookStatistics& Statistics) {
  long digest = Statistics.Sections * 1000003L + Statistics.Recipes;
  for (int count : Statistics.RecipesByMark) digest = digest * 31 + count;
  return digest;
}

void BM_StatisticsOurs(benchmark::State& state) {
  Book();
  QuietHost host;
  TBookForm form(host);
  form.Open(Book().Path);
  for (auto _ : state) {
    larderix::TBookStatistics statistics;
    KeepFastest(gOurs.Milliseconds["statistics"], 1000 * qdb::bench::StepSeconds([&] {
                  statistics = larderix::CountBookStatistics(form.TblRecipes);
                }));
    gOurs.Hits["statistics"] = StatisticsDigest(statistics);
  }
}

void BM_StatisticsSQLite(benchmark::State& state) {
  Book();
  TSQLite lite(Book().PlainTextPath, SQLITE_OPEN_READONLY);
  sqlite3_stmt* query = lite.Prepare("SELECT ItemType, Mark, COUNT(*) FROM Recipes GROUP BY ItemType, Mark");
  for (auto _ : state) {
    larderix::TBookStatistics statistics;
    KeepFastest(gSQLite.Milliseconds["statistics"], 1000 * qdb::bench::StepSeconds([&] {
      sqlite3_reset(query);
      while (sqlite3_step(query) == SQLITE_ROW) {
        const int type = sqlite3_column_int(query, 0), mark = sqlite3_column_int(query, 1);
        for (int n = sqlite3_column_int(query, 2); n > 0; --n) statistics.CountRow(type, mark);
      }
    }));
    gSQLite.Hits["statistics"] = StatisticsDigest(statistics);
  }
  sqlite3_finalize(query);
}

// The book's places after the sort: ID, level, sort code, as the sorted tree shows them.
struct TPlace {
  std::int32_t ID;
  int Level, SortCode;
};
std::vector<TPlace> gSortedPlaces;

void CollectPlaces(QTreeWidgetItem* List, int Level) {
  for (int i = 0; i < List->childCount(); ++i) {
    gSortedPlaces.push_back({larderix::NodeDataOf(List->child(i))->ID, Level, i});
    CollectPlaces(List->child(i), Level + 1);
  }
}

// Answers the sort dialog once it is shown: every section, by name then rating.
void AnswerSortDialog() {
  QTimer::singleShot(1, [] {
    auto* dialog = qobject_cast<larderix::TSortForm*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return AnswerSortDialog();
    dialog->ComboBox1->setCurrentIndex(0);
    dialog->RadioButton1->setChecked(true);
    dialog->OkButton->click();
  });
}

void BM_SortOurs(benchmark::State& state) {
  Book();
  QuietHost host;
  const std::string copy = qdb::bench::BenchFolder("larderix-book-search-") + "/sorted.lrx";
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(Book().Path, copy, std::filesystem::copy_options::overwrite_existing);
    auto form = std::make_unique<TBookForm>(host);
    form->Open(copy);
    AnswerSortDialog();
    state.ResumeTiming();
    KeepFastest(gOurs.Milliseconds["sort, Все разделы"], 1000 * qdb::bench::StepSeconds([&] { form->Sort(); }));
    state.PauseTiming();
    gSortedPlaces.clear();
    CollectPlaces(form->TreeView->invisibleRootItem(), 0);
    gOurs.Hits["sort, Все разделы"] = long(gSortedPlaces.size());
    form.reset();
    state.ResumeTiming();
  }
  std::filesystem::remove_all(std::filesystem::path(copy).parent_path());
}

void BM_SortSQLite(benchmark::State& state) {
  Book();
  const std::string copy = qdb::bench::BenchFolder("larderix-book-search-") + "/sorted.sqlite";
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(Book().PlainTextPath, copy, std::filesystem::copy_options::overwrite_existing);
    TSQLite lite(copy);
    sqlite3_stmt* update = lite.Prepare("UPDATE Recipes SET Level = ?, SortCode = ? WHERE ID = ?");
    state.ResumeTiming();
    long rows = 0;
    KeepFastest(gSQLite.Milliseconds["sort, Все разделы"], 1000 * qdb::bench::StepSeconds([&] {
      lite.Execute("BEGIN");
      for (const TPlace& place : gSortedPlaces) {
        sqlite3_reset(update);
        sqlite3_bind_int(update, 1, place.Level);
        sqlite3_bind_int(update, 2, place.SortCode);
        sqlite3_bind_int(update, 3, place.ID);
        if (sqlite3_step(update) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(lite.Database));
        rows += sqlite3_changes(lite.Database);
      }
      lite.Execute("COMMIT");
    }));
    gSQLite.Hits["sort, Все разделы"] = rows;
    sqlite3_finalize(update);
  }
  std::filesystem::remove_all(std::filesystem::path(copy).parent_path());
}

void BM_BookSearchRatio(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gOurs);
  bool agree = true;
  for (const auto& [step, ours] : gOurs.Milliseconds) {
    const double lite = gSQLite.Milliseconds[step];
    const double ratio = lite > 0 ? ours / lite : 0;
    const long hits = gOurs.Hits[step], liteHits = gSQLite.Hits[step];
    std::printf("%s: ours %.1f ms, sqlite %.1f ms, ratio %.2f, hits %ld / %ld%s\n", step.c_str(), ours, lite, ratio,
                hits, liteHits, hits == liteHits ? "" : " DIFFER");
    agree = agree && hits == liteHits;
    state.counters[step] = ratio;
  }
  std::printf("of our search, the bodies read alone: %.1f ms\n", gBodyReads);
  std::printf(
      "resident memory: %.0f MB before the book is opened, %.0f MB after its searches, %.0f MB after it is closed; "
      "the book file %.0f MB\n",
      gResidentBeforeOpen, gResidentAfterSearch, gResidentAfterClose,
              double(std::filesystem::file_size(Book().Path)) / (1024.0 * 1024.0));
  if (!agree) state.SkipWithError("the hit counts differ");
}

}  // namespace

BENCHMARK(BM_SearchOurs)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BodyReadsOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchSQLite)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StatisticsOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StatisticsSQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SortOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SortSQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BookSearchRatio)->Iterations(1);
