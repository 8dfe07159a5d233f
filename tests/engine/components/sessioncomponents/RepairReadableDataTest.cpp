// A repair carries over every record and BLOB value that can still be read: a table with
// an unreadable record page or BLOB page, or a file cut in the middle of its pages, comes
// back without only what those pages held, and the log counts what was lost per table.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/disktables/QDBDiskDatabaseData.h"
#include "engine/storage/file/QDBDiskPageHeader.h"
#include "engine/storage/file/QDBFileLayout.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "platform/rtl/Format.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/KillAtDataSync.h"
#include "tests/engine/components/DatabaseFileFixture.h"
#include "tests/engine/components/sessioncomponents/SmallBook.h"

namespace qdb::test {
namespace {

constexpr std::int32_t kSmallPageSize = 512;
constexpr int kBookRows = 30;
const char* const kLossLine = "Table '%s': %d records and %d BLOB values could not be read\r\n";

// One row as the test compares it: its name and body length ("?" when the body cannot
// be read), and the page the record lies on.
struct KeptRow {
  std::string Text;
  std::int32_t Page = -1;
};
using RowsByKey = std::map<std::int64_t, KeptRow>;

std::int64_t PageOffset(std::int32_t Page) { return kDefaultOffsetToFirstPage + std::int64_t(Page) * kSmallPageSize; }

class RepairReadableDataTest : public DatabaseFileTest {
protected:
  void Build(const std::string& Password, int Rows = kBookRows) {
    FPassword = Password;
    BuildBook(Path, {Password, kSmallPageSize}, Rows);
    for (const std::string& name : BookTables()) Sound[name] = ReadRows(Path, name);
  }

  // Every row of the table in key order; empty when the table cannot be opened.
  RowsByKey ReadRows(const std::string& File, const std::string& Name) const {
    RowsByKey rows;
    auto database = BookComponent(File, FPassword, "Reader");
    database->Open();
    if (!database->TableExists(Name)) return rows;
    auto table = BookTable(Name, "Reader");
    table->SetIndexName("idxID");
    table->Open();
    for (table->First(); !table->Eof(); table->Next()) {
      std::string body;
      try {
        body = std::to_string(table->FieldByName("Body")->AsString().size());
      } catch (const plat::Exception&) {
        body = "?";
      }
      const plat::TBookmark bookmark = table->GetBookmark();
      rows[table->FieldByName("ID")->AsInteger()] = {table->FieldByName("Name")->AsString() + "|" + body,
                                                     GetLittleEndian<std::int32_t>(bookmark.data())};
    }
    return rows;
  }

  // The table's ID and the first pages of its files as the table list names them (the
  // pages of the locks list and the most-updated file name no owner).
  struct TableFiles {
    std::int32_t ID = 0, Metadata = 0, MostUpdated = 0, Locks = 0;
  };
  TableFiles FilesOf(const std::string& Name) const {
    auto database = BookComponent(Path, FPassword, "Probe");
    database->Open();
    TableFiles files;
    dynamic_cast<TQDBDiskDatabaseData&>(*database->Handle()->DatabaseData())
        .FindTableInList(Name, files.ID, files.Metadata, files.MostUpdated, files.Locks);
    return files;
  }
  std::int32_t TableID(const std::string& Name) const { return FilesOf(Name).ID; }

  // The pages of the file of that type, in file order, those of one owner when given
  // (BLOB pages name none).
  std::vector<std::int32_t> PagesOf(std::uint16_t Type, const std::string& Owner = "") const {
    const std::int32_t owner = Owner.empty() ? -1 : TableID(Owner);
    const std::string bytes = FileBytes(Path);
    std::vector<std::int32_t> pages;
    for (std::int32_t page = 0; PageOffset(page + 1) <= std::int64_t(bytes.size()); ++page) {
      const auto* header = reinterpret_cast<const std::uint8_t*>(bytes.data() + PageOffset(page));
      if (GetPageType(header) == Type && (owner < 0 || GetPageObjectID(header) == owner)) pages.push_back(page);
    }
    return pages;
  }

