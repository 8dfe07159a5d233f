// Old-format books of 10,000 items (a tenth sections, nested up to four levels; names
// of 10 to 60 Cyrillic letters; bodies of 100 to 1,000 bytes) in versions 1 (text),
// 2 (RTF) and 7 (the old program's stream, left empty), each converted by a book
// window from OpenOldFormat to the status line, the boxes answered by the program.
// Beside it SQLite (synchronous FULL, journal DELETE) makes a file with the two tables
// and inserts the same rows with the same body bytes, read back from the converted
// book, in one transaction. The last entry prints per version both times, the ratio
// (ours divided by SQLite's), both file sizes and a checksum of the rows of each file.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "app/progress/EngineText.h"
#include "bench/support/BookWindowBench.h"
#include "bench/support/QuietBookFormHost.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/table/QDBTable.h"
#include "tests/support/testbook/TestBookSQLite.h"

namespace {

using Clock = std::chrono::steady_clock;
using larderix::test::TTestBookItem;

constexpr int kItems = 10000;
constexpr int kSections = kItems / 10;
constexpr int kDeepestLevel = 3;  // four levels of sections
const char* const kBodies[4] = {"Descr", "Struct", "Cook", "Comment"};

// The engine started once, and a folder of the run's files that goes with the process.
const QTemporaryDir& Folder() {
  larderix::bench::StartBookEngine("larderix-old-books-bench");
  static const QTemporaryDir folder;
  return folder;
}

std::string InFolder(const std::string& Name) { return Folder().filePath(QString::fromStdString(Name)).toStdString(); }

// The old file's layout: little-endian integers, Windows-1251 names and texts, each
// name and body a signed 32-bit length and its bytes.
class TOldBookWriter {
public:
  TOldBookWriter(std::uint16_t Version, std::int32_t Count) {
    FData = "ZORBEKA";
    UInt16(Version);
    Int32(Count);
  }
  void Item(std::uint8_t Type, std::int32_t ID, std::int32_t ParentID, const std::string& Name,
            const std::string (&Bodies)[4], std::uint16_t Mark) {
    FData += char(Type);
    Int32(ID);
    Int32(ParentID);
    Block(Name);
    for (const std::string& body : Bodies) Block(body);
    for (std::uint16_t word : {Mark, std::uint16_t(0), std::uint16_t(0), std::uint16_t(0)}) UInt16(word);
  }
  void Tail(const std::string& Bytes) { FData += Bytes; }
  void Write(const std::string& Path) const { std::ofstream(Path, std::ios::binary) << FData; }

private:
  void UInt16(std::uint16_t Value) {
    FData += char(Value & 0xFF);
    FData += char(Value >> 8);
  }
  void Int32(std::int32_t Value) {
    for (int i = 0; i < 4; ++i) FData += char((std::uint32_t(Value) >> (8 * i)) & 0xFF);
  }
  void Block(const std::string& Bytes) {
    Int32(std::int32_t(Bytes.size()));
    FData += Bytes;
  }
  std::string FData;
};

// Cyrillic words in Windows-1251 (letters 0xE0 to 0xFF, the first of a text capital).
class TWords {
public:
  explicit TWords(unsigned Seed) : FRandom(Seed) {}
  int Below(int Bound) { return int(FRandom() % unsigned(Bound)); }
  std::string Word() {
    std::string word;
    for (int i = 3 + Below(8); i > 0; --i) word += char(0xE0 + Below(32));
    return word;
  }
  // Words of Length letters and blanks in all.
  std::string Name(int Length) {
    std::string name;
    while (int(name.size()) < Length) name += (name.empty() ? "" : " ") + Word();
    name.resize(std::size_t(Length));
    name[0] = char(std::uint8_t(name[0]) - 0x20);
    if (name.back() == ' ') name.back() = char(0xE0);
    return name;
  }

private:
  std::mt19937 FRandom;
};

// Text of lines of words, CR LF between lines, of about Bytes bytes.
std::string TextBody(TWords& Words, int Bytes) {
  std::string text;
  while (int(text.size()) < Bytes) text += Words.Word() + (Words.Below(6) == 0 ? "\r\n" : " ");
  text.resize(std::size_t(Bytes));
  return text;
}

// RTF of about Bytes bytes: Cyrillic as \'xx escapes, a bold red run now and then,
// paragraphs.
std::string RTFBody(TWords& Words, int Bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;"
      "\\red255\\green0\\blue0;}\\pard\\f0\\fs20 ";
  while (int(rtf.size()) < Bytes - 8) {
    const bool marked = Words.Below(8) == 0;
    if (marked) rtf += "{\\b\\cf2 ";
    for (unsigned char letter : Words.Word()) {
      rtf += "\\'";
      rtf += kHex[letter >> 4];
      rtf += kHex[letter & 15];
    }
    rtf += marked ? "} " : " ";
    if (Words.Below(10) == 0) rtf += "\\par ";
  }
  return rtf + "\\par }";
}

std::string OpaqueBody(TWords& Words, int Bytes) {
  std::string bytes(std::size_t(Bytes), '\0');
  for (char& byte : bytes) byte = char(Words.Below(256));
  return bytes;
}

// Writes the old book of Version: the sections first, each under the top or under an
// earlier section above the deepest level, then the recipes dealt among the sections.
std::string OldBook(int Version) {
  const std::string path = InFolder("old-v" + std::to_string(Version) + ".zbk");
  TWords words{unsigned(Version)};
  TOldBookWriter writer(std::uint16_t(Version), kItems);
  std::vector<int> levels;  // of the sections, by ID - 1
  const auto body = [&](int Bytes) {
    return Version == 1 ? TextBody(words, Bytes) : Version == 2 ? RTFBody(words, Bytes) : OpaqueBody(words, Bytes);
  };
  const auto bodyBytes = [&] { return 100 + words.Below(901); };
  for (std::int32_t id = 1; id <= kItems; ++id) {
    const bool section = id <= kSections;
    std::int32_t parent = 0;
    if (section && id > 10) {
      // The first ten sections are at the top, so the walk down ends there at the latest.
      parent = 1 + words.Below(id - 1);
      while (levels[std::size_t(parent - 1)] >= kDeepestLevel) --parent;
    } else if (!section) {
      parent = 1 + words.Below(kSections);
    }
    if (section) levels.push_back(parent == 0 ? 0 : levels[std::size_t(parent - 1)] + 1);
    const std::string bodies[4] = {body(bodyBytes()), section ? "" : body(bodyBytes()),
                                   section ? "" : body(bodyBytes()), section ? "" : body(bodyBytes())};
    writer.Item(section ? 0 : 1, id, parent, words.Name(10 + words.Below(51)), bodies,
                std::uint16_t(section ? 0 : words.Below(4)));
  }
  if (Version >= 5) writer.Tail(OpaqueBody(words, 4000));
  writer.Write(path);
  return path;
}

// Answers each message box as soon as it shows: "Да" to the question, "OK" to the
// warning after the conversion.
class TBoxAnswerer : public QObject {
public:
  TBoxAnswerer() { larderix::bench::BenchApplication().installEventFilter(this); }
  ~TBoxAnswerer() override { larderix::bench::BenchApplication().removeEventFilter(this); }
  TBoxAnswerer(const TBoxAnswerer&) = delete;
  TBoxAnswerer& operator=(const TBoxAnswerer&) = delete;

