// RestructureTable on a database file of 512-byte pages, plain and encrypted, that
// fails: every write, sync, truncation and rename of a clean run fails once with
// ENOSPC and once with EIO, and a child process is killed before each of those calls. Reopened (repaired where the file asks for
// it), the table holds its old rows in the old layout or every row in the new one,
// never neither; after a failure the error names its cause and no side table is left.
// A table of many rows, whose copy is one large grouped commit of hundreds of pages,
// is killed before each of its calls too.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "engine/components/table/QDBTable.h"
#include "platform/os/SysResult.h"
#include "platform/rtl/StringList.h"
#include "tests/engine/components/DatabaseFileFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CallPauser.h"
#include "tests/support/FileFaults.h"
#include "tests/support/cursor/CursorTable.h"

namespace qdb::test {
namespace {

constexpr int kRestructuredRows = 3;
// Rows enough that the copy writes hundreds of 512-byte pages in its grouped commit.
constexpr int kGroupedCopyRows = 160;
using Call = FileFaults::Call;
// The calls that change the file or make a change durable.
const std::vector<Call> kChangingCalls = {Call::PWrite, Call::FSync, Call::FDataSync, Call::FTruncate, Call::Rename};

std::string Photo(int Id) { return std::string(std::size_t(300 * (1 + (Id - 1) % 3)), char('a' + Id % 26)); }

Row OldRow(int Id) { return {std::int64_t{Id}, "Dish " + std::to_string(Id), Photo(Id)}; }
Row NewRow(int Id) { return {std::int64_t{Id}, "Dish " + std::to_string(Id), Photo(Id), std::monostate()}; }

// The password of the encrypted variant.
constexpr const char* kPassword = "secret";

std::unique_ptr<TQDBDatabase> OpenBook(const std::string& Path, const std::string& Password) {
  auto database = std::make_unique<TQDBDatabase>();
  database->SetDatabaseName("Book");
  database->SetDatabaseFileName(Path);
  database->Password = Password;
  database->SilentMode = true;
  database->Open();
  return database;
}

std::unique_ptr<TQDBTable> RecipesTable() {
  auto table = std::make_unique<TQDBTable>();
  table->SetDatabaseName("Book");
  table->SetTableName("Recipes");
  return table;
}

// The new layout: Name renamed to Title (its index with it), Notes added.
void ChangeLayout(TQDBTable& Table) {
  Table.Open();
  Table.RestructureFieldDefs().Find("NAME")->Name = "Title";
  Table.RestructureIndexDefs().Find("idxName")->Fields = "Title";
  Table.RestructureFieldDefs().Add("Notes", aftString, 20, false);
  Table.Close();
}

// Restructures Recipes of the file (args: path, password, PauseAt); without a pause it
// prints the number of calls it made.
QDB_CHILD_SCENARIO(RestructureRecipes) {
  InitializeEngine();
  {
    auto database = OpenBook(args.at(0), args.at(1));
    auto table = RecipesTable();
    ChangeLayout(*table);
    CallPauser pauser(std::stoi(args.at(2)));
    if (!table->RestructureTable()) return 2;
    std::cout << "calls " << pauser.Steps() << std::endl;
  }
  FinalizeEngine();
  return 0;
}

// A file of 512-byte pages, plain or encrypted, with Rows() recipes.
class TableRestructureFaultTest : public DatabaseFileTest, public ::testing::WithParamInterface<bool> {
protected:
  virtual int Rows() const { return kRestructuredRows; }

  void SetUp() override {
    DatabaseFileTest::SetUp();
    if (GetParam()) Password = kPassword;
    {
      auto session = Connection();
      session->SetPageSize(512);
      session->CreateDatabase();
    }
    auto database = OpenBook(Path, Password);
    auto table = RecipesTable();
    table->AdvFieldDefs().Add("ID", aftAutoInc, 0, false);
    table->AdvFieldDefs().Add("Name", aftString, 40, false);
    table->AdvFieldDefs().Add("Photo", aftBlob, 0, false);
    table->AdvIndexDefs().Add("idxID", "ID", plat::ixPrimary);
    table->AdvIndexDefs().Add("idxName", "Name", 0);
    table->CreateTable();
    table->Open();
    database->StartTransaction();
    for (int id = 1; id <= Rows(); ++id) {
      table->Insert();
      table->FieldByName("Name")->SetAsString("Dish " + std::to_string(id));
      table->FieldByName("Photo")->SetAsString(Photo(id));
      table->Post();
    }
    database->Commit(true);
    table->Close();
    table.reset();
    database.reset();
    Original = FileBytes(Path);
  }

