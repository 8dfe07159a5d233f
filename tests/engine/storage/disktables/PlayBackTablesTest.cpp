// Play-backs cut off, checked table by table. A history of commits on a table with a
// primary key and a text index, whose rows hold BLOB and MEMO values of every size
// (none, a few bytes, part of a page, several pages), among them commits that delete
// and rewrite small MEMO values (the shared pages of the values they replace change
// once the session's pages are in the file), leaves a file marked inside a commit with
// its journal in three ways, and the play-back of each is cut off in turn:
//   - a power cut inside a commit: the next opener plays the journal back;
//   - a write of a commit fails: the process undoes its commit at once;
//   - a writer sharing the file is killed inside its commit: the process beside it
//     plays the writer's journal back before it reads.
// Each play-back's calls are recorded and the folder rebuilt as a power cut after each
// call leaves it (what was not synced lost; the last write torn at a 512-byte
// boundary; a subset of the unsynced writes with the last torn); the opener's
// play-back is also killed before each of its writes. Every image opens without the
// repair question, a file still marked keeps its journal, and the table holds exactly
// the rows of the last commit that returned or of the one cut off, whole: both indexes
// walk exactly the table's rows in their order, and every BLOB and MEMO value reads
// back its bytes. Plain and encrypted. QDB_PLAYBACK_CUTS asks for more of the marked
// files, failed writes and killed writers than the seeded sample (0: all of them).

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "engine/storage/locks/QDBDatabaseTableLockManager.h"
#include "tests/engine/storage/disktables/DiskFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileFaults.h"
#include "tests/support/PowerCutRecorder.h"
#include "tests/support/SeededSample.h"
#include "tests/support/TempDir.h"
#include "tests/support/WriteReporter.h"

namespace qdb::test {
namespace {

using Cut = PowerCutRecorder::Cut;
using TFolderFiles = std::map<std::string, std::string>;

constexpr const char* kCookbook = "cookbook.qdb";
constexpr const char* kCookbookPassword = "pantry key";

// The table Recipes: Dishes' fields with a MEMO after them, a primary key and ByTitle.
constexpr std::int32_t kRecipeNotes = 3;

struct TRecipeRow {
  std::int32_t ID = 0;
  std::string Title;
  std::string Photo;
  std::string Notes;
  bool operator==(const TRecipeRow&) const = default;
};
// Rows by ascending ID.
using TRecipeRows = std::vector<TRecipeRow>;

std::ostream& operator<<(std::ostream& Out, const TRecipeRow& Row) {
  return Out << Row.ID << " '" << Row.Title << "' photo " << Row.Photo.size() << " bytes, notes " << Row.Notes.size()
             << " bytes";
}

std::string BlobValue(TestCursor& Cursor, std::int32_t FieldNo) {
  auto& table = DiskFixture::Table(Cursor);
  std::unique_ptr<TQDBStream> stream = table.InternalCreateBlobStream(Cursor, false, FieldNo, bomRead);
  std::string value(std::size_t(stream->Size()), '\0');
  stream->Read(value.data(), std::int32_t(value.size()));
  return value;
}

void WriteBlobValue(TestCursor& Cursor, std::int32_t FieldNo, const std::string& Value) {
  auto& table = DiskFixture::Table(Cursor);
  std::unique_ptr<TQDBStream> stream = table.InternalCreateBlobStream(Cursor, true, FieldNo, bomWrite);
  stream->Write(Value.data(), std::int32_t(Value.size()));
  stream->SetModified(true);
  table.WriteBLOBFieldToRecordBuffer(Cursor, FieldNo, *stream);
}

std::int32_t RecipeID(TestCursor& Cursor) {
  std::int32_t id = 0;
  Cursor.GetFieldData(dID, &id, Cursor.FCurrentRecordBuffer);
  return id;
}

// The IDs in the order of the index (none: physical order).
std::vector<std::int32_t> WalkIDs(TestCursor& Cursor, const std::string& Index) {
  Cursor.SetIndexName(Index);
  std::vector<std::int32_t> ids;
  Cursor.InternalFirst();
  while (Cursor.GetRecordBuffer(grmNext) == grrOK) ids.push_back(RecipeID(Cursor));
  Cursor.SetIndexName("");
  return ids;
}

// The table's rows, each value read, by ID; both indexes must walk exactly these rows,
// the primary key by ID and ByTitle by title.
TRecipeRows ReadRecipes(TestCursor& Cursor) {
  TRecipeRows rows;
  Cursor.SetIndexName("");
  Cursor.InternalFirst();
  while (Cursor.GetRecordBuffer(grmNext) == grrOK)
    rows.push_back({RecipeID(Cursor), GetText(Cursor, dTitle), BlobValue(Cursor, dPhoto),
                    BlobValue(Cursor, kRecipeNotes)});
  std::sort(rows.begin(), rows.end(), [](const TRecipeRow& A, const TRecipeRow& B) { return A.ID < B.ID; });
  std::vector<std::int32_t> byID, byTitle;
  for (const TRecipeRow& row : rows) byID.push_back(row.ID);
  TRecipeRows titled = rows;
  std::sort(titled.begin(), titled.end(), [](const TRecipeRow& A, const TRecipeRow& B) { return A.Title < B.Title; });
  for (const TRecipeRow& row : titled) byTitle.push_back(row.ID);
  EXPECT_EQ(WalkIDs(Cursor, "PK"), byID);
  EXPECT_EQ(WalkIDs(Cursor, "ByTitle"), byTitle);
  return rows;
}

// The changes of the history through one cursor on Recipes; in a shared file each takes
// the table's write lock, as a cursor does.
class RecipeEditor {
public:
  RecipeEditor(TestCursor& Cursor, bool Shared) : FCursor(Cursor), FShared(Shared) {}

