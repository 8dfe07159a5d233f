// Repairs of damaged database files, in place and into a new file: what comes back of
// each damage, the log line of each problem, the ".bak" copy of the damaged file; and
// the tables an interrupted replacement left under side names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/components/cursor/QDBLocalCursor.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/storage/diskrecords/QDBDiskRecordManager.h"
#include "engine/storage/disktables/QDBDiskDatabaseData.h"
#include "engine/storage/disktables/QDBDiskTableData.h"
#include "engine/storage/file/QDBDiskPageHeader.h"
#include "engine/storage/file/QDBFileLayout.h"
#include "tests/engine/components/DatabaseFileFixture.h"
#include "tests/engine/components/sessioncomponents/SmallBook.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// Damages a small book of three tables by writing bytes straight into its file, repairs it and
// compares the tables with a text snapshot taken while the file was sound. The helpers look up a
// table's pages through a component of their own and then compute their place in the file, so a
// page must be looked up before the damage makes its table unopenable. The table-driven tests put
// the built bytes back before each case and remove the files a repair leaves, so that every case
// starts from the same layout.
constexpr std::int32_t kPageSize = 512;
const std::string kBackupLine = "The damaged database file is kept as '%s'.\r\n";
// The wiped index root is all zeros, so its type field reads as 0 where 12 is expected.
const std::string kIndexRebuilt =
    "Damaged table 'Notes' is rebuilt: 'Invalid page type. Possible data corruption. Expecting type 12, but found 0 - "
    "Native error: 20153'\r\n";
const std::string kMetadataSkipped =
    "Problem occured while copying table 'Pictures': 'Table file decompression error. Possible table corruption - "
    "Native error: 20189'\r\n";

// Where a table's parts lie in the file.
struct TablePages {
  std::int32_t Metadata = -1;
  std::int32_t RecordIndexRoot = -1;
};

class RepairDatabaseTest : public DatabaseFileTest {
protected:
  void SetUp() override {
    DatabaseFileTest::SetUp();
    BuildBook(Path);
    for (const std::string& name : BookTables()) Sound[name] = TableContent(Path, name);
  }

  // One table's rows and counter, or "unreadable".
  static std::string TableContent(const std::string& File, const std::string& Name) {
    // An engine error anywhere on the way gives one fixed word, so a table that is missing or
    // broken can be compared like a sound one.
    try {
      auto database = BookComponent(File, "", "Reader");
      database->Open();
      auto table = BookTable(Name, "Reader");
      // Rows are read in key order, so the text does not depend on where a repair has placed the
      // records.
      table->SetIndexName("idxID");
      table->Open();
      // The counter belongs to the compared text: a repair that brings all rows back but loses the
      // counter would otherwise pass. Of a body only the length is compared.
      std::string content = "counter " + std::to_string(table->LastAutoincValue("ID")) + "\n";
      for (table->First(); !table->Eof(); table->Next())
        content += table->FieldByName("ID")->AsString() + "|" + table->FieldByName("Name")->AsString() + "|" +
                   std::to_string(table->FieldByName("Body")->AsString().size()) + "\n";
      return content;
    } catch (const plat::Exception&) {
      return "unreadable";
    }
  }

  static std::vector<std::string> TableNames(const std::string& File) {
    auto database = BookComponent(File, "", "Lister");
    database->Open();
    plat::TStringList names;
    database->GetTablesList(names);
    std::vector<std::string> result;
    for (int i = 0; i < names.Count(); ++i) result.push_back(names[i]);
    std::sort(result.begin(), result.end());
    return result;
  }

  // Needs a table that still opens, since the index root is taken from the open table's record
  // manager; the metadata page comes from the table list.
  TablePages PagesOf(const std::string& Name) const {
    auto database = BookComponent(Path, "", "Probe");
    database->Open();
    TablePages pages;
    std::int32_t id = 0, mostUpdated = 0, locks = 0;
    dynamic_cast<TQDBDiskDatabaseData&>(*database->Handle()->DatabaseData())
        .FindTableInList(Name, id, pages.Metadata, mostUpdated, locks);
    auto table = BookTable(Name, "Probe");
    table->Open();
    pages.RecordIndexRoot = dynamic_cast<TQDBDiskTableData&>(*table->Handle()->GetTableData())
                                .DiskRecordManager()
                                .RecordPageIndex()
                                .RootPageNo();
    return pages;
  }