  bool eventFilter(QObject* Watched, QEvent* Event) override {
    auto* box = qobject_cast<QMessageBox*>(Watched);
    if (box && Event->type() == QEvent::Show)
      QTimer::singleShot(0, box, [box] {
        for (QAbstractButton* button : box->buttons())
          if (button->text() == "Да" || button->text() == "OK") return button->click();
      });
    return false;
  }
};

// A row of "Recipes" with its bodies.
struct TRow {
  TTestBookItem Item;
  QByteArray Bodies[4];
};

// FNV-1a over every field of every row, in the order of the IDs.
class TRowChecksum {
public:
  void Add(const void* Data, std::size_t Size) {
    for (std::size_t i = 0; i < Size; ++i) FHash = (FHash ^ static_cast<const std::uint8_t*>(Data)[i]) * 1099511628211u;
  }
  void Int(std::int64_t Value) { Add(&Value, sizeof Value); }
  void Bytes(const QByteArray& Value) {
    Int(Value.size());
    Add(Value.constData(), std::size_t(Value.size()));
  }
  void Row(const TTestBookItem& Item, const QByteArray (&Bodies)[4]) {
    for (std::int64_t value : {std::int64_t(Item.ID), std::int64_t(Item.ParentID), std::int64_t(Item.ItemType),
                               std::int64_t(Item.Mark), std::int64_t(Item.Level), std::int64_t(Item.SortCode)})
      Int(value);
    Bytes(Item.Name.toUtf8());
    for (const QByteArray& body : Bodies) Bytes(body);
  }
  std::uint64_t Value() const { return FHash; }

private:
  std::uint64_t FHash = 14695981039346656037u;
};

struct TVersionRun {
  double Ours = 0, SQLite = 0;  // seconds
  std::string Book, SQLiteBook;
  std::vector<TRow> Rows;
  QByteArray Styles;
  std::uint64_t OurChecksum = 0, SQLiteChecksum = 0;
};
std::map<int, TVersionRun> gRuns;

// The rows and the style sheet of the book at Path, opened as a book window opens it.
void ReadBook(const std::string& Path, TVersionRun& Run) {
  qdb::TQDBDatabase database;
  qdb::TQDBTable recipes, settings;
  database.SetDatabaseName("Converted");
  database.SetDatabaseFileName(Path);
  recipes.SetDatabaseName("Converted");
  recipes.SetTableName("Recipes");
  settings.SetDatabaseName("Converted");
  settings.SetTableName("Settings");
  recipes.Open();
  settings.Open();
  recipes.SetIndexName("idxID");
  const auto blob = [](qdb::TQDBTable& Table, const char* Field) {
    auto stream = Table.CreateBlobStream(Table.FieldByName(Field), plat::TBlobStreamMode::bmRead);
    QByteArray bytes(stream->Size(), 0);
    stream->ReadBuffer(bytes.data(), std::int32_t(bytes.size()));
    return bytes;
  };
  Run.Rows.clear();
  TRowChecksum checksum;
  for (recipes.First(); !recipes.Eof(); recipes.Next()) {
    TRow row;
    const auto number = [&](const char* Field) { return recipes.FieldByName(Field)->AsInteger(); };
    row.Item = {number("ID"),    number("ParentID"),
                larderix::TBookItemTypes(number("ItemType")), std::uint16_t(number("Mark")),
                larderix::EngineText(recipes.FieldByName("Name")->AsString()), number("Level"), number("SortCode")};
    for (int body = 0; body < 4; ++body) row.Bodies[body] = blob(recipes, kBodies[body]);
    checksum.Row(row.Item, row.Bodies);
    Run.Rows.push_back(std::move(row));
  }
  Run.OurChecksum = checksum.Value();
  settings.First();
  Run.Styles = blob(settings, "Styles");
}

std::uint64_t SQLiteChecksum(const std::string& Path) {
  sqlite3* database = nullptr;
  sqlite3_open_v2(Path.c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* rows = nullptr;
  sqlite3_prepare_v2(database,
                     "SELECT ID, ParentID, ItemType, Mark, Level, SortCode, Name, Descr, Struct, Cook, Comment "
                     "FROM Recipes ORDER BY ID",
                     -1, &rows, nullptr);
  TRowChecksum checksum;
  while (sqlite3_step(rows) == SQLITE_ROW) {
    TTestBookItem item{sqlite3_column_int(rows, 0), sqlite3_column_int(rows, 1),
                       larderix::TBookItemTypes(sqlite3_column_int(rows, 2)), std::uint16_t(sqlite3_column_int(rows, 3)),
                       QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, 6)),
                                         sqlite3_column_bytes(rows, 6)),
                       sqlite3_column_int(rows, 4), sqlite3_column_int(rows, 5)};
    QByteArray bodies[4];
    for (int body = 0; body < 4; ++body)
      bodies[body] = QByteArray(static_cast<const char*>(sqlite3_column_blob(rows, 7 + body)),
                                sqlite3_column_bytes(rows, 7 + body));
    checksum.Row(item, bodies);
  }
  sqlite3_finalize(rows);
  sqlite3_close(database);
  return checksum.Value();
}

