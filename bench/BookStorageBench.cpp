// Book storage on a real file system, next to SQLite (synchronous FULL, journal DELETE)
// in the same run. Recipe bodies are seeded documents of 0.5-3 KB in several text and
// paragraph styles, with a 40 KB JPEG in one recipe of 25; both sides save and load the
// same documents through the same editors, so the difference is the storage.
//   new books:  20 books by CreateBookDatabase, against SQLite's two tables, the index
//               and the settings row (median);
//   insert:     10,000 recipes by SaveEditorToField and Post in one transaction, against
//               the same document saves and INSERTs of four BLOBs;
//   commits:    1,000 item commits (four bodies, post, SaveStyles, a transaction each),
//               against two UPDATEs in a transaction;
//   read all:   the four bodies of every recipe in ID order, loaded into an editor and
//               formatted, against a SELECT by ID with the same load and Format;
//   read random: the same for 10,000 recipes at random (FindKey);
//   bytes:      the bodies' bytes alone through BLOB streams, against sqlite3_column_blob.
// Each step prints seconds, MB/s, the ratio and a checksum that must agree.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/bookstore/BodyFields.h"
#include "app/bookstore/BookDatabase.h"
#include "app/bookstore/BookStreamOptions.h"
#include "app/bookstore/BookStyleSheet.h"
#include "app/bookstore/BookStyles.h"
#include "bench/support/RichTextRecipe.h"
#include "bench/support/BenchSteps.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "engine/components/table/QDBTable.h"
#include "platform/richtext/ByteArrayStream.h"
#include "platform/richtext/RichViewEdit.h"

namespace {

using qdb::bench::StepSeconds;


// Twenty timings leave no single middle one; Median then takes the eleventh smallest.
constexpr int kNewBooks = 20;
// Also the highest recipe ID: both sides insert in the order 1 to kRecipes, and later steps look
// rows up by those numbers.
constexpr int kRecipes = 10000;
constexpr int kCommits = 1000;
constexpr int kRandomReads = 10000;
constexpr int kVariants = 24;  // distinct bodies; recipe parts cycle through them
constexpr int kPictureEvery = 25;
// Position in this list is the part number that Body and PutBodies take, and the SQL column lists
// follow the same order. Reordering it alone would pair bodies with the wrong columns and make the
// checksums differ.
const char* const kParts[] = {"Descr", "Struct", "Cook", "Comment"};

// The static makes every call return the same folder, which both sides share and BM_BookStorage
// removes at the end.
std::string Folder() {
  static const std::string folder = qdb::bench::BenchFolder("qdb-book-storage-bench-");
  return folder;
}

// FNV-1a over 64 bits: xor a byte in, then multiply. The result depends on the order of the bytes,
// so both sides must feed their bodies in the same sequence. The sum runs on from call to call and
// does not record where one body ends and the next begins.
void AddToSum(std::uint64_t& Sum, const void* Data, std::size_t Size) {
  const auto* bytes = static_cast<const std::uint8_t*>(Data);
  for (std::size_t i = 0; i < Size; ++i) Sum = (Sum ^ bytes[i]) * 1099511628211ull;
}

// The window's rich-text side: one sheet, the hidden editor, an editor per body
// variant (filled once, so that timing never counts building documents) and the
// editor bodies are read into.
struct TDesk {
  // Builds everything the timed steps save, before any clock starts. The constructor is the only
  // place that fills Variants; afterwards both sides only read from them.
  TDesk() {
    larderix::ResetBookStyleSheet(Sheet);
    Hidden.RVFOptions = larderix::HiddenEditorRVFOptions;
    Reader.RVFOptions = larderix::EditorRVFOptions;
    // A fixed seed, with plain remainders instead of library distributions, whose results differ
    // between standard libraries, gives the same texts on each run.
    std::mt19937 random(20261212);
    std::vector<int> fonts, paras;
    for (int i = 0; i < 5; ++i) {
      plat::TFontInfo font;
      font.FontName = i % 2 ? u"Verdana" : u"DejaVu Serif";
      font.Size = 9 + i;
      // The largest factor, 5, gives 0xA0F140, so the colour still fits in 24 bits.
      font.Color = 0x203040 * (i + 1);
      font.Style = i % 2 == 0 ? plat::fsBold : 0;
      // The returned index is kept instead of assuming i, because the sheet has already been reset
      // and may hold styles of its own.
      fonts.push_back(larderix::FindOrAddTextStyle(Sheet, font));
    }
    for (int i = 0; i < 3; ++i) {
      plat::TParaInfo para;
      para.Alignment = plat::TRVAlignment(i);
      para.LeftIndent = 12 * i;
      paras.push_back(larderix::FindOrAddParaStyle(Sheet, para));
    }
    const std::u16string words[] = {u"мука ", u"соль ", u"сахар ", u"масло ", u"вода ", u"перец ", u"лук "};
    // The bound is inclusive: 0 to 23 are the text variants and the extra one, 24, gets the
    // picture.
    for (int v = 0; v <= kVariants; ++v) {
      auto editor = std::make_unique<plat::TRichViewEdit>(Sheet);
      editor->RVFOptions = larderix::EditorRVFOptions;
      // From 500 to 2,999. A run of six words has 24 to 36 characters, 48 to 72 bytes at two bytes
      // each, so the text passes the target by at most 71 bytes.
      const int target = 500 + static_cast<int>(random() % 2500);  // bytes of text, about
      for (int written = 0, run = 0; written < target; ++run) {
        std::u16string text;
        for (int w = 0; w < 6; ++w) text += words[random() % 7];
        written += static_cast<int>(text.size()) * 2;
        // The font index steps through five styles, so neighbouring runs never share one. Each
        // third run, starting with the first, opens a paragraph.
        editor->AddItem(plat::TRVItem::MakeText(fonts[run % 5], text, paras[run % 3], run % 3 == 0),
                        run % 3 == 0 ? paras[run % 3] : -1);
      }
      // The picture also draws from the generator; coming last, it leaves the texts of the other
      // variants as they are.
      if (v == kVariants) {  // the variant with the picture
        plat::TRVItem picture;
        picture.Kind = plat::TRVItemKind::Picture;
        picture.Picture.Graphic = qdb::bench::NoisePicture(plat::TGraphicFormat::gfJPEG, 118, random);
        editor->AddItem(picture, -1);
      }
      editor->Format();
      Variants.push_back(std::move(editor));
    }
  }

