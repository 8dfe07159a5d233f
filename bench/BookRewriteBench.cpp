// The book window's rewrites of every row on a generated book of 50,000 recipes (four
// bodies of 0.5 to 2 KB in several styles, links, a 640×480 24-bit BMP in one recipe
// of a hundred): "Применить ко всем" and "Во всех рецептах" end to end, each on a fresh
// copy of the book. Beside them the peers: SQLite (synchronous FULL) reading the four
// BLOBs of every row and writing the four bodies our run stored, committed in groups
// of as many rows as ours; and for the compression also libjpeg-turbo encoding the
// book's 500 bitmaps at quality 85, progressive. The last entry prints the times and
// the ratios (ours divided by the peers').
//
// The peer writes our bodies, not its own read back: SQLite leaves a page alone when
// an update writes the bytes it holds, so a peer that wrote back what it read would
// write nothing, where our run restyles and writes every body.

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>
#include <QButtonGroup>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "app/bookwindow/BookForm.h"
#include "app/bookwindow/GroupedCommits.h"
#include "app/dialogs/ConvertImagesForm.h"
#include "bench/support/BenchSteps.h"
#include "bench/support/BookWindowBench.h"
#include "bench/support/GeneratedBook.h"
#include "bench/support/QuietBookFormHost.h"
#include "bench/support/SQLiteConnection.h"
#include "platform/richtext/Graphic.h"

namespace {

using larderix::TBookForm;
using TBodies = std::map<std::int32_t, std::array<std::vector<char>, 4>>;  // the bodies by ID

constexpr int kPictureEvery = 100;
const char* const kBodies[4] = {"Descr", "Struct", "Cook", "Comment"};

const larderix::bench::TGeneratedBook& Book() {
  static const larderix::bench::TGeneratedBook book = [] {
    larderix::bench::StartBookEngine("larderix-book-rewrite-bench-1");
    return larderix::bench::GeneratedBook("larderix-book-rewrite-bench-1", [](larderix::test::TTestBookOptions& Options) {
      Options.PictureEvery = kPictureEvery;
      Options.BitmapPictures = true;
    });
  }();
  return book;
}

// The folder of this process's work copies (gigabytes), removed when the process ends,
// also when a filter leaves out the benchmark that prints the figures.
struct TWorkFolder {
  const std::string Path = qdb::bench::BenchFolder("larderix-book-rewrite-");
  ~TWorkFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
};

const std::string& WorkFolder() {
  static const TWorkFolder folder;
  return folder.Path;
}

// A copy of Source to rewrite, replacing the previous run's.
std::string WorkCopy(const std::string& Source, const char* Name) {
  const std::string path = WorkFolder() + "/" + Name;
  std::filesystem::copy_file(Source, path, std::filesystem::copy_options::overwrite_existing);
  return path;
}

struct TTimes {
  double Templates = 0, TemplatesSQLite = 0;
  double Compression = 0, CompressionSQLite = 0, Jpeg = 0;
};
TTimes gTimes;
TBodies gTemplateBodies, gCompressionBodies;

TBodies StoredBodies(TBookForm& Form) {
  TBodies bodies;
  for (Form.TblRecipes.First(); !Form.TblRecipes.Eof(); Form.TblRecipes.Next()) {
    auto& row = bodies[Form.TblRecipes.FieldByName("ID")->AsInteger()];
    for (int body = 0; body < 4; ++body) {
      const auto stream =
          Form.TblRecipes.CreateBlobStream(Form.TblRecipes.FieldByName(kBodies[body]), plat::TBlobStreamMode::bmRead);
      std::vector<char>& bytes = row[std::size_t(body)];
      bytes.resize(std::size_t(stream->Size()));
      stream->ReadBuffer(bytes.data(), std::int32_t(bytes.size()));
    }
  }
  return bodies;
}

// Runs Command on a book window over a fresh copy of the book, timing only Command;
// Bodies gets the bodies it left.
template <class TCommand>
double RunOurs(benchmark::State& State, TCommand Command, TBodies& Bodies) {
  Book();
  double seconds = 0;
  for (auto _ : State) {
    State.PauseTiming();
    larderix::bench::TQuietBookFormHost host;
    auto form = std::make_unique<TBookForm>(host);
    form->Open(WorkCopy(Book().Path, "book.lrx"));
    State.ResumeTiming();
    seconds = qdb::bench::StepSeconds([&] { Command(*form); });
    State.PauseTiming();
    Bodies = StoredBodies(*form);
    form.reset();
    State.ResumeTiming();
  }
  return seconds;
}

void BM_TemplatesOurs(benchmark::State& State) {
  gTimes.Templates = RunOurs(State, [](TBookForm& Form) { Form.TplAll(); }, gTemplateBodies);
}

// Answers the compression dialog with "Во всех рецептах" and the boxes at the end.
class TCompressionAnswers {
public:
  TCompressionAnswers() {
    QObject::connect(&FTimer, &QTimer::timeout, [] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* dialog = qobject_cast<larderix::TConvertImagesForm*>(modal)) {
        dialog->ScopeButtons->button(1)->click();
        dialog->OkButton->click();
      } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        box->accept();
      }
    });
    FTimer.start(5);
  }

