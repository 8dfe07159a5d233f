// The same steps on database files of a real file system (a folder below the current
// one), with the engine in single-user and in multi-user mode through the tests'
// cursor and with SQLite in its default journal and synchronous settings: 10,000 rows
// inserted in one transaction; 1,000 rows inserted one commit each; 100,000 point
// lookups by primary key; the 11,000 rows read in order through the text index; a
// 1 MB BLOB written and committed, then read back. In multi-user mode each post holds
// the table lock the cursor's post takes (ltRW; ltXIRW inside a transaction). Each
// step's time in milliseconds, for all three, and ours divided by SQLite's
// ("ratio_...", "mu_ratio_...") are the counters of
// DiskTablesRatio; ours also count the system calls per lookup, per insert of the
// transaction and per insert committed alone, and the syncs of files and folders per insert committed alone and
// of the whole 10,000-row transaction.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/storage/disktables/QDBDiskDatabaseData.h"
#include "engine/storage/disktables/QDBDiskTableData.h"
#include "engine/storage/locks/QDBDatabaseTableLockManager.h"
#include "platform/os/FileSystemCalls.h"
#include "tests/engine/storage/disktables/DishesSchema.h"
#include "tests/engine/storage/tables/doubles/TestCursor.h"
#include "tests/engine/storage/tables/doubles/TestServices.h"

namespace {

using namespace qdb;
using namespace qdb::test;

constexpr int kBatchRows = 10000;
constexpr int kSingleRows = 1000;
constexpr int kLookups = 100000;
constexpr std::size_t kBlobSize = 1 << 20;
const char* const kSteps[] = {"batch_insert", "single_inserts", "point_lookups", "ordered_read", "blob"};


using TStepTimes = std::map<std::string, double>;
TStepTimes gOurs, gOursMultiUser, gSQLite;

// Counts the file system calls while it lives; each goes on to the system.
class TCallCounter : public plat::TFileSystemCalls {
public:
  TCallCounter() : FPrevious(plat::SetFileSystemCalls(this)) {}
  ~TCallCounter() override { plat::SetFileSystemCalls(FPrevious); }
  TCallCounter(const TCallCounter&) = delete;
  TCallCounter& operator=(const TCallCounter&) = delete;

  int Open(const char* Path, int Flags, mode_t Mode) override { return ++Calls, TFileSystemCalls::Open(Path, Flags, Mode); }
  int Close(int Descriptor) override { return ++Calls, TFileSystemCalls::Close(Descriptor); }
  ssize_t PRead(int Descriptor, void* Buffer, size_t Count, off_t Offset) override {
    return ++Calls, TFileSystemCalls::PRead(Descriptor, Buffer, Count, Offset);
  }
  ssize_t PWrite(int Descriptor, const void* Buffer, size_t Count, off_t Offset) override {
    return ++Calls, TFileSystemCalls::PWrite(Descriptor, Buffer, Count, Offset);
  }
  ssize_t PWriteV(int Descriptor, const struct iovec* Buffers, int Count, off_t Offset) override {
    return ++Calls, TFileSystemCalls::PWriteV(Descriptor, Buffers, Count, Offset);
  }
  int FStat(int Descriptor, struct stat* Stat) override { return ++Calls, TFileSystemCalls::FStat(Descriptor, Stat); }
  int FTruncate(int Descriptor, off_t Length) override {
    return ++Calls, TFileSystemCalls::FTruncate(Descriptor, Length);
  }
  int FDataSync(int Descriptor) override { return ++Calls, ++Syncs, TFileSystemCalls::FDataSync(Descriptor); }
  // Files and folders alike.
  int FSync(int Descriptor) override { return ++Calls, ++Syncs, TFileSystemCalls::FSync(Descriptor); }
  int FcntlLock(int Descriptor, int Command, struct flock* Lock) override {
    return ++Calls, TFileSystemCalls::FcntlLock(Descriptor, Command, Lock);
  }

