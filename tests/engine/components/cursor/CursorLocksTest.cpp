// The local cursor's table and record locks between two connections of one process on
// one database file, opened single-user, exclusively and multi-user: what another
// connection's edit or transaction refuses (-12, -13) after how many pauses, that the
// refused change goes through once the holder is done, that no update is lost, and
// that no lock outlives the change that took it.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/engine/components/DatabaseFileFixture.h"
#include "tests/engine/components/cursor/TallyTable.h"
#include "tests/support/ManualClock.h"

namespace qdb::test {
namespace {

struct OpenKind {
  const char* Name;
  bool Exclusive;
  bool MultiUser;
};

class CursorLocksTest : public DatabaseFileTest, public ::testing::WithParamInterface<OpenKind> {
protected:
  void SetUp() override {
    DatabaseFileTest::SetUp();
    Prepare(Path);
  }
  void TearDown() override {
    Drop();
    DatabaseFileTest::TearDown();
  }
  // Two connections to a new file at FilePath with records 1, 2 and 3, each with an
  // open cursor on them.
  void Prepare(const std::string& FilePath) {
    Drop();
    CreateFile(FilePath);
    Mine = ConnectAs(FilePath, "Book");
    Theirs = ConnectAs(FilePath, "Second");
    CreateTallies(*Mine);
    MyTallies = std::make_unique<CursorTable>(*Mine, "Tallies");
    TheirTallies = std::make_unique<CursorTable>(*Theirs, "Tallies");
    MyTallies->UseIndex("idxID");
    TheirTallies->UseIndex("idxID");
  }
  void Drop() {
    MyTallies.reset();
    TheirTallies.reset();
    Mine.reset();
    Theirs.reset();
  }
  // On an exclusive open the first connection opens the file exclusively and the
  // second joins it.
  static std::unique_ptr<TQDBLocalSession> ConnectAs(const std::string& FilePath, const std::string& Name) {
    FileSettings settings = Alias(Name);
    settings.Exclusive = GetParam().Exclusive && Name == "Book";
    auto session = FileConnection(FilePath, settings);
    session->MultiUser = GetParam().MultiUser;
    session->SetConnected(true);
    return session;
  }
  static void Seek(CursorTable& Table, std::int64_t ID) { ASSERT_TRUE(Table.SeekKey({ID})); }

