// New book files: the two tables exactly as the book window expects them, the
// settings row, autoincrement IDs, and a creation that never harms a book already at
// the path (failures at every file call, a book open in this or another process).

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/bookstore/BookDatabase.h"
#include "app/bookstore/BookSchema.h"
#include "engine/components/sessioncomponents/QDBSessionList.h"
#include "engine/components/sessioncomponents/QDBSession.h"
#include "engine/foundation/memory/QDBException.h"
#include "tests/app/bookstore/OldBookReading.h"
#include "tests/app/bookstore/OpenBook.h"
#include "tests/app/settings/KillAtCall.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileFaults.h"

namespace larderix::test {
namespace {

using qdb::test::ChildProcess;
using qdb::test::FileFaults;

std::string DescribeFields(qdb::TQDBTable& Table) {
  Table.InitFieldDefs();
  std::ostringstream text;
  const qdb::TQDBAdvFieldDefs& fields = Table.AdvFieldDefs();
  for (int i = 0; i < fields.Count(); ++i) {
    const qdb::TQDBAdvFieldDef& field = fields.GetFieldDef(i);
    text << field.Name << " type " << int(field.DataType) << " size " << field.Size << " required "
         << field.Required << " blob " << int(field.BLOBCompressionAlgorithm) << "/"
         << int(field.BLOBCompressionMode) << "\n";
  }
  Table.UpdateIndexDefs();
  for (int i = 0; i < Table.IndexDefs().Count(); ++i) {
    const plat::TIndexDef& index = Table.IndexDefs()[i];
    text << "index " << index.Name << " on " << index.Fields << " options " << index.Options << "\n";
  }
  return text.str();
}

std::string DescribeBook(const std::string& Path) {
  TOpenBook book(Path);
  std::string text = "Recipes\n" + DescribeFields(book.Recipes) + "Settings\n" + DescribeFields(book.Settings);
  book.Open();
  text += "page size " + std::to_string(book.Database.PageSize) + "\n";
  text += "recipes " + std::to_string(book.Recipes.RecordCount()) + "\n";
  for (book.Settings.First(); !book.Settings.Eof(); book.Settings.Next())
    text += "row Version " + book.Settings.FieldByName("Version")->AsString() + " Styles " +
            (book.Settings.FieldByName("Styles")->IsNull() ? "null" : "set") + "\n";
  return text;
}

int OpenDescriptors() {
  int count = 0;
  DIR* folder = opendir("/proc/self/fd");
  while (readdir(folder) != nullptr) ++count;
  closedir(folder);
  return count;
}

bool SessionHasTemporaryAlias() {
  qdb::TQDBSession& session = qdb::DefaultSession();
  for (int i = 0; i < session.DatabaseCount(); ++i)
    if (session.Databases(i).DatabaseName().rfind("tmpDB", 0) == 0) return true;
  return false;
}

// What a book window's commit does to a book: one more row.
void AddRecipe(TOpenBook& Book, const std::string& Name) {
  Book.Recipes.Insert();
  Book.Recipes.FieldByName("Name")->SetAsString(Name);
  Book.Recipes.Post();
}

TEST_F(BookFileTest, ANewBookHasBothTablesExactlyAndTheSettingsRow) {
  ASSERT_TRUE(CreateBookDatabase(Path));
  // Types by their number in the engine's list: 2 string, 6 smallint, 7 integer,
  // 9 byte, 12 autoincrement, 31 BLOB.
  EXPECT_EQ(DescribeBook(Path),
            "Recipes\n"
            "ID type 12 size 0 required 1 blob 0/0\n"
            "ParentID type 7 size 0 required 0 blob 0/0\n"
            "ItemType type 6 size 0 required 0 blob 0/0\n"
            "Mark type 6 size 0 required 0 blob 0/0\n"
            "Name type 2 size 255 required 0 blob 0/0\n"
            "Descr type 31 size 0 required 0 blob 0/0\n"
            "Struct type 31 size 0 required 0 blob 0/0\n"
            "Cook type 31 size 0 required 0 blob 0/0\n"
            "Comment type 31 size 0 required 0 blob 0/0\n"
            "Level type 9 size 0 required 0 blob 0/0\n"
            "SortCode type 7 size 0 required 0 blob 0/0\n"
            "index idxID on ID options 3\n"
            "Settings\n"
            "Version type 6 size 0 required 1 blob 0/0\n"
            "Styles type 31 size 0 required 0 blob 0/0\n"
            "page size 512\n"
            "recipes 0\n"
            "row Version 7 Styles null\n");
  EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"Книга.lrx"});
  EXPECT_FALSE(SessionHasTemporaryAlias());
}