  void Add(const std::string& Title, const std::string& Photo, const std::string& Notes) {
    Change([&] {
      FCursor.Insert([&] {
        SetText(FCursor, dTitle, Title);
        if (!Photo.empty()) WriteBlobValue(FCursor, dPhoto, Photo);
        if (!Notes.empty()) WriteBlobValue(FCursor, kRecipeNotes, Notes);
      });
    });
  }
  void SetNotes(const std::string& Title, const std::string& Notes) {
    Seek(Title);
    Change([&] { FCursor.Edit([&] { WriteBlobValue(FCursor, kRecipeNotes, Notes); }); });
  }
  void SetPhoto(const std::string& Title, const std::string& Photo) {
    Seek(Title);
    Change([&] { FCursor.Edit([&] { WriteBlobValue(FCursor, dPhoto, Photo); }); });
  }
  void Rename(const std::string& Title, const std::string& NewTitle) {
    Seek(Title);
    Change([&] { FCursor.Edit([&] { SetText(FCursor, dTitle, NewTitle); }); });
  }
  void Remove(const std::string& Title) {
    Seek(Title);
    Change([&] { FCursor.InternalDelete(); });
  }

private:
  void Seek(const std::string& Title) {
    if (!FindTitle(FCursor, Title)) throw EQDBException(99001, "No recipe '" + Title + "'");
  }
  template <class Work>
  void Change(Work work) {
    auto& table = DiskFixture::Table(FCursor);
    if (FShared && !table.LockTable(FCursor.SessionID(), ltRW, kReadLockTryCount, 20, false))
      throw EQDBException(99001, "Recipes stays locked");
    work();
    if (FShared) table.UnlockTable(FCursor.SessionID(), ltRW, false);
    if (FCursor.FErrorCode != 0)
      throw EQDBException(99001, "A change failed: " + std::to_string(FCursor.FErrorCode) + " " + FCursor.FErrorMessage);
  }