  void RestoreOriginal() { std::ofstream(Path, std::ios::binary | std::ios::trunc) << Original; }

  enum class Outcome { Old, New, Neither };

  // The rows of Table in key order, and whether its columns are the new layout's.
  static std::vector<Row> RowsOf(TQDBLocalSession& Session, const std::string& Table, bool& IsNew) {
    CursorTable table(Session, Table, false);
    IsNew = table.Cursor().FFieldDefs.Count() == 4 && table.Cursor().FFieldDefs.GetFieldDef(1).Name() == "Title";
    table.UseIndex("idxID");
    table.First();
    std::vector<Row> rows;
    while (table.Read(grmNext) == grrOK) rows.push_back(table.CurrentRow());
    return rows;
  }

  bool Whole(const std::vector<Row>& Read, bool IsNew) const {
    std::vector<Row> expected;
    for (int id = 1; id <= Rows(); ++id) expected.push_back(IsNew ? NewRow(id) : OldRow(id));
    return Read == expected;
  }

  // Whether the file asks for repair; when it does, it is repaired in place (a kill
  // inside the replacing commit leaves the new table whole under its side name).
  bool RepairIfAsked() {
    bool asked = false;
    {
      auto session = Connection();
      session->SetConnected(true);
      asked = session->RepairNeeded;
    }
    if (asked) {
      auto database = std::make_unique<TQDBDatabase>();
      database->SetDatabaseName("Repair");
      database->SetDatabaseFileName(Path);
      database->Password = Password;
      database->SilentMode = true;
      database->RepairDatabase();
      for (const std::string& name : Dir.Entries())
        if (Dir.File(name) != Path) std::filesystem::remove(Dir.File(name));
    }
    return asked;
  }

  // Reopens the file, repaired when it asks for it: Recipes whole in the old or the
  // new layout. The other tables are listed in SideTables.
  Outcome ReadOutcome(std::vector<std::string>& SideTables, bool& Repaired) {
    Repaired = RepairIfAsked();
    auto session = Connection();
    session->SetConnected(true);
    if (session->RepairNeeded) return Outcome::Neither;
    plat::TStringList tables;
    session->GetTablesList(tables);
    SideTables.clear();
    for (int i = 0; i < tables.Count(); ++i)
      if (tables[i] != "Recipes") SideTables.push_back(tables[i]);
    bool isNew = false;
    const std::vector<Row> rows = RowsOf(*session, "Recipes", isNew);
    if (!Whole(rows, isNew)) return Outcome::Neither;
    return isNew ? Outcome::New : Outcome::Old;
  }
  Outcome ReadOutcome(std::vector<std::string>& SideTables) {
    bool repaired = false;
    return ReadOutcome(SideTables, repaired);
  }

  // Kills a child process restructuring the file before each of its calls in turn
  // (every call when asked, QDB_RESTRUCTURE_KILLS=0, else that many of them or 40,
  // seeded): reopened, Recipes is whole in one layout.
  void KillBeforeEachCall() {
    ChildProcess full = ChildProcess::Start("RestructureRecipes", {Path, Password, "0"});
    const std::string calls = full.ReadLine();
    ASSERT_EQ(calls.rfind("calls ", 0), 0u) << calls;
    ASSERT_EQ(full.Wait(), 0);
    const int total = std::stoi(calls.substr(6));
    const char* asked = std::getenv("QDB_RESTRUCTURE_KILLS");
    const int wanted = asked != nullptr ? std::atoi(asked) : 40;
    std::vector<int> pauses;
    for (int call = 1; call <= total; ++call) pauses.push_back(call);
    if (wanted > 0 && wanted < total) {
      std::mt19937 random(26);
      std::shuffle(pauses.begin(), pauses.end(), random);
      pauses.resize(std::size_t(wanted));
    }
    int outcomes[3] = {};
    int repairs = 0;
    for (int pauseAt : pauses) {
      SCOPED_TRACE("killed before call " + std::to_string(pauseAt) + " of " + std::to_string(total));
      RestoreOriginal();
      ChildProcess child = ChildProcess::Start("RestructureRecipes", {Path, Password, std::to_string(pauseAt)});
      ASSERT_EQ(child.ReadLine(), "paused");
      child.Kill(SIGKILL);
      EXPECT_EQ(child.Wait(), 128 + SIGKILL);
      std::vector<std::string> sideTables;
      bool repaired = false;
      const Outcome outcome = ReadOutcome(sideTables, repaired);
      EXPECT_NE(outcome, Outcome::Neither);
      // A repair leaves no side table; a clean file may keep the one a kill during the
      // copy left (it holds no row anybody sees).
      if (repaired) {
        EXPECT_TRUE(sideTables.empty()) << sideTables.front();
      }
      ++outcomes[int(outcome)];
      repairs += repaired ? 1 : 0;
    }
    std::cout << "kills: " << outcomes[int(Outcome::Old)] << " old, " << outcomes[int(Outcome::New)] << " new, "
              << repairs << " repaired" << std::endl;
  }

