// The database component's whole-database operations: creating, deleting, renaming
// and truncating the file, compaction into a new file and in place with its refused
// targets, repair, the password and settings changes, and the executable database.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/startup/QDBEngineStartup.h"
#include "tests/engine/components/DatabaseFileFixture.h"
#include "tests/engine/components/sessioncomponents/SmallBook.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ErrorMessage.h"
#include "tests/support/FileFaults.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// Opens the file (arg 0) in another process, says "open" and holds it until told.
QDB_CHILD_SCENARIO(HoldBook) {
  // The component lives in an inner block so that it is destroyed, and its file closed, before
  // FinalizeEngine shuts the engine down.
  InitializeEngine();
  {
    auto database = BookComponent(args.at(0));
    database->Open();
    // The output is a pipe to the parent, which blocks in ReadLine; endl flushes it, where a plain
    // newline could stay in the buffer and leave both processes waiting.
    std::cout << "open" << std::endl;
    std::string line;
    // The line's text is ignored. End of input also ends the wait, so the child does not hold the
    // file for ever once its input is closed.
    std::getline(std::cin, line);
  }
  FinalizeEngine();
  return 0;
}

// Compacts the file (arg 0) in place; at its first progress report it says "copying"
// and waits for a line, so that another compaction can try meanwhile.
QDB_CHILD_SCENARIO(CompactWaiting) {
  InitializeEngine();
  bool result = false;
  {
    auto database = BookComponent(args.at(0));
    bool waited = false;
    database->OnCompactProgress = [&](TQDBDatabase&, int, bool&) {
      // exchange returns the old value: false at the first report, which goes on to wait, and true
      // at later ones, which return at once. Without it each report would wait for another line.
      if (std::exchange(waited, true)) return;
      std::cout << "copying" << std::endl;
      std::string line;
      std::getline(std::cin, line);
    };
    result = database->CompactDatabase();
  }
  FinalizeEngine();
  // The exit status carries CompactDatabase's result, so the parent's check that Wait gives 0 also
  // checks that the compaction succeeded.
  return result ? 0 : 1;
}

// The free space of every folder reported as Bytes.
class FreeSpace : public FileFaults {
public:
  explicit FreeSpace(std::int64_t Bytes) : FBytes(Bytes) {}
  // The real call runs first, so that a true failure still shows and the fields not replaced here
  // hold real values.
  int StatVfs(const char* Path, struct statvfs* Stat) override {
    if (FileFaults::StatVfs(Path, Stat) != 0) return -1;
    // Free space is block size times available blocks; with a block of 1 byte, f_bavail is the
    // byte count itself and nothing is lost to rounding.
    Stat->f_frsize = 1;
    Stat->f_bavail = fsblkcnt_t(FBytes);
    return 0;
  }

private:
  std::int64_t FBytes;
};

// Each test gets a freshly built book and a closed component, Book, on it. The file's bytes and
// its rows are read before Book is made, as the state to compare with after an operation.
class WholeDatabaseTest : public DatabaseFileTest {
protected:
  void SetUp() override {
    DatabaseFileTest::SetUp();
    BuildBook(Path);
    Original = FileBytes(Path);
    Content = BookContent(Path);
    Book = BookComponent(Path);
  }
  void TearDown() override {
    // Teardown mirrors SetUp: the component was made after the base class set up, so it goes
    // before the base class tears down.
    Book.reset();
    DatabaseFileTest::TearDown();
  }
  // Directory entries come in no fixed order; sorted, they can be compared with a literal list,
  // which shows both a missing file and a leftover one.
  std::vector<std::string> Files() const {
    std::vector<std::string> names = Dir.Entries();
    std::sort(names.begin(), names.end());
    return names;
  }
  // The page size is read after Open, when the component has taken it from the file; before that
  // it is only the component's own setting.
  static std::int32_t PageSizeOf(const std::string& Path) {
    auto database = BookComponent(Path, "", "Probe");
    database->Open();
    return database->PageSize;
  }

  // The exact bytes, for operations that must not touch the file. Content holds what BookContent
  // reads from it, for operations that may lay the file out anew but must keep its rows.
  std::string Original;
  std::string Content;
  std::unique_ptr<TQDBDatabase> Book;
};