  TestCursor& FCursor;
  bool FShared;
};

std::string Filled(std::size_t Size, char Fill) { return std::string(Size, Fill); }

struct THistoryCommit {
  bool InTransaction;
  std::function<void(RecipeEditor&)> Work;
};

// The commits of the history, in order. Values: a few bytes and part of a page share
// pages with others; several pages are a value's own.
const std::vector<THistoryCommit>& History() {
  static const std::vector<THistoryCommit> history = {
      {false, [](RecipeEditor& E) { E.Add("borscht", "", Filled(20, 'n')); }},
      {false, [](RecipeEditor& E) { E.Add("kasha", Filled(12, 'k'), Filled(1500, 'K')); }},
      {false, [](RecipeEditor& E) { E.Add("pelmeni", Filled(9000, 'p'), Filled(40, 'P')); }},
      {false, [](RecipeEditor& E) { E.Add("shchi", Filled(30000, 's'), Filled(9000, 'S')); }},
      // Small MEMO values deleted and rewritten beside new ones.
      {true,
       [](RecipeEditor& E) {
         E.Add("ukha", Filled(3000, 'u'), Filled(25, 'U'));
         E.SetNotes("kasha", Filled(30, 'c'));
         E.Remove("borscht");
       }},
      {true,
       [](RecipeEditor& E) {
         E.SetNotes("pelmeni", Filled(60, 'e'));
         E.SetNotes("shchi", Filled(8000, 'h'));  // rewritten in its own pages
         E.SetNotes("ukha", Filled(700, 'a'));
       }},
      {false, [](RecipeEditor& E) { E.Remove("kasha"); }},
      {true,
       [](RecipeEditor& E) {
         E.Rename("ukha", "anchovy ukha");
         E.Remove("pelmeni");
         E.Add("vareniki", Filled(5000, 'v'), Filled(700, 'V'));
         E.SetPhoto("shchi", Filled(100, 'H'));
       }},
  };
  return history;
}

// Runs commit Index of the history in the session through the cursor.
void RunHistoryCommit(std::size_t Index, TestSession& Session, TestCursor& Cursor, bool InTransaction) {
  RecipeEditor editor(Cursor, Session.MultiUser);
  if (InTransaction) Session.StartTransaction();
  History()[Index].Work(editor);
  if (InTransaction) Session.Commit(false);
}

// args: path, password, commit, write to stop before (-1: none). Makes the commit of
// the history in the file, shared, in a transaction; reports each of its writes
// ("write OFFSET"), stops for good before the one asked ("paused"), or says
// "committed".
QDB_CHILD_SCENARIO(CommitRecipesUntilWrite) {
  RegisteredServices services;
  TQDBDiskDatabaseData database;
  database.SetDatabaseName(args.at(0));
  database.SetPassword({args.at(1), craRijndael_128});
  TestSession session;
  session.MultiUser = true;
  session.Connect(database);
  {
    TestCursor recipes(session, "Recipes");
    recipes.Open();
    WriteReporter writes(std::stoi(args.at(3)));
    RunHistoryCommit(std::size_t(std::stoi(args.at(2))), session, recipes, true);
  }
  std::cout << "committed" << std::endl;
  database.DisconnectSession(session);
  return 0;
}

struct TPlayBackVariant {
  bool Encrypted;
};

class PlayBackTablesTest : public ::testing::TestWithParam<TPlayBackVariant>, public DiskFixture {
protected:
  PlayBackTablesTest() {
    if (GetParam().Encrypted) {
      Password = {kCookbookPassword, craRijndael_128};
      std::filesystem::remove(Path);
      Create();
    }
    Connect(Session);
    TestCursor cursor(Session, "Recipes");
    AddDishFields(cursor.FFieldDefs);
    AddFieldDef(cursor.FFieldDefs, "Notes", aftMemo);
    AddIndexDef(cursor.FIndexDefs, "PK", {"ID"}, true, true);
    AddIndexDef(cursor.FIndexDefs, "ByTitle", {"Title"});
    cursor.CreateTable(cursor.FFieldDefs, cursor.FIndexDefs, cursor.FConstraintDefs);
    DisconnectAll();
  }

  std::string PasswordText() const { return GetParam().Encrypted ? kCookbookPassword : ""; }

  // Runs the history, noting the rows before it and after each commit, the files
  // before each commit, and where each commit's calls lie among those Recorder saw.
  void RunHistory(PowerCutRecorder* Recorder = nullptr) {
    Connect(Session);
    TestCursor& cursor = Open(Session, "Recipes");
    States.push_back(ReadRecipes(cursor));
    for (std::size_t i = 0; i < History().size(); ++i) {
      FilesBefore.push_back(FolderFiles(Dir.Path()));
      const std::size_t begin = Recorder ? Recorder->Calls() : 0;
      RunHistoryCommit(i, Session, cursor, History()[i].InTransaction);
      Spans.push_back({begin, Recorder ? Recorder->Calls() : 0});
      States.push_back(ReadRecipes(cursor));
    }
    DisconnectAll();
  }