  std::unique_ptr<TQDBLocalSession> Connection() const {
    return FileConnection(Path, Password.empty() ? FileSettings{} : Encrypted(Password));
  }

  std::string Password;
  std::string Original;
};

INSTANTIATE_TEST_SUITE_P(SmallPages, TableRestructureFaultTest, ::testing::Values(false, true),
                         [](const auto& Info) { return Info.param ? "Encrypted" : "Plain"; });

TEST_P(TableRestructureFaultTest, AFullDiskOrAnIOErrorAtAnyCallKeepsTheOldTableOrGivesTheNewOne) {
  int counts[FileFaults::kCallKinds] = {};
  {
    auto database = OpenBook(Path, Password);
    auto table = RecipesTable();
    ChangeLayout(*table);
    FileFaults clean;
    std::string log;
    ASSERT_TRUE(table->RestructureTable(log)) << log;
    for (Call call : kChangingCalls) counts[int(call)] = clean.Calls(call);
  }
  std::vector<std::string> sideTables;
  EXPECT_EQ(ReadOutcome(sideTables), Outcome::New);
  ASSERT_GT(counts[int(Call::PWrite)], 0);
  ASSERT_GT(counts[int(Call::FSync)] + counts[int(Call::FDataSync)], 0);
  for (Call call : kChangingCalls) {
    for (int failing = 1; failing <= counts[int(call)]; ++failing) {
      for (int error : {ENOSPC, EIO}) {
        SCOPED_TRACE("call kind " + std::to_string(int(call)) + " number " + std::to_string(failing) + " errno " +
                     std::to_string(error));
        RestoreOriginal();
        std::string message;
        {
          auto database = OpenBook(Path, Password);
          auto table = RecipesTable();
          ChangeLayout(*table);
          FileFaults faults;
          faults.FailFrom(call, error, failing, failing);
          try {
            table->RestructureTable();
          } catch (const plat::Exception& e) {
            message = e.Message();
          }
        }
        // A sync that fails after the replacing commit was written reports the error
        // with the new table in place: either whole table may stand.
        const Outcome outcome = ReadOutcome(sideTables);
        EXPECT_TRUE(outcome == Outcome::Old || outcome == Outcome::New);
        if (!message.empty()) {
          EXPECT_NE(message.find(plat::SysErrorMessage(error)), std::string::npos) << message;
          EXPECT_TRUE(sideTables.empty()) << sideTables.front();
        }
      }
    }
  }
}

TEST_P(TableRestructureFaultTest, AProcessKilledAtAnyCallLeavesTheOldTableOrTheNewOne) { KillBeforeEachCall(); }

// Many rows: the copy is one commit of hundreds of pages, journaled like any other.
class TableRestructureGroupedCopyTest : public TableRestructureFaultTest {
protected:
  int Rows() const override { return kGroupedCopyRows; }
};

INSTANTIATE_TEST_SUITE_P(SmallPages, TableRestructureGroupedCopyTest, ::testing::Values(false, true),
                         [](const auto& Info) { return Info.param ? "Encrypted" : "Plain"; });

TEST_P(TableRestructureGroupedCopyTest, AProcessKilledAtAnyCallOfTheGroupedCopyLeavesTheOldTableOrTheNewOne) {
  KillBeforeEachCall();
}

}  // namespace
}  // namespace qdb::test
