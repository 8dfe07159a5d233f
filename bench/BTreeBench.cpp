// B-tree indexes next to SQLite: 1,000,000 inserts of random 32-bit keys and of
// VARCHAR(30) keys, 1,000,000 point lookups and 10,000 scans of 100 entries, on
// 4096-byte pages that all stay in the page cache, in one session (SQLite: an
// in-memory database with the same index, prepared statements, one transaction, and
// for text the engine's collator registered as the column's collation).
// "... ns" is the time per insert, lookup or scan; the Ratio rows give ours divided
// by SQLite's.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/btree/QDBBTreePage.h"
#include "engine/storage/btree/QDBBTreePositions.h"
#include "engine/storage/btree/QDBRecordKeyRef.h"
#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/cache/QDBPageManager.h"
#include "engine/storage/catalog/QDBFieldDefs.h"
#include "engine/storage/catalog/QDBIndexDef.h"
#include "engine/storage/file/QDBDiskPageHeader.h"
#include "engine/storage/tables/QDBRecordSource.h"
#include "platform/text/Collator.h"

namespace {

using namespace qdb;

constexpr int kKeys = 1000000;
constexpr int kLookups = 1000000;
constexpr int kScans = 10000;
// The SQL text of ScanFrom and the row names repeat this 100 as a literal, so they must change
// together with it.
constexpr int kScanLength = 100;
constexpr int kTextLength = 30;

enum TKind { kInteger, kText };

// The fixed seed gives both sides the same keys on every run. Values from 2^31 up become negative,
// for instance 4294967295 becomes -1. A million draws from 2^32 values give about 116 equal pairs,
// so the index has to accept duplicates.
std::vector<std::int32_t> IntegerKeys() {
  std::mt19937 random(1);
  std::vector<std::int32_t> keys(kKeys);
  for (auto& key : keys) key = std::int32_t(random());
  return keys;
}

// Every key is exactly 30 lowercase letters, so the spaces it is filled with first never remain
// and no key is shorter than the column.
std::vector<std::string> TextKeys() {
  std::mt19937 random(2);
  std::vector<std::string> keys(kKeys, std::string(kTextLength, ' '));
  for (auto& key : keys)
    for (char& c : key) c = char('a' + random() % 26);
  return keys;
}

// Pages in memory with the frame of database files, all kept in the cache.
class MemoryPages : public TQDBPageManager {
public:
  // InternalReadPage cannot bring a page back, so the capacity must stay above the number of pages
  // the index grows to.
  MemoryPages() {
    SetPageSizes(4096, kDiskPageHeaderSize);
    SetCacheCapacity(10000000);
  }

protected:
  void InternalAddPage(TQDBPage& aPage) override {
    // Numbers run up from 0 and are not given out again, since removing a page does nothing here.
    aPage.SetPageNo(FNext++);
    aPage.AllocPageBuffer();
  }
  void InternalRemovePage(std::int32_t) override {}
  bool InternalReadPage(TQDBPage&) override { return false; }
  void InternalWritePage(TQDBPage&) override {}

private:
  std::int32_t FNext = 0;
};

// The records the keys come from, by identifier (page = record number).
class Records : public TQDBRecordSource {
public:
  explicit Records(TKind Kind) : FKind(Kind) {
    TQDBFieldDef& field = FFields.AddCreated();
    field.SetName("K");
    field.SetFieldDefDataType(Kind == kInteger ? aftInteger : aftString, Kind == kInteger ? 0 : kTextLength);
    // The field's offset and the buffer size are read after this call, which lays the record out.
    FFields.RecalcFieldOffsets();
    FOffset = field.MemoryOffset();
    FSize = FFields.GetMemoryRecordBufferSize();
  }
  const TQDBFieldDefs& FieldDefs() const override { return FFields; }
  bool ReadRecord(std::int32_t, TQDBPageItemID RecordID, std::uint8_t* Buffer) override {
    // Clears whatever the previous record left, so all bytes outside the key are zero. The page
    // number of RecordID serves as an index into the key vector; the item number is ignored.
    std::memset(Buffer, 0, FSize);
    if (FKind == kInteger)
      std::memcpy(Buffer + FOffset, &(*Integers)[RecordID.PageNo], 4);
    else
      std::memcpy(Buffer + FOffset, (*Texts)[RecordID.PageNo].data(), kTextLength);
    return true;
  }
  // A record buffer holding key number I.
  void Fill(std::vector<std::uint8_t>& Buffer, int I) { ReadRecord(0, {I, 0}, Buffer.data()); }