  // Fills the page from From to its end, so the byte count is the page size less From: 512 bytes
  // for 0. Page 3 begins 1536 bytes behind the first page's offset. kPageSize must be the size the
  // book was built with, or the damage lands in other pages.
  void OverwritePage(std::int32_t PageNo, std::int32_t From, char Byte) const {
    const std::string bytes(std::size_t(kPageSize - From), Byte);
    // Opened for reading and writing, as opening for writing alone would empty the file.
    std::fstream file(Path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(kDefaultOffsetToFirstPage + std::int64_t(PageNo) * kPageSize + From);
    file.write(bytes.data(), std::streamsize(bytes.size()));
  }
  // The record page index's root page wiped out.
  void BreakRecordIndex(const std::string& Name) const { OverwritePage(PagesOf(Name).RecordIndexRoot, 0, '\0'); }
  // The compressed definition garbled behind its page header.
  void GarbleMetadata(const std::string& Name) const {
    // The first 16 bytes behind the header stay as they are, and the filler runs from there to the
    // end of the page.
    OverwritePage(PagesOf(Name).Metadata, kDiskPageHeaderSize + 16, char(0xA5));
  }

  // The first page of the file with that type.
  std::int32_t FirstPageOfType(std::uint16_t Type) const {
    const std::string bytes = FileBytes(Path);
    for (std::int32_t page = 0;; ++page) {
      const std::size_t at = std::size_t(kDefaultOffsetToFirstPage) + std::size_t(page) * kPageSize + kPageTypeOffset;
      // Stops where the two bytes of the type no longer fit in the file, so a cut last page is not
      // read past its end.
      if (at + 2 > bytes.size()) return -1;
      // The low byte comes first: 0x0A 0x00 gives 10. The casts to unsigned keep a byte above 0x7F
      // from being sign-extended into the high bits.
      if (std::uint16_t(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8) == Type) return page;
    }
  }

  // The tests compare the whole directory, so a temporary file or journal left by a repair makes
  // them fail too.
  std::vector<std::string> Files() const {
    std::vector<std::string> names = Dir.Entries();
    std::sort(names.begin(), names.end());
    return names;
  }

  std::map<std::string, std::string> Sound;
};

TEST_F(RepairDatabaseTest, EachDamagedTableComesBackAsFarAsItCanBeRead) {
  struct Case {
    const char* Name;
    std::function<void()> Damage;
    // Per table, whether it comes back whole (else it is left out).
    std::map<std::string, bool> Whole;
    std::string Log;
  };
  const std::vector<Case> cases = {
      {"a broken record page index",
       [&] { BreakRecordIndex("Notes"); },
       {{"Recipes", true}, {"Notes", true}, {"Pictures", true}},
       kIndexRebuilt},
      {"unreadable metadata",
       [&] { GarbleMetadata("Pictures"); },
       {{"Recipes", true}, {"Notes", true}, {"Pictures", false}},
       kMetadataSkipped},
      {"both",
       [&] {
         // PagesOf opens the table it looks up, so each is damaged only after its own lookup; the
         // broken Notes does not keep Pictures from opening.
         BreakRecordIndex("Notes");
         GarbleMetadata("Pictures");
       },
       {{"Recipes", true}, {"Notes", true}, {"Pictures", false}},
       kIndexRebuilt + kMetadataSkipped},
  };
  const std::string built = FileBytes(Path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The in-place repair of the case before has replaced the file, so each case starts again from
    // the same bytes.
    WriteFileBytes(Path, built);
    c.Damage();
    const std::string damaged = FileBytes(Path);

    // Into a new file: the damaged one stays as it was, byte for byte.
    const std::string target = Dir.File("Repaired.lrx");
    std::string log;
    auto book = BookComponent(Path);
    EXPECT_TRUE(book->RepairDatabase(target, log));
    EXPECT_EQ(log, c.Log);
    EXPECT_EQ(FileBytes(Path), damaged);
    for (const auto& [table, whole] : c.Whole) {
      EXPECT_EQ(TableContent(target, table), whole ? Sound[table] : "unreadable") << table;
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"Book.lrx", "Repaired.lrx"}));
    std::filesystem::remove(target);

    // In place: the damaged file kept as ".bak", named in the log's last line and in
    // the report, which names the tables left out.
    const TQDBRepairReport report = book->RepairDatabaseWithReport();
    EXPECT_EQ(report.Log, c.Log + plat::Format(kBackupLine.c_str(), {Path + ".bak"}));
    EXPECT_EQ(report.KeptFileName, Path + ".bak");
    std::vector<std::string> leftOut;
    for (const auto& [table, whole] : c.Whole)
      if (!whole) leftOut.push_back(table);
    EXPECT_EQ(report.TablesLost, leftOut);
    // A table left out as a whole is reported in TablesLost and not here, and a broken record
    // index costs no row.
    EXPECT_TRUE(report.Losses.empty());
    for (const auto& [table, whole] : c.Whole) {
      EXPECT_EQ(TableContent(Path, table), whole ? Sound[table] : "unreadable") << table;
    }
    EXPECT_EQ(FileBytes(Path + ".bak"), damaged);
    EXPECT_EQ(Files(), (std::vector<std::string>{"Book.lrx", "Book.lrx.bak"}));
    std::filesystem::remove(Path + ".bak");
  }
}