TEST_F(WholeDatabaseTest, CreateDatabaseWritesAFileWithTheSettingsAndStaysClosed) {
  const std::string other = Dir.File("New.lrx");
  auto database = BookComponent(other, "", "New");
  database->PageSize = 1024;
  database->MaxConnections = 20;
  database->CreateDatabase();
  EXPECT_FALSE(database->Connected());
  database->Open();
  EXPECT_EQ(database->PageSize, 1024);
  EXPECT_EQ(database->MaxConnections, 20);
  plat::TStringList tables;
  database->GetTablesList(tables);
  EXPECT_EQ(tables.Count(), 0);
  // The component is still open from the checks above, which is what makes this second creation
  // fail.
  EXPECT_EQ(MessageOf<plat::Exception>([&] { database->CreateDatabase(); }), "Cannot perform this operation on an open database");
}

TEST_F(WholeDatabaseTest, DeleteAndRenameOnlyWhatTheyCanHoldExclusively) {
  const std::string taken = Dir.File("Taken.lrx"), free = Dir.File("Free.lrx");
  std::ofstream(taken) << "someone else's";
  // Onto an existing name: nothing changes, nothing is reported.
  Book->RenameDatabase(taken);
  EXPECT_EQ(Book->DatabaseFileName(), Path);
  EXPECT_EQ(FileBytes(taken), "someone else's");
  EXPECT_EQ(FileBytes(Path), Original);

  // Open in another process: neither goes ahead.
  {
    // Waiting for "open" makes sure the other process has the file before the rename and the
    // deletion are tried; otherwise they could win the race and succeed.
    ChildProcess holder = ChildProcess::Start("HoldBook", {Path});
    ASSERT_EQ(holder.ReadLine(), "open");
    Book->RenameDatabase(free);
    EXPECT_EQ(Book->DatabaseFileName(), Path);
    Book->DeleteDatabase();
    EXPECT_EQ(FileBytes(Path), Original);
    holder.WriteLine("done");
    // The child closes the file before it exits, so after Wait its hold is gone and cannot disturb
    // the steps that follow.
    EXPECT_EQ(holder.Wait(), 0);
  }
  // Open by another component of this process: the same.
  {
    auto other = BookComponent(Path, "", "Other");
    other->Open();
    Book->DeleteDatabase();
    EXPECT_TRUE(std::filesystem::exists(Path));
  }

  // The same call as the one refused above now succeeds, since both holders are gone: the child
  // has exited and the other component ended with its block.
  Book->RenameDatabase(free);
  EXPECT_EQ(Book->DatabaseFileName(), free);
  EXPECT_FALSE(std::filesystem::exists(Path));
  EXPECT_EQ(BookContent(free), Content);
  // The component followed the file to its new name, so this deletes Free.lrx; Taken.lrx is all
  // that remains.
  Book->DeleteDatabase();
  EXPECT_EQ(Files(), std::vector<std::string>{"Taken.lrx"});
}

TEST_F(WholeDatabaseTest, CompactionOntoTheDatabaseItselfIsRefusedBeforeAnyFileIsTouched) {
  std::filesystem::create_directory(Dir.File("sub"));
  const std::string link = Dir.File("Link.lrx");
  ASSERT_EQ(::symlink(Path.c_str(), link.c_str()), 0);
  // Three spellings of one file: its own path, a symbolic link and a detour through a subfolder.
  // Comparing path strings would catch just the first. The folder "sub" has to exist for the ".."
  // to resolve.
  for (const std::string& target : {Path, link, Dir.File("sub/../Book.lrx")}) {
    SCOPED_TRACE(target);
    EXPECT_QDB_ERROR(Book->CompactDatabase(target), 30449,
                     "Create database error: ''" + target + "' is the database file itself' - Native error: 30449");
    EXPECT_EQ(FileBytes(Path), Original);
    EXPECT_FALSE(Book->Connected());
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"Book.lrx", "Link.lrx", "sub"}));
}

