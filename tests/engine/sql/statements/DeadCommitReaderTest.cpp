// A writer killed inside its commit on a shared file leaves pages of that commit in
// the file until someone plays its journal back, which happens under the header lock.
// While a third process holds that lock (an opener reading the header, an allocation,
// the play-back itself), a reader of the tables the dead commit changed waits for it
// before it reads any of their pages: a page of the half-written commit taken into the
// reader's cache or into a change of its own would be written back by its next commit,
// over the play-back. Here the third process holds the lock until told; the reader's
// wait, under a manual clock, runs out of tries and is refused, and once the lock is
// free the reader plays the journal back itself and its transfer goes in whole.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/components/startup/QDBEngineStartup.h"
#include "engine/storage/file/QDBDBHeader.h"
#include "engine/storage/file/QDBDatabaseFile.h"
#include "engine/storage/file/QDBFileLayout.h"
#include "engine/storage/file/QDBLockedBytes.h"
#include "tests/engine/sql/statements/CommitKiller.h"
#include "tests/engine/sql/statements/SelectFixture.h"
#include "tests/engine/sql/statements/SharedBookConnection.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ManualClock.h"

namespace qdb::test {
namespace {

constexpr int kLedgerAccounts = 40;
constexpr int kLedgerOpening = 1000;
// The header lock's byte in a file whose header lies at its start.
constexpr std::int64_t kHeaderLockByte = kDBHeaderSize + kCryptoHeaderSize + kDBHeaderByteOffset;

// A transfer between two accounts with its log row, in one open transaction.
std::vector<std::string> TransferStatements(int Tx, int From, int To, int Amount) {
  return {"UPDATE acct SET bal = bal - " + std::to_string(Amount) + " WHERE id = " + std::to_string(From),
          "UPDATE acct SET bal = bal + " + std::to_string(Amount) + " WHERE id = " + std::to_string(To),
          "INSERT INTO log VALUES (" + std::to_string(Tx) + ", " + std::to_string(From) + ", " + std::to_string(To) +
              ", " + std::to_string(Amount) + ")"};
}

// args: path, the write of the file in its commit to die at. Moves 37 from account 10
// to account 20 in transaction 1 and says "returned" when its commit returns.
QDB_CHILD_SCENARIO(DeadTransferWriter) {
  InitializeEngine();
  {
    CommitKiller killer(args.at(0));
    SharedBookConnection book(args.at(0));
    book.Run("START TRANSACTION");
    for (const std::string& statement : TransferStatements(1, 10, 20, 37)) book.Run(statement);
    killer.Arm(TDeath::Write, std::stoi(args.at(1)));
    killer.Watch(true);
    book.Run("COMMIT");
    killer.Watch(false);
  }
  FinalizeEngine();
  std::cout << "returned" << std::endl;
  return 0;
}

// args: path. Holds the file's header lock from "locked" until told "release".
QDB_CHILD_SCENARIO(HeaderLockHolder) {
  TQDBDatabaseFile file;
  file.OpenFile(args.at(0), amReadWrite, smShareDenyNone);
  if (!file.LockByte(kHeaderLockByte, 1)) return 1;
  std::cout << "locked" << std::endl;
  std::string line;
  std::getline(std::cin, line);
  file.UnlockByte(kHeaderLockByte, 1);
  file.CloseFile();
  return 0;
}

// The reader's balance changes run as statements of their own, each opening its table
// (the table list is read first), or through a table component opened before the
// writer died, whose cursor stays open (the table's state is read first).
class DeadCommitReader : public SelectTest, public ::testing::WithParamInterface<bool> {
protected:
  bool KeptTable() const { return GetParam(); }
  void AddToAccount(int Amount, int Id) {
    if (!KeptTable()) {
      Run(std::string("UPDATE acct SET bal = bal ") + (Amount < 0 ? "- " : "+ ") + std::to_string(std::abs(Amount)) +
          " WHERE id = " + std::to_string(Id));
      return;
    }
    ASSERT_TRUE(FKept->FindKey({Id}));
    FKept->Edit();
    FKept->FieldByName("bal")->SetAsInteger(FKept->FieldByName("bal")->AsInteger() + Amount);
    FKept->Post();
  }
  void CreateLedger() {
    std::string values;
    for (int id = 0; id < kLedgerAccounts; ++id)
      values += (id ? ", (" : "(") + std::to_string(id) + ", " + std::to_string(kLedgerOpening) + ")";
    Run("CREATE TABLE acct (id INTEGER, bal INTEGER, UNIQUE INDEX uid (id))");
    Run("INSERT INTO acct VALUES " + values);
    Run("CREATE TABLE log (tx INTEGER, a INTEGER, b INTEGER, amt INTEGER, INDEX la (a))");
    FKept = NewTable("acct");
    FKept->SetIndexName("uid");
    FKept->Open();
  }
  void TearDown() override {
    FKept.reset();
    SelectTest::TearDown();
  }
  // The accounts whose balances are not the opening one plus their logged transfers.
  std::vector<std::string> LedgerFaults() {
    std::vector<int> balances(kLedgerAccounts, kLedgerOpening);
    for (const std::string& row : Rows("SELECT a, b, amt FROM log")) {
      int from = 0, to = 0, amount = 0;
      char bar = 0;
      std::istringstream(row) >> from >> bar >> to >> bar >> amount;
      balances[std::size_t(from)] -= amount;
      balances[std::size_t(to)] += amount;
    }
    std::vector<std::string> faults;
    for (const std::string& row : Rows("SELECT id, bal FROM acct")) {
      const std::size_t id = std::stoul(row.substr(0, row.find('|')));
      if (row != std::to_string(id) + "|" + std::to_string(balances[id]))
        faults.push_back(row + ", its log gives " + std::to_string(balances[id]));
    }
    return faults;
  }
  // What the reader's change meets while the header lock stays held over the mark.
  std::string Refusal() const {
    return KeptTable() ? "Database is locked - Native error: 20213"
                        : "Error on opening table \"acct\" (InMemory = 0) in SQL query: Database is locked - Native "
                          "error: 20213 - Native error: 10303";
  }
  // Whether the file's header carries the mark of a commit under way.
  bool HeaderMarked() const {
    std::ifstream file(Path, std::ios::binary);
    file.seekg(kWriteChangesStateOffset);
    return file.get() == kWriteChangesInProgress;
  }

