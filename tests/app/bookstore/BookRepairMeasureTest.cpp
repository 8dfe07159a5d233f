// How much of a book a repair keeps, measured on request (QDB_REPAIR_MEASURE=1; the
// books of 50,000 items take minutes to make): for each kind of page, one page of that
// kind in the middle of the book zeroed in turn, in a plain and an encrypted book; and
// books cut short at several lengths. Prints one line per case: the recipes (and all
// rows) the repaired book holds, beside those that lay on pages the damage left.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/bookstore/BookItemTypes.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/disktables/QDBDiskDatabaseData.h"
#include "engine/storage/file/QDBDiskPageHeader.h"
#include "engine/storage/file/QDBFileLayout.h"
#include "engine/storage/file/QDBPageType.h"
#include "platform/rtl/Exception.h"
#include "tests/app/bookstore/OpenBook.h"
#include "tests/support/FileContent.h"
#include "tests/support/testbook/MakeTestBook.h"

namespace larderix::test {
namespace {

constexpr std::int64_t kBookPageSize = 512;

std::int64_t PageOffset(std::int64_t Page) { return qdb::kDefaultOffsetToFirstPage + Page * kBookPageSize; }

// A book's rows as the measure counts them: the page each lies on and whether it is a
// recipe.
struct TBookRow {
  std::int32_t Page = -1;
  bool Recipe = false;
};

struct TKept {
  int Recipes = 0;
  int Rows = 0;
  std::string Failure;
};

class BookRepairMeasure : public BookFileTest {
protected:
  void SetUp() override {
    if (std::getenv("QDB_REPAIR_MEASURE") == nullptr) GTEST_SKIP() << "set QDB_REPAIR_MEASURE=1 to measure";
    BookFileTest::SetUp();
  }

  void MakeBook(int Recipes, int MinBody, int MaxBody, const std::string& Password) {
    TTestBookOptions options;
    options.Recipes = Recipes;
    options.Sections = 10;
    options.SubSections = 4;
    options.MinBodyBytes = MinBody;
    options.MaxBodyBytes = MaxBody;
    options.PictureEvery = 20;
    MakeTestBook(Path, options);
    if (!Password.empty()) {
      qdb::TQDBDatabase database;
      database.SetDatabaseName("Encrypting");
      database.SetDatabaseFileName(Path);
      database.ChangePassword(Password);
    }
    FPassword = Password;
    FRows = ReadRows(Path);
    FBuilt = qdb::test::ReadFile(Path);
  }

  std::map<std::int32_t, TBookRow> ReadRows(const std::string& File) const {
    TOpenBook book(File, "Measured");
    book.Database.Password = FPassword;
    book.Database.SilentMode = true;
    book.Recipes.Open();
    std::map<std::int32_t, TBookRow> rows;
    for (book.Recipes.First(); !book.Recipes.Eof(); book.Recipes.Next())
      rows[book.Recipes.FieldByName("ID")->AsInteger()] = {
          qdb::GetLittleEndian<std::int32_t>(book.Recipes.GetBookmark().data()),
          book.Recipes.FieldByName("ItemType")->AsInteger() == biRecipe};
    return rows;
  }

  // The pages of the built book of that type.
  std::vector<std::int32_t> PagesOfType(std::uint16_t Type) const {
    std::vector<std::int32_t> pages;
    for (std::int32_t page = 0; PageOffset(page + 1) <= std::int64_t(FBuilt.size()); ++page)
      if (qdb::GetPageType(reinterpret_cast<const std::uint8_t*>(FBuilt.data() + PageOffset(page))) == Type)
        pages.push_back(page);
    return pages;
  }

  // Repairs the book at Path and counts what its Recipes table holds afterwards.
  TKept RepairAndCount() const {
    TKept kept;
    try {
      qdb::TQDBDatabase database;
      database.SetDatabaseName("Repairing");
      database.SetDatabaseFileName(Path);
      database.Password = FPassword;
      database.SilentMode = true;
      const qdb::TQDBRepairReport report = database.RepairDatabaseWithReport();
      // Why the recipes' table was left out, when it was.
      const std::size_t problem = report.Log.find("Problem occured while copying table 'Recipes'");
      if (problem != std::string::npos) kept.Failure = report.Log.substr(problem, report.Log.find('\r', problem) - problem);
      for (const auto& [id, row] : ReadRows(Path)) {
        ++kept.Rows;
        kept.Recipes += row.Recipe ? 1 : 0;
      }
    } catch (const plat::Exception& Error) {
      kept.Failure = Error.Message() + (kept.Failure.empty() ? "" : " after: " + kept.Failure);
    }
    return kept;
  }

  // The recipes and rows that lie on no lost page.
  TKept Readable(const std::function<bool(std::int32_t)>& Lost) const {
    TKept readable;
    for (const auto& [id, row] : FRows)
      if (!Lost(row.Page)) {
        ++readable.Rows;
        readable.Recipes += row.Recipe ? 1 : 0;
      }
    return readable;
  }