  // A plain page is damaged in its header (a plain page has no checksum over its data);
  // an encrypted one by one bit of its data, which its checksum finds. Returns the
  // error the page then reads with.
  std::string DamagePage(std::int32_t Page) const {
    std::string bytes = FileBytes(Path);
    if (FPassword.empty()) {
      bytes[std::size_t(PageOffset(Page) + kPageTypeOffset)] = char(0xFF);
      bytes[std::size_t(PageOffset(Page) + kPageTypeOffset + 1)] = char(0xFF);
    } else {
      bytes[std::size_t(PageOffset(Page) + kDiskPageHeaderSize + 7)] ^= 0x10;
    }
    WriteFileBytes(Path, bytes);
    return FPassword.empty()
               ? plat::Format("Invalid page type. Possible data corruption. Expecting type %d, but found %d - Native "
                              "error: 20153",
                              {int(ptTableRecord), 0xFFFF})
               : plat::Format("Decrypt page error. Check CRC failed. PageNo: %d - Native error: 30446", {Page});
  }

  // Zeroes the page and answers the file's bytes afterwards.
  std::string ZeroPage(std::int32_t Page) const {
    std::string bytes = FileBytes(Path);
    bytes.replace(std::size_t(PageOffset(Page)), kSmallPageSize, std::string(kSmallPageSize, '\0'));
    WriteFileBytes(Path, bytes);
    return bytes;
  }

  std::string Repair() const {
    auto book = BookComponent(Path, FPassword);
    return book->RepairDatabase();
  }

  // After the file was cut at CutPage: the repair keeps every row before the cut, and
  // its log counts, per table, exactly what did not come back.
  void ExpectRepairKeepsPagesBefore(std::int32_t CutPage) {
    const std::string log = Repair();
    int tablesWithLosses = 0, rowsBack = 0;
    for (const std::string& name : BookTables()) {
      SCOPED_TRACE(name);
      const RowsByKey repaired = ReadRows(Path, name);
      if (repaired.empty()) {
        EXPECT_NE(log.find("Problem occured while copying table '" + name + "'"), std::string::npos) << log;
        for (const auto& [id, row] : Sound[name]) EXPECT_GE(row.Page, CutPage) << id;
        continue;
      }
      int lostRecords = 0, lostValues = 0;
      for (const auto& [id, row] : Sound[name]) {
        const auto back = repaired.find(id);
        EXPECT_EQ(back != repaired.end(), row.Page < CutPage) << id;
        if (back == repaired.end()) {
          ++lostRecords;
          continue;
        }
        ++rowsBack;
        if (back->second.Text == row.Text) continue;
        EXPECT_EQ(back->second.Text, row.Text.substr(0, row.Text.find('|')) + "|0") << id;
        ++lostValues;
      }
      if (lostRecords + lostValues == 0) {
        EXPECT_EQ(log.find("Table '" + name + "':"), std::string::npos) << log;
        continue;
      }
      ++tablesWithLosses;
      EXPECT_NE(log.find(plat::Format(kLossLine, {name, lostRecords, lostValues})), std::string::npos) << log;
    }
    EXPECT_GT(tablesWithLosses, 0);
    EXPECT_GT(rowsBack, 0);
    EXPECT_TRUE(std::filesystem::exists(Path + ".bak"));
  }