  // The commits that returned before a cut after Calls calls, and those begun.
  std::size_t CommitsReturned(std::size_t Calls) const {
    return std::size_t(std::count_if(Spans.begin(), Spans.end(), [&](const auto& Span) { return Span.second <= Calls; }));
  }
  std::size_t CommitsBegun(std::size_t Calls) const {
    return std::size_t(std::count_if(Spans.begin(), Spans.end(), [&](const auto& Span) { return Span.first < Calls; }));
  }

  static TFolderFiles FolderFiles(const std::string& Folder) {
    TFolderFiles files;
    for (const auto& entry : std::filesystem::directory_iterator(Folder))
      files[entry.path().filename().string()] = FileBytes(entry.path().string());
    return files;
  }
  static void PutFiles(const std::string& Folder, const TFolderFiles& Files) {
    for (const auto& entry : std::filesystem::directory_iterator(Folder)) std::filesystem::remove(entry.path());
    for (const auto& [name, bytes] : Files) WriteFileBytes(Folder + "/" + name, bytes);
  }
  static bool Marked(const TFolderFiles& Files) {
    const auto file = Files.find(kCookbook);
    return file != Files.end() && file->second.size() > kWriteChangesStateOffset &&
           std::uint8_t(file->second[kWriteChangesStateOffset]) == kWriteChangesInProgress;
  }
  static bool HasJournal(const TFolderFiles& Files) { return Files.count(std::string(kCookbook) + "-journal") != 0; }

  // The folder's files as each cut after one of Recorder's calls leaves them.
  static std::vector<TFolderFiles> CutImages(const PowerCutRecorder& Recorder) {
    std::vector<TFolderFiles> images;
    for (std::size_t calls = 0; calls <= Recorder.Calls(); ++calls)
      for (Cut cut : {Cut::Dropped, Cut::Torn, Cut::Subset}) images.push_back(Recorder.FilesAfterCut(calls, cut, unsigned(calls)));
    return images;
  }

  // The image opens clean with the rows of one of States[First] to States[Last]; a file
  // still marked keeps its journal (HotJournal, when given).
  void ExpectImageOpensAtOneOf(const TFolderFiles& Image, std::size_t First, std::size_t Last,
                               const std::string* HotJournal = nullptr) {
    if (Marked(Image)) {
      ASSERT_TRUE(HasJournal(Image)) << "a marked file lost its journal";
      if (HotJournal) {
        ASSERT_EQ(Image.at(std::string(kCookbook) + "-journal"), *HotJournal);
      }
    }
    PutFiles(CheckDir.Path(), Image);
    ExpectFolderOpensAtOneOf(First, Last);
  }

  void ExpectFolderOpensAtOneOf(std::size_t First, std::size_t Last) {
    ++ImagesChecked;
    std::unique_ptr<TQDBDiskDatabaseData> database = MakeDatabase(CheckDir.File(kCookbook));
    TestSession session;
    TRecipeRows rows;
    try {
      session.Connect(*database);
      EXPECT_FALSE(session.RepairNeeded);
      TestCursor cursor(session, "Recipes");
      cursor.Open();
      rows = ReadRecipes(cursor);
    } catch (const EQDBException& Failure) {
      ADD_FAILURE() << Failure.what();
    }
    if (session.Database != nullptr) database->DisconnectSession(session);
    bool matched = false;
    for (std::size_t k = First; k <= Last && !matched; ++k) matched = rows == States[k];
    EXPECT_TRUE(matched) << "not the rows after commit " << First << " to " << Last << ": "
                         << ::testing::PrintToString(rows);
  }

