// The rollback journal beside a database file as openers meet it: a commit's journal
// left hot by a failure that could not be undone is played back once; a journal cut
// off in its head, one left by a commit that returned, and one beside a file that
// took the place of its own are never played; an opener that may not write the file
// refuses a hot journal and changes nothing. A journal damaged in any byte, cut short,
// of the old format, of another file, or holding a header or images an open would
// refuse is never played, not even in part: the file keeps its mark and the journal
// stays beside it for the repair. A play-back cut off by a power cut after any of its
// calls, or by a kill before any of its writes, is played again by the next opener.

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/foundation/streams/LittleEndian.h"
#include "engine/foundation/streams/QDBCRC32.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "tests/engine/storage/disk/DiskFileHelpers.h"
#include "tests/engine/storage/disk/JournalFuzzTarget.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ManualClock.h"
#include "tests/support/PowerCutRecorder.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/SeededMutator.h"
#include "tests/support/SeededSample.h"
#include "tests/support/TempDir.h"

namespace qdb::test {
namespace {

using Call = FileFaults::Call;

constexpr int kJournaledPageCount = 10;
constexpr const char* kPassword = "secret";

// args: path, password, writes to let through. Opens the file, whose journal it plays
// back, and stops for good before the next write.
QDB_CHILD_SCENARIO(PlayBackUntilWrite) {
  PauseBeforeWrite pause(std::stoi(args.at(2)));
  TQDBDiskPageManager opener;
  OpenDisk(opener, args.at(0), args.at(1));
  std::cout << "opened" << std::endl;
  return 0;
}

// args: path, password, writes to let through. Rewrites the five pages after the
// first two of the file, shared, and stops for good before the commit's next write.
QDB_CHILD_SCENARIO(CommitUntilWrite) {
  TQDBDiskPageManager writer;
  OpenDisk(writer, args.at(0), args.at(1), true);
  ChangePages(writer, {4, 5, 6, 7, 8}, 'b');
  PauseBeforeWrite pause(std::stoi(args.at(2)));
  writer.ApplyChanges(0);
  std::cout << "committed" << std::endl;
  return 0;
}

class RollbackJournalTest : public ::testing::Test {
public:
  void SetUp() override { MakeFile(""); }

  void MakeFile(const std::string& Password) {
    password = Password;
    std::filesystem::remove(path);
    manager.CreateAndOpenDatabase(path, TQDBPassword{Password, craRijndael_128}, kPageSize, 8);
    pages = CommitNewPages(manager, kJournaledPageCount, 'a');
    manager.CloseDatabase();
    clean = FileBytes(path);
  }

  // Leaves the file with mark 1, two of five changed pages written, and the journal
  // of that commit: the pages' writes failed for good, the play-back's as well.
  void LeaveHotJournal() {
    EXPECT_EQ(LeaveCommitCutOff(manager, path, password, pages), 30614);
    ASSERT_TRUE(std::filesystem::exists(journal));
    ASSERT_EQ(StoredHeader(path).WriteChangesState, kWriteChangesInProgress);
    if (password.empty()) {
      ASSERT_EQ(Fills(), "bbaaaaaaaa");
    }
  }

  // Opens the file as the engine does, which plays a sound journal back: whether it
  // needs repair, and the first data byte of each page as the engine reads it.
  std::string OpenedFills(bool& RepairNeeded) {
    TQDBDiskPageManager opener;
    RepairNeeded = OpenDisk(opener, path, password);
    std::string fills;
    for (std::int32_t pageNo : pages) fills += FirstDataByte(opener, pageNo);
    return fills;
  }

  // The folder as a power cut after each of the recorder's calls leaves it, in the
  // three ways a cut can: every image opens without a repair at the last returned
  // commit, its journal played.
  void ExpectEachCutOpensAtTheLastReturnedCommit(const PowerCutRecorder& Recorder) {
    using Cut = PowerCutRecorder::Cut;
    std::vector<std::map<std::string, std::string>> images;
    for (std::size_t calls = 0; calls <= Recorder.Calls(); ++calls)
      for (Cut cut : {Cut::Dropped, Cut::Torn, Cut::Subset}) images.push_back(Recorder.FilesAfterCut(calls, cut, unsigned(calls)));
    for (std::size_t i = 0; i < images.size(); ++i) {
      SCOPED_TRACE("power cut " + std::to_string(i));
      for (const std::string& name : dir.Entries()) std::filesystem::remove(dir.File(name));
      for (const auto& [name, bytes] : images[i]) WriteFileBytes(dir.File(name), bytes);
      bool repairNeeded = true;
      EXPECT_EQ(OpenedFills(repairNeeded), "aaaaaaaaaa");
      EXPECT_FALSE(repairNeeded);
    }
  }