TEST_F(WholeDatabaseTest, CompactionIntoANewFileKeepsEveryRowAndEveryCounter) {
  const std::string target = Dir.File("Copy.lrx");
  std::vector<std::string> events;
  Book->BeforeCompact = [&](TQDBDatabase&) { events.push_back("before"); };
  Book->AfterCompact = [&](TQDBDatabase&) { events.push_back("after"); };
  Book->OnCompactProgress = [&](TQDBDatabase&, int Percent, bool&) { events.push_back(std::to_string(Percent)); };
  EXPECT_TRUE(Book->CompactDatabase(target));
  EXPECT_EQ(events.front(), "before");
  EXPECT_EQ(events.back(), "after");
  // The last event is "after", so the one before it is the final progress report, which has to
  // reach 100.
  EXPECT_EQ(events[events.size() - 2], "100");
  EXPECT_FALSE(Book->Connected());
  EXPECT_FALSE(Book->Exclusive);
  EXPECT_TRUE(Book->SilentMode);
  EXPECT_EQ(Book->DatabaseFileName(), Path);
  EXPECT_EQ(FileBytes(Path), Original);
  EXPECT_EQ(BookContent(target), Content);
  EXPECT_EQ(PageSizeOf(target), 512);
  EXPECT_EQ(Files(), (std::vector<std::string>{"Book.lrx", "Copy.lrx"}));

  // A new row's key stands above every key the table ever gave.
  auto copy = BookComponent(target, "", "Copy");
  copy->Open();
  auto table = BookTable("Recipes", "Copy");
  table->Open();
  table->Insert();
  // ID is left unset, so the value read after Post is one the table assigned itself, from the
  // counter that came over with the copy.
  table->FieldByName("Name")->SetAsString("new");
  table->Post();
  EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 7);
}

TEST_F(WholeDatabaseTest, CompactionThatCannotFinishLeavesNoFileBehind) {
  const std::string target = Dir.File("Copy.lrx");
  {
    // One byte less than the book's own size: for a book of 100000 bytes the file system would
    // report 99999 free. This pins the edge of the space check.
    FreeSpace full(std::int64_t(Original.size()) - 1);
    EXPECT_QDB_ERROR(Book->CompactDatabase(target), 20303,
                     "There is not enough free space on drive to perform required operation with the database file. "
                     "- Native error: 20303");
    // No write at all was tried, so the refusal comes from the check beforehand and not from a
    // disk that filled up midway.
    EXPECT_EQ(full.Calls(FileFaults::Call::PWrite), 0);
  }
  EXPECT_EQ(Files(), std::vector<std::string>{"Book.lrx"});

  // Clearing Continue at the first report cancels the copy after it has begun, so here, unlike
  // above, there may be a partial file to remove.
  Book->OnCompactProgress = [](TQDBDatabase&, int, bool& Continue) { Continue = false; };
  try {
    Book->CompactDatabase(target);
    ADD_FAILURE() << "no error";
  } catch (const EQDBException& e) {
    EXPECT_EQ(e.NativeError, 30456);
    EXPECT_EQ(e.Message().rfind("Operation CompactDatabase failed: ", 0), 0u) << e.Message();
    EXPECT_NE(e.Message().find("Terminated by User."), std::string::npos) << e.Message();
  }
  EXPECT_EQ(Files(), std::vector<std::string>{"Book.lrx"});
  EXPECT_EQ(FileBytes(Path), Original);
  // The operation's exclusive mode must not outlast its failure, or later opens through this
  // component would shut others out.
  EXPECT_FALSE(Book->Exclusive);
}

TEST_F(WholeDatabaseTest, ATargetAnotherProcessHasOpenIsLeftAlone) {
  const std::string target = Dir.File("Other.lrx");
  BuildBook(target, {}, 3);
  const std::string other = FileBytes(target);
  ChildProcess holder = ChildProcess::Start("HoldBook", {target});
  ASSERT_EQ(holder.ReadLine(), "open");
  EXPECT_THROW(Book->CompactDatabase(target), EQDBException);
  EXPECT_EQ(FileBytes(target), other);
  holder.WriteLine("done");
  EXPECT_EQ(holder.Wait(), 0);
  EXPECT_EQ(Files(), (std::vector<std::string>{"Book.lrx", "Other.lrx"}));
}

TEST_F(WholeDatabaseTest, OfTwoCompactionsAtOnceOneCompletesAndTheOtherMakesNothing) {
  ChildProcess first = ChildProcess::Start("CompactWaiting", {Path});
  ASSERT_EQ(first.ReadLine(), "copying");
  // Taken while the first compaction is halted in its copy, so whatever working file it has is in
  // the list. The refused attempts must neither add a file nor remove that one.
  const std::vector<std::string> during = Files();
  EXPECT_THROW(Book->CompactDatabase(), EQDBException);
  EXPECT_EQ(Files(), during);
  EXPECT_THROW(Book->CompactDatabase(Dir.File("Copy.lrx")), EQDBException);
  EXPECT_EQ(Files(), during);
  first.WriteLine("go");
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_EQ(Files(), std::vector<std::string>{"Book.lrx"});
  EXPECT_EQ(BookContent(Path), Content);
}