private:
  QTimer FTimer;
};

void BM_CompressionOurs(benchmark::State& State) {
  Book();
  TCompressionAnswers answers;
  gTimes.Compression = RunOurs(State, [](TBookForm& Form) { Form.ConvertImages(); }, gCompressionBodies);
}

using TSQLite = qdb::bench::TSQLiteConnection;

// Every row's four bodies read, and written as Bodies holds them (a row ours did not
// see is written back as read), in transactions of as many rows as ours commits
// together.
void RewriteSQLite(const std::string& Path, const TBodies& Bodies) {
  TSQLite lite(Path);
  lite.Execute("PRAGMA synchronous = FULL");
  std::vector<std::int32_t> ids;
  sqlite3_stmt* list = lite.Prepare("SELECT ID FROM Recipes ORDER BY ID");
  while (sqlite3_step(list) == SQLITE_ROW) ids.push_back(sqlite3_column_int(list, 0));
  sqlite3_finalize(list);
  sqlite3_stmt* read = lite.Prepare("SELECT Descr, Struct, Cook, Comment FROM Recipes WHERE ID = ?");
  sqlite3_stmt* write = lite.Prepare("UPDATE Recipes SET Descr = ?, Struct = ?, Cook = ?, Comment = ? WHERE ID = ?");
  std::array<std::vector<char>, 4> readBack;
  int inGroup = 0;
  for (std::int32_t id : ids) {
    if (inGroup == 0) lite.Execute("BEGIN");
    sqlite3_bind_int(read, 1, id);
    if (sqlite3_step(read) != SQLITE_ROW) throw std::runtime_error("a row is missing");
    const auto ours = Bodies.find(id);
    for (int body = 0; body < 4; ++body) {
      const char* bytes = static_cast<const char*>(sqlite3_column_blob(read, body));
      std::vector<char>& stored = readBack[std::size_t(body)];
      stored.assign(bytes, bytes + sqlite3_column_bytes(read, body));
      const std::vector<char>& written = ours != Bodies.end() ? ours->second[std::size_t(body)] : stored;
      sqlite3_bind_blob(write, body + 1, written.data(), int(written.size()), SQLITE_STATIC);
    }
    sqlite3_reset(read);
    sqlite3_bind_int(write, 5, id);
    if (sqlite3_step(write) != SQLITE_DONE) throw std::runtime_error("SQLite cannot write a row");
    sqlite3_reset(write);
    if (++inGroup == larderix::TGroupedCommits::kRowsPerGroup) {
      lite.Execute("COMMIT");
      inGroup = 0;
    }
  }
  if (inGroup > 0) lite.Execute("COMMIT");
  sqlite3_finalize(read);
  sqlite3_finalize(write);
}