  std::unique_ptr<TQDBTable> FKept;
};

// Each write of the dead commit in turn: the first leaves no mark (nothing to wait for),
// the later ones leave the pages written before it, of the table the reader changes.
TEST_P(DeadCommitReader, WaitsForTheHeaderLockBeforeItReadsATableTheDeadCommitChanged) {
  UseQueryAlias("Book", true);
  CreateLedger();
  for (int write = 1, tx = 100; write <= 8; ++write, ++tx) {
    SCOPED_TRACE("writer killed at write " + std::to_string(write));
    ChildProcess writer = ChildProcess::Start("DeadTransferWriter", {Path, std::to_string(write)});
    const bool killed = writer.Wait() == 128 + SIGKILL;
    const bool marked = HeaderMarked();
    EXPECT_TRUE(killed || !marked);
    ChildProcess holder = ChildProcess::Start("HeaderLockHolder", {Path});
    ASSERT_EQ(holder.ReadLine(), "locked");
    // The balances under the held lock; the log row, which may need a new page and so
    // the lock, after it.
    const auto changeBalances = [&] {
      AddToAccount(-1, 11);
      AddToAccount(1, 19);
    };
    Run("START TRANSACTION");
    std::string refusal;
    {
      ManualClock clock;
      try {
        changeBalances();
      } catch (const EQDBException& e) {
        refusal = e.Message();
      }
    }
    EXPECT_EQ(refusal, marked ? Refusal() : "");
    holder.WriteLine("release");
    EXPECT_EQ(holder.Wait(), 0);
    if (!refusal.empty()) {
      Run("ROLLBACK");
      Run("START TRANSACTION");
      changeBalances();
    }
    Run(TransferStatements(tx, 11, 19, 1)[2]);
    Run("COMMIT");
    EXPECT_FALSE(HeaderMarked());
    EXPECT_EQ(LedgerFaults(), std::vector<std::string>());
  }
  ReopenFile(nullptr);
  EXPECT_EQ(LedgerFaults(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Reads, DeadCommitReader, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "KeptTable" : "StatementsAnew";
                         });

}  // namespace
}  // namespace qdb::test