TEST_F(WholeDatabaseTest, CompactionInPlaceReplacesTheFileWithItsCopy) {
  struct stat before {};
  ASSERT_EQ(::stat(Path.c_str(), &before), 0);
  EXPECT_TRUE(Book->CompactDatabase());
  struct stat after {};
  ASSERT_EQ(::stat(Path.c_str(), &after), 0);
  // A new inode shows that another file took the name rather than the old one being rewritten. The
  // old file exists until the copy replaces it, so its number cannot have been reused for the
  // copy.
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(BookContent(Path), Content);
  EXPECT_EQ(Files(), std::vector<std::string>{"Book.lrx"});
}

// BLOB values whose copies must come out byte for byte as a copy through BLOB
// streams gives them: a picture header that describes the rest is dropped, anything
// else kept whole, in one page, over several pages and in a compressed field.
struct BlobCopyCase {
  // Stored is what gets written to the field and Copied what must be read back after the copy;
  // they differ only where a header is dropped.
  const char* Name;
  std::string Stored;
  std::string Copied;
};

std::vector<BlobCopyCase> BlobCopyCases() {
  // Eight bytes: 1, 0, 0, 1, then the size in the machine's byte order. The braces build the
  // string from single characters, so the zeros are kept; a C string literal would end at the
  // first.
  const auto header = [](std::uint32_t Size) {
    return std::string{1, 0, 0, 1} + std::string(reinterpret_cast<const char*>(&Size), 4);
  };
  std::string varied(5000, '\0');
  // The pattern repeats every 251 bytes, which does not divide the 512-byte page: byte 0 is 0,
  // while byte 512 is 3584 % 251 = 70. Swapped or repeated pages would therefore show.
  for (std::size_t i = 0; i < varied.size(); ++i) varied[i] = char(i * 7 % 251);
  // A header is dropped only when its size equals the bytes after it: header(3) with "abc" gives
  // "abc", while header(4) with "abc" stays whole at 11 bytes. A header alone also stays, although
  // its size of 0 matches the nothing that follows.
  return {
      {"one byte", "x", "x"},
      {"a page", varied.substr(0, 300), varied.substr(0, 300)},
      {"several pages", varied, varied},
      {"header describing the rest", header(3) + "abc", "abc"},
      {"header describing the rest over pages", header(5000) + varied, varied},
      {"header of another size", header(4) + "abc", header(4) + "abc"},
      {"header alone", header(0), header(0)},
      {"null", "", ""},
  };
}

// A file of table Values: an ID, a Plain and a Packed (compressed) BLOB, one row per
// case with the case's value in both BLOBs.
void BuildBlobValues(const std::string& Path, const std::vector<BlobCopyCase>& Cases) {
  auto database = BookComponent(Path, "", "Builder");
  // With pages this small the 5000-byte value needs at least ten of them uncompressed, and the
  // 300-byte one is shorter than a page.
  database->PageSize = 512;
  database->CreateDatabase();
  database->Open();
  auto table = BookTable("Values", "Builder");
  table->AdvFieldDefs().Add("ID", aftInteger, 0, false);
  table->AdvFieldDefs().Add("Plain", aftBlob, 0, false);
  table->AdvFieldDefs().Add("Packed", aftGraphic, 0, false, caZLIB, 6);
  table->AdvIndexDefs().Add("idxID", "ID", plat::ixPrimary);
  table->CreateTable();
  table->Open();
  for (std::size_t i = 0; i < Cases.size(); ++i) {
    table->Insert();
    // The key is the case's position in the list, by which ExpectCopiedBlobValues finds the row
    // again; both must be given the same list.
    table->FieldByName("ID")->SetAsInteger(int(i));
    // For the null case neither field is assigned, so both stay null instead of being set to an
    // empty string.
    if (!Cases[i].Stored.empty())
      for (const char* field : {"Plain", "Packed"}) table->FieldByName(field)->SetAsString(Cases[i].Stored);
    table->Post();
  }
}