  // Borrowed from the workload. The vector for the chosen kind must be set before the first
  // ReadRecord, while the other one is never touched.
  const std::vector<std::int32_t>* Integers = nullptr;
  const std::vector<std::string>* Texts = nullptr;
  std::int32_t FSize = 0;

private:
  TKind FKind;
  TQDBFieldDefs FFields;
  std::int32_t FOffset = 0;
};

// An index on the single field K. No records are stored: Source rebuilds one from its number
// whenever it is asked. Record and Key are work buffers sized once, so building a key does not
// resize them in the timed loops.
struct OurIndex {
  MemoryPages Pages;
  Records Source;
  TQDBRecordKeyRef Keys;
  std::int32_t Root = -1;
  std::vector<std::uint8_t> Record, Key;

  explicit OurIndex(TKind Kind) : Source(Kind) {
    TQDBIndexDef def;
    def.SetName("I");
    def.SetColumnCount(1);
    // The column name must match the field name that Records defines.
    def.GetColumn(0) = {"K", false, false, 20};
    Keys.Assign(def, &Source);
    // Six bytes: a 4-byte record number and a 2-byte item number, as Insert lays them out.
    Keys.SetReferenceSize(6);
    TQDBBTreePage root(Pages, Keys, 0);
    root.InitAsRoot();
    root.MarkDirty();
    // Insert and Find start from this number and nothing updates it later, so they rely on the
    // root keeping its page number while the tree grows.
    Root = root.PageNo();
    Record.resize(Source.FSize);
    Key.resize(Keys.ShortKeySize());
  }
  // Leaves the key in the shared Key buffer, where the next MakeKey overwrites it.
  void MakeKey(int I) {
    Source.Fill(Record, I);
    Keys.MakeShortKeyFromRecordBuffer(Record.data(), Key.data());
  }
  // Stores the key with a reference to record I. For I = 258 the reference bytes are 02 01 00 00
  // 00 00: the number in little-endian order, then item 0.
  void Insert(int I) {
    MakeKey(I);
    std::uint8_t reference[6];
    PutLittleEndian(reference, std::int32_t(I));
    PutLittleEndian(reference + 4, std::uint16_t(0));
    TQDBBTreePage root(Pages, Keys, 0, Root);
    TQDBKeyPath path;
    root.InsertLeafEntry(0, Key.data(), reference, path);
  }
  // Clears Position first, so callers can reuse one path object. They read the position only when
  // the result is true.
  bool Find(int I, TQDBSearchCondition Operator, TQDBKeyPath& Position) {
    MakeKey(I);
    Position.Clear();
    TQDBBTreePage root(Pages, Keys, 0, Root);
    return root.FindByCondition(0, true, Key.data(), Operator, Position);
  }
  // The last item of the path names the leaf page and the entry in it. The first four bytes of
  // that entry's reference are the record number Insert put there.
  std::int32_t RecordAt(const TQDBKeyPath& Position) {
    TQDBBTreePage leaf(Pages, Keys, 0, Position.LastItem().PageNo);
    return GetLittleEndian<std::int32_t>(leaf.GetPReference(Position.LastItem().EntryNo));
  }
};

// Expected is SQLITE_OK for set-up calls and SQLITE_DONE for an INSERT step, which yields no row.
void Check(int Result, int Expected, sqlite3* Db) {
  if (Result != Expected) throw std::runtime_error(sqlite3_errmsg(Db));
}

// SQLite passes lengths and does not promise a terminating zero, hence the string views.
int CollatorCompare(void*, int LengthA, const void* A, int LengthB, const void* B) {
  return plat::Collator::Instance().Compare(std::string_view(static_cast<const char*>(A), LengthA),
                                           std::string_view(static_cast<const char*>(B), LengthB));
}

struct SQLiteIndex {
  sqlite3* Db = nullptr;
  TKind Kind;
  sqlite3_stmt* InsertRow = nullptr;
  sqlite3_stmt* Lookup = nullptr;
  sqlite3_stmt* ScanFrom = nullptr;