// A table list of which no page reads (each of its two pages of another type) names no
// table that a repair could keep: the repair fails with the list's error and leaves
// the file as it was, rather than make an empty book of it.
TEST_F(RepairDatabaseTest, AnUnreadableTableListFailsTheRepairAndLeavesTheFile) {
  const std::uint16_t wrongType = ptTableRecord;
  // Each round changes the type of the first list page still found, so the second round hits the
  // other page. The stream closes at the end of the round, which brings its bytes to the file
  // before the next search reads it.
  for (int listPage = 0; listPage < 2; ++listPage) {
    const std::int32_t list = FirstPageOfType(ptTableList);
    ASSERT_GE(list, 0);
    std::fstream file(Path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(kDefaultOffsetToFirstPage + std::int64_t(list) * kPageSize + kPageTypeOffset);
    file.write(reinterpret_cast<const char*>(&wrongType), sizeof wrongType);
  }
  ASSERT_LT(FirstPageOfType(ptTableList), 0);
  const std::string damaged = FileBytes(Path);
  const char* message = "Invalid page type. Possible data corruption. Expecting type 6, but found 10 - Native error: 20153";
  auto book = BookComponent(Path);
  EXPECT_QDB_ERROR(book->RepairDatabase(), 20153, message);
  EXPECT_EQ(FileBytes(Path), damaged);
  std::string log;
  EXPECT_QDB_ERROR(book->RepairDatabase(Dir.File("Repaired.lrx"), log), 20153, message);
  EXPECT_EQ(FileBytes(Path), damaged);
  // Neither a ".bak" copy nor a half-made target is left by the two failed repairs.
  EXPECT_EQ(Files(), std::vector<std::string>{"Book.lrx"});
}

TEST_F(RepairDatabaseTest, TablesLeftBesideATableByAnUnfinishedReplacementAreSettled) {
  struct Case {
    const char* Name;
    // Leaves a side table of Recipes (its name returned) in the open book.
    std::function<std::string(TQDBTable& Recipes)> Arrange;
    // The log with "%s" for the side table's name.
    const char* Log;
  };
  const auto copyAside = [](TQDBTable& Recipes, const std::string& Prefix) {
    const std::string side = TQDBLocalCursor::SideTableName(Prefix, "Recipes");
    Recipes.CopyTable(side, "", "");
    return side;
  };
  const char* restored = "Table 'Recipes' is restored from '%s', left complete by an unfinished replacement\r\n";
  const char* dropped = "Table '%s', left by an unfinished replacement of table 'Recipes', is dropped\r\n";
  const auto renameAside = [](TQDBTable& Recipes, const std::string& Prefix) {
    const std::string side = TQDBLocalCursor::SideTableName(Prefix, "Recipes");
    Recipes.RenameTable(side);
    return side;
  };
  const std::vector<Case> cases = {
      {"the new table without the table", [&](TQDBTable& Recipes) { return renameAside(Recipes, "NEW_"); }, restored},
      {"the old table without the table", [&](TQDBTable& Recipes) { return renameAside(Recipes, "OLD_"); }, restored},
      {"a complete new table beside the table left empty by the cut-off commit",
       [&](TQDBTable& Recipes) {
         const std::string side = copyAside(Recipes, "NEW_");
         // With Recipes emptied, the rows exist in the copy alone, so the repair must take them
         // from there.
         Recipes.EmptyTable();
         return side;
       },
       restored},
      {"a new table whose last batch was cut off beside the sound table",
       [&](TQDBTable& Recipes) { return copyAside(Recipes, "NEW_"); }, dropped},
      {"a new table still being filled beside the sound table",
       [&](TQDBTable& Recipes) {
         const std::string side = copyAside(Recipes, "NEW_");
         auto partial = BookTable(side);
         partial->Open();
         partial->Last();
         // One row fewer than Recipes: had the repair taken this copy, the comparison with Sound
         // would show it.
         partial->Delete();
         return side;
       },
       dropped},
      {"the old table beside the new one in its place",
       [&](TQDBTable& Recipes) { return copyAside(Recipes, "OLD_"); }, dropped},
  };
  const std::string built = FileBytes(Path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFileBytes(Path, built);
    std::string side;
    {
      // The block ends the component and its table before the repair opens the same file with a
      // component of its own.
      auto book = BookComponent(Path);
      book->Open();
      auto recipes = BookTable("Recipes");
      side = c.Arrange(*recipes);
    }
    auto book = BookComponent(Path);
    // No byte was damaged, yet settling a side table counts as a repair, so the former file is
    // kept and the backup line follows.
    EXPECT_EQ(book->RepairDatabase(),
              plat::Format(c.Log, {side}) + plat::Format(kBackupLine.c_str(), {Path + ".bak"}));
    EXPECT_EQ(TableNames(Path), (std::vector<std::string>{"Notes", "Pictures", "Recipes"}));
    for (const std::string& table : BookTables()) {
      EXPECT_EQ(TableContent(Path, table), Sound[table]) << table;
    }
    std::filesystem::remove(Path + ".bak");
  }
}

}  // namespace
}  // namespace qdb::test