  // The editor holding part Part of recipe ID.
  plat::TRichViewEdit& Body(int ID, int Part) {
    // Only the first part can carry the picture, so a recipe has at most one. IDs 25, 50 and so on
    // to 10,000 make 400 such recipes.
    if (Part == 0 && ID % kPictureEvery == 0) return *Variants[kVariants];
    // Four consecutive variants per recipe, repeating every six recipes: recipe 7, part 2 gives 30
    // % 24 = 6, the same as recipe 1, part 2. Any positive ID works, also one past kRecipes.
    return *Variants[static_cast<std::size_t>((ID * 4 + Part) % kVariants)];
  }

  // Used by the SQLite side only; ours goes through SaveEditorToField. It runs inside the timed
  // steps there, so that both sides pay for turning a document into bytes.
  QByteArray Saved(plat::TCustomRichView& Editor) {
    plat::TByteArrayStream stream;
    Editor.SaveRVFToStream(stream, false);
    return stream.Bytes();
  }

  // What SaveStyles writes into "Styles": the sheet's tables with a one-blank document.
  QByteArray SavedSheet() {
    // Without the clearing, each call would add one more blank and the saved sheet would grow from
    // commit to commit.
    Hidden.Clear();
    Hidden.AddTextBlockNLA(u" ", 0, 0);
    Hidden.RVFOptions = larderix::StyleSheetRVFOptions;
    QByteArray bytes = Saved(Hidden);
    // The hidden editor is shared with our side's SaveStyles, so the options set by the
    // constructor are put back after this one save.
    Hidden.RVFOptions = larderix::HiddenEditorRVFOptions;
    return bytes;
  }

  // Loads and formats a body; the count of its items goes into the checksum.
  void Load(plat::TStream& Stream, std::uint64_t& Sum) {
    // Only the item count is summed, so LoadSum shows that both sides got documents of the same
    // length in the same order. The content itself is compared by ByteSum.
    Reader.LoadRVFFromStream(Stream);
    Reader.Format();
    const std::size_t items = Reader.Document().Items.size();
    AddToSum(Sum, &items, sizeof items);
  }