TEST_F(BookFileTest, IDsFollowTheHighestAndNamesKeep255Characters) {
  ASSERT_TRUE(CreateBookDatabase(Path));
  TOpenBook book(Path);
  book.Open();
  for (int id : {5, 1000, 70000}) {
    book.Recipes.Insert();
    book.Recipes.FieldByName("ID")->SetAsInteger(id);
    book.Recipes.Post();
  }
  AddRecipe(book, std::string(300, 'a'));
  EXPECT_EQ(book.Recipes.FieldByName("ID")->AsInteger(), 70001);
  EXPECT_EQ(book.Recipes.FieldByName("Name")->AsString(), std::string(255, 'a'));
}

TEST_F(BookFileTest, TheSettingsTableIsMadeAgainInABookWithoutIt) {
  ASSERT_TRUE(CreateBookDatabase(Path));
  {
    TOpenBook book(Path);
    book.Settings.DeleteTable();
    CreateSettingsTable(book.Settings);
    EXPECT_TRUE(book.Settings.Active());
    EXPECT_EQ(book.Settings.FieldByName("Version")->AsInteger(), 7);
  }
  const std::string described = DescribeBook(Path);
  EXPECT_NE(described.find("Settings\nVersion type 6 size 0 required 1 blob 0/0\n"
                           "Styles type 31 size 0 required 0 blob 0/0\npage size"),
            std::string::npos)
      << described;
  EXPECT_NE(described.find("row Version 7 Styles null\n"), std::string::npos) << described;
}

// Every write, sync and rename of a creation fails in turn, and every later one of
// its kind (a full disk stays full), alternately with a full disk and a failing medium, over no file and over a book with a recipe in it. Only
// the sync of the folder after the rename comes too late to keep the old book: the
// new one is complete at the path by then.
TEST_F(BookFileTest, AFailedCreationLeavesTheOldBookAndNothingElse) {
  constexpr int kLastingFault = 10000;
  const FileFaults::Call calls[] = {FileFaults::Call::PWrite, FileFaults::Call::FDataSync, FileFaults::Call::FSync,
                                    FileFaults::Call::Rename};
  for (const bool overBook : {false, true}) {
    if (overBook) {
      ASSERT_TRUE(CreateBookDatabase(Path));
      TOpenBook book(Path);
      book.Open();
      AddRecipe(book, "Борщ");
    }
    const std::string oldBytes = overBook ? FileBytes(Path) : std::string();
    const std::string oldEntries = overBook ? "Книга.lrx" : "";
    for (const FileFaults::Call call : calls) {
      for (int failing = 1;; ++failing) {
        const int error = failing % 2 ? ENOSPC : EIO;
        SCOPED_TRACE(testing::Message() << "over a book " << overBook << ", call " << int(call) << ", error "
                                        << error << ", at " << failing);
        const int descriptors = OpenDescriptors();
        bool failed = false;
        bool renamed = false;
        {
          FileFaults faults;
          faults.FailFrom(call, error, failing, failing + kLastingFault);
          try {
            CreateBookDatabase(Path);
          } catch (const plat::Exception& e) {
            failed = true;
            // The book the user named, or its rollback journal ("'<book>-journal'").
            EXPECT_NE(std::string(e.what()).find("'" + Path), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("tmpDB"), std::string::npos) << e.what();
          }
          renamed = faults.Calls(FileFaults::Call::Rename) > 0 && call != FileFaults::Call::Rename;
          if (faults.Calls(call) < failing) {
            EXPECT_FALSE(failed);
            break;
          }
        }
        EXPECT_TRUE(failed);
        EXPECT_EQ(Dir.Entries(), renamed || overBook ? std::vector<std::string>{"Книга.lrx"}
                                                     : std::vector<std::string>{});
        if (renamed) {
          EXPECT_EQ(call, FileFaults::Call::FSync);
          EXPECT_NE(DescribeBook(Path).find("recipes 0\nrow Version 7 Styles null\n"), std::string::npos);
        } else if (overBook) {
          EXPECT_TRUE(FileBytes(Path) == oldBytes);
        }
        EXPECT_FALSE(SessionHasTemporaryAlias());
        EXPECT_EQ(OpenDescriptors(), descriptors);
        if (overBook) {
          std::ofstream(Path, std::ios::binary | std::ios::trunc) << oldBytes;
        } else {
          std::filesystem::remove(Path);
        }
      }
      // The last run made a new book; the next ones start over the old one again.
      if (overBook) {
        std::ofstream(Path, std::ios::binary | std::ios::trunc) << oldBytes;
      } else {
        std::filesystem::remove(Path);
      }
    }
  }
}