// Every case's row of Values in the file at Path has its copied value in both BLOBs.
void ExpectCopiedBlobValues(const std::string& Path, const std::vector<BlobCopyCase>& Cases) {
  auto database = BookComponent(Path, "", "Reader");
  database->Open();
  auto table = BookTable("Values", "Reader");
  // FindKey searches by the current index, so the index on ID is chosen for the case number to be
  // matched against ID.
  table->SetIndexName("idxID");
  table->Open();
  for (std::size_t i = 0; i < Cases.size(); ++i) {
    ASSERT_TRUE(table->FindKey({int(i)})) << Cases[i].Name;
    for (const char* field : {"Plain", "Packed"}) {
      // Compared whole, not printed: a value over pages would flood the output.
      const std::string value = table->FieldByName(field)->AsString();
      EXPECT_EQ(value.size(), Cases[i].Copied.size()) << Cases[i].Name << " " << field;
      EXPECT_TRUE(value == Cases[i].Copied) << Cases[i].Name << " " << field;
      // Null is expected exactly where the copied value is empty; a dropped header must not turn
      // its value into null.
      EXPECT_EQ(table->FieldByName(field)->IsNull(), Cases[i].Copied.empty()) << Cases[i].Name << " " << field;
    }
  }
}

TEST_F(WholeDatabaseTest, CompactionCopiesEveryBLOBValueAsAStreamCopyWould) {
  const std::string path = Dir.File("Values.lrx");
  const std::vector<BlobCopyCase> cases = BlobCopyCases();
  BuildBlobValues(path, cases);
  // The temporary component is gone at the end of this statement, so the file is free when the
  // check opens it.
  EXPECT_TRUE(BookComponent(path, "", "Values")->CompactDatabase());
  ExpectCopiedBlobValues(path, cases);
}

TEST_F(WholeDatabaseTest, ARestructureThatCompressesABLOBFieldKeepsItsValues) {
  const std::string path = Dir.File("Values.lrx");
  const std::vector<BlobCopyCase> cases = BlobCopyCases();
  BuildBlobValues(path, cases);
  {
    auto database = BookComponent(path, "", "Values");
    database->Open();
    auto table = BookTable("Values", "Values");
    table->Open();
    // The two fields trade places: Plain becomes compressed and Packed loses its compression, so
    // one restructure covers both directions. The expected values are the same as for a
    // compaction.
    table->RestructureFieldDefs().Find("Plain")->BLOBCompressionAlgorithm = caZLIB;
    table->RestructureFieldDefs().Find("Plain")->BLOBCompressionMode = 6;
    table->RestructureFieldDefs().Find("Packed")->BLOBCompressionAlgorithm = caNone;
    // The new definitions are set while the table is open, but it is closed before the
    // restructure, which replaces its data.
    table->Close();
    ASSERT_TRUE(table->RestructureTable());
  }
  ExpectCopiedBlobValues(path, cases);
}

TEST_F(WholeDatabaseTest, PasswordChangeKeepsTheFilesOwnSettings) {
  // The component's page size is its default: the file's 512 is read by the change.
  Book.reset();
  auto fresh = BookComponent(Path);
  // The test depends on this difference: if the change wrote the component's 4096 into the file,
  // the check for 512 after the reopening would fail.
  ASSERT_EQ(fresh->PageSize, 4096);
  EXPECT_EQ(fresh->ChangePassword("secret"), "");
  // The component takes over the new password, so the Open that follows works without setting it
  // by hand.
  EXPECT_EQ(fresh->Password, "secret");
  fresh->Open();
  EXPECT_EQ(fresh->PageSize, 512);
  EXPECT_EQ(BookContent(*fresh), Content);
  fresh->Close();
  EXPECT_EQ(fresh->ChangePassword(""), "");
  EXPECT_EQ(BookContent(Path), Content);
  EXPECT_EQ(Files(), std::vector<std::string>{"Book.lrx"});
}

TEST_F(WholeDatabaseTest, SettingsChangesRefuseAConnectionLimitBelowOne) {
  std::string log;
  for (int limit : {0, -1}) {
    EXPECT_QDB_ERROR(Book->ChangeDatabaseSettings(log, false, "", craRijndael_128, 4096, 8, limit), 20274,
                     "MaxConnections value must be positive ( >= 0) - Native error: 20274");
  }
  // Both refusals came before anything was written, so the file is still the original when the
  // valid change below starts from it.
  EXPECT_EQ(FileBytes(Path), Original);
  EXPECT_TRUE(Book->ChangeDatabaseSettings(log, false, "", craRijndael_128, 4096, 4, 30)) << log;
  EXPECT_EQ(log, "");
  EXPECT_EQ(PageSizeOf(Path), 4096);
  EXPECT_EQ(BookContent(Path), Content);
}

