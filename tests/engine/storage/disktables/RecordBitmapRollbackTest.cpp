// A filtered cursor's record bitmap after changes are thrown away: a rollback or a
// failed post reloads the table's stored change counter, and a later change can bring
// the counter back to the value the bitmap was built at, over different contents. The
// cursor must then show the table as it is, as a fresh cursor does.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/storage/disktables/DiskFixture.h"
#include "tests/support/FileFaults.h"

namespace qdb::test {
namespace {

constexpr int kCommittedPerKind = 30;
constexpr int kChangedRows = 8;  // rows each change adds or removes

std::string Title(char Kind, int Number) {
  char text[8];
  std::snprintf(text, sizeof text, "%c%03d", Kind, Number);
  return text;
}

enum class Change { AddKept, AddDropped, DeleteKept, DeleteDropped };

struct Case {
  const char* Name;
  Change InTransaction;
  Change Afterwards;
  bool ByTitle;  // the bitmap numbers positions in the title index, else record IDs
};

const Case kCases[] = {
    {"KeptAddedRolledBackThenDroppedAdded", Change::AddKept, Change::AddDropped, false},
    {"KeptDeletedRolledBackThenDroppedDeleted", Change::DeleteKept, Change::DeleteDropped, false},
    {"DroppedDeletedRolledBackThenKeptDeleted", Change::DeleteDropped, Change::DeleteKept, false},
    {"KeptAddedRolledBackThenDroppedAddedByTitle", Change::AddKept, Change::AddDropped, true},
    {"KeptDeletedRolledBackThenKeptAddedByTitle", Change::DeleteKept, Change::AddKept, true},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

class RecordBitmapRollback : public ::testing::Test, public DiskFixture {
protected:
  RecordBitmapRollback() {
    Connect(Session);
    CreateDishes(Session);
    Writer = &Open(Session);
    std::vector<std::string> titles;
    for (int i = 0; i < kCommittedPerKind; ++i) titles.insert(titles.end(), {Title('k', i), Title('d', i)});
    std::shuffle(titles.begin(), titles.end(), std::mt19937(4711));
    Session.StartTransaction();
    for (const std::string& title : titles) EXPECT_TRUE(AddDish(*Writer, title));
    Session.Commit(false);
    // The view of the filtered cursors: the kept dishes, titles beginning with 'k'.
    const std::int32_t titleAt = Writer->FFieldDefs.GetFieldDef(dTitle).MemoryOffset();
    KeptDishes =
        std::make_unique<TestExpression>([titleAt](const std::uint8_t* Record) { return Record[titleAt] == 'k'; });
  }

  void ShowKeptDishes(TestCursor& Cursor, bool ByTitle) {
    Cursor.FFilterExpression = KeptDishes.get();
    if (ByTitle) Cursor.SetIndexName("ByTitle");
  }

  // Each change adds or removes kChangedRows rows of one kind; added ones are numbered
  // past the committed ones, so that every title differs.
  void Apply(Change What) {
    for (int i = 0; i < kChangedRows; ++i) switch (What) {
        case Change::AddKept:
          ASSERT_TRUE(AddDish(*Writer, Title('k', 100 + FAdded++)));
          break;
        case Change::AddDropped:
          ASSERT_TRUE(AddDish(*Writer, Title('d', 100 + FAdded++)));
          break;
        case Change::DeleteKept:
          DeleteFirst(*Writer, 'k');
          break;
        case Change::DeleteDropped:
          DeleteFirst(*Writer, 'd');
          break;
      }
  }

  // Deletes the first row in physical order whose title begins with Kind.
  static void DeleteFirst(TestCursor& Cursor, char Kind) {
    Cursor.InternalFirst();
    do ASSERT_EQ(Cursor.GetRecordBuffer(grmNext), grrOK);
    while (GetText(Cursor, dTitle)[0] != Kind);
    Cursor.InternalDelete();
    ASSERT_EQ(Cursor.FErrorCode, 0);
  }

  // The filtered view as a cursor opened now shows it: its titles and its count.
  std::pair<std::vector<std::string>, std::int64_t> FreshView(bool ByTitle) {
    TestCursor fresh(Session, "Dishes");
    fresh.Open();
    ShowKeptDishes(fresh, ByTitle);
    return {Titles(fresh), fresh.GetRecordCount()};
  }
  static std::pair<std::vector<std::string>, std::int64_t> View(TestCursor& Cursor) {
    std::vector<std::string> titles = Titles(Cursor);
    return {titles, Cursor.GetRecordCount()};
  }

  TestCursor* Writer = nullptr;
  std::unique_ptr<TestExpression> KeptDishes;

private:
  int FAdded = 0;
};

class RecordBitmapAfterRollback : public RecordBitmapRollback, public ::testing::WithParamInterface<Case> {};

TEST_P(RecordBitmapAfterRollback, TheViewFollowsTheTableWhenTheCounterComesBack) {
  const Case& c = GetParam();
  TestCursor& reader = Open(Session);
  ShowKeptDishes(reader, c.ByTitle);
  Session.StartTransaction();
  Apply(c.InTransaction);
  // The bitmap is built for the changed contents.
  ASSERT_EQ(reader.GetRecordCount(), FreshView(c.ByTitle).second);
  ASSERT_TRUE(reader.Bitmap().Active());
  const std::int32_t builtAt = Table(reader).CurrentTableState();
  Session.Rollback();
  Apply(c.Afterwards);
  // The case shows the fault only when the counter is where the bitmap was built.
  ASSERT_EQ(Table(reader).CurrentTableState(), builtAt);

  EXPECT_EQ(View(reader), FreshView(c.ByTitle));
}

INSTANTIATE_TEST_SUITE_P(Rollbacks, RecordBitmapAfterRollback, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

// A delete through the filtered cursor whose commit fails is taken back by reloading the
// counter; the bitmap the delete had already changed must not outlive it.
TEST_F(RecordBitmapRollback, AFailedDeleteLeavesNoBitmapOfTheRowGone) {
  TestCursor& reader = Open(Session);
  ShowKeptDishes(reader, false);
  ASSERT_EQ(reader.GetRecordCount(), kCommittedPerKind);
  const std::int32_t before = Table(reader).CurrentTableState();
  reader.InternalFirst();
  ASSERT_EQ(reader.GetRecordBuffer(grmNext), grrOK);
  {
    FileFaults faults;
    faults.FailFrom(FileFaults::Call::PWrite, ENOSPC, 1, 100);
    EXPECT_THROW(reader.InternalDelete(), EQDBException);
  }
  ASSERT_EQ(Table(reader).CurrentTableState(), before);
  // Back at the value the delete stamped the bitmap with.
  ASSERT_TRUE(AddDish(*Writer, Title('d', 100)));
  ASSERT_EQ(Table(reader).CurrentTableState(), before + 1);

  EXPECT_EQ(View(reader), FreshView(false));
  EXPECT_EQ(View(reader).second, kCommittedPerKind);
}

}  // namespace
}  // namespace qdb::test