std::string CannotCreateBusy(const std::string& Path) {
  return "Cannot create file: '" + Path + "' Error code: " + std::to_string(EBUSY) +
         ". ErrorMessage: " + std::strerror(EBUSY);
}

TEST_F(BookFileTest, ABookOpenInAnotherWindowIsNotReplaced) {
  ASSERT_TRUE(CreateBookDatabase(Path));
  TOpenBook window(Path, "Window");
  window.Open();
  AddRecipe(window, "Борщ");
  const std::string bytes = FileBytes(Path);
  try {
    CreateBookDatabase(Path);
    ADD_FAILURE() << "replaced";
  } catch (const qdb::EQDBException& e) {
    EXPECT_EQ(e.NativeError, 30361);
    EXPECT_EQ(std::string(e.what()).rfind(CannotCreateBusy(Path), 0), 0u) << e.what();
  }
  EXPECT_EQ(FileBytes(Path), bytes);
  // The open book keeps its rollback journal beside it; nothing of the refused creation.
  std::vector<std::string> entries = Dir.Entries();
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"Книга.lrx", "Книга.lrx-journal"}));
  AddRecipe(window, "Щи");
  EXPECT_EQ(window.Recipes.RecordCount(), 2);
}

QDB_CHILD_SCENARIO(KeepBookOpen) {
  qdb::InitializeEngine();
  {
    TOpenBook book(args.at(0));
    book.Open();
    std::cout << "open" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    AddRecipe(book, "Щи");
    std::cout << "committed " << book.Recipes.RecordCount() << std::endl;
  }
  qdb::FinalizeEngine();
  return 0;
}

TEST_F(BookFileTest, ABookOpenInAnotherProcessIsNotReplaced) {
  ASSERT_TRUE(CreateBookDatabase(Path));
  ChildProcess child = ChildProcess::Start("KeepBookOpen", {Path});
  ASSERT_EQ(child.ReadLine(), "open");
  const std::string bytes = FileBytes(Path);
  try {
    CreateBookDatabase(Path);
    ADD_FAILURE() << "replaced";
  } catch (const qdb::EQDBException& e) {
    EXPECT_EQ(std::string(e.what()).rfind(CannotCreateBusy(Path), 0), 0u) << e.what();
  }
  EXPECT_EQ(FileBytes(Path), bytes);
  child.WriteLine("commit");
  EXPECT_EQ(child.ReadLine(), "committed 1");
  EXPECT_EQ(child.Wait(), 0);
}

// Makes a book at the path, killed at the given file call (none for 0), and tells how
// many calls the creation made.
QDB_CHILD_SCENARIO(CreateBookKilled) {
  qdb::InitializeEngine();
  int calls = 0;
  {
    const int killAt = std::stoi(args.at(1));
    KillAtCall killer(killAt > 0 ? killAt : -1);
    CreateBookDatabase(args.at(0));
    calls = killer.CallsMade();
  }
  qdb::FinalizeEngine();
  std::cout << calls << std::endl;
  return 0;
}

// A creation over a book killed at its file calls leaves the old book or the new one,
// whole; never a mixture, never nothing. Every call of the last steps (closing the new
// book, syncing it, the rename, the folder's sync) is a kill point, and every eighth
// of the many calls that build the new book beside; QDB_EVERY_KILL_POINT takes them
// all.
TEST_F(BookFileTest, ACreationKilledAtAnyStepLeavesTheOldBookOrTheNewOne) {
  ASSERT_TRUE(CreateBookDatabase(Path));
  {
    TOpenBook book(Path);
    book.Open();
    AddRecipe(book, "Борщ");
  }
  const std::string oldBytes = FileBytes(Path);
  ChildProcess counting = ChildProcess::Start("CreateBookKilled", {Path, "0"});
  const int calls = std::stoi(counting.ReadLine());
  ASSERT_EQ(counting.Wait(), 0);
  const int lastSteps = 24;
  const int stride = std::getenv("QDB_EVERY_KILL_POINT") ? 1 : 8;
  for (int killAt = 1; killAt <= calls; killAt += killAt < calls - lastSteps ? stride : 1) {
    SCOPED_TRACE(killAt);
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << oldBytes;
    ChildProcess child = ChildProcess::Start("CreateBookKilled", {Path, std::to_string(killAt)});
    ASSERT_EQ(child.Wait(), 128 + SIGKILL);
    if (FileBytes(Path) == oldBytes) continue;
    const std::string described = DescribeBook(Path);
    EXPECT_NE(described.find("recipes 0\nrow Version 7 Styles null\n"), std::string::npos) << described;
  }
}

}  // namespace
}  // namespace larderix::test