TEST_F(WholeDatabaseTest, ARepairOfASoundFileKeepsEveryRowAndNoBackup) {
  EXPECT_EQ(Book->RepairDatabase(), "");
  EXPECT_EQ(BookContent(Path), Content);
  EXPECT_EQ(Files(), std::vector<std::string>{"Book.lrx"});
  // Its report names no loss and no kept file.
  const TQDBRepairReport report = Book->RepairDatabaseWithReport();
  EXPECT_EQ(report.Log, "");
  EXPECT_TRUE(report.Losses.empty());
  EXPECT_TRUE(report.TablesLost.empty());
  EXPECT_EQ(report.KeptFileName, "");
  EXPECT_EQ(Files(), std::vector<std::string>{"Book.lrx"});

  std::string log;
  const std::string target = Dir.File("Repaired.lrx");
  EXPECT_TRUE(Book->RepairDatabase(target, log));
  EXPECT_EQ(log, "");
  EXPECT_EQ(BookContent(target), Content);
  EXPECT_EQ(Files(), (std::vector<std::string>{"Book.lrx", "Repaired.lrx"}));
}

TEST_F(WholeDatabaseTest, ARepairThatCannotCompleteSaysWhyAndLeavesTheFile) {
  Book->OnRepairProgress = [](TQDBDatabase&, int, bool& Continue) { Continue = false; };
  const std::string log = Book->RepairDatabase();
  // A repair stopped by its callback returns its reason as the log, where a cancelled compaction
  // throws; either of two texts is accepted.
  EXPECT_TRUE(log == "Unknown error" || log.find("Terminated by User.") != std::string::npos) << log;
  EXPECT_EQ(FileBytes(Path), Original);
  EXPECT_EQ(Files(), std::vector<std::string>{"Book.lrx"});
}

TEST_F(WholeDatabaseTest, ATruncationCutsTheFileAndKeepsItsRows) {
  Book->TruncateDatabase();
  EXPECT_FALSE(Book->Connected());
  EXPECT_FALSE(Book->Exclusive);
  // Not strictly smaller: a file with nothing to cut off at its end may keep its size.
  EXPECT_LE(FileBytes(Path).size(), Original.size());
  EXPECT_EQ(BookContent(Path), Content);
}

TEST_F(WholeDatabaseTest, AnExecutableDatabaseRunsAsItsStubAndOpensWithEveryRow) {
  const std::string stub = Dir.File("stub.sh"), exe = Dir.File("book.run");
  // The stub holds the signature text without a header: the search must go past it.
  std::ofstream(stub) << "#!/bin/sh\necho stub ran\nexit 0\n# QUILLSTOREDBFILE\n";
  ASSERT_EQ(::chmod(stub.c_str(), 0755), 0);
  // The output may be neither of its own inputs: writing onto the stub or the database would
  // destroy what is still to be read.
  for (const std::string& onto : {stub, Path}) {
    SCOPED_TRACE(onto);
    EXPECT_THROW(Book->MakeExecutableDatabase(stub, onto), EQDBException);
  }
  EXPECT_EQ(FileBytes(Path), Original);
  Book->MakeExecutableDatabase(stub, exe);
  struct stat made {};
  ASSERT_EQ(::stat(exe.c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 0777, 0755u);
  // The layout is the stub's bytes followed directly by the database's, unchanged, so the database
  // starts at an offset equal to the stub's size.
  EXPECT_EQ(FileBytes(exe), FileBytes(stub) + Original);
  std::FILE* run = ::popen(exe.c_str(), "r");
  ASSERT_NE(run, nullptr);
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, run), nullptr);
  // The script's "exit 0" ends the shell before it reaches the database bytes appended behind it,
  // so they are not run as commands.
  EXPECT_EQ(::pclose(run), 0);
  EXPECT_STREQ(line, "stub ran\n");
  auto executable = BookComponent(exe, "", "Exe");
  executable->Open();
  EXPECT_EQ(BookContent(*executable), Content);
}

}  // namespace
}  // namespace qdb::test