void BM_ConvertOldBook(benchmark::State& state) {
  const int version = int(state.range(0));
  TVersionRun& run = gRuns[version];
  Folder();
  const std::string oldBook = OldBook(version);
  run.Book = InFolder("converted-v" + std::to_string(version) + ".lrx");
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(run.Book);
    larderix::bench::TQuietBookFormHost host;
    host.SaveAnswer = run.Book;
    TBoxAnswerer answerer;
    auto form = std::make_unique<larderix::TBookForm>(host);
    state.ResumeTiming();
    const auto start = Clock::now();
    form->OpenOldFormat(oldBook);
    run.Ours = std::chrono::duration<double>(host.Loaded - start).count();
    state.PauseTiming();
    form.reset();
    state.ResumeTiming();
  }
  ReadBook(run.Book, run);
}

void BM_InsertSQLite(benchmark::State& state) {
  TVersionRun& run = gRuns[int(state.range(0))];
  run.SQLiteBook = InFolder("sqlite-v" + std::to_string(state.range(0)) + ".sqlite");
  for (auto _ : state) {
    const auto start = Clock::now();
    {
      larderix::test::TTestBookSQLite lite(run.SQLiteBook);
      for (const TRow& row : run.Rows) lite.AddRow(row.Item, row.Bodies);
      lite.Finish(run.Styles);
    }
    run.SQLite = std::chrono::duration<double>(Clock::now() - start).count();
  }
  run.SQLiteChecksum = SQLiteChecksum(run.SQLiteBook);
}

void BM_OldBooksRatio(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gRuns);
  const auto megabytes = [](const std::string& Path) { return double(std::filesystem::file_size(Path)) / 1048576.0; };
  for (const auto& [version, run] : gRuns) {
    const double ratio = run.SQLite > 0 ? run.Ours / run.SQLite : 0;
    std::printf(
        "version %d: ours %.2f s, sqlite %.2f s, ratio %.2f; files: ours %.1f MB, sqlite %.1f MB; "
        "rows %zu, checksum ours %016llx, sqlite %016llx%s\n",
        version, run.Ours, run.SQLite, ratio, megabytes(run.Book), megabytes(run.SQLiteBook), run.Rows.size(),
        static_cast<unsigned long long>(run.OurChecksum), static_cast<unsigned long long>(run.SQLiteChecksum),
        run.OurChecksum == run.SQLiteChecksum ? "" : " (DIFFER)");
    state.counters["ratio v" + std::to_string(version)] = ratio;
  }
}

}  // namespace

BENCHMARK(BM_ConvertOldBook)->Arg(1)->Arg(2)->Arg(7)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_InsertSQLite)->Arg(1)->Arg(2)->Arg(7)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OldBooksRatio)->Iterations(1);