  explicit SQLiteIndex(TKind aKind) : Kind(aKind) {
    Check(sqlite3_open(":memory:", &Db), SQLITE_OK, Db);
    // Registered before the schema, because creating the index on k needs the collation QDB.
    Check(sqlite3_create_collation_v2(Db, "QDB", SQLITE_UTF8, nullptr, CollatorCompare, nullptr), SQLITE_OK, Db);
    // The page size takes effect only while the database is still empty. A negative cache size
    // counts KiB, so this allows about 2 GB.
    Check(sqlite3_exec(Db, "PRAGMA page_size=4096; PRAGMA cache_size=-2000000", nullptr, nullptr, nullptr), SQLITE_OK,
          Db);
    // Since id is the rowid, the index ik already holds it, and lookups and scans can be answered
    // from ik alone. An insert, however, fills two trees, the table and ik, where OurIndex fills
    // one.
    const char* create = Kind == kInteger ? "CREATE TABLE t(id INTEGER PRIMARY KEY, k INTEGER); CREATE INDEX ik ON t(k)"
                                          : "CREATE TABLE t(id INTEGER PRIMARY KEY, k VARCHAR(30) COLLATE QDB);"
                                            " CREATE INDEX ik ON t(k)";
    Check(sqlite3_exec(Db, create, nullptr, nullptr, nullptr), SQLITE_OK, Db);
    // Never committed: the inserts carry no commit cost, and closing the connection drops the
    // data.
    Check(sqlite3_exec(Db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK, Db);
    Check(sqlite3_prepare_v2(Db, "INSERT INTO t VALUES(?, ?)", -1, &InsertRow, nullptr), SQLITE_OK, Db);
    Check(sqlite3_prepare_v2(Db, "SELECT id FROM t WHERE k = ?", -1, &Lookup, nullptr), SQLITE_OK, Db);
    Check(sqlite3_prepare_v2(Db, "SELECT id FROM t WHERE k >= ? ORDER BY k LIMIT 100", -1, &ScanFrom, nullptr),
          SQLITE_OK, Db);
  }
  ~SQLiteIndex() {
    // Statements go before the connection, as sqlite3_close refuses to close while any remain.
    // Finalizing a null statement does nothing.
    sqlite3_finalize(InsertRow);
    sqlite3_finalize(Lookup);
    sqlite3_finalize(ScanFrom);
    sqlite3_close(Db);
  }
};

struct Workload {
  std::vector<std::int32_t> Integers = IntegerKeys();
  std::vector<std::string> Texts = TextKeys();
  std::vector<int> Probes;  // key numbers to look up and to scan from