  // Must stay above the editors: members are initialised in the order of declaration and the
  // editors take the sheet in their constructors. On destruction the editors go first.
  plat::TRVStyle Sheet;
  plat::TRichViewEdit Hidden{Sheet};
  plat::TRichViewEdit Reader{Sheet};
  std::vector<std::unique_ptr<plat::TRichViewEdit>> Variants;
};

// One side's results, times in seconds. Both sums start from the FNV offset basis, and the two
// sides must start alike for their sums to be comparable.
struct TSteps {
  double NewBook = 0, Insert = 0, Commits = 0, ReadAll = 0, ReadRandom = 0, Bytes = 0;
  double BodyBytes = 0;  // of all bodies, for the MB/s
  std::uint64_t LoadSum = 14695981039346656037ull, ByteSum = 14695981039346656037ull;
  std::uintmax_t FileSize = 0;
  int PageSize = 0;
};

// Takes a copy, so sorting leaves the caller's list alone. The list must not be empty; with an
// even count the upper of the two middle values is returned.
double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

// Seeds its own generator on each call, so both sides get the same IDs, from 1 to kRecipes, in the
// same order. An ID may come up more than once.
std::vector<int> RandomIDs() {
  std::mt19937 random(7);
  std::vector<int> ids;
  for (int i = 0; i < kRandomReads; ++i) ids.push_back(1 + static_cast<int>(random() % kRecipes));
  return ids;
}

// Repeatable like RandomIDs, with another seed. A recipe drawn twice is simply written again with
// the same bodies.
std::vector<int> CommitIDs() {
  std::mt19937 random(11);
  std::vector<int> ids;
  for (int i = 0; i < kCommits; ++i) ids.push_back(1 + static_cast<int>(random() % kRecipes));
  return ids;
}

// --- Ours --------------------------------------------------------------------------

struct TBook {
  // The tables find their database by the name "Bench", so it is named and given its file before
  // they open. The index makes First and Next walk in ID order and lets FindKey take an ID.
  explicit TBook(const std::string& Path) {
    Database.SetDatabaseName("Bench");
    Database.SetDatabaseFileName(Path);
    Recipes.SetTableName("Recipes");
    Recipes.SetDatabaseName("Bench");
    Settings.SetTableName("Settings");
    Settings.SetDatabaseName("Bench");
    Recipes.Open();
    Recipes.SetIndexName("idxID");
    Settings.Open();
  }
  // Declared before the tables, so it is destroyed after them.
  qdb::TQDBDatabase Database;
  qdb::TQDBTable Recipes;
  qdb::TQDBTable Settings;
};

// Writes into the current record, so it belongs between Insert or Edit and Post. ID chooses the
// documents, not the row: the commits pass a number other than the row's own.
void PutBodies(TDesk& Desk, qdb::TQDBTable& Recipes, int ID) {
  for (int part = 0; part < 4; ++part) larderix::SaveEditorToField(Desk.Body(ID, part), Recipes, kParts[part]);
}

TSteps RunOurs(TDesk& Desk) {
  TSteps steps;
  std::vector<double> creates;
  for (int i = 0; i < kNewBooks; ++i) {
    const std::string path = Folder() + "/new" + std::to_string(i) + ".lrx";
    creates.push_back(StepSeconds([&] { larderix::CreateBookDatabase(path); }));
  }
  steps.NewBook = Median(creates);

  // A separate book, created outside the clock; the remaining steps all work on it.
  const std::string path = Folder() + "/book.lrx";
  larderix::CreateBookDatabase(path);
  TBook book(path);
  steps.Insert = StepSeconds([&] {
    book.Database.StartTransaction();
    for (int id = 1; id <= kRecipes; ++id) {
      book.Recipes.Insert();
      // The ID is not set here. The later lookups count on the table numbering the new rows from 1
      // in the order of insertion.
      book.Recipes.FieldByName("ParentID")->SetAsInteger(0);
      book.Recipes.FieldByName("ItemType")->SetAsInteger(1);
      book.Recipes.FieldByName("Mark")->SetAsInteger(id % 5);
      book.Recipes.FieldByName("Name")->SetAsString("Recipe " + std::to_string(id));
      book.Recipes.FieldByName("Level")->SetAsInteger(0);
      book.Recipes.FieldByName("SortCode")->SetAsInteger(id);
      PutBodies(Desk, book.Recipes, id);
      book.Recipes.Post();
    }
    book.Database.Commit(true);
  });
  steps.Commits = StepSeconds([&] {
    for (int id : CommitIDs()) {
      book.Database.StartTransaction();
      book.Recipes.FindKey({id});
      book.Recipes.Edit();
      // The next recipe's bodies, so that the row really changes: recipe 5 was inserted with
      // variants 20 to 23 and now gets 0 to 3. The SQLite side makes the same shift; the read
      // steps that follow see these new bodies.
      PutBodies(Desk, book.Recipes, id + 1);
      book.Recipes.Post();
      // Inside the same transaction as the Post, so bodies and styles are committed together.
      larderix::SaveStyles(book.Settings, Desk.Hidden);
      book.Database.Commit(true);
    }
  });
  // Loads the four parts of whichever record is current. Both read steps add to the same LoadSum,
  // so the whole read must come before the random one on both sides.
  auto loadRow = [&] {
    for (const char* part : kParts) {
      auto field = book.Recipes.CreateBlobStream(book.Recipes.FieldByName(part), plat::TBlobStreamMode::bmRead);
      Desk.Load(*field, steps.LoadSum);
    }
  };
  steps.ReadAll = StepSeconds([&] {
    for (book.Recipes.First(); !book.Recipes.Eof(); book.Recipes.Next()) loadRow();
  });
  steps.ReadRandom = StepSeconds([&] {
    for (int id : RandomIDs()) {
      if (!book.Recipes.FindKey({id})) throw std::runtime_error("recipe not found");
      loadRow();
    }
  });
  // Kept outside the loop: it grows to the largest body and is then reused, so allocation hardly
  // enters the timing.
  std::vector<char> buffer;
  steps.Bytes = StepSeconds([&] {
    for (book.Recipes.First(); !book.Recipes.Eof(); book.Recipes.Next())
      for (const char* part : kParts) {
        auto field = book.Recipes.CreateBlobStream(book.Recipes.FieldByName(part), plat::TBlobStreamMode::bmRead);
        const auto size = static_cast<std::size_t>(field->Size());
        if (size > buffer.size()) buffer.resize(size);
        field->ReadBuffer(buffer.data(), static_cast<std::int32_t>(size));
        AddToSum(steps.ByteSum, buffer.data(), size);
        // Counted after the commits, so it is the size of the bodies as finally stored. Report
        // uses this figure of our side for the speeds of both.
        steps.BodyBytes += static_cast<double>(size);
      }
  });
  steps.FileSize = std::filesystem::file_size(path);
  steps.PageSize = book.Database.PageSize;
  return steps;
}

// --- SQLite ------------------------------------------------------------------------

void Check(int Result, sqlite3* Db) {
  // A step that succeeds returns SQLITE_ROW or SQLITE_DONE, not SQLITE_OK, so all three pass. The
  // message is taken from the connection the call was made on.
  if (Result != SQLITE_OK && Result != SQLITE_DONE && Result != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(Db));
}

void Exec(sqlite3* Db, const char* Sql) { Check(sqlite3_exec(Db, Sql, nullptr, nullptr, nullptr), Db); }

// Prepared once and run many times; the destructor finalizes it, which must happen before the
// connection is closed. RunSQLite puts each one in a block of its own for that.
struct TStatement {
  TStatement(sqlite3* Db, const char* Sql) : Db(Db) { Check(sqlite3_prepare_v2(Db, Sql, -1, &Handle, nullptr), Db); }
  ~TStatement() { sqlite3_finalize(Handle); }
  // For statements that finish in one step. The reset is needed before new values can be bound; it
  // keeps the old bindings, so a parameter that is not bound again repeats its last value.
  void Run() {
    Check(sqlite3_step(Handle), Db);
    sqlite3_reset(Handle);
  }
  sqlite3* Db;
  sqlite3_stmt* Handle = nullptr;
};

// The synchronous setting belongs to the connection and is not stored in the file, so every
// opening has to go through here. The caller closes the handle.
sqlite3* OpenSQLite(const std::string& Path) {
  sqlite3* db = nullptr;
  Check(sqlite3_open(Path.c_str(), &db), db);
  Exec(db, "PRAGMA journal_mode=DELETE");
  Exec(db, "PRAGMA synchronous=FULL");
  return db;
}

void CreateSQLiteBook(const std::string& Path) {
  // A leftover file would make CREATE TABLE fail.
  std::filesystem::remove(Path);
  sqlite3* db = OpenSQLite(Path);
  Exec(db,
       "CREATE TABLE Recipes (ID INTEGER PRIMARY KEY AUTOINCREMENT, ParentID INTEGER, ItemType SMALLINT, "
       "Mark SMALLINT, Name VARCHAR(255), Descr BLOB, Struct BLOB, Cook BLOB, Comment BLOB, Level TINYINT, "
       "SortCode INTEGER)");
  // SQLite already finds rows by this primary key; the extra index stands for the idxID of our
  // table and is maintained on each insert.
  Exec(db, "CREATE UNIQUE INDEX idxID ON Recipes(ID)");
  Exec(db, "CREATE TABLE Settings (Version SMALLINT NOT NULL, Styles BLOB)");
  // The commits update Settings without inserting, so this one row has to exist.
  Exec(db, "INSERT INTO Settings (Version) VALUES (7)");
  sqlite3_close(db);
}

// SQLITE_STATIC means SQLite reads the bytes in place, so Keep must hold them until the statement
// has run. Growing the vector moves only the QByteArray handles, not their data, so the pointers
// bound earlier stay valid. Clearing at the start is fine because Run has reset the statement by
// then.
void BindBodies(TDesk& Desk, sqlite3_stmt* Statement, int FirstColumn, int ID, std::vector<QByteArray>& Keep) {
  Keep.clear();
  for (int part = 0; part < 4; ++part) {
    Keep.push_back(Desk.Saved(Desk.Body(ID, part)));
    sqlite3_bind_blob(Statement, FirstColumn + part, Keep.back().constData(), static_cast<int>(Keep.back().size()),
                      SQLITE_STATIC);
  }
}

TSteps RunSQLite(TDesk& Desk) {
  TSteps steps;
  std::vector<double> creates;
  for (int i = 0; i < kNewBooks; ++i) {
    const std::string path = Folder() + "/new" + std::to_string(i) + ".sqlite";
    creates.push_back(StepSeconds([&] { CreateSQLiteBook(path); }));
  }
  steps.NewBook = Median(creates);

  const std::string path = Folder() + "/book.sqlite";
  CreateSQLiteBook(path);
  sqlite3* db = OpenSQLite(path);
  std::vector<QByteArray> keep;
  {
    // Parameters 1 to 3 are the rating, name and sort code, and 4 to 7 the bodies. The constants
    // 0, 1 and 0 match the ParentID, ItemType and Level our side sets.
    TStatement insert(db,
                      "INSERT INTO Recipes (ParentID, ItemType, Mark, Name, Level, SortCode, Descr, Struct, Cook, "
                      "Comment) VALUES (0, 1, ?, ?, 0, ?, ?, ?, ?, ?)");
    steps.Insert = StepSeconds([&] {
      Exec(db, "BEGIN");
      for (int id = 1; id <= kRecipes; ++id) {
        const std::string name = "Recipe " + std::to_string(id);
        sqlite3_bind_int(insert.Handle, 1, id % 5);
        sqlite3_bind_text(insert.Handle, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert.Handle, 3, id);
        BindBodies(Desk, insert.Handle, 4, id, keep);
        insert.Run();
      }
      Exec(db, "COMMIT");
    });
  }
  {
    TStatement update(db, "UPDATE Recipes SET Descr = ?, Struct = ?, Cook = ?, Comment = ? WHERE ID = ?");
    TStatement styles(db, "UPDATE Settings SET Styles = ?");
    steps.Commits = StepSeconds([&] {
      for (int id : CommitIDs()) {
        Exec(db, "BEGIN");
        BindBodies(Desk, update.Handle, 1, id + 1, keep);
        sqlite3_bind_int(update.Handle, 5, id);
        update.Run();
        // Saved anew for each commit, as SaveStyles does its work each time on our side. It must
        // outlive the Run below, which reads it in place.
        const QByteArray sheet = Desk.SavedSheet();
        sqlite3_bind_blob(styles.Handle, 1, sheet.constData(), static_cast<int>(sheet.size()), SQLITE_STATIC);
        styles.Run();
        Exec(db, "COMMIT");
      }
    });
  }
  auto loadRow = [&](sqlite3_stmt* Row) {
    for (int part = 0; part < 4; ++part) {
      // The column pointer is valid only until the next step or reset; the QByteArray makes a copy
      // of its own.
      plat::TByteArrayStream stream(QByteArray(static_cast<const char*>(sqlite3_column_blob(Row, part)),
                                               sqlite3_column_bytes(Row, part)));
      Desk.Load(stream, steps.LoadSum);
    }
  };
  {
    TStatement all(db, "SELECT Descr, Struct, Cook, Comment FROM Recipes ORDER BY ID");
    steps.ReadAll = StepSeconds([&] {
      while (sqlite3_step(all.Handle) == SQLITE_ROW) loadRow(all.Handle);
      // The bytes step below walks the same statement again from the first row.
      sqlite3_reset(all.Handle);
    });
    // Runs before the random reads here and after them on our side. That does not disturb the
    // checksums, since this step touches only ByteSum.
    steps.Bytes = StepSeconds([&] {
      while (sqlite3_step(all.Handle) == SQLITE_ROW)
        for (int part = 0; part < 4; ++part) {
          const auto size = static_cast<std::size_t>(sqlite3_column_bytes(all.Handle, part));
          AddToSum(steps.ByteSum, sqlite3_column_blob(all.Handle, part), size);
          steps.BodyBytes += static_cast<double>(size);
        }
      sqlite3_reset(all.Handle);
    });
  }
  {
    TStatement byID(db, "SELECT Descr, Struct, Cook, Comment FROM Recipes WHERE ID = ?");
    steps.ReadRandom = StepSeconds([&] {
      for (int id : RandomIDs()) {
        sqlite3_bind_int(byID.Handle, 1, id);
        if (sqlite3_step(byID.Handle) != SQLITE_ROW) throw std::runtime_error("recipe not found");
        loadRow(byID.Handle);
        // Must come before the next ID is bound; binding to a statement still on a row fails.
        sqlite3_reset(byID.Handle);
      }
    });
  }
  sqlite3_stmt* pageSize = nullptr;
  Check(sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &pageSize, nullptr), db);
  sqlite3_step(pageSize);
  steps.PageSize = sqlite3_column_int(pageSize, 0);
  sqlite3_finalize(pageSize);
  // The blocks above have finalized their statements by now; with one still open, sqlite3_close
  // would return SQLITE_BUSY and leave the connection open.
  sqlite3_close(db);
  steps.FileSize = std::filesystem::file_size(path);
  return steps;
}

