// Processes killed inside their commits on one multi-user file: workers move amounts
// between accounts through a kept UPDATE, write BLOB values of up to 1.5 MB (some
// rolled back), change index keys, insert and delete rows one statement each, make,
// fill and drop tables and make one shared table anew; each commit of a worker may be
// the one at whose chosen write (nothing of it done, or half of it) or sync the worker
// dies. A new worker takes each dead one's place. Afterwards, through the connection
// that stayed open all along and through a new one, every returned commit is there
// once and a killed one whole or not at all: balances add up to the logged transfers,
// BLOB values hold the bytes their log rows name, each index reads its table's rows in
// order, and a repair into a copy finds nothing to mend.
//
// QDB_KILLED_COMMIT_RUNS=N runs N more seeded runs than the fixed ones.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "platform/rtl/ScopeExit.h"
#include "tests/engine/sql/statements/CommitKiller.h"
#include "tests/engine/sql/statements/SelectFixture.h"
#include "tests/engine/sql/statements/SharedBookConnection.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ShortPauseClock.h"

namespace qdb::test {
namespace {

constexpr int kAccounts = 100;
constexpr int kOpeningBalance = 1000;

// Log row kinds: what a committed transaction did.
enum KilledCommitKind { kTransfer = 0, kBlobSet = 1, kBlobDelete = 2, kKeyChange = 3 };

// The bytes of a BLOB value of Size bytes told apart by Seed.
std::string KilledCommitBlob(std::size_t Size, std::uint32_t Seed) {
  std::string bytes(Size, '\0');
  std::uint32_t state = Seed * 2654435761u + 1;
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

// One worker's connection and statements. Every line it prints names a transaction by
// its number: "try T kind a b c" before its commit, "ok T" when the commit returned,
// "fail T" when it raised; "auto T insert|delete X" and "ok T" for an autocommitted row.
class TKilledCommitWorker {
public:
  TKilledCommitWorker(const std::string& Path, std::uint32_t Seed, int Slot, std::int64_t FirstTx)
      : Killer(Path), FBook(Path), FRandom(Seed), FSlot(Slot), FTx(FirstTx) {
    FAdd = std::make_unique<TQDBLocalSQLProcessor>(FBook.Query);
    for (const char16_t* name : {u"amt", u"id"}) FAdd->SQLParams().AddCreated().Name = name;
  }

  // Runs Operations random operations; the worker dies at the call number At counted
  // from the commit numbered KillAt (from 0 over every commit it asks for), in that
  // commit or a later one.
  void Work(int Operations, int KillAt, TDeath Death, int At) {
    FKillAt = KillAt;
    FDeath = Death;
    FDeathCall = At;
    for (int op = 0; op < Operations; ++op) {
      const unsigned pick = FRandom() % 20;
      try {
        if (pick < 8) Transfer();
        else if (pick < 12) SetOrDeleteBlob();
        else if (pick < 14) ChangeKey();
        else if (pick < 17) AutocommittedRow();
        else if (pick < 19) ScratchTable();
        else RemakeSharedTable();
      } catch (const plat::Exception& e) {
        if (FBook.Database.InTransaction()) FBook.Database.Rollback();
        std::cerr << "worker " << FSlot << ": " << e.Message() << std::endl;
      }
    }
  }

private:
  void Run(const std::string& Text) { FBook.Run(Text); }
  std::int64_t RunWithBody(const std::string& Text, const std::string& Body) {
    TQDBLocalSQLProcessor processor(FBook.Query);
    TQDBSQLParam& body = processor.SQLParams().AddCreated();
    body.Name = u"body";
    body.SetData(Body.data(), static_cast<std::int32_t>(Body.size()), bftBlob, true);
    processor.PrepareStatement(plat::AnsiToWide(Text));
    processor.ExecuteQuery();
    return processor.RowsAffected();
  }
  // Runs Commit armed when it is the commit chosen to die.
  template <class F>
  void Committing(F Commit) {
    if (FCommits++ == FKillAt) Killer.Arm(FDeath, FDeathCall);
    Killer.Watch(true);
    const plat::TScopeExit unwatch([this] { Killer.Watch(false); });
    Commit();
  }
  // Runs Change in a transaction with its log row "kind a b c" after it (every
  // transaction takes the log last, so none waits for another in a circle), then
  // commits it and says how that ended, or rolls it back when asked.
  template <class F>
  void Logged(int Kind, std::int64_t A, std::int64_t B, std::int64_t C, bool RollBack, F Change) {
    const std::int64_t tx = FTx++;
    const std::string row = "INSERT INTO log VALUES (" + std::to_string(tx) + ", " + std::to_string(Kind) + ", " +
                            std::to_string(A) + ", " + std::to_string(B) + ", " + std::to_string(C) + ")";
    Run("START TRANSACTION");
    Change();
    Run(row);
    if (RollBack) return Run("ROLLBACK");
    std::cout << "try " << tx << std::endl;
    try {
      Committing([&] { Run("COMMIT"); });
    } catch (const plat::Exception&) {
      std::cout << "fail " << tx << std::endl;
      throw;
    }
    std::cout << "ok " << tx << std::endl;
  }
  void AddToAccount(int Amount, int Id) {
    FAdd->SQLParams().Items(0).SetAsInteger(Amount);
    FAdd->SQLParams().Items(1).SetAsInteger(Id);
    FAdd->PrepareStatement(u"UPDATE acct SET bal = bal + :amt WHERE id = :id");
    FAdd->ExecuteQuery();
  }

  void Transfer() {
    const int from = static_cast<int>(FRandom() % kAccounts);
    const int to = static_cast<int>(FRandom() % kAccounts);
    const int amount = static_cast<int>(FRandom() % 100) + 1;
    Logged(kTransfer, from, to, amount, false, [&] {
      AddToAccount(-amount, from);
      AddToAccount(amount, to);
    });
  }
  // A value of 0 bytes to 1.5 MB set into (or deleted from) one of the slot's rows; one
  // in ten rolled back.
  void SetOrDeleteBlob() {
    const int id = FSlot * 100 + static_cast<int>(FRandom() % 8);
    const unsigned scale = FRandom() % 10;
    const std::size_t size = scale < 3 ? FRandom() % 100 : scale < 7 ? FRandom() % 20000 : FRandom() % 1500000;
    const std::uint32_t seed = FRandom() % 0x7fffffff;
    const bool remove = FRandom() % 5 == 0;
    const bool rollBack = FRandom() % 10 == 0;
    Logged(remove ? kBlobDelete : kBlobSet, id, std::int64_t(size), seed, rollBack, [&] {
      if (remove) return Run("DELETE FROM blobs WHERE id = " + std::to_string(id));
      const std::string body = KilledCommitBlob(size, seed);
      if (RunWithBody("UPDATE blobs SET sz = " + std::to_string(size) + ", seed = " + std::to_string(seed) +
                          ", body = :body WHERE id = " + std::to_string(id),
                      body) == 0)
        RunWithBody("INSERT INTO blobs VALUES (" + std::to_string(id) + ", " + std::to_string(size) + ", " +
                        std::to_string(seed) + ", :body)",
                    body);
    });
  }
  void ChangeKey() {
    const int id = static_cast<int>(FRandom() % kAccounts);
    const int key = static_cast<int>(FRandom() % 1000);
    Logged(kKeyChange, id, key, 0, false,
           [&] { Run("UPDATE acct SET k = " + std::to_string(key) + " WHERE id = " + std::to_string(id)); });
  }
  // A row inserted, or one this worker inserted deleted, by one statement.
  void AutocommittedRow() {
    const std::int64_t tx = FTx++;
    const bool remove = !FInserted.empty() && FRandom() % 2 == 0;
    const std::int64_t row = remove ? FInserted[FRandom() % FInserted.size()] : tx;
    std::cout << "auto " << tx << (remove ? " delete " : " insert ") << row << std::endl;
    Committing([&] {
      Run(remove ? "DELETE FROM rows WHERE v = " + std::to_string(row)
                 : "INSERT INTO rows VALUES (" + std::to_string(row) + ")");
    });
    std::cout << "ok " << tx << std::endl;
    if (remove) FInserted.erase(std::find(FInserted.begin(), FInserted.end(), row));
    else FInserted.push_back(row);
  }
  void ScratchTable() {
    const std::string name = "s" + std::to_string(getpid()) + "_" + std::to_string(FTx++);
    Committing([&] { Run("CREATE TABLE " + name + " (id INTEGER, body BLOB, INDEX bi (id))"); });
    for (int row = 0; row < 5; ++row)
      Committing([&] {
        RunWithBody("INSERT INTO " + name + " VALUES (" + std::to_string(row) + ", :body)",
                    KilledCommitBlob(std::size_t(row) * 900, FRandom()));
      });
    Committing([&] { Run("DROP TABLE " + name); });
  }
  void RemakeSharedTable() {
    Committing([&] { Run("DROP TABLE shared"); });
    Committing([&] { Run("CREATE TABLE shared (id INTEGER, v INTEGER, INDEX bv (v))"); });
    Committing([&] { Run("INSERT INTO shared VALUES (1, " + std::to_string(FRandom() % 50) + ")"); });
  }

  CommitKiller Killer;
  ShortPauseClock FClock;
  SharedBookConnection FBook;  // opened once the killer and the clock are in place
  std::mt19937 FRandom;
  int FSlot;
  std::int64_t FTx;
  std::unique_ptr<TQDBLocalSQLProcessor> FAdd;  // the kept UPDATE of a balance
  std::vector<std::int64_t> FInserted;
  int FCommits = 0;
  int FKillAt = -1;
  TDeath FDeath = TDeath::Write;
  int FDeathCall = 0;
};

// args: path, seed, slot, first transaction number, operations, the commit to die in
// (-1: none), "write"|"torn"|"sync", the call to die at. Says "end" when done.
QDB_CHILD_SCENARIO(KilledCommitWorker) {
  InitializeEngine();
  {
    TKilledCommitWorker worker(args.at(0), static_cast<std::uint32_t>(std::stoul(args.at(1))), std::stoi(args.at(2)),
                               std::stoll(args.at(3)));
    worker.Work(std::stoi(args.at(4)), std::stoi(args.at(5)), DeathNamed(args.at(6)), std::stoi(args.at(7)));
  }
  FinalizeEngine();
  std::cout << "end" << std::endl;
  return 0;
}

// A run: Seed draws every worker's seed and death; Workers run at once; each worker
// runs Operations; Kills workers die in all. A fixed death makes every worker die in
// its commit KillCommit at call At of that kind.
struct KilledCommitRun {
  std::uint32_t Seed;
  int Workers;
  int Operations;
  int Kills;
  TDeath Death;
  int KillCommit;  // -1: drawn per worker
  int At;          // 0: drawn per worker
};

std::string RunName(const KilledCommitRun& Run) {
  return "seed" + std::to_string(Run.Seed) + "_" + std::to_string(Run.Workers) + "workers_" + DeathName(Run.Death) +
         (Run.KillCommit >= 0 ? "_commit" + std::to_string(Run.KillCommit) + "_call" + std::to_string(Run.At) : "");
}

void PrintTo(const KilledCommitRun& Run, std::ostream* os) { *os << RunName(Run); }

// What the workers said of one transaction.
struct TTxOutcome {
  bool Returned = false;
  bool Failed = false;
  bool Auto = false;
  bool AutoDelete = false;
  std::int64_t AutoRow = 0;
};

// The log row of a transaction.
struct TLogRow {
  int Kind;
  std::int64_t A, B, C;
};

class KilledCommits : public SelectTest, public ::testing::WithParamInterface<KilledCommitRun> {
protected:
  struct TSlot {
    std::unique_ptr<ChildProcess> Child;
    std::int64_t NextTx;
    bool Done = false;
  };

  void CreateTables() {
    Run("CREATE TABLE acct (id INTEGER, bal INTEGER, k INTEGER, UNIQUE INDEX uid (id), INDEX bk (k))");
    std::string values;
    for (int id = 0; id < kAccounts; ++id)
      values += (id ? ", (" : "(") + std::to_string(id) + ", " + std::to_string(kOpeningBalance) + ", 0)";
    Run("INSERT INTO acct VALUES " + values);
    Run("CREATE TABLE log (tx INTEGER, kind INTEGER, a INTEGER, b INTEGER, c INTEGER, INDEX la (a))");
    Run("CREATE TABLE blobs (id INTEGER, sz INTEGER, seed INTEGER, body BLOB, UNIQUE INDEX bid (id), INDEX BySz (sz))");
    Run("CREATE TABLE rows (v INTEGER, INDEX rv (v))");
    Run("CREATE TABLE shared (id INTEGER, v INTEGER, INDEX bv (v))");
    // This connection keeps pages of every table cached while the workers change them.
    for (const char* table : {"acct", "log", "blobs", "rows", "shared"}) Rows("SELECT * FROM " + std::string(table));
  }

  ChildProcess StartWorker(int Slot, std::int64_t FirstTx, bool Dies, std::mt19937& Random) {
    const KilledCommitRun& run = GetParam();
    const int killCommit = !Dies ? -1 : run.KillCommit >= 0 ? run.KillCommit : int(Random() % run.Operations);
    const int at = run.At > 0 ? run.At : 1 + int(Random() % (run.Death == TDeath::Sync ? 4 : 24));
    return ChildProcess::Start("KilledCommitWorker",
                               {Path, std::to_string(Random()), std::to_string(Slot), std::to_string(FirstTx),
                                std::to_string(run.Operations), std::to_string(killCommit), DeathName(run.Death),
                                std::to_string(at)});
  }

  // Takes a worker's line; false when the worker has ended (by "end" or by dying).
  bool TakeLine(const std::string& Line, TSlot& Slot) {
    std::istringstream in(Line);
    std::string word;
    std::int64_t tx = 0;
    in >> word >> tx;
    if (word == "try") {
      Outcomes[tx];
      Slot.NextTx = tx + 1;
    } else if (word == "auto") {
      std::string what;
      TTxOutcome& outcome = Outcomes[tx];
      outcome.Auto = true;
      in >> what >> outcome.AutoRow;
      outcome.AutoDelete = what == "delete";
      Slot.NextTx = tx + 1;
    } else if (word == "ok") {
      Outcomes[tx].Returned = true;
      ++ReturnedCommits;
    } else if (word == "fail") {
      Outcomes[tx].Failed = true;
    }
    return word != "end" && Line != "<eof>" && Line != "<timeout>";
  }

  // Runs workers until Kills of them died and the rest ended.
  void RunWorkers() {
    const KilledCommitRun& run = GetParam();
    std::mt19937 random(run.Seed);
    std::vector<TSlot> slots(static_cast<std::size_t>(run.Workers));
    int deathsLeft = run.Kills;
    for (std::size_t s = 0; s < slots.size(); ++s) {
      slots[s].NextTx = std::int64_t(s + 1) * 1000000;
      slots[s].Child = std::make_unique<ChildProcess>(StartWorker(int(s), slots[s].NextTx, deathsLeft-- > 0, random));
    }
    for (std::size_t running = slots.size(); running > 0;) {
      bool heard = false;
      for (std::size_t s = 0; s < slots.size(); ++s) {
        TSlot& slot = slots[s];
        if (slot.Done) continue;
        bool ended = false;
        while (std::optional<std::string> line = slot.Child->TryReadLine()) {
          heard = true;
          if (!TakeLine(*line, slot)) ended = true;
        }
        if (!ended && !slot.Child->OutputEnded()) continue;
        heard = true;
        const int status = slot.Child->Wait();
        if (status == 128 + SIGKILL) {
          ++Deaths;
          slot.Child = std::make_unique<ChildProcess>(StartWorker(int(s), slot.NextTx, deathsLeft-- > 0, random));
        } else {
          EXPECT_EQ(status, 0) << "worker " << s;
          slot.Done = true;
          --running;
        }
      }
      if (!heard) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // Every invariant of the file through the query's connection; the faults found.
  std::vector<std::string> Faults() {
    std::vector<std::string> faults;
    std::map<std::int64_t, int> logged;
    std::map<std::int64_t, TLogRow> log;
    {
      const TResult result = Open("SELECT tx, kind, a, b, c FROM log");
      for (; !result.View->Eof(); result.View->Next()) {
        const std::int64_t tx = result.View->Fields()[0]->AsLargeInt();
        ++logged[tx];
        log[tx] = {result.View->Fields()[1]->AsInteger(), result.View->Fields()[2]->AsLargeInt(),
                   result.View->Fields()[3]->AsLargeInt(), result.View->Fields()[4]->AsLargeInt()};
      }
    }
    for (const auto& [tx, outcome] : Outcomes) {
      if (outcome.Auto) continue;
      const int count = logged.count(tx) ? logged[tx] : 0;
      if (outcome.Returned && count != 1) faults.push_back("returned commit " + std::to_string(tx) + " logged " + std::to_string(count) + " times");
      if (outcome.Failed && count != 0) faults.push_back("failed commit " + std::to_string(tx) + " logged");
      if (!outcome.Returned && !outcome.Failed && count > 1) faults.push_back("killed commit " + std::to_string(tx) + " logged twice");
    }
    for (const auto& [tx, count] : logged)
      if (!Outcomes.count(tx)) faults.push_back("log row of unknown transaction " + std::to_string(tx));

    std::vector<std::int64_t> balances(kAccounts, kOpeningBalance);
    std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> blobs;  // id: size, seed
    for (const auto& [tx, row] : log) {
      if (row.Kind == kTransfer) {
        balances[std::size_t(row.A)] -= row.C;
        balances[std::size_t(row.B)] += row.C;
      }
      if (row.Kind == kBlobSet) blobs[row.A] = {row.B, row.C};
      if (row.Kind == kBlobDelete) blobs.erase(row.A);
    }
    for (const std::string& row : Rows("SELECT id, bal FROM acct")) {
      const std::size_t bar = row.find('|');
      const std::size_t id = std::stoul(row.substr(0, bar));
      if (id < balances.size() && std::to_string(balances[id]) != row.substr(bar + 1))
        faults.push_back("account " + row + ", logged transfers give " + std::to_string(balances[id]));
    }
    {
      const TResult result = Open("SELECT id, sz, seed, body FROM blobs");
      std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> stored;
      for (; !result.View->Eof(); result.View->Next()) {
        const std::int64_t id = result.View->Fields()[0]->AsLargeInt();
        stored[id] = {result.View->Fields()[1]->AsLargeInt(), result.View->Fields()[2]->AsLargeInt()};
        if (result.View->Fields()[3]->AsString() !=
            KilledCommitBlob(std::size_t(stored[id].first), std::uint32_t(stored[id].second)))
          faults.push_back("BLOB of row " + std::to_string(id) + " differs from its size and seed");
      }
      if (stored != blobs) faults.push_back("BLOB rows differ from their log");
    }
    std::set<std::int64_t> rows;
    for (const std::string& row : Rows("SELECT v FROM rows")) rows.insert(std::stoll(row));
    std::map<std::int64_t, bool> rowMustBe;  // row: present; rows of killed statements may be either
    for (const auto& [tx, outcome] : Outcomes) {
      if (!outcome.Auto) continue;
      if (outcome.Returned) rowMustBe[outcome.AutoRow] = !outcome.AutoDelete;
      else rowMustBe.erase(outcome.AutoRow);
    }
    for (const auto& [row, present] : rowMustBe)
      if (rows.count(row) != (present ? 1u : 0u)) faults.push_back("autocommitted row " + std::to_string(row) + (present ? " missing" : " present"));

    for (const auto& [table, index, key] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"acct", "uid", "id"}, {"acct", "bk", "k"}, {"log", "la", "a"}, {"blobs", "bid", "id"},
             {"blobs", "BySz", "sz"}, {"rows", "rv", "v"}, {"shared", "bv", "v"}})
      CheckIndex(table, index, key, faults);
    return faults;
  }

  // The index reads the table's rows, in its key's order.
  void CheckIndex(const std::string& Table, const std::string& Index, const std::string& Key,
                  std::vector<std::string>& Faults) {
    try {
      std::vector<std::string> byIndex, physical;
      std::vector<std::int64_t> keys;
      for (const std::string& index : {Index, std::string()}) {
        auto table = NewTable(Table);
        table->SetIndexName(index);
        table->Open();
        for (; !table->Eof(); table->Next()) {
          std::string row;
          for (int f = 0; f < table->Fields().Count(); ++f)
            if (table->Fields()[f]->FieldName() != "body") row += table->Fields()[f]->AsString() + "|";
          (index.empty() ? physical : byIndex).push_back(row);
          if (!index.empty()) keys.push_back(table->FieldByName(Key)->AsLargeInt());
        }
      }
      std::sort(byIndex.begin(), byIndex.end());
      std::sort(physical.begin(), physical.end());
      if (byIndex != physical)
        Faults.push_back(Index + " holds " + std::to_string(byIndex.size()) + " rows, " + Table + " " +
                         std::to_string(physical.size()));
      if (!std::is_sorted(keys.begin(), keys.end())) Faults.push_back(Index + " out of order");
    } catch (const plat::Exception& e) {
      Faults.push_back(Table + " through " + Index + ": " + e.Message());
    }
  }

  std::string RepairLog() {
    const std::string copy = Dir.File("Repaired.lrx");
    std::string log;
    TQDBDatabase database;
    database.SetDatabaseName("Repair");
    database.SetDatabaseFileName(Path);
    database.SilentMode = true;
    if (!database.RepairDatabase(copy, log) && log.empty()) log = "repair failed";
    return log;
  }

  std::map<std::int64_t, TTxOutcome> Outcomes;
  int ReturnedCommits = 0;
  int Deaths = 0;
};

TEST_P(KilledCommits, LeaveEveryTableAtItsLastReturnedCommit) {
  UseQueryAlias("Book", true);
  CreateTables();
  RunWorkers();
  std::cout << RunName(GetParam()) << ": " << Deaths << " kills, " << ReturnedCommits << " returned commits" << std::endl;
  for (const std::string& fault : Faults()) ADD_FAILURE() << "running connection: " << fault;
  ReopenFile(nullptr);
  for (const std::string& fault : Faults()) ADD_FAILURE() << "new connection: " << fault;
  Query->SetDBFlag(kRunFlag, false);
  FDatabase->Close();
  EXPECT_EQ(RepairLog(), "");
}

std::vector<KilledCommitRun> KilledCommitRuns() {
  std::vector<KilledCommitRun> runs = {
      {1, 2, 20, 4, TDeath::Write, -1, 0},
      {2, 2, 20, 4, TDeath::TornWrite, -1, 0},
      {3, 2, 20, 4, TDeath::Sync, -1, 0},
  };
  const char* asked = std::getenv("QDB_KILLED_COMMIT_RUNS");
  for (int extra = asked ? std::atoi(asked) : 0, n = 0; n < extra; ++n)
    runs.push_back({100u + std::uint32_t(n), 2 + n % 3, 40, 10, TDeath(n % 3), -1, 0});
  return runs;
}

INSTANTIATE_TEST_SUITE_P(Seeded, KilledCommits, ::testing::ValuesIn(KilledCommitRuns()),
                         [](const ::testing::TestParamInfo<KilledCommitRun>& info) { return RunName(info.param); });

}  // namespace
}  // namespace qdb::test