  // Counted from every thread: a read stretch's timer makes calls too.
  std::atomic<std::int64_t> Calls = 0;
  std::atomic<std::int64_t> Syncs = 0;

private:
  plat::TFileSystemCalls* FPrevious;
};

// A scratch folder on the file system the benchmark runs on, removed afterwards.
struct TScratch {
  TScratch() { std::filesystem::create_directories(Path); }
  ~TScratch() { std::filesystem::remove_all(Path); }
  std::string File(const char* Name) const { return (Path / Name).string(); }
  std::filesystem::path Path = std::filesystem::current_path() / "disk-tables-bench";
};

double Milliseconds(const std::function<void()>& Step) {
  const auto start = std::chrono::steady_clock::now();
  Step();
  return double(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count()) /
         1000.0;
}

// A title whose order differs from the insertion order.
int Title(char (&Buffer)[41], int Number) {
  return std::snprintf(Buffer, sizeof Buffer, "Dish %08x", unsigned(Number) * 2654435761u);
}

// A pseudo-random key from 1 to Rows, the same on both sides.
struct TKeys {
  std::uint32_t State = 7;
  int Next(int Rows) {
    State = State * 1103515245u + 12345u;
    return int((State >> 8) % unsigned(Rows)) + 1;
  }
};

void AddFields(TQDBFieldDefs& Fields, TQDBIndexDefs& Indexes) {
  AddDishFields(Fields);
  for (const auto& [name, field, primary] : {std::tuple{"PK", "ID", true}, std::tuple{"ByTitle", "Title", false}}) {
    TQDBIndexDef& index = Indexes.AddCreated();
    index.SetName(name);
    index.SetPrimary(primary);
    index.SetUnique(primary);
    index.SetColumnCount(1);
    index.GetColumn(0).FieldName = field;
  }
}

void Post(TestCursor& Cursor, int Number, const std::string* Photo = nullptr) {
  char title[41];
  Cursor.InternalInsert();
  Title(title, Number);
  Cursor.SetFieldData(dTitle, title, Cursor.FCurrentRecordBuffer);
  if (Photo != nullptr) {
    std::unique_ptr<TQDBStream> stream = Cursor.Table().InternalCreateBlobStream(Cursor, true, dPhoto, bomWrite);
    stream->Write(Photo->data(), std::int32_t(Photo->size()));
    stream->SetModified(true);
    Cursor.Table().WriteBLOBFieldToRecordBuffer(Cursor, dPhoto, *stream);
  }
  Cursor.InternalPost(true);
  if (Cursor.FErrorCode != 0) throw std::runtime_error("post failed: " + Cursor.FErrorMessage);
}

// Posts on a multi-user file under the table lock the cursor's post takes: ltRW for a
// post committed alone; inside a transaction ltXIRW, kept until the transaction ends,
// with the counters loaded again before the insert as the cursor's insert does.
void PostShared(TestCursor& Cursor, int Number, const std::string* Photo = nullptr) {
  const std::int32_t session = Cursor.SessionID();
  auto& table = static_cast<TQDBDiskTableData&>(Cursor.Table());
  const bool inTransaction = Cursor.InTransaction();
  if (!table.LockTable(session, inTransaction ? ltXIRW : ltRW, kReadLockTryCount, std::int32_t(kReadLockDelayMS),
                       false))
    throw std::runtime_error("table stays locked");
  if (inTransaction) table.LoadMostUpdated(session);
  Post(Cursor, Number, Photo);
  if (!inTransaction) table.UnlockTable(session, ltRW, false);
}

void RunOurs(benchmark::State& state, bool MultiUser, TStepTimes& Times) {
  RegisteredServices services;
  TScratch scratch;
  const std::string path = scratch.File("ours.qdb");
  const std::string photo(kBlobSize, 'p');
  std::int64_t checksum = 0;
  for (auto _ : state) {
    std::filesystem::remove(path);
    TQDBDiskDatabaseData creator;
    creator.SetDatabaseName(path);
    creator.CreateDatabase();
    TQDBDiskDatabaseData database;
    database.SetDatabaseName(path);
    TestSession session;
    session.MultiUser = MultiUser;
    session.Connect(database);
    const auto post = MultiUser ? PostShared : Post;
    {
      TestCursor cursor(session, "Dishes");
      AddFields(cursor.FFieldDefs, cursor.FIndexDefs);
      cursor.CreateTable(cursor.FFieldDefs, cursor.FIndexDefs, cursor.FConstraintDefs);
      cursor.Open();
      TCallCounter batchCalls;
      Times["batch_insert"] = Milliseconds([&] {
        session.StartTransaction();
        for (int i = 1; i <= kBatchRows; ++i) post(cursor, i, nullptr);
        session.Commit(false);
      });
      state.counters["syncs_batch_insert"] = double(batchCalls.Syncs);
      state.counters["syscalls_per_batch_insert"] = double(batchCalls.Calls) / kBatchRows;
      TCallCounter insertCalls;
      Times["single_inserts"] = Milliseconds([&] {
        for (int i = kBatchRows + 1; i <= kBatchRows + kSingleRows; ++i) post(cursor, i, nullptr);
      });
      state.counters["syscalls_per_single_insert"] = double(insertCalls.Calls) / kSingleRows;
      state.counters["syncs_per_single_insert"] = double(insertCalls.Syncs) / kSingleRows;
      cursor.SetIndexName("PK");
      cursor.FKeyBuffer = cursor.AllocateKeyRecordBuffer();
      cursor.FKeyFieldCount = 1;
      TCallCounter lookupCalls;
      Times["point_lookups"] = Milliseconds([&] {
        TKeys keys;
        char title[41];
        for (int i = 0; i < kLookups; ++i) {
          const std::int32_t key = keys.Next(kBatchRows + kSingleRows);
          cursor.SetFieldData(dID, &key, cursor.FKeyBuffer);
          if (!cursor.FindKey(scEqual) || cursor.GetRecordBuffer(grmCurrent) != grrOK)
            throw std::runtime_error("key not found");
          cursor.GetFieldData(dTitle, title, cursor.FCurrentRecordBuffer);
          checksum += title[5];
        }
      });
      state.counters["syscalls_per_lookup"] = double(lookupCalls.Calls) / kLookups;
      cursor.FreeRecordBuffer(cursor.FKeyBuffer);
      cursor.SetIndexName("ByTitle");
      Times["ordered_read"] = Milliseconds([&] {
        char title[41];
        std::int32_t id = 0;
        int rows = 0;
        cursor.InternalFirst();
        while (cursor.GetRecordBuffer(grmNext) == grrOK) {
          cursor.GetFieldData(dID, &id, cursor.FCurrentRecordBuffer);
          cursor.GetFieldData(dTitle, title, cursor.FCurrentRecordBuffer);
          checksum += id + title[5];
          ++rows;
        }
        if (rows != kBatchRows + kSingleRows) throw std::runtime_error("rows lost");
      });
      cursor.SetIndexName("");
      Times["blob"] = Milliseconds([&] {
        post(cursor, 0, &photo);
        if (cursor.GetRecordBuffer(grmCurrent) != grrOK) throw std::runtime_error("BLOB row lost");
        std::unique_ptr<TQDBStream> stream = cursor.Table().InternalCreateBlobStream(cursor, false, dPhoto, bomRead);
        std::string back(std::size_t(stream->Size()), '\0');
        stream->Read(back.data(), std::int32_t(back.size()));
        if (back != photo) throw std::runtime_error("BLOB differs");
      });
    }
    database.DisconnectSession(session);
  }
  benchmark::DoNotOptimize(checksum);
  for (const char* step : kSteps) state.counters[step] = Times[step];
}

void BM_DiskTablesOurs(benchmark::State& state) { RunOurs(state, false, gOurs); }
void BM_DiskTablesOursMultiUser(benchmark::State& state) { RunOurs(state, true, gOursMultiUser); }

void Check(int Result, int Expected, sqlite3* Db) {
  if (Result != Expected) throw std::runtime_error(sqlite3_errmsg(Db));
}

void Exec(sqlite3* Db, const char* Sql) { Check(sqlite3_exec(Db, Sql, nullptr, nullptr, nullptr), SQLITE_OK, Db); }

struct TStatement {
  TStatement(sqlite3* Db, const char* Sql) : FDb(Db) {
    Check(sqlite3_prepare_v2(Db, Sql, -1, &Handle, nullptr), SQLITE_OK, Db);
  }
  ~TStatement() { sqlite3_finalize(Handle); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;
  void Done() {
    Check(sqlite3_step(Handle), SQLITE_DONE, FDb);
    sqlite3_reset(Handle);
  }
  sqlite3* FDb;
  sqlite3_stmt* Handle = nullptr;
};

void InsertSQLite(TStatement& Insert, int Number) {
  char title[41];
  const int length = Title(title, Number);
  sqlite3_bind_text(Insert.Handle, 1, title, length, SQLITE_TRANSIENT);
  Insert.Done();
}

void BM_DiskTablesSQLite(benchmark::State& state) {
  TScratch scratch;
  const std::string path = scratch.File("sqlite.db");
  const std::string photo(kBlobSize, 'p');
  std::int64_t checksum = 0;
  for (auto _ : state) {
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    Check(sqlite3_open(path.c_str(), &db), SQLITE_OK, db);
    Exec(db, "CREATE TABLE Dishes(ID INTEGER PRIMARY KEY AUTOINCREMENT, Title VARCHAR(40), Photo BLOB)");
    Exec(db, "CREATE INDEX ByTitle ON Dishes(Title)");
    {
      TStatement insert(db, "INSERT INTO Dishes(Title) VALUES(?)");
      gSQLite["batch_insert"] = Milliseconds([&] {
        Exec(db, "BEGIN");
        for (int i = 1; i <= kBatchRows; ++i) InsertSQLite(insert, i);
        Exec(db, "COMMIT");
      });
      gSQLite["single_inserts"] = Milliseconds([&] {
        for (int i = kBatchRows + 1; i <= kBatchRows + kSingleRows; ++i) InsertSQLite(insert, i);
      });
      TStatement lookup(db, "SELECT Title FROM Dishes WHERE ID = ?");
      gSQLite["point_lookups"] = Milliseconds([&] {
        TKeys keys;
        for (int i = 0; i < kLookups; ++i) {
          sqlite3_bind_int(lookup.Handle, 1, keys.Next(kBatchRows + kSingleRows));
          Check(sqlite3_step(lookup.Handle), SQLITE_ROW, db);
          checksum += sqlite3_column_text(lookup.Handle, 0)[5];
          sqlite3_reset(lookup.Handle);
        }
      });
      // Whole rows, as ours reads them: the index alone does not cover the photo.
      TStatement ordered(db, "SELECT ID, Title, Photo FROM Dishes ORDER BY Title");
      gSQLite["ordered_read"] = Milliseconds([&] {
        int rows = 0;
        while (sqlite3_step(ordered.Handle) == SQLITE_ROW) {
          checksum += sqlite3_column_int(ordered.Handle, 0) + sqlite3_column_text(ordered.Handle, 1)[5];
          ++rows;
        }
        if (rows != kBatchRows + kSingleRows) throw std::runtime_error("rows lost");
      });
      TStatement blob(db, "INSERT INTO Dishes(Title, Photo) VALUES('Photo', ?)");
      TStatement readBlob(db, "SELECT Photo FROM Dishes WHERE ID = ?");
      gSQLite["blob"] = Milliseconds([&] {
        sqlite3_bind_blob(blob.Handle, 1, photo.data(), int(photo.size()), SQLITE_STATIC);
        blob.Done();
        sqlite3_bind_int64(readBlob.Handle, 1, sqlite3_last_insert_rowid(db));
        Check(sqlite3_step(readBlob.Handle), SQLITE_ROW, db);
        const std::string back(static_cast<const char*>(sqlite3_column_blob(readBlob.Handle, 0)),
                               std::size_t(sqlite3_column_bytes(readBlob.Handle, 0)));
        if (back != photo) throw std::runtime_error("BLOB differs");
        sqlite3_reset(readBlob.Handle);
      });
    }
    sqlite3_close(db);
  }
  benchmark::DoNotOptimize(checksum);
  for (const char* step : kSteps) state.counters[step] = gSQLite[step];
}

// Runs after both: ours divided by SQLite's time per step.
void BM_DiskTablesRatio(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gOurs.size());
  for (const char* step : kSteps) {
    state.counters[std::string("ratio_") + step] = gOurs[step] / gSQLite[step];
    state.counters[std::string("mu_ratio_") + step] = gOursMultiUser[step] / gSQLite[step];
  }
}

BENCHMARK(BM_DiskTablesOurs)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DiskTablesOursMultiUser)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DiskTablesSQLite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DiskTablesRatio)->Iterations(1);

}  // namespace
