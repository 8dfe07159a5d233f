// Catalogue changes of a database file (rename, create, delete and replace a table,
// rename a field) with a full or failing disk from each write or sync of the change
// on: a change that raises leaves the catalogue as it was, one that returns leaves it
// changed, both in the open database and in the file opened again afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/engine/storage/disktables/DiskFixture.h"
#include "tests/engine/storage/disktables/FailingDisk.h"

namespace qdb::test {
namespace {

using Call = FileFaults::Call;

// Runs Change on the table object of Name, as the cursor layer does.
void OnTable(DiskFixture& f, const std::string& Name,
             const std::function<void(TQDBDiskTableData&, TestCursor&)>& Change) {
  TestCursor cursor(f.Session, Name);
  Change(static_cast<TQDBDiskTableData&>(*f.Database->FindOrCreateTableData(cursor)), cursor);
}

// The catalogue as one text: each stored table in alphabetical order with its fields
// and its number of rows.
std::string Catalogue(DiskFixture& f) {
  plat::TStringList list;
  f.Database->GetTablesList(list);
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < list.Count(); ++i) names.push_back(list[i]);
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names) {
    TestCursor& cursor = f.Open(f.Session, name);
    text += name + ":";
    for (std::int32_t i = 0; i < cursor.Table().FieldDefs().Count(); ++i)
      text += " " + cursor.Table().FieldDefs().GetFieldDef(i).Name();
    text += " (" + std::to_string(DiskFixture::Titles(cursor).size()) + " rows)\n";
    f.Cursors.clear();
  }
  return text;
}

const std::string kBefore = "Dishes: ID Title Photo (3 rows)\nMenus: ID Title Photo (0 rows)\n";

struct CatalogueChange {
  const char* Name;
  std::function<void(DiskFixture&)> Run;
  std::string After;
};

const CatalogueChange kCatalogueChanges[] = {
    {"rename a table",
     [](DiskFixture& f) {
       OnTable(f, "Menus", [](TQDBDiskTableData& t, TestCursor& c) { t.RenameTable("Lunches", &c); });
     },
     "Dishes: ID Title Photo (3 rows)\nLunches: ID Title Photo (0 rows)\n"},
    {"create a table", [](DiskFixture& f) { f.CreateDishes(f.Session, "Drinks"); },
     "Dishes: ID Title Photo (3 rows)\nDrinks: ID Title Photo (0 rows)\nMenus: ID Title Photo (0 rows)\n"},
    {"delete a table",
     [](DiskFixture& f) {
       OnTable(f, "Menus", [](TQDBDiskTableData& t, TestCursor& c) { t.DeleteTable(&c, false); });
     },
     "Dishes: ID Title Photo (3 rows)\n"},
    {"replace a table", [](DiskFixture& f) { ReplaceTable(*f.Database, f.Session, "Dishes", "Menus"); }, "Dishes: ID Title Photo (0 rows)\n"},
    {"rename a field",
     [](DiskFixture& f) {
       f.Open(f.Session, "Menus").RenameField("Title", "Name");
       f.Cursors.clear();
     },
     "Dishes: ID Title Photo (3 rows)\nMenus: ID Name Photo (0 rows)\n"},
};

void Prepare(DiskFixture& f) {
  f.Connect(f.Session);
  f.CreateDishes(f.Session);
  f.CreateDishes(f.Session, "Menus");
  TestCursor& dishes = f.Open(f.Session);
  for (const char* title : {"Pelmeni", "Borscht", "Kasha"}) ASSERT_TRUE(f.AddDish(dishes, title));
  f.Cursors.clear();
  ASSERT_EQ(Catalogue(f), kBefore);
}

class CatalogueFaultsTest : public ::testing::TestWithParam<std::tuple<Call, int>> {};

TEST_P(CatalogueFaultsTest, AFailedChangeLeavesTheCatalogueAsItWasAndAReturnedOneChangesIt) {
  const auto [call, error] = GetParam();
  for (const CatalogueChange& change : kCatalogueChanges)
    RunOnFailingDisk(
        call, error, change.Name, Prepare, change.Run, [](DiskFixture& f) { f.Cursors.clear(); },
        [&change](DiskFixture& f, bool Failed) {
          const std::string& expected = Failed ? kBefore : change.After;
          EXPECT_EQ(Catalogue(f), expected) << "the open database";
          f.Reopen();
          EXPECT_EQ(Catalogue(f), expected) << "the file opened again";
        });
}

INSTANTIATE_TEST_SUITE_P(WritesAndSyncs, CatalogueFaultsTest,
                         ::testing::Values(std::tuple{Call::PWrite, ENOSPC}, std::tuple{Call::PWrite, EIO},
                                           std::tuple{Call::FDataSync, EIO}));

}  // namespace
}  // namespace qdb::test