  // The file with Journal beside it is played back whole, or left as it is with the
  // journal, for the repair.
  void ExpectPlayedWholeOrKept(const std::string& Journal, bool Played) {
    WriteFileBytes(journal, Journal);
    const std::string before = FileBytes(path);
    TQDBDiskPageManager opener;
    bool repairNeeded = false;
    ASSERT_NO_THROW(repairNeeded = OpenDisk(opener, path, password));
    opener.CloseDatabase();
    EXPECT_EQ(repairNeeded, !Played);
    if (Played) {
      EXPECT_EQ(FileBytes(path), clean);
      EXPECT_FALSE(std::filesystem::exists(journal));
    } else {
      EXPECT_EQ(FileBytes(path), before);
      EXPECT_EQ(FileBytes(journal), Journal);
    }
    WriteFileBytes(path, before);
  }

  std::string Fills() const {
    std::string fills;
    for (std::int32_t pageNo : pages) fills += StoredPage(path, pageNo, kPageSize)[kDiskPageHeaderSize];
    return fills;
  }

  TempDir dir;
  std::string path = dir.File("book.qdb");
  std::string journal = path + "-journal";
  TQDBDiskPageManager manager;
  std::vector<std::int32_t> pages;
  std::string clean;
  std::string password;
};

TEST_F(RollbackJournalTest, AnOpenerPlaysBackOnlyTheJournalOfTheCommitCutOffInTheFile) {
  struct TCase {
    const char* Name;
    std::function<void(RollbackJournalTest&)> Prepare;
    bool RepairNeeded;
    const char* Fills;
    bool JournalLeft;
  };
  const std::vector<TCase> cases = {
      {"a hot journal", [](RollbackJournalTest&) {}, false, "aaaaaaaaaa", false},
      {"a journal cut off in its head",
       [](RollbackJournalTest& T) { std::filesystem::resize_file(T.journal, 30); }, true, "bbaaaaaaaa", true},
      {"a journal cut off before its sync, beside the file it never changed",
       [](RollbackJournalTest& T) {
         WriteFileBytes(T.path, T.clean);
         std::filesystem::resize_file(T.journal, 600);
       },
       false, "aaaaaaaaaa", false},
      {"the journal of a commit that returned since",
       [](RollbackJournalTest& T) {
         const std::string hot = FileBytes(T.journal);
         OpenDisk(T.manager, T.path);
         ChangePages(T.manager, {T.pages[0], T.pages[9]}, 'c');
         T.manager.ApplyChanges(0);
         T.manager.CloseDatabase();
         WriteFileBytes(T.journal, hot);
       },
       false, "caaaaaaaac", false},
      {"a journal beside a file that took its file's place",
       [](RollbackJournalTest& T) {
         WriteFileBytes(T.path, T.clean);
         TQDBDBHeader header = StoredHeader(T.path);
         header.WriteChangesState = kWriteChangesInProgress;  // a file damaged another way
         header.State += 7;
         std::uint8_t record[kDBHeaderSize];
         header.SaveTo(record);
         PatchFile(T.path, 0, record, sizeof record);
       },
       true, "aaaaaaaaaa", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFileBytes(path, clean);
    LeaveHotJournal();
    c.Prepare(*this);
    const std::string before = FileBytes(path);
    TQDBDiskPageManager opener;
    EXPECT_EQ(OpenDisk(opener, path), c.RepairNeeded);
    EXPECT_EQ(Fills(), c.Fills);
    EXPECT_EQ(std::filesystem::exists(journal), c.JournalLeft);
    if (c.RepairNeeded) {
      EXPECT_EQ(FileBytes(path), before);
    }
    opener.CloseDatabase();
    std::filesystem::remove(journal);
  }
}

TEST_F(RollbackJournalTest, TheFileAfterAPlayBackIsTheLastReturnedCommitByteForByte) {
  LeaveHotJournal();
  TQDBDiskPageManager opener;
  ASSERT_FALSE(OpenDisk(opener, path));
  opener.CloseDatabase();
  EXPECT_EQ(FileBytes(path), clean);
}

TEST_F(RollbackJournalTest, AnOpenerThatMayNotWriteRefusesAHotJournalAndChangesNothing) {
  LeaveHotJournal();
  const std::string file = FileBytes(path);
  const std::string hot = FileBytes(journal);
  TQDBDiskPageManager reader;
  bool readOnly = true;
  bool repairNeeded = false;
  bool multiUser = false;
  EXPECT_QDB_ERROR(reader.OpenDatabase(path, {}, readOnly, repairNeeded, false, multiUser), 30615,
                   "Database file '" + path +
                       "' holds a commit that was cut off; only a program that may write the file can undo it"
                       " - Native error: 30615");
  reader.CloseDatabase();
  EXPECT_EQ(FileBytes(path), file);
  EXPECT_EQ(FileBytes(journal), hot);

  // Once the file can be written, the commit is undone.
  TQDBDiskPageManager writer;
  EXPECT_FALSE(OpenDisk(writer, path));
  EXPECT_EQ(Fills(), "aaaaaaaaaa");
}

TEST_F(RollbackJournalTest, ADamagedJournalIsNeverPlayedInPart) {
  LeaveHotJournal();
  const std::string hot = FileBytes(journal);
  struct TCase {
    std::string Name;
    std::string Journal;
    bool Played;
  };
  std::vector<TCase> cases = {{"the journal as it was written", hot, true},
                              {"bytes appended", hot + std::string(700, 'x'), true},
                              {"an empty journal", "", false}};
  for (std::size_t at = 0; at < hot.size(); at += at < kJournalHeadSize ? 1 : 29) {
    std::string flipped = hot;
    flipped[at] = char(flipped[at] ^ (1 << (at % 8)));
    cases.push_back({"a bit flipped at " + std::to_string(at), flipped, false});
  }
  for (std::size_t at = 0; at < hot.size(); at += 512) {
    std::string zeroed = hot;
    zeroed.replace(at, std::min<std::size_t>(512, hot.size() - at), std::min<std::size_t>(512, hot.size() - at), '\0');
    cases.push_back({"a sector zeroed at " + std::to_string(at), zeroed, false});
  }
  std::vector<std::size_t> lengths;
  for (std::size_t length = 1; length < hot.size(); ++length) lengths.push_back(length);
  // Every length with QDB_JOURNAL_CUTS=0.
  for (const std::size_t length : SeededSample(lengths, "QDB_JOURNAL_CUTS", 200, 65))
    cases.push_back({"cut to " + std::to_string(length) + " bytes", hot.substr(0, length), false});
  std::string oldFormat = hot;
  oldFormat[7] = '1';
  cases.push_back({"the format before this one", ResealedJournal(oldFormat), false});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectPlayedWholeOrKept(c.Journal, c.Played);
  }
}

// Journals whose checksums are right, as a faulty program or a crafted file could
// leave them, but which another file wrote, or which would put back a header or bytes
// that an open would refuse: none is played, and nothing crashes.
TEST_F(RollbackJournalTest, AJournalOfAnotherFileOrOfWhatAnOpenRefusesIsNotPlayed) {
  // Another book with the same history, cut off at the same State.
  struct TOtherBook : RollbackJournalTest {
    void TestBody() override {}
  } other;
  other.MakeFile("");
  other.LeaveHotJournal();
  const std::string othersJournal = FileBytes(other.journal);

  LeaveHotJournal();
  const std::string hot = FileBytes(journal);
  ASSERT_EQ(ResealedJournal(hot), hot);
  const std::map<std::int64_t, std::size_t> images = JournalImages(hot);
  const std::size_t header = images.at(0);
  const auto withHeader = [&](const std::function<void(TQDBDBHeader&)>& Change) {
    std::string changed = hot;
    TQDBDBHeader record;
    record.LoadFrom(reinterpret_cast<const std::uint8_t*>(changed.data() + header));
    Change(record);
    record.SaveTo(reinterpret_cast<std::uint8_t*>(changed.data() + header));
    return ResealedJournal(changed);
  };
  const auto withImageOffset = [&](std::int64_t Offset) {
    std::string changed = hot;
    PutLittleEndian(reinterpret_cast<std::uint8_t*>(changed.data() + images.rbegin()->second - kJournalImageHeadSize), Offset);
    return ResealedJournal(changed);
  };
  const auto withOldSize = [&](std::int64_t Size) {
    std::string changed = hot;
    PutLittleEndian(reinterpret_cast<std::uint8_t*>(changed.data() + kJournalOldSizeAt), Size);
    return ResealedJournal(changed);
  };
  const std::int64_t fileSize = std::int64_t(clean.size());
  const std::size_t firstPage = images.upper_bound(0)->second;
  std::string foreignState = hot;
  PutLittleEndian(reinterpret_cast<std::uint8_t*>(foreignState.data() + firstPage + kPageStateOffset), 0x2345678);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"another book's journal at the same State", othersJournal},
      {"a page whose state no write of the commit leaves", ResealedJournal(foreignState)},
      {"no pages in an extent", withHeader([](TQDBDBHeader& H) { H.PageCountInExtent = 0; })},
      {"a negative page count", withHeader([](TQDBDBHeader& H) { H.TotalPageCount = -5; })},
      {"more pages than the old size holds", withHeader([](TQDBDBHeader& H) { H.TotalPageCount += 100; })},
      {"the last used page past the pages", withHeader([](TQDBDBHeader& H) { H.LastUsedPageNo = H.TotalPageCount; })},
      {"another page size", withHeader([](TQDBDBHeader& H) { H.PageSize = 1024; })},
      {"a page size without a data part", withHeader([](TQDBDBHeader& H) { H.PageSize = 40; })},
      {"another State", withHeader([](TQDBDBHeader& H) { H.State += 1; })},
      {"another signature", withHeader([](TQDBDBHeader& H) { H.Signature[0] = 'X'; })},
      {"a damaged mark", withHeader([](TQDBDBHeader& H) { H.WriteChangesState = 7; })},
      {"an image past the old size", withImageOffset(fileSize)},
      {"an image over the crypto header", withImageOffset(100)},
      {"an old size longer than any file", withOldSize(std::int64_t(1) << 60)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    ExpectPlayedWholeOrKept(bytes, false);
  }
}

TEST_F(RollbackJournalTest, AReadOnlyOpenOfAFileThatNeedsARepairRefusesAndChangesNothing) {
  LeaveHotJournal();
  std::string damaged = FileBytes(journal);
  damaged[kJournalHeadSize + 3] ^= 0x10;
  const std::vector<std::pair<std::string, std::optional<std::string>>> journals = {
      {"a damaged journal", damaged}, {"no journal", std::nullopt}};
  for (const auto& [name, bytes] : journals) {
    SCOPED_TRACE(name);
    std::filesystem::remove(journal);
    if (bytes) WriteFileBytes(journal, *bytes);
    const std::string file = FileBytes(path);
    TQDBDiskPageManager reader;
    bool readOnly = true;
    bool repairNeeded = false;
    bool multiUser = false;
    EXPECT_QDB_ERROR(reader.OpenDatabase(path, {}, readOnly, repairNeeded, false, multiUser), 30618,
                     "Database file '" + path +
                         "' needs a repair, which only a program that may write the file can make - Native error: "
                         "30618");
    reader.CloseDatabase();
    EXPECT_EQ(FileBytes(path), file);
    EXPECT_EQ(std::filesystem::exists(journal), bytes.has_value());
    if (bytes) {
      EXPECT_EQ(FileBytes(journal), *bytes);
    }
  }
}

// The play-back of a hot journal, plain and encrypted, cut by a power cut after each of
// its calls (what was not synced lost; the last write torn; a subset of the unsynced
// writes with the last torn), and by a kill before each of its writes: the next
// opener finds the file marked with its journal and plays it again, to the last
// returned commit.
TEST_F(RollbackJournalTest, APlayBackCutOffAtAnyCallIsPlayedAgainByTheNextOpener) {
  for (const std::string pass : {"", kPassword}) {
    SCOPED_TRACE(pass.empty() ? "plain" : "encrypted");
    MakeFile(pass);
    LeaveHotJournal();
    const std::string hotFile = FileBytes(path);
    const std::string hotJournal = FileBytes(journal);
    std::vector<std::map<std::string, std::string>> images;
    int playBackWrites = 0;
    {
      PowerCutRecorder recorder(dir.Path());
      FileFaults counted;
      bool repairNeeded = true;
      EXPECT_EQ(OpenedFills(repairNeeded), "aaaaaaaaaa");
      EXPECT_FALSE(repairNeeded);
      playBackWrites = counted.Calls(FileFaults::Call::PWrite);
      using Cut = PowerCutRecorder::Cut;
      for (std::size_t calls = 0; calls <= recorder.Calls(); ++calls)
        for (Cut cut : {Cut::Dropped, Cut::Torn, Cut::Subset}) images.push_back(recorder.FilesAfterCut(calls, cut, unsigned(calls)));
    }
    ASSERT_EQ(playBackWrites, 2);  // the five pages in one run, then the header
    for (std::size_t i = 0; i < images.size(); ++i) {
      SCOPED_TRACE("power cut " + std::to_string(i));
      std::filesystem::remove(journal);
      for (const auto& [name, bytes] : images[i]) WriteFileBytes(dir.File(name), bytes);
      if (StoredHeader(path).WriteChangesState == kWriteChangesInProgress) {
        ASSERT_EQ(FileBytes(journal), hotJournal) << "the journal goes only once the file is clean";
      }
      bool repairNeeded = true;
      EXPECT_EQ(OpenedFills(repairNeeded), "aaaaaaaaaa");
      EXPECT_FALSE(repairNeeded);
    }
    for (int writes = 0; writes < playBackWrites; ++writes) {
      SCOPED_TRACE("killed before write " + std::to_string(writes + 1));
      WriteFileBytes(path, hotFile);
      WriteFileBytes(journal, hotJournal);
      ChildProcess opener = ChildProcess::Start("PlayBackUntilWrite", {path, pass, std::to_string(writes)});
      ASSERT_EQ(opener.ReadLine(), "paused");
      opener.Kill(SIGKILL);
      EXPECT_EQ(opener.Wait(), 128 + SIGKILL);
      EXPECT_EQ(StoredHeader(path).WriteChangesState, kWriteChangesInProgress);
      bool repairNeeded = true;
      EXPECT_EQ(OpenedFills(repairNeeded), "aaaaaaaaaa");
      EXPECT_FALSE(repairNeeded);
    }
  }
}

// The fuzz target over the journal beside a hot file, plain and encrypted: mutations of
// its head and images, half of them with the CRCs made right again and some with a
// field of the header's original changed, so that the checks behind the CRCs are
// reached. Every journal is kept with the file untouched, or played whole into a file
// that then opens, commits and reopens clean; nothing crashes. QDB_FUZZ_RUNS asks for
// more runs of each; the fuzz program (tests/fuzz) runs the same target under libFuzzer.
TEST_F(RollbackJournalTest, FuzzedJournalsBesideAHotFileArePlayedWholeOrKept) {
  for (const std::string pass : {"", kPassword}) {
    SCOPED_TRACE(pass.empty() ? "plain" : "encrypted");
    TempDir folder;
    JournalFuzzTarget target(folder.Path(), pass);
    const std::vector<std::string> corpus = {target.HotJournal()};
    const std::size_t header = JournalImages(corpus[0]).at(0);
    const auto reseal = [](std::string& Input, TSeededMutator&) { Input = ResealedJournal(Input); };
    const auto changeHeaderField = [header](std::string& Input, TSeededMutator& Mutator) {
      // The fields behind the signature: sizes, counts, State, mark.
      if (Input.size() < header + kDBHeaderSize) return;
      Input[header + 16 + Mutator.Below(28)] = char(Mutator.Below(256));
      Input = ResealedJournal(Input);
    };
    TSeededMutator mutator(corpus, 103, 3, 16, {reseal, reseal, changeHeaderField});
    int played = 0;
    for (int run = FuzzRuns(300); run > 0; --run) {
      const std::string input = mutator.Next();
      const JournalFuzzTarget::TResult result = target.Run(input);
      ASSERT_NE(result.Outcome, JournalFuzzTarget::TOutcome::Fault) << "run " << run << ": " << result.Fault;
      if (result.Outcome == JournalFuzzTarget::TOutcome::Played) ++played;
    }
    EXPECT_GT(played, 0);
  }
}

// A commit that fails at a write is undone at once in its process; a power cut after
// any call of the commit or of its undo leaves a file that opens at the last returned
// commit.
TEST_F(RollbackJournalTest, AnUndoOfAFailedCommitCutOffAtAnyCallIsPlayedAgainByTheNextOpener) {
  for (const std::string pass : {"", kPassword}) {
    SCOPED_TRACE(pass.empty() ? "plain" : "encrypted");
    MakeFile(pass);
    OpenDisk(manager, path, pass);
    ChangePages(manager, {pages[0], pages[2], pages[4], pages[6], pages[8]}, 'b');
    PowerCutRecorder recorder(dir.Path());
    {
      FileFaults faults;
      for (int i = 0; i < 4; ++i) faults.Limit(Call::PWrite, std::size_t(1) << 30);  // journal, mark 1, 2 pages
      faults.Fail(Call::PWrite, EIO);  // the third page, and its retry
      faults.Fail(Call::PWrite, EIO);
      EXPECT_EQ(Raised([&] { manager.ApplyChanges(0); }).NativeError, 10469);
    }
    manager.CancelChanges(0);
    manager.CloseDatabase();
    ASSERT_GT(recorder.Calls(), 10u);
    ExpectEachCutOpensAtTheLastReturnedCommit(recorder);
  }
}

// A process sharing the file meets the mark of a writer killed inside its commit and
// plays the writer's journal back; a power cut after any call of that play-back
// leaves a file that opens at the last returned commit.
TEST_F(RollbackJournalTest, ASharingProcessPlayBackCutOffAtAnyCallIsPlayedAgainByTheNextOpener) {
  for (const std::string pass : {"", kPassword}) {
    SCOPED_TRACE(pass.empty() ? "plain" : "encrypted");
    MakeFile(pass);
    ASSERT_EQ(pages.front(), 2);
    OpenDisk(manager, path, pass, true);
    ChildProcess writer = ChildProcess::Start("CommitUntilWrite", {path, pass, "3"});  // journal, mark 1, a page
    ASSERT_EQ(writer.ReadLine(), "paused");
    writer.Kill(SIGKILL);
    EXPECT_EQ(writer.Wait(), 128 + SIGKILL);
    ASSERT_EQ(StoredHeader(path).WriteChangesState, kWriteChangesInProgress);
    PowerCutRecorder recorder(dir.Path());
    manager.PlayBackDeadCommit();
    EXPECT_EQ(StoredHeader(path).WriteChangesState, kWriteChangesDone);
    EXPECT_EQ(FirstDataByte(manager, pages[2]), 'a');
    manager.CloseDatabase();
    ASSERT_GT(recorder.Calls(), 3u);
    ExpectEachCutOpensAtTheLastReturnedCommit(recorder);
  }
}

// The header lock held by a third process (an opener reading the header, another's
// allocation or play-back) keeps a sharing process from reading anything of the file
// while the dead writer's mark stands: it waits for the lock, and is refused when the
// lock stays held past its tries, the file untouched; once the lock is free it plays
// the journal back itself.
TEST_F(RollbackJournalTest, ASharingProcessWaitsForTheHeaderLockBeforeItPlaysADeadWriterBack) {
  MakeFile("");
  OpenDisk(manager, path, "", true);
  ChildProcess writer = ChildProcess::Start("CommitUntilWrite", {path, "", "3"});  // journal, mark 1, a page
  ASSERT_EQ(writer.ReadLine(), "paused");
  writer.Kill(SIGKILL);
  EXPECT_EQ(writer.Wait(), 128 + SIGKILL);
  const std::string killed = FileBytes(path);
  TQDBDatabaseFile holder;
  holder.OpenFile(path, amReadWrite, smShareDenyNone);
  ASSERT_TRUE(holder.LockByte(manager.OffsetToLockedBytes() + kDBHeaderByteOffset, 1));
  {
    ManualClock clock;
    EXPECT_QDB_ERROR(manager.PlayBackDeadCommit(), 20213, "Database is locked - Native error: 20213");
    EXPECT_EQ(clock.Sleeps, 4500);
  }
  EXPECT_TRUE(FileBytes(path) == killed);
  holder.UnlockByte(manager.OffsetToLockedBytes() + kDBHeaderByteOffset, 1);
  manager.PlayBackDeadCommit();
  EXPECT_EQ(StoredHeader(path).WriteChangesState, kWriteChangesDone);
  EXPECT_EQ(FirstDataByte(manager, pages[2]), 'a');
  manager.CloseDatabase();
}

}  // namespace
}  // namespace qdb::test