double RunSQLite(benchmark::State& State, const TBodies& Bodies) {
  double seconds = 0;
  for (auto _ : State) {
    State.PauseTiming();
    const std::string path = WorkCopy(Book().SQLitePath, "book.sqlite");
    State.ResumeTiming();
    seconds = qdb::bench::StepSeconds([&] { RewriteSQLite(path, Bodies); });
  }
  return seconds;
}

void BM_TemplatesSQLite(benchmark::State& State) { gTimes.TemplatesSQLite = RunSQLite(State, gTemplateBodies); }
void BM_CompressionSQLite(benchmark::State& State) { gTimes.CompressionSQLite = RunSQLite(State, gCompressionBodies); }

// One 24-bit picture to progressive JPEG of quality 85, as libjpeg-turbo is used
// directly.
std::size_t EncodeJpeg(const QImage& Picture) {
  jpeg_compress_struct encoder;
  jpeg_error_mgr errors;
  encoder.err = jpeg_std_error(&errors);
  jpeg_create_compress(&encoder);
  unsigned char* output = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&encoder, &output, &size);
  encoder.image_width = JDIMENSION(Picture.width());
  encoder.image_height = JDIMENSION(Picture.height());
  encoder.input_components = 3;
  encoder.in_color_space = JCS_RGB;
  jpeg_set_defaults(&encoder);
  jpeg_set_quality(&encoder, 85, TRUE);
  jpeg_simple_progression(&encoder);
  jpeg_start_compress(&encoder, TRUE);
  while (encoder.next_scanline < encoder.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(Picture.constScanLine(int(encoder.next_scanline)));
    jpeg_write_scanlines(&encoder, &row, 1);
  }
  jpeg_finish_compress(&encoder);
  jpeg_destroy_compress(&encoder);
  std::free(output);
  return size;
}

void BM_CompressionJpeg(benchmark::State& State) {
  const auto bitmap = larderix::test::TestBookPicture(true);
  const QImage picture = QImage::fromData(bitmap->Bytes().data(), int(bitmap->Bytes().size()), "BMP")
                             .convertToFormat(QImage::Format_RGB888);
  const int pictures = larderix::bench::TGeneratedBook().Recipes / kPictureEvery;
  std::size_t bytes = 0;
  for (auto _ : State)
    gTimes.Jpeg = qdb::bench::StepSeconds([&] {
      for (int i = 0; i < pictures; ++i) bytes += EncodeJpeg(picture);
    });
  benchmark::DoNotOptimize(bytes);
}

void BM_BookRewriteRatio(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(gTimes);
  const double templates = gTimes.TemplatesSQLite > 0 ? gTimes.Templates / gTimes.TemplatesSQLite : 0;
  const double peers = gTimes.CompressionSQLite + gTimes.Jpeg;
  const double compression = peers > 0 ? gTimes.Compression / peers : 0;
  std::printf("\"Применить ко всем\": ours %.2f s, sqlite rewrite %.2f s, ratio %.2f (goal 2.0)\n", gTimes.Templates,
              gTimes.TemplatesSQLite, templates);
  std::printf(
      "\"Во всех рецептах\": ours %.2f s, sqlite rewrite %.2f s + libjpeg-turbo %.2f s = %.2f s, ratio %.2f (goal "
      "1.5)\n",
      gTimes.Compression, gTimes.CompressionSQLite, gTimes.Jpeg, peers, compression);
  State.counters["templates"] = templates;
  State.counters["compression"] = compression;
}

}  // namespace

BENCHMARK(BM_TemplatesOurs)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TemplatesSQLite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CompressionOurs)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CompressionSQLite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CompressionJpeg)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BookRewriteRatio)->Iterations(1);