  int Recipes() const { return Readable([](std::int32_t) { return false; }).Recipes; }

  void Print(const std::string& Case, const TKept& Kept, const TKept& Readable) const {
    std::printf("| %-44s | %6d of %6d | %6d of %6d | %6d | %s\n", Case.c_str(), Kept.Recipes, Readable.Recipes,
                Kept.Rows, Readable.Rows, Recipes(), Kept.Failure.substr(0, 300).c_str());
    std::fflush(stdout);
  }

  void Restore() const {
    std::filesystem::remove(Path + ".bak");
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << FBuilt;
  }

  // The first pages of the files of the recipes' table, as the table list names them
  // (metadata, most-updated, locks).
  std::map<std::uint16_t, std::int32_t> RecipesFiles() const {
    TOpenBook book(Path, "Probe");
    book.Database.Password = FPassword;
    book.Database.SilentMode = true;
    book.Database.Open();
    std::int32_t id = 0, metadata = 0, mostUpdated = 0, locks = 0;
    dynamic_cast<qdb::TQDBDiskDatabaseData&>(*book.Database.Handle()->DatabaseData())
        .FindTableInList("Recipes", id, metadata, mostUpdated, locks);
    return {{qdb::ptTableMetaData, metadata}, {qdb::ptTableMostUpdated, mostUpdated}, {qdb::ptTableLocks, locks}};
  }

  // Every kind of page in turn: the recipes' own file of that kind, or the middle page
  // of that kind, zeroed.
  void MeasureEachPageKind(const std::string& Label) {
    struct Kind {
      const char* Name;
      std::uint16_t Type;
    };
    const Kind kinds[] = {{"record", qdb::ptTableRecord},        {"BLOB", qdb::ptTableBlob},
                          {"index", qdb::ptTableIndex},          {"most-updated", qdb::ptTableMostUpdated},
                          {"locks list", qdb::ptTableLocks},     {"table metadata", qdb::ptTableMetaData},
                          {"directory", qdb::ptFileSystemDirectory}, {"session list", qdb::ptActiveSessionList},
                          {"table list", qdb::ptTableList},      {"free-space map (PFS)", qdb::ptPFS},
                          {"free-space map (EAM)", qdb::ptEAM}};
    for (const Kind& kind : kinds) {
      const std::vector<std::int32_t> pages = PagesOfType(kind.Type);
      if (pages.empty()) {
        std::printf("| %s %-30s | no page of this kind\n", Label.c_str(), kind.Name);
        continue;
      }
      Restore();
      const std::map<std::uint16_t, std::int32_t> own = RecipesFiles();
      const std::int32_t page = kind.Type == qdb::ptEAM  ? 1
                                : own.count(kind.Type) ? own.at(kind.Type)
                                                       : pages[pages.size() / 2];
      ZeroPage(page);
      Print(Label + " " + kind.Name + " p" + std::to_string(page), RepairAndCount(),
            Readable([page](std::int32_t Page) { return Page == page; }));
    }
  }

  void ZeroPage(std::int32_t Page) const {
    std::fstream file(Path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(PageOffset(Page));
    const std::string zeros(std::size_t(kBookPageSize), '\0');
    file.write(zeros.data(), std::streamsize(zeros.size()));
  }

  // The book cut at Percent of its pages (in tenths of a percent).
  void MeasureCut(const std::string& Label, int PerMille) {
    Restore();
    const std::int64_t pages = (std::int64_t(FBuilt.size()) - PageOffset(0)) / kBookPageSize;
    const std::int64_t cut = pages * PerMille / 1000;
    std::filesystem::resize_file(Path, std::uintmax_t(PageOffset(cut) + kBookPageSize / 2));
    Print(Label + " cut at " + std::to_string(PerMille / 10) + "." + std::to_string(PerMille % 10) + " %",
          RepairAndCount(), Readable([cut](std::int32_t Page) { return Page >= cut; }));
  }

  std::string FPassword;
  std::map<std::int32_t, TBookRow> FRows;
  std::string FBuilt;
};

TEST_F(BookRepairMeasure, EachPageKindUnreadable) {
  std::printf("| case | recipes kept of readable | rows kept of readable | recipes | failure\n");
  MakeBook(200, 100, 1500, "");
  MeasureEachPageKind("plain");
  MakeBook(200, 100, 1500, "Secret7");
  MeasureEachPageKind("encrypted");
}

TEST_F(BookRepairMeasure, BooksCutShort) {
  std::printf("| case | recipes kept of readable | rows kept of readable | recipes | failure\n");
  MakeBook(2000, 100, 1500, "");
  MeasureCut("2,000 recipes", 500);
  MakeBook(50000, 0, 0, "");
  for (int perMille : {500, 900, 999}) MeasureCut("50,000 items", perMille);
}

}  // namespace
}  // namespace larderix::test