// --- Report ------------------------------------------------------------------------

void Report(benchmark::State& state, const char* Step, double Bytes, double Ours, double SQLite) {
  const double mb = Bytes / (1024.0 * 1024.0);
  std::printf("%-12s ours %8.3f s %8.1f MB/s, SQLite %8.3f s %8.1f MB/s, ratio %.2f\n", Step, Ours, mb / Ours, SQLite,
              mb / SQLite, Ours / SQLite);
  state.counters[std::string(Step) + "_ratio"] = Ours / SQLite;
}

void BM_BookStorage(benchmark::State& state) {
  qdb::bench::NeedApplication();
  qdb::InitializeEngine();
  TSteps ours, sqlite;
  for (auto _ : state) {
    // One desk for both sides, so they store the very same documents. It is built outside the
    // steps' own clocks, though the benchmark's total time includes it.
    TDesk desk;
    ours = RunOurs(desk);
    sqlite = RunSQLite(desk);
  }
  // The book and the desk are gone by now, closed at the end of RunOurs and of the loop body.
  qdb::FinalizeEngine();
  std::filesystem::remove_all(Folder());
  const double bodies = ours.BodyBytes;
  // An estimate: the average recipe times the number of commits, here a tenth of all bodies. The
  // style sheet written with each commit is not counted.
  const double perCommit = bodies / kRecipes * kCommits;
  Report(state, "new_book", 0, ours.NewBook, sqlite.NewBook);
  Report(state, "insert", bodies, ours.Insert, sqlite.Insert);
  Report(state, "commits", perCommit, ours.Commits, sqlite.Commits);
  Report(state, "read_all", bodies, ours.ReadAll, sqlite.ReadAll);
  Report(state, "read_random", bodies / kRecipes * kRandomReads, ours.ReadRandom, sqlite.ReadRandom);
  Report(state, "bytes", bodies, ours.Bytes, sqlite.Bytes);
  std::printf("files: ours %ju bytes (page %d), SQLite %ju bytes (page %d)\n", ours.FileSize, ours.PageSize,
              sqlite.FileSize, sqlite.PageSize);
  const bool same = ours.LoadSum == sqlite.LoadSum && ours.ByteSum == sqlite.ByteSum;
  std::printf("checksums: loads %016llx %016llx, bytes %016llx %016llx%s\n",
              static_cast<unsigned long long>(ours.LoadSum), static_cast<unsigned long long>(sqlite.LoadSum),
              static_cast<unsigned long long>(ours.ByteSum), static_cast<unsigned long long>(sqlite.ByteSum),
              same ? "" : " DIFFER");
  // Comes after the report, so the figures are printed even when the run is marked as failed.
  if (!same) state.SkipWithError("checksums differ");
}

// One iteration is enough, as each step already repeats its work many times and takes its own
// time.
BENCHMARK(BM_BookStorage)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