  Workload() {
    std::mt19937 random(3);
    Probes.resize(kLookups);
    // Each probe is the number of an existing key, so equality lookups are meant to hit. Numbers
    // may repeat, and the scans use the first 10,000 of them.
    for (int& probe : Probes) probe = int(random() % kKeys);
  }
  // Column counts from 1. With SQLITE_STATIC SQLite keeps the pointer instead of copying the text,
  // so the strings must outlive the statement's use of them; the static workload does.
  void Bind(sqlite3_stmt* Statement, int Column, TKind Kind, int I) const {
    if (Kind == kInteger)
      sqlite3_bind_int(Statement, Column, Integers[I]);
    else
      sqlite3_bind_text(Statement, Column, Texts[I].data(), kTextLength, SQLITE_STATIC);
  }
};

const Workload& Keys() {
  // Built at the first call, which both benchmarks make before their timed steps, and then shared,
  // so both sides work on the same keys and probes.
  static const Workload workload;
  return workload;
}

// Ours and SQLite's time per operation of each row, for the ratios.
std::map<std::string, double> gNsPerOp[2];

template <class Body>
double NsPerOp(int Operations, Body body) {
  // Times one run of the body as a whole, so loop overhead counts too: 2 s for 1,000,000
  // operations gives 2000 ns.
  const auto start = std::chrono::steady_clock::now();
  body();
  return double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count()) /
         Operations;
}

void Report(benchmark::State& State, bool Ours, const std::string& Row, double Ns) {
  // BM_Ratio pairs the two sides by Row, so both must report under exactly the same name.
  gNsPerOp[Ours ? 0 : 1][Row] = Ns;
  State.counters[Row + " ns"] = Ns;
}

void BM_Ours(benchmark::State& state) {
  const TKind kind = TKind(state.range(0));
  const Workload& keys = Keys();
  const std::string name = kind == kInteger ? "integer" : "varchar30";
  for (auto _ : state) {
    OurIndex index(kind);
    index.Source.Integers = &keys.Integers;
    index.Source.Texts = &keys.Texts;
    // The inserts come first because the lookups and scans below read the index they fill.
    Report(state, true, name + " insert", NsPerOp(kKeys, [&] {
             for (int i = 0; i < kKeys; ++i) index.Insert(i);
           }));
    // Summing the record numbers found, together with DoNotOptimize below, keeps the compiler from
    // dropping the reads.
    std::int64_t checksum = 0;
    Report(state, true, name + " lookup", NsPerOp(kLookups, [&] {
             TQDBKeyPath position;
             for (int probe : keys.Probes)
               if (index.Find(probe, scEqual, position)) checksum += index.RecordAt(position);
           }));
    Report(state, true, name + " scan 100", NsPerOp(kScans, [&] {
             static constexpr TQDBPositionErrors errors{1, 2, "", 3, 4, 5, 6};
             TQDBBTreePositions positions(index.Pages, index.Keys, errors);
             TQDBKeyPath position;
             for (int s = 0; s < kScans; ++s) {
               // Starts at an entry not less than the probe's key and walks forward. Near the end
               // of the index NextIndexPosition returns false and the scan stays shorter than 100,
               // just as SQLite then returns fewer rows.
               if (!index.Find(keys.Probes[s], scGreaterEqual, position)) continue;
               for (int n = 0; n < kScanLength; ++n) {
                 checksum += index.RecordAt(position);
                 if (!positions.NextIndexPosition(0, position)) break;
               }
             }
           }));
    benchmark::DoNotOptimize(checksum);
    // Stands outside the timed bodies, so its cost appears in none of the rows.
    index.Pages.CancelChanges(0);
  }
}

void BM_SQLite(benchmark::State& state) {
  const TKind kind = TKind(state.range(0));
  const Workload& keys = Keys();
  const std::string name = kind == kInteger ? "integer" : "varchar30";
  for (auto _ : state) {
    SQLiteIndex index(kind);
    Report(state, false, name + " insert", NsPerOp(kKeys, [&] {
             for (int i = 0; i < kKeys; ++i) {
               // The id equals the key's number, as the record number does in OurIndex, so both
               // checksums add up the same kind of value.
               sqlite3_bind_int(index.InsertRow, 1, i);
               keys.Bind(index.InsertRow, 2, kind, i);
               Check(sqlite3_step(index.InsertRow), SQLITE_DONE, index.Db);
               // A statement that has been stepped must be reset before it takes new values.
               sqlite3_reset(index.InsertRow);
             }
           }));
    std::int64_t checksum = 0;
    Report(state, false, name + " lookup", NsPerOp(kLookups, [&] {
             for (int probe : keys.Probes) {
               keys.Bind(index.Lookup, 1, kind, probe);
               // One step fetches one row even when the key has duplicates, matching the single
               // position that Find yields.
               if (sqlite3_step(index.Lookup) == SQLITE_ROW) checksum += sqlite3_column_int(index.Lookup, 0);
               sqlite3_reset(index.Lookup);
             }
           }));
    Report(state, false, name + " scan 100", NsPerOp(kScans, [&] {
             for (int s = 0; s < kScans; ++s) {
               keys.Bind(index.ScanFrom, 1, kind, keys.Probes[s]);
               while (sqlite3_step(index.ScanFrom) == SQLITE_ROW) checksum += sqlite3_column_int(index.ScanFrom, 0);
               sqlite3_reset(index.ScanFrom);
             }
           }));
    benchmark::DoNotOptimize(checksum);
  }
}

// Runs after both: ours divided by SQLite's time per operation, row by row.
void BM_Ratio(benchmark::State& state) {
  // The loop measures nothing of interest, but the library expects a benchmark to run through its
  // state.
  for (auto _ : state) benchmark::DoNotOptimize(gNsPerOp);
  for (const auto& [row, ours] : gNsPerOp[0]) {
    // A row SQLite has not reported, for instance because a filter left its benchmark out, is
    // created here as 0 and gives the ratio 0 instead of a division by zero. Otherwise 600 ns
    // against 1200 ns gives 0.5, and values below 1 mean ours is faster.
    const double sqlite = gNsPerOp[1][row];
    state.counters[row] = sqlite > 0 ? ours / sqlite : 0;
  }
}

// Benchmarks run in the order they are registered, so the ratio must stay last. One iteration is
// enough, as it already holds a million inserts and lookups.
BENCHMARK(BM_Ours)->Arg(kInteger)->Arg(kText)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SQLite)->Arg(kInteger)->Arg(kText)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Ratio)->Iterations(1);

}  // namespace