  std::unique_ptr<TQDBLocalSession> Mine, Theirs;
  std::unique_ptr<CursorTable> MyTallies, TheirTallies;
};

INSTANTIATE_TEST_SUITE_P(Opens, CursorLocksTest,
                         ::testing::Values(OpenKind{"SingleUser", false, false}, OpenKind{"Exclusive", true, false},
                                           OpenKind{"MultiUser", false, true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

using Step = std::function<std::int32_t(CursorTable&)>;

// What my connection holds, and how it lets go.
struct Holder {
  const char* Name;
  std::function<void(TQDBLocalSession&, CursorTable&)> Take;
  std::function<void(TQDBLocalSession&, CursorTable&)> Release;
};

// What the other connection then tries.
struct Attempt {
  const char* Name;
  Step Run;
};

TEST_P(CursorLocksTest, AChangeRefusedForAnotherConnectionsLockWaitsItsTriesAndGoesThroughAfterwards) {
  const Holder editing{"editing record 1",
                       [](TQDBLocalSession&, CursorTable& Table) {
                         Seek(Table, 1);
                         ASSERT_EQ(Table.StartEdit(), 0);
                       },
                       [](TQDBLocalSession&, CursorTable& Table) { Table.CancelEdit(); }};
  const Holder transaction{"record 2 changed in a transaction",
                           [](TQDBLocalSession& Session, CursorTable& Table) {
                             Session.StartTransaction();
                             Seek(Table, 2);
                             ASSERT_EQ(Table.Edit({{tcHits, std::int64_t{7}}}), 0);
                           },
                           [](TQDBLocalSession& Session, CursorTable&) { Session.Commit(true); }};
  const Attempt editRecord1{"edit record 1", [](CursorTable& Table) {
                              Seek(Table, 1);
                              return Table.Edit({{tcHits, std::int64_t{5}}});
                            }};
  const Attempt editRecord3{"edit record 3", [](CursorTable& Table) {
                              Seek(Table, 3);
                              return Table.Edit({{tcHits, std::int64_t{5}}});
                            }};
  const Attempt insert{"insert", [](CursorTable& Table) { return Table.Append({std::int64_t{9}, "new", 0}); }};
  const Attempt deleteRecord1{"delete record 1", [](CursorTable& Table) {
                                Seek(Table, 1);
                                return Table.Delete();
                              }};
  struct Case {
    const Holder& Held;
    const Attempt& Tried;
    std::int32_t Code;
    int Pauses;  // each 100 ms, or 40 ms for a post
  };
  const Case cases[] = {
      {editing, editRecord1, -12, 14},     {editing, deleteRecord1, -12, 14}, {editing, editRecord3, 0, 0},
      {editing, insert, 0, 0},             {transaction, editRecord1, -13, 899}, {transaction, editRecord3, -13, 899},
      {transaction, insert, -13, 2249},    {transaction, deleteRecord1, -13, 899},
  };
  int fileNo = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Held.Name) + " / " + c.Tried.Name);
    Prepare(Dir.File("Case" + std::to_string(++fileNo) + ".lrx"));
    c.Held.Take(*Mine, *MyTallies);
    {
      ManualClock clock;
      EXPECT_EQ(c.Tried.Run(*TheirTallies), c.Code);
      EXPECT_EQ(clock.Sleeps, c.Pauses);
    }
    EXPECT_EQ(ChangeLocks(*Theirs), std::vector<TQDBLockType>{}) << "a refused change keeps no lock";
    c.Held.Release(*Mine, *MyTallies);
    EXPECT_EQ(ChangeLocks(*Mine), std::vector<TQDBLockType>{});
    if (c.Code != 0) {
      ManualClock clock;
      EXPECT_EQ(c.Tried.Run(*TheirTallies), 0);
      EXPECT_EQ(clock.Sleeps, 0);
    }
    EXPECT_EQ(ChangeLocks(*Theirs), std::vector<TQDBLockType>{});
  }
}

TEST_P(CursorLocksTest, TwoConnectionsCountingOnOneRecordLoseNoUpdate) {
  ManualClock clock;
  Seek(*TheirTallies, 1);  // their view of the record, before my change
  Mine->StartTransaction();
  Seek(*MyTallies, 1);
  ASSERT_EQ(MyTallies->Edit({{tcHits, Hits(*MyTallies, 1) + 1}}), 0);
  EXPECT_EQ(TheirTallies->Edit({{tcHits, std::int64_t{1}}}), -13) << "the table is locked until my commit";
  Mine->Commit(true);
  EXPECT_EQ(TheirTallies->Edit({{tcHits, std::int64_t{1}}}), -4) << "the record they show is no longer stored";
  ASSERT_EQ(TheirTallies->Edit({{tcHits, Hits(*TheirTallies, 1) + 1}}), 0);
  EXPECT_EQ(Hits(*MyTallies, 1), 2);
  EXPECT_EQ(Hits(*TheirTallies, 1), 2);
}

TEST_P(CursorLocksTest, APostAConstraintRefusesKeepsTheEditsLocksUntilItIsFixed) {
  ManualClock clock;
  Seek(*MyTallies, 1);
  ASSERT_EQ(MyTallies->StartEdit(), 0);
  // A null name is refused; the edit stays, locks and all.
  EXPECT_EQ(MyTallies->Post({{tcName, std::monostate{}}}), -8);
  Seek(*TheirTallies, 1);
  EXPECT_EQ(TheirTallies->Edit({{tcHits, std::int64_t{3}}}), -12);
  EXPECT_EQ(MyTallies->Post({{tcName, std::string("fixed")}, {tcHits, std::int64_t{4}}}), 0);
  EXPECT_EQ(ChangeLocks(*Mine), std::vector<TQDBLockType>{});
  Seek(*TheirTallies, 1);
  EXPECT_EQ(TheirTallies->Edit({{tcHits, std::int64_t{5}}}), 0);
  EXPECT_EQ(Hits(*MyTallies, 1), 5);
}

}  // namespace
}  // namespace qdb::test
