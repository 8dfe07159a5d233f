// BLOB values through the engine dataset's BLOB streams on a database file, single
// user, next to SQLite's incremental BLOB I/O on a file database with its default
// journal and synchronous setting. A table of an integer key and an uncompressed BLOB:
//   write: in one transaction 1,000 rows, each given a 64 KB BLOB during its insert
//          (ours: CreateBlobStream bmWrite between Insert and Post; SQLite: INSERT of
//          zeroblob, then sqlite3_blob_write);
//   read:  every BLOB read back in key order (ours: bmRead streams; SQLite:
//          sqlite3_blob_read);
//   1 MB write / 1 MB read: one 1 MB BLOB written in its own commit, then read back.
// Prints MB/s per step for both, our time over SQLite's, and a checksum of what each
// read that must agree.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/BenchSteps.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "tests/support/cursor/CursorTable.h"
#include "tests/support/cursor/TestTableDataSet.h"

namespace {

using namespace qdb;
using namespace qdb::test;
using qdb::bench::StepSeconds;

// Runs the same four timed steps against two stores and compares them. RunOurs and RunSQLite each
// start from a fresh file, generate the BLOB contents before timing begins, and return a TSteps
// with the seconds per step and a running checksum. Content depends only on the ID and size, so
// both sides write identical bytes, and both read them back in the same order, without which the
// checksums could not agree. BM_DataSetBlobsFile brackets the runs with engine start and shutdown,
// then hands the times to Report.
constexpr int kRows = 1000;
constexpr int kRowBytes = 64 * 1024;
constexpr int kBigBytes = 1024 * 1024;
// One past the last ordinary key, 1001 after 1 to 1000, so in ID order the big BLOB is the last
// record. RunOurs relies on this when it finds it with Last.
constexpr int kBigID = kRows + 1;

// The content of the BLOB of row ID.
std::vector<std::uint8_t> Content(int ID, int Size) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(Size));
  // Mixing in the ID gives each row its own byte sequence, so a BLOB returned for the wrong key
  // changes the checksum.
  std::uint32_t state = 2166136261u ^ static_cast<std::uint32_t>(ID);
  for (std::uint8_t& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    // Takes the top eight bits because the low bits of such a generator repeat quickly: multiplier
    // and increment are both odd, so the lowest bit merely alternates.
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

// Folds the bytes into the running sum modulo 2^64. The multiplication after each xor makes the
// result depend on the order of the bytes, not just their values.
void AddToSum(std::uint64_t& Sum, const std::uint8_t* Data, std::size_t Size) {
  for (std::size_t i = 0; i < Size; ++i) Sum = (Sum ^ Data[i]) * 1099511628211ull;
}

// The seconds one step took.
struct TSteps {
  double Write = 0, Read = 0, BigWrite = 0, BigRead = 0;
  // Must start nonzero and equal on both sides. From 0, leading zero bytes would leave no trace,
  // as (0 ^ 0) times the factor stays 0.
  std::uint64_t Sum = 14695981039346656037ull;
};

// The folder is made on the first call and its path kept for later ones. The process ID in the
// name keeps simultaneous runs apart.
std::string Folder() {
  static const std::string folder = [] {
    const auto path = std::filesystem::temp_directory_path() / ("qdb-dataset-blobs-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path.string();
  }();
  return folder;
}

// --- Ours --------------------------------------------------------------------------

void InsertOurs(TestTableDataSet& DataSet, int ID, const std::vector<std::uint8_t>& Bytes) {
  DataSet.Insert();
  DataSet.FieldByName("ID")->SetAsInteger(ID);
  {
    // The inner block destroys the stream before Post, so nothing of it is left open when the
    // record is posted.
    std::unique_ptr<plat::TStream> stream = DataSet.CreateBlobStream(DataSet.FieldByName("Body"),
                                                                      plat::TBlobStreamMode::bmWrite);
    stream->WriteBuffer(Bytes.data(), static_cast<std::int32_t>(Bytes.size()));
  }
  DataSet.Post();
}

void ReadOurs(TestTableDataSet& DataSet, std::vector<std::uint8_t>& Buffer, std::uint64_t& Sum) {
  std::unique_ptr<plat::TStream> stream = DataSet.CreateBlobStream(DataSet.FieldByName("Body"),
                                                                    plat::TBlobStreamMode::bmRead);
  const auto size = static_cast<std::int32_t>(stream->Size());
  // The buffer only grows. RunOurs passes one of 1 MB, the largest BLOB here, so no resize falls
  // into the timed reads.
  if (static_cast<std::size_t>(size) > Buffer.size()) Buffer.resize(static_cast<std::size_t>(size));
  stream->ReadBuffer(Buffer.data(), size);
  // Sums just the bytes of this BLOB: the buffer is usually larger and still holds the tail of
  // earlier contents.
  AddToSum(Sum, Buffer.data(), static_cast<std::size_t>(size));
}

TSteps RunOurs(const std::string& Path) {
  std::filesystem::remove(Path);
  {
    // This session only creates the file and its table. It is destroyed at the end of the block,
    // before the TQDBDatabase below opens the same file.
    TQDBLocalSession session;
    session.DatabaseName = "Bench";
    session.DatabaseFileName = Path;
    session.CreateDatabase();
    session.SetConnected(true);
    CreateTable(session, "T", {{"ID", aftInteger}, {"Body", aftBlob}}, {{"idxID", {"ID"}, true, true}});
  }
  TQDBDatabase database;
  database.SetDatabaseName("Bench");
  database.SetDatabaseFileName(Path);
  database.Open();
  TestTableDataSet ds(nullptr, "T");
  // The dataset refers to its database by name, so this must match the name given to the
  // TQDBDatabase above.
  ds.SetDatabaseName("Bench");
  ds.Open();
  // Puts the records in ID order, so First to Eof visits 1 to 1000 as the SQLite loop does.
  // Another order would give another checksum.
  ds.SelectIndex("idxID");
  std::vector<std::vector<std::uint8_t>> rows;
  // All 62.5 MB of row contents are generated here, so the write step does not time Content.
  for (int id = 1; id <= kRows; ++id) rows.push_back(Content(id, kRowBytes));
  const std::vector<std::uint8_t> big = Content(kBigID, kBigBytes);
  std::vector<std::uint8_t> buffer(kBigBytes);

  TSteps steps;
  steps.Write = StepSeconds([&] {
    database.StartTransaction();
    for (int id = 1; id <= kRows; ++id) InsertOurs(ds, id, rows[static_cast<std::size_t>(id - 1)]);
    database.Commit(true);
  });
  // Runs before the big BLOB is inserted, so the scan meets just the 1,000 ordinary rows.
  steps.Read = StepSeconds([&] {
    for (ds.First(); !ds.Eof(); ds.Next()) ReadOurs(ds, buffer, steps.Sum);
  });
  steps.BigWrite = StepSeconds([&] { InsertOurs(ds, kBigID, big); });
  steps.BigRead = StepSeconds([&] {
    // Finding the record is timed with the read, as opening the BLOB by its key is on the SQLite
    // side.
    ds.Last();
    ReadOurs(ds, buffer, steps.Sum);
  });
  ds.Close();
  return steps;
}

// --- SQLite ------------------------------------------------------------------------

void Check(int Result, sqlite3* Db) {
  if (Result != SQLITE_OK && Result != SQLITE_DONE && Result != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(Db));
}

// Incremental BLOB I/O cannot change a value's size, so the INSERT first reserves Bytes.size()
// zero bytes and the BLOB handle then overwrites them. ID is an INTEGER PRIMARY KEY and therefore
// the rowid that sqlite3_blob_open expects.
void InsertSQLite(sqlite3* Db, sqlite3_stmt* Insert, int ID, const std::vector<std::uint8_t>& Bytes) {
  sqlite3_bind_int(Insert, 1, ID);
  sqlite3_bind_int(Insert, 2, static_cast<int>(Bytes.size()));
  Check(sqlite3_step(Insert), Db);
  // A stepped statement must be reset before it can be bound again for the next row.
  sqlite3_reset(Insert);
  sqlite3_blob* blob = nullptr;
  Check(sqlite3_blob_open(Db, "main", "T", "Body", ID, 1, &blob), Db);
  Check(sqlite3_blob_write(blob, Bytes.data(), static_cast<int>(Bytes.size()), 0), Db);
  sqlite3_blob_close(blob);
}

// Blob is carried from call to call: null on the first, which opens it, and moved to the next row
// by sqlite3_blob_reopen afterwards. The caller starts it at null and closes it after the last
// read.
void ReadSQLite(sqlite3* Db, sqlite3_blob*& Blob, int ID, std::vector<std::uint8_t>& Buffer, std::uint64_t& Sum) {
  if (Blob == nullptr)
    Check(sqlite3_blob_open(Db, "main", "T", "Body", ID, 0, &Blob), Db);
  else
    Check(sqlite3_blob_reopen(Blob, ID), Db);
  const int size = sqlite3_blob_bytes(Blob);
  if (static_cast<std::size_t>(size) > Buffer.size()) Buffer.resize(static_cast<std::size_t>(size));
  Check(sqlite3_blob_read(Blob, Buffer.data(), size, 0), Db);
  AddToSum(Sum, Buffer.data(), static_cast<std::size_t>(size));
}

TSteps RunSQLite(const std::string& Path) {
  std::filesystem::remove(Path);
  sqlite3* db = nullptr;
  Check(sqlite3_open(Path.c_str(), &db), db);
  Check(sqlite3_exec(db, "CREATE TABLE T (ID INTEGER PRIMARY KEY, Body BLOB)", nullptr, nullptr, nullptr), db);
  sqlite3_stmt* insert = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO T(ID, Body) VALUES(?, zeroblob(?))", -1, &insert, nullptr), db);
  std::vector<std::vector<std::uint8_t>> rows;
  for (int id = 1; id <= kRows; ++id) rows.push_back(Content(id, kRowBytes));
  const std::vector<std::uint8_t> big = Content(kBigID, kBigBytes);
  std::vector<std::uint8_t> buffer(kBigBytes);

  TSteps steps;
  steps.Write = StepSeconds([&] {
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    for (int id = 1; id <= kRows; ++id) InsertSQLite(db, insert, id, rows[static_cast<std::size_t>(id - 1)]);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  });
  steps.Read = StepSeconds([&] {
    sqlite3_blob* blob = nullptr;
    for (int id = 1; id <= kRows; ++id) ReadSQLite(db, blob, id, buffer, steps.Sum);
    sqlite3_blob_close(blob);
  });
  // One commit, as our post outside a transaction makes one.
  steps.BigWrite = StepSeconds([&] {
    // Without the explicit transaction the INSERT and the BLOB write would each commit on their
    // own, making two commits.
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    InsertSQLite(db, insert, kBigID, big);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  });
  steps.BigRead = StepSeconds([&] {
    sqlite3_blob* blob = nullptr;
    ReadSQLite(db, blob, kBigID, buffer, steps.Sum);
    sqlite3_blob_close(blob);
  });
  // sqlite3_close refuses to close a connection with unfinalized statements or open BLOB handles,
  // so these go first.
  sqlite3_finalize(insert);
  sqlite3_close(db);
  return steps;
}

// --- Report ------------------------------------------------------------------------

void Report(benchmark::State& state, const char* Step, const char* Key, double Bytes, double Ours, double SQLite) {
  // For the 62.5 MB of rows, 0.5 s against 0.25 s prints 125.0 and 250.0 MB/s and a ratio of 2.00;
  // above 1 means ours took longer.
  const double mb = Bytes / (1024.0 * 1024.0);
  std::printf("%-12s ours %8.1f MB/s, SQLite %8.1f MB/s, ratio %.2f\n", Step, mb / Ours, mb / SQLite, Ours / SQLite);
  state.counters[std::string(Key) + "_ratio"] = Ours / SQLite;
}

void BM_DataSetBlobsFile(benchmark::State& state) {
  InitializeEngine();
  TSteps ours, sqlite;
  for (auto _ : state) {
    ours = RunOurs(Folder() + "/blobs.qdb");
    sqlite = RunSQLite(Folder() + "/blobs.sqlite");
  }
  // RunOurs has returned by now, so its session, database and dataset are destroyed before the
  // engine shuts down.
  FinalizeEngine();
  std::filesystem::remove_all(Folder());
  const double rowBytes = double(kRows) * kRowBytes;
  Report(state, "write", "write", rowBytes, ours.Write, sqlite.Write);
  Report(state, "read", "read", rowBytes, ours.Read, sqlite.Read);
  Report(state, "1 MB write", "big_write", kBigBytes, ours.BigWrite, sqlite.BigWrite);
  Report(state, "1 MB read", "big_read", kBigBytes, ours.BigRead, sqlite.BigRead);
  std::printf("checksums %016llx %016llx%s\n", static_cast<unsigned long long>(ours.Sum),
              static_cast<unsigned long long>(sqlite.Sum), ours.Sum == sqlite.Sum ? "" : " DIFFER");
  // Marks the benchmark as failed, so a mismatch is not just a word in the printed output.
  if (ours.Sum != sqlite.Sum) state.SkipWithError("checksums differ");
}

// One pass is enough, since the reported figures come from StepSeconds and not from the library's
// own timing.
BENCHMARK(BM_DataSetBlobsFile)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