  std::vector<std::pair<std::size_t, std::size_t>> Spans;
  // The rows before the history and after each of its commits.
  std::vector<TRecipeRows> States;
  // The folder before each commit of the history.
  std::vector<TFolderFiles> FilesBefore;
  TempDir CheckDir;
  std::size_t ImagesChecked = 0;
};

// Files a power cut left marked inside a commit of the history, with its journal: the
// opener's play-back cut after each of its calls and killed before each of its writes.
TEST_P(PlayBackTablesTest, AnOpenersPlayBackCutOffLeavesTheRowsOfAWholeCommit) {
  // The history's recorder lives on through the test, so that each image is made when
  // it is needed; the play-backs' calls lie in other folders.
  PowerCutRecorder history(Dir.Path());
  RunHistory(&history);
  struct THotCut {
    std::size_t Calls;
    Cut Kind;
  };
  std::vector<THotCut> hot;
  for (std::size_t calls = 0; calls <= history.Calls(); ++calls)
    for (Cut cut : {Cut::Dropped, Cut::Torn, Cut::Subset}) {
      const TFolderFiles image = history.FilesAfterCut(calls, cut, unsigned(calls));
      if (Marked(image) && HasJournal(image)) hot.push_back({calls, cut});
    }
  ASSERT_GT(hot.size(), 10u);

  TempDir hotDir;
  const std::string hotPath = hotDir.File(kCookbook);
  std::size_t kills = 0;
  for (const THotCut& cut : SeededSample(hot, "QDB_PLAYBACK_CUTS", 3, 19)) {
    SCOPED_TRACE("marked by the cut after call " + std::to_string(cut.Calls) + ", kind " + std::to_string(int(cut.Kind)));
    const TFolderFiles image = history.FilesAfterCut(cut.Calls, cut.Kind, unsigned(cut.Calls));
    const std::size_t first = CommitsReturned(cut.Calls), last = CommitsBegun(cut.Calls);
    const std::string hotJournal = image.at(std::string(kCookbook) + "-journal");
    std::vector<TFolderFiles> playBackCuts;
    int playBackWrites = 0;
    PutFiles(hotDir.Path(), image);
    {
      PowerCutRecorder recorder(hotDir.Path());
      FileFaults counted;
      TQDBDiskPageManager opener;
      ASSERT_FALSE(OpenDisk(opener, hotPath, PasswordText()));
      opener.CloseDatabase();
      playBackWrites = counted.Calls(FileFaults::Call::PWrite);
      playBackCuts = CutImages(recorder);
    }
    for (std::size_t j = 0; j < playBackCuts.size(); ++j) {
      SCOPED_TRACE("play-back cut " + std::to_string(j));
      ExpectImageOpensAtOneOf(playBackCuts[j], first, last, &hotJournal);
    }
    for (int writes = 0; writes < playBackWrites; ++writes) {
      SCOPED_TRACE("killed before write " + std::to_string(writes + 1));
      PutFiles(hotDir.Path(), image);
      // The scenario of the page-level play-back tests: an open, stopped before a write.
      ChildProcess opener = ChildProcess::Start("PlayBackUntilWrite", {hotPath, PasswordText(), std::to_string(writes)});
      ASSERT_EQ(opener.ReadLine(), "paused");
      opener.Kill(SIGKILL);
      EXPECT_EQ(opener.Wait(), 128 + SIGKILL);
      const TFolderFiles killed = FolderFiles(hotDir.Path());
      EXPECT_TRUE(Marked(killed));
      ExpectImageOpensAtOneOf(killed, first, last, &hotJournal);
      ++kills;
    }
    if (HasFailure()) break;
  }
  std::cout << "marked files: " << hot.size() << ", images checked: " << ImagesChecked << ", kills: " << kills
            << std::endl;
}

// A commit of the history whose write fails (EIO, and its retry) is undone in the
// process at once; a cut after any call of the commit or of its undo leaves the rows of
// the commit before, or of the failed one whole; the undo once done leaves those before.
TEST_P(PlayBackTablesTest, AnUndoOfAFailedCommitCutOffLeavesTheRowsOfAWholeCommit) {
  RunHistory();
  std::vector<std::pair<std::size_t, int>> faults;  // commit, write that fails
  for (std::size_t commit = 0; commit < History().size(); ++commit) {
    PutFiles(Dir.Path(), FilesBefore[commit]);
    Connect(Session);
    TestCursor& cursor = Open(Session, "Recipes");
    FileFaults counted;
    RunHistoryCommit(commit, Session, cursor, true);
    for (int write = 1; write <= counted.Calls(FileFaults::Call::PWrite); ++write) faults.push_back({commit, write});
    DisconnectAll();
  }
  std::size_t undone = 0;
  for (const auto& [commit, write] : SeededSample(faults, "QDB_PLAYBACK_CUTS", 4, 23)) {
    SCOPED_TRACE("commit " + std::to_string(commit) + ", write " + std::to_string(write) + " fails");
    PutFiles(Dir.Path(), FilesBefore[commit]);
    Connect(Session);
    TestCursor& cursor = Open(Session, "Recipes");
    std::vector<TFolderFiles> cuts;
    std::int32_t code = 0;
    {
      PowerCutRecorder recorder(Dir.Path());
      {
        FileFaults failing;
        failing.FailFrom(FileFaults::Call::PWrite, EIO, write, write + 1);
        try {
          RunHistoryCommit(commit, Session, cursor, true);
        } catch (const EQDBException& Failure) {
          code = Failure.NativeError;
        }
      }
      if (code != 0) Session.Rollback();
      DisconnectAll();
      cuts = CutImages(recorder);
    }
    ASSERT_NE(code, 0) << "the commit did not fail";
    for (std::size_t j = 0; j < cuts.size(); ++j) {
      SCOPED_TRACE("cut " + std::to_string(j));
      ExpectImageOpensAtOneOf(cuts[j], commit, commit + 1);
    }
    if (code != 30614) {
      SCOPED_TRACE("the undo done");
      ++undone;
      PutFiles(CheckDir.Path(), FolderFiles(Dir.Path()));
      ExpectFolderOpensAtOneOf(commit, commit);
    }
    if (HasFailure()) break;
  }
  std::cout << "failed writes: " << faults.size() << ", undone at once: " << undone
            << ", images checked: " << ImagesChecked << std::endl;
}

// A writer sharing the file is killed before a write of its commit; the process beside
// it plays the writer's journal back before it reads the table, and never sees a row
// of the cut-off commit; a cut after any call of that play-back leaves the rows of the
// commit before, or of the writer's whole.
TEST_P(PlayBackTablesTest, ASharingProcessPlayBackCutOffLeavesTheRowsOfAWholeCommit) {
  RunHistory();
  std::vector<std::pair<std::size_t, int>> kills;  // commit, write killed before
  for (std::size_t commit = 0; commit < History().size(); ++commit) {
    PutFiles(Dir.Path(), FilesBefore[commit]);
    ChildProcess writer =
        ChildProcess::Start("CommitRecipesUntilWrite", {Path, PasswordText(), std::to_string(commit), "-1"});
    int writes = 0;
    for (std::string line = writer.ReadLine(); line.rfind("write ", 0) == 0; line = writer.ReadLine()) ++writes;
    ASSERT_EQ(writer.Wait(), 0);
    for (int write = 1; write <= writes; ++write) kills.push_back({commit, write});
  }
  std::size_t playedBack = 0;
  for (const auto& [commit, write] : SeededSample(kills, "QDB_PLAYBACK_CUTS", 3, 29)) {
    SCOPED_TRACE("commit " + std::to_string(commit) + ", killed before write " + std::to_string(write));
    PutFiles(Dir.Path(), FilesBefore[commit]);
    Session.MultiUser = true;
    Connect(Session);
    TestCursor& reader = Open(Session, "Recipes");
    ChildProcess writer = ChildProcess::Start("CommitRecipesUntilWrite",
                                              {Path, PasswordText(), std::to_string(commit), std::to_string(write)});
    std::string line = writer.ReadLine();
    while (line.rfind("write ", 0) == 0) line = writer.ReadLine();
    ASSERT_EQ(line, "paused");
    writer.Kill(SIGKILL);
    EXPECT_EQ(writer.Wait(), 128 + SIGKILL);
    if (StoredHeader(Path).WriteChangesState == kWriteChangesInProgress) ++playedBack;
    std::vector<TFolderFiles> cuts;
    {
      PowerCutRecorder recorder(Dir.Path());
      EXPECT_EQ(ReadRecipes(reader), States[commit]);
      EXPECT_EQ(StoredHeader(Path).WriteChangesState, kWriteChangesDone);
      cuts = CutImages(recorder);
    }
    DisconnectAll();
    for (std::size_t j = 0; j < cuts.size(); ++j) {
      SCOPED_TRACE("cut " + std::to_string(j));
      ExpectImageOpensAtOneOf(cuts[j], commit, commit + 1);
    }
    if (HasFailure()) break;
  }
  std::cout << "killed writes: " << kills.size() << ", marked files played back: " << playedBack
            << ", images checked: " << ImagesChecked << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Files, PlayBackTablesTest, ::testing::Values(TPlayBackVariant{false}, TPlayBackVariant{true}),
                         [](const ::testing::TestParamInfo<TPlayBackVariant>& Info) {
                           return std::string(Info.param.Encrypted ? "Encrypted" : "Plain");
                         });

}  // namespace
}  // namespace qdb::test