  std::string FPassword;
  std::map<std::string, RowsByKey> Sound;
};

class RepairReadableDataEachFile : public RepairReadableDataTest,
                                   public ::testing::WithParamInterface<const char*> {};

TEST_P(RepairReadableDataEachFile, AnUnreadableRecordPageAndBLOBPageLoseOnlyWhatTheyHeld) {
  Build(GetParam());
  // A record page of Recipes in the middle of its rows, and a BLOB page written while
  // Notes was filled (after its first record page, before the first of Pictures).
  const std::vector<std::int32_t> recordPages = PagesOf(ptTableRecord, "Recipes");
  ASSERT_GE(recordPages.size(), 3u);
  const std::int32_t notesStart = PagesOf(ptTableRecord, "Notes").front();
  const std::int32_t picturesStart = PagesOf(ptTableRecord, "Pictures").front();
  std::int32_t blobPage = -1;
  for (std::int32_t page : PagesOf(ptTableBlob))
    if (blobPage < 0 && page > notesStart && page < picturesStart) blobPage = page;
  ASSERT_GE(blobPage, 0);
  const std::int32_t recordPage = recordPages[1];
  const std::string recordError = DamagePage(recordPage);
  DamagePage(blobPage);

  // What the damaged file still reads: the Notes bodies that now fail are the ones lost.
  const RowsByKey damagedNotes = ReadRows(Path, "Notes");
  RowsByKey expectedRecipes;
  for (const auto& [id, row] : Sound["Recipes"])
    if (row.Page != recordPage) expectedRecipes[id] = row;
  RowsByKey expectedNotes = damagedNotes;
  int lostValues = 0;
  for (auto& [id, row] : expectedNotes) {
    if (row.Text.back() != '?') continue;
    row.Text.back() = '0';  // comes back Null
    ++lostValues;
  }
  const int lostRecords = int(Sound["Recipes"].size() - expectedRecipes.size());
  ASSERT_GT(lostRecords, 0);
  ASSERT_GT(lostValues, 0);
  ASSERT_FALSE(expectedRecipes.empty());

  const TQDBRepairReport report = BookComponent(Path, FPassword)->RepairDatabaseWithReport();
  const std::string& log = report.Log;
  EXPECT_NE(log.find("Damaged table 'Recipes' is rebuilt: '" + recordError + "'\r\n"), std::string::npos) << log;
  // The report hands back the same counts, and the name of the kept file.
  EXPECT_EQ(report.LossesOf("Recipes").Records, lostRecords);
  EXPECT_EQ(report.LossesOf("Recipes").BLOBValues, 0);
  EXPECT_EQ(report.LossesOf("Notes").Records, 0);
  EXPECT_EQ(report.LossesOf("Notes").BLOBValues, lostValues);
  EXPECT_EQ(report.Losses.count("Pictures"), 0u);
  EXPECT_EQ(report.KeptFileName, Path + ".bak");
  EXPECT_NE(log.find(plat::Format(kLossLine, {"Recipes", lostRecords, 0})), std::string::npos) << log;
  EXPECT_NE(log.find(plat::Format(kLossLine, {"Notes", 0, lostValues})), std::string::npos) << log;
  EXPECT_EQ(log.find("Table 'Pictures'"), std::string::npos) << log;

  const auto text = [](const RowsByKey& rows) {
    std::string all;
    for (const auto& [id, row] : rows) all += std::to_string(id) + "|" + row.Text + "\n";
    return all;
  };
  EXPECT_EQ(text(ReadRows(Path, "Recipes")), text(expectedRecipes));
  EXPECT_EQ(text(ReadRows(Path, "Notes")), text(expectedNotes));
  EXPECT_EQ(text(ReadRows(Path, "Pictures")), text(Sound["Pictures"]));
  // The key counter goes on above every key the table gave, lost rows' too.
  auto book = BookComponent(Path, FPassword, "Counter");
  book->Open();
  auto recipes = BookTable("Recipes", "Counter");
  recipes->Open();
  EXPECT_EQ(recipes->LastAutoincValue("ID"), kBookRows);
}

// A page that holds no rows (the table's locks list, its most-updated counters, a node
// of one of its indexes, the file's list of sessions, its directory of system files,
// its first free-space map) unreadable: every row of every table comes back whole.
// What the repair rebuilds it says first in its log (so the damaged file is kept): the
// locks list and the counters, the list of sessions made anew, the directory found
// from the pages' headers, the maps written anew from them. The copy builds every
// index anew and never reads the old nodes, so that one goes unnoticed and nothing is
// kept. No table's records were found by a scan here: none is uncertain.
TEST_P(RepairReadableDataEachFile, AnUnreadablePageWithoutRowsLosesNoRow) {
  struct Case {
    const char* Name;
    std::function<std::int32_t()> Page;
    const char* LogStart;
  };
  const Case cases[] = {
      {"locks list", [&] { return FilesOf("Notes").Locks; }, "Damaged table 'Notes' is rebuilt: '"},
      {"most-updated", [&] { return FilesOf("Notes").MostUpdated; }, "Damaged table 'Notes' is rebuilt: '"},
      // Index pages name no owner: one written while Notes was filled.
      {"index",
       [&] {
         const std::int32_t notesStart = PagesOf(ptTableRecord, "Notes").front();
         const std::int32_t picturesStart = PagesOf(ptTableRecord, "Pictures").front();
         for (std::int32_t page : PagesOf(ptTableIndex))
           if (page > notesStart && page < picturesStart) return page;
         return -1;
       },
       ""},
      {"session list", [&] { return PagesOf(ptActiveSessionList).front(); },
       "The list of sessions could not be read and is made anew\r\n"},
      {"directory", [&] { return PagesOf(ptFileSystemDirectory).front(); },
       "The system directory could not be read and is rebuilt from the page headers\r\n"},
      {"first EAM page", [] { return kFirstEAMPageNo; },
       "The free-space maps could not be read and are rebuilt from the page headers\r\n"},
      {"first PFS page", [] { return 0; },
       "The free-space maps could not be read and are rebuilt from the page headers\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Build(GetParam());
    std::filesystem::remove(Path + ".bak");
    const std::int32_t page = c.Page();
    ASSERT_GE(page, 0);
    const std::string damaged = ZeroPage(page);
    const bool noticed = *c.LogStart != '\0';

    const TQDBRepairReport report = BookComponent(Path, FPassword)->RepairDatabaseWithReport();
    if (noticed)
      EXPECT_EQ(report.Log.rfind(c.LogStart, 0), 0u) << report.Log;
    else
      EXPECT_EQ(report.Log, "");
    EXPECT_EQ(report.Log.find("uncertain"), std::string::npos) << report.Log;
    EXPECT_TRUE(report.Losses.empty()) << report.Log;
    EXPECT_TRUE(report.TablesLost.empty()) << report.Log;
    EXPECT_EQ(report.KeptFileName, noticed ? Path + ".bak" : "");
    EXPECT_EQ(std::filesystem::exists(Path + ".bak"), noticed);
    // The kept file is the damaged one as it was.
    if (noticed) EXPECT_EQ(FileBytes(Path + ".bak"), damaged);
    for (const std::string& name : BookTables()) {
      SCOPED_TRACE(name);
      const RowsByKey repaired = ReadRows(Path, name);
      ASSERT_EQ(repaired.size(), Sound[name].size());
      for (const auto& [id, row] : Sound[name]) EXPECT_EQ(repaired.at(id).Text, row.Text) << id;
    }
  }
}

// A page of the table list unreadable: the list is written anew with every table whose
// item lay whole on the pages that still read, each of those tables comes back whole,
// and the log counts the tables found of those the list held (the names of the others
// lay on the lost page). The list of the three tables takes two pages: the first holds
// the list's size, Recipes and the start of Notes, the second the rest of Notes and
// Pictures.
TEST_P(RepairReadableDataEachFile, AnUnreadableTableListPageLosesOnlyTheTablesItNamed) {
  struct Case {
    int ListPage;
    std::vector<std::string> Kept;
    const char* Line;
  };
  const Case cases[] = {
      {0, {"Pictures"},
       "The table list could not be read and is rebuilt from its readable pages: 1 tables found ('Pictures')\r\n"},
      {1, {"Recipes"},
       "The table list could not be read and is rebuilt from its readable pages: 1 of its 3 tables found "
       "('Recipes')\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ListPage);
    Build(GetParam());
    std::filesystem::remove(Path + ".bak");
    const std::vector<std::int32_t> listPages = PagesOf(ptTableList);
    ASSERT_EQ(listPages.size(), 2u);
    const std::string damaged = ZeroPage(listPages[std::size_t(c.ListPage)]);

    const TQDBRepairReport report = BookComponent(Path, FPassword)->RepairDatabaseWithReport();
    EXPECT_NE(report.Log.find(c.Line), std::string::npos) << report.Log;
    EXPECT_TRUE(report.Losses.empty()) << report.Log;
    EXPECT_EQ(FileBytes(Path + ".bak"), damaged);
    for (const std::string& name : BookTables()) {
      SCOPED_TRACE(name);
      const RowsByKey repaired = ReadRows(Path, name);
      if (std::find(c.Kept.begin(), c.Kept.end(), name) == c.Kept.end()) {
        EXPECT_TRUE(repaired.empty());
        continue;
      }
      ASSERT_EQ(repaired.size(), Sound[name].size());
      for (const auto& [id, row] : Sound[name]) EXPECT_EQ(repaired.at(id).Text, row.Text) << id;
    }
  }
}

// A table's definition is stored in its metadata file alone: with that page unreadable
// the table cannot be read from anywhere, and the log and the report name it as lost;
// every other table comes back whole.
TEST_P(RepairReadableDataEachFile, AnUnreadableTableMetadataPageLosesItsTableAndSaysSo) {
  Build(GetParam());
  std::filesystem::remove(Path + ".bak");
  ZeroPage(FilesOf("Notes").Metadata);

  const TQDBRepairReport report = BookComponent(Path, FPassword)->RepairDatabaseWithReport();
  EXPECT_NE(report.Log.find("Problem occured while copying table 'Notes': '"), std::string::npos) << report.Log;
  EXPECT_EQ(report.TablesLost, std::vector<std::string>{"Notes"});
  EXPECT_EQ(report.KeptFileName, Path + ".bak");
  for (const std::string& name : BookTables()) {
    SCOPED_TRACE(name);
    const RowsByKey repaired = ReadRows(Path, name);
    if (name == "Notes") {
      EXPECT_TRUE(repaired.empty());
      continue;
    }
    ASSERT_EQ(repaired.size(), Sound[name].size());
    for (const auto& [id, row] : Sound[name]) EXPECT_EQ(repaired.at(id).Text, row.Text) << id;
  }
}

// Freed pages and dropped tables never come back, also where the maps that tell them
// from used pages are written anew from the page headers and a table's records are
// found by a scan of the pages (its counters unreadable): a dropped table's pages and
// the pages of deleted rows carry the removed mark, and the table list no longer names
// the table. The rows the scan finds are marked uncertain in the log.
TEST_P(RepairReadableDataEachFile, FreedPagesAndDroppedTablesNeverComeBack) {
  Build(GetParam());
  std::filesystem::remove(Path + ".bak");
  {
    auto book = BookComponent(Path, FPassword, "Dropping");
    book->Open();
    auto pictures = BookTable("Pictures", "Dropping");
    pictures->DeleteTable();
    // Every row of the second record page of Recipes, so that the page is freed.
    auto recipes = BookTable("Recipes", "Dropping");
    recipes->SetIndexName("idxID");
    recipes->Open();
    const std::int32_t freedPage = PagesOf(ptTableRecord, "Recipes")[1];
    for (recipes->First(); !recipes->Eof();) {
      if (GetLittleEndian<std::int32_t>(recipes->GetBookmark().data()) == freedPage)
        recipes->Delete();
      else
        recipes->Next();
    }
  }
  RowsByKey expected = ReadRows(Path, "Recipes");
  ASSERT_LT(expected.size(), Sound["Recipes"].size());
  const std::int32_t mostUpdated = FilesOf("Recipes").MostUpdated;
  ZeroPage(kFirstEAMPageNo);
  ZeroPage(mostUpdated);

  const TQDBRepairReport report = BookComponent(Path, FPassword)->RepairDatabaseWithReport();
  EXPECT_NE(report.Log.find("The free-space maps could not be read and are rebuilt from the page headers\r\n"),
            std::string::npos)
      << report.Log;
  EXPECT_NE(report.Log.find("Table 'Recipes': its records were found on pages whose free-space maps could not be "
                            "read, and are uncertain"),
            std::string::npos)
      << report.Log;
  EXPECT_TRUE(report.Losses.empty()) << report.Log;
  const RowsByKey repaired = ReadRows(Path, "Recipes");
  ASSERT_EQ(repaired.size(), expected.size()) << report.Log;
  for (const auto& [id, row] : expected) EXPECT_EQ(repaired.at(id).Text, row.Text) << id;
  EXPECT_TRUE(ReadRows(Path, "Pictures").empty());
  EXPECT_EQ(ReadRows(Path, "Notes").size(), Sound["Notes"].size());
}

// A file cut in the middle of its pages, half and two thirds in (past the pages of its
// table list, which the copy needs whole): the pages it lacks are gone. Every row on a
// page that is left comes back with its body whole or, where the body lay in the lost
// part, Null; a table lost whole had no row on a page that is left; each table's line
// counts exactly what did not come back. The larger book's pages take two groups of
// free-space maps, and the cut takes the second group's map away.
TEST_P(RepairReadableDataEachFile, AFileCutInTheMiddleOfItsPagesKeepsWhatItHolds) {
  struct Cut {
    int Numerator, Denominator, Rows;
  };
  for (const Cut cut : {Cut{1, 2, kBookRows}, Cut{2, 3, kBookRows}, Cut{1, 2, 100}}) {
    SCOPED_TRACE(plat::Format("cut at %d/%d of %d rows", {cut.Numerator, cut.Denominator, cut.Rows}));
    Build(GetParam(), cut.Rows);
    std::filesystem::remove(Path + ".bak");
    const std::int64_t pages = (std::int64_t(FileBytes(Path).size()) - kDefaultOffsetToFirstPage) / kSmallPageSize;
    const auto cutPage = std::int32_t(pages * cut.Numerator / cut.Denominator);
    ASSERT_LT(PagesOf(ptTableList).back(), cutPage);
    if (cut.Rows > kBookRows) ASSERT_LT(cutPage, PagesOf(ptPFS).back());
    std::filesystem::resize_file(Path, std::uintmax_t(PageOffset(cutPage) + kSmallPageSize / 2));
    ExpectRepairKeepsPagesBefore(cutPage);
  }
}

// Renames the first recipe of the file (args: path, password) and dies inside the
// commit, leaving its rollback journal hot beside the file.
QDB_CHILD_SCENARIO(RenameFirstRecipeAndDie) {
  InitializeEngine();
  auto book = BookComponent(args.at(0), args.at(1), "Dying");
  book->Open();
  auto recipes = BookTable("Recipes", "Dying");
  recipes->SetIndexName("idxID");
  recipes->Open();
  recipes->First();
  recipes->Edit();
  recipes->FieldByName("Name")->SetAsString("Changed");
  KillAtDataSync kill(2);
  recipes->Post();
  return 1;
}

// A damaged file beside the hot journal of a commit cut off: the repair plays the
// journal back before it copies the file aside, so the kept file is the one the last
// returned commit left (no commit half in it, nothing for a repair question) and the
// repaired file holds no trace of the cut-off commit.
TEST_P(RepairReadableDataEachFile, AHotJournalIsPlayedBackBeforeTheDamagedFileIsKept) {
  Build(GetParam());
  // Found before the commit is cut off: an open now would play its journal back.
  const std::int32_t damagedPage = PagesOf(ptTableRecord, "Recipes")[1];
  ChildProcess child = ChildProcess::Start("RenameFirstRecipeAndDie", {Path, FPassword});
  ASSERT_EQ(child.Wait(), 128 + SIGKILL);
  ASSERT_TRUE(std::filesystem::exists(Path + "-journal"));
  DamagePage(damagedPage);

  const std::string log = Repair();
  EXPECT_NE(log.find("The damaged database file is kept as '" + Path + ".bak'."), std::string::npos) << log;
  EXPECT_FALSE(std::filesystem::exists(Path + "-journal"));
  RowsByKey expected;
  for (const auto& [id, row] : Sound["Recipes"])
    if (row.Page != damagedPage) expected[id] = row;
  ASSERT_FALSE(expected.empty());
  const RowsByKey repaired = ReadRows(Path, "Recipes");
  ASSERT_EQ(repaired.size(), expected.size());
  for (const auto& [id, row] : expected) EXPECT_EQ(repaired.at(id).Text, row.Text) << id;

  auto kept = BookComponent(Path + ".bak", FPassword, "Kept");
  kept->Open();
  EXPECT_FALSE(kept->Handle()->RepairNeeded);
}

// The journal of a commit cut off that cannot be played (damaged here) is kept beside the
// damaged file, and a repair takes it along with the damaged file's copy: it never lies
// beside the repaired file.
TEST_P(RepairReadableDataEachFile, AJournalThatCannotBePlayedGoesWithTheKeptDamagedFile) {
  Build(GetParam());
  ChildProcess child = ChildProcess::Start("RenameFirstRecipeAndDie", {Path, FPassword});
  ASSERT_EQ(child.Wait(), 128 + SIGKILL);
  const std::string journal = Path + "-journal";
  std::string bytes;
  {
    std::ifstream in(journal, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(bytes.size(), 100u);
  bytes[100] = char(bytes[100] ^ 0x40);
  std::ofstream(journal, std::ios::binary | std::ios::trunc) << bytes;

  const std::string log = Repair();
  EXPECT_NE(log.find("The damaged database file is kept as '" + Path + ".bak'."), std::string::npos) << log;
  EXPECT_FALSE(std::filesystem::exists(journal));
  std::ifstream moved(Path + ".bak-journal", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(moved), std::istreambuf_iterator<char>()), bytes);
}

INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, RepairReadableDataEachFile, ::testing::Values("", "secret"),
                         [](const ::testing::TestParamInfo<const char*>& Info) {
                           return std::string(Info.param).empty() ? "Plain" : "Encrypted";
                         });

}  // namespace
}  // namespace qdb::test
