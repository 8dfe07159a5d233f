/*
 * Checks which settings file TConfig picks and how the file's text becomes fields and goes back.
 * The fixture gives each test a program folder and a settings home of its own, and a test chooses
 * the file in play by whether it puts one beside the program. The tests then compare fields, their
 * one-line descriptions or the raw bytes of the file. The environment and the files have to be in
 * place before a TConfig is built, because construction already settles the file and can write it.
 */
#include "app/settings/Config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/app/settings/ConfigDescription.h"
#include "tests/app/settings/ScopedEnv.h"
#include "tests/app/settings/SettingsFiles.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TempDir.h"

namespace larderix {
namespace {

using qdb::test::FileFaults;
using qdb::test::TempDir;
using test::DataFile;
using test::DescribeConfig;
using test::DescribeItemStyle;
using test::ReadFile;
using test::WriteFile;

// A program folder and a settings folder of one test. The process's settings store
// is left empty by every test of this program (only child processes write stores).
class ConfigTest : public testing::Test {
protected:
  std::string Program() const { return FProgramFolder.File("larderix"); }
  std::string BesideProgram() const { return FProgramFolder.File("larderix.ini"); }
  std::string PerUserFile() const { return FConfigHome.File("Larderix/larderix.ini"); }

  // A settings object on a settings file beside the program holding Bytes, loaded.
  std::unique_ptr<TConfig> LoadedFrom(const std::string& Bytes) {
    // Has to come before the constructor: with no file beside the program, the object would take
    // the per-user one.
    WriteFile(BesideProgram(), Bytes);
    auto settings = std::make_unique<TConfig>(Program());
    settings->Load();
    return settings;
  }

  TempDir FProgramFolder;
  TempDir FConfigHome;

private:
  // Declared after FConfigHome because its initializer reads that folder's path; it is also
  // destroyed before the folder is.
  test::ScopedEnv FConfigHomeVariable{"XDG_CONFIG_HOME", FConfigHome.Path().c_str()};
};

TEST_F(ConfigTest, FirstStartWithoutAStoreWritesEveryDefault) {
  // Construction alone creates the per-user file with the defaults, as the checks before Load
  // show.
  TConfig settings(Program());
  EXPECT_EQ(settings.IniFile->FileName(), PerUserFile());
  EXPECT_EQ(ReadFile(PerUserFile()), DataFile("golden-first-start.ini"));
  EXPECT_FALSE(std::filesystem::exists(BesideProgram()));
  settings.Load();
  EXPECT_EQ(settings.BackGround, 0xD4F0FA);
  EXPECT_TRUE(settings.isLoadLast);
  EXPECT_TRUE(settings.isSingleInstance);
  EXPECT_EQ(settings.RecentFiles, "");
  EXPECT_EQ(DescribeItemStyle(settings.stTitle), "Verdana/20/13209/0/204/1/2/0/20/20/0/0/100");
  EXPECT_EQ(DescribeItemStyle(settings.stStruct), "Verdana/10/0/1/204/1/0/0/20/20/0/0/100");
  EXPECT_EQ(DescribeItemStyle(settings.stCommentHdr), "Verdana/14/13209/0/204/1/0/0/10/20/10/0/100");
  // A second start finds the file and leaves it.
  const std::string bytes = ReadFile(PerUserFile());
  TConfig again(Program());
  again.Load();
  EXPECT_EQ(DescribeConfig(again), DescribeConfig(settings));
  EXPECT_EQ(ReadFile(PerUserFile()), bytes);
}

TEST_F(ConfigTest, AFileBesideTheProgramIsUsedAndThePerUserFolderNeitherMadeNorRead) {
  WriteFile(PerUserFile(), "[Viewer ]\nBgColor=1\n");
  std::filesystem::remove_all(FConfigHome.File("Larderix"));
  const std::string bytes = "[Viewer StyleTitle]\r\nSize=30\r\n";
  WriteFile(BesideProgram(), bytes);
  // The modification time is taken before the object exists and compared to the nanosecond
  // afterwards, so even a rewrite with the same bytes would show. The word struct is needed
  // because the function stat hides the type's name.
  struct stat before {};
  ASSERT_EQ(stat(BesideProgram().c_str(), &before), 0);

  TConfig settings(Program());
  settings.Load();
  EXPECT_EQ(settings.IniFile->FileName(), BesideProgram());
  EXPECT_FALSE(std::filesystem::exists(FConfigHome.File("Larderix")));
  // Only the title's size changes.
  EXPECT_EQ(DescribeItemStyle(settings.stTitle), "Verdana/30/13209/0/204/1/2/0/20/20/0/0/100");
  EXPECT_EQ(settings.BackGround, 0xD4F0FA);
  struct stat after {};
  ASSERT_EQ(stat(BesideProgram().c_str(), &after), 0);
  EXPECT_EQ(ReadFile(BesideProgram()), bytes);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(ConfigTest, LoadReadsEveryKeyByTheFileRules) {
  struct Case {
    const char* Name;
    std::string File;
    // A plain function pointer is enough because the lambdas below capture nothing.
    std::string (*Field)(const TConfig&);
    std::string Expected;
  };
  const auto titleSize = [](const TConfig& c) { return std::to_string(c.stTitle.Font->Size); };
  const auto loadLast = [](const TConfig& c) { return std::to_string(c.isLoadLast); };
  const auto fontName = [](const TConfig& c) { return QString::fromStdU16String(c.stTitle.Font->FontName).toStdString(); };
  const auto recent = [](const TConfig& c) { return c.RecentFiles; };
  const auto titleAlign = [](const TConfig& c) { return std::to_string(static_cast<int>(c.stTitle.Para->Alignment)); };
  const auto titleStyle = [](const TConfig& c) { return std::to_string(c.stTitle.Font->Style); };
  const auto charSet = [](const TConfig& c) { return std::to_string(c.stTitle.Font->CharSet); };
  const auto background = [](const TConfig& c) { return std::to_string(c.BackGround); };
  const std::string title = "[Viewer StyleTitle]\n";
  // A number that cannot be read whole, or does not fit 32 bits, gives the default, 20 for the
  // title's size. Narrow fields keep the lowest byte: 257 = 256 + 1 gives alignment 1, 263 = 256 +
  // 7 gives style 7, and 460 = 256 + 204 gives character set 204. Of duplicate keys the first
  // counts. A missing numbered key repeats the entry before it, or is empty when it is the first:
  // with Files=3 and only Files1=/b the list is ",/b,/b". The huge count still ends after three
  // entries.
  const Case cases[] = {
      {"decimal", title + "Size=12", titleSize, "12"},
      {"blanks and sign", title + "Size= -3 ", titleSize, "-3"},
      {"0x", title + "Size=0x1F", titleSize, "31"},
      {"$", title + "Size=$1F", titleSize, "31"},
      {"trailing letters", title + "Size=12abc", titleSize, "20"},
      {"empty", title + "Size=", titleSize, "20"},
      {"beyond 32 bits", title + "Size=99999999999", titleSize, "20"},
      {"Boolean yes", "[Options ]\nLoadLast=yes", loadLast, "1"},
      {"Boolean 0", "[Options ]\nLoadLast=0", loadLast, "0"},
      {"Boolean 2", "[Options ]\nLoadLast=2", loadLast, "1"},
      {"quoted with blanks", title + "FontName=\"  Times New Roman \"", fontName, "  Times New Roman "},
      {"duplicate key", title + "Size=11\nSize=12", titleSize, "11"},
      {"byte-order mark", "\xEF\xBB\xBF" + title + "Size=13", titleSize, "13"},
      {"not UTF-8", title + "FontName=A\xFF" "B\nSize=14", fontName, "A\xEF\xBF\xBD" "B"},
      {"not UTF-8, later keys", title + "FontName=A\xFF" "B\nSize=14", titleSize, "14"},
      {"huge Files count", "[Options ]\nFiles=2147483647\nFiles0=/a\nFiles1=/b c", recent, "/a,\"/b c\",\"/b c\""},
      {"negative Files count", "[Options ]\nFiles=-5\nFiles0=/a", recent, ""},
      {"missing numbered keys", "[Options ]\nFiles=3\nFiles1=/b\nLoadLast=1", recent, ",/b,/b"},
      {"alignment beyond justified", title + "Align=7", titleAlign, "2"},
      {"alignment's lowest byte", title + "Align=257", titleAlign, "1"},
      {"font style high bits", title + "Style=17", titleStyle, "1"},
      {"font style's lowest byte", title + "Style=263", titleStyle, "7"},
      {"character set's lowest byte", title + "CharSet=460", charSet, "204"},
      {"colour in hexadecimal", "[viewer]\nBgColor=$FF", background, "255"},
  };
  // Each case writes the file anew and loads a new object, so nothing carries over. The temporary
  // object lives until the end of the statement, long enough for Field to read it.
  for (const Case& c : cases) EXPECT_EQ(c.Field(*LoadedFrom(c.File)), c.Expected) << c.Name;
}

TEST_F(ConfigTest, ASecondLoadForgetsWhatTheFirstRead) {
  auto settings = LoadedFrom("[Viewer StyleCook]\nFirstIndent=5\nFontName=Georgia\n[Options ]\nLoadLast=0\n");
  EXPECT_EQ(settings->stCook.Para->FirstIndent, 5);
  // Load has to refill the existing object, not replace it, so that a pointer taken before a load
  // stays valid after it.
  const plat::TParaInfo* heldPara = settings->stCook.Para.get();
  WriteFile(BesideProgram(), "[Viewer StyleDescr]\nSize=9\n");
  settings->Load();
  // The second file names neither StyleCook nor LoadLast, so these fields must return to their
  // defaults instead of keeping 5, Georgia and false.
  EXPECT_EQ(settings->stCook.Para->FirstIndent, 0);
  EXPECT_EQ(settings->stCook.Para.get(), heldPara);
  EXPECT_EQ(settings->stCook.Font->FontName, u"Verdana");
  EXPECT_TRUE(settings->isLoadLast);
  EXPECT_EQ(settings->stDescr.Font->Size, 9);
}

TEST_F(ConfigTest, RecentFilesRoundTripThroughTheFile) {
  // Entries are separated by commas, and one with blanks, commas or quotes is quoted with its
  // inner quotes doubled. The second list is therefore a single name with a leading blank, a comma
  // and quotes in it. The third holds one empty entry, which is not the same as an empty list.
  const std::string lists[] = {"/home/cook/a.lrx,\"/home/cook/My books/b.lrx\"",
                               "\" /home/cook/a, \"\"b\"\".lrx\"", "\"\""};
  for (const std::string& list : lists) {
    auto settings = LoadedFrom("");
    settings->RecentFiles = list;
    settings->Save();
    TConfig back(Program());
    back.Load();
    EXPECT_EQ(back.RecentFiles, list);
  }
  // Reads what the last round left: one empty entry is saved as a count of 1 and an empty Files0.
  EXPECT_NE(ReadFile(BesideProgram()).find("Files=1\nFiles0=\n"), std::string::npos);
  auto settings = LoadedFrom("");
  settings->RecentFiles = lists[0];
  settings->Save();
  // In the file each name has its own key, so the quotes of the list form are not written.
  EXPECT_NE(ReadFile(BesideProgram()).find("Files=2\nFiles0=/home/cook/a.lrx\nFiles1=/home/cook/My books/b.lrx\n"),
            std::string::npos);
}

TEST_F(ConfigTest, SavingOverAHandKeptFileChangesOnlyItsKeys) {
  auto settings = LoadedFrom(DataFile("settings-crlf.ini"));
  EXPECT_EQ(settings->RecentFiles, "/old/one.lrx,/old/one.lrx,/old/one.lrx");
  EXPECT_EQ(settings->stTitle.Font->Size, 24);
  // The list shrinks from three entries to one, so the comparison below also covers saving a
  // shorter list.
  settings->RecentFiles = "/books/суп.lrx";
  settings->isLoadLast = false;
  settings->Save();
  // Compares the whole file byte by byte, so line ends and anything the settings do not own count
  // too.
  EXPECT_EQ(ReadFile(BesideProgram()), DataFile("golden-crlf-saved.ini"));
}

TEST_F(ConfigTest, AFailedSaveReportsTheFileAndKeepsTheOldOne) {
  using Call = FileFaults::Call;
  struct Case {
    const char* Name;
    void (*Inject)(FileFaults&);
  };
  // Each case breaks another stage of the save: writing the data, flushing it to disk, and the
  // rename.
  const Case cases[] = {
      {"write", [](FileFaults& f) { f.Fail(Call::PWrite, ENOSPC); }},
      {"sync", [](FileFaults& f) { f.Fail(Call::FDataSync, EIO); }},
      {"rename", [](FileFaults& f) { f.Fail(Call::Rename, EIO); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto settings = LoadedFrom(DataFile("settings-crlf.ini"));
    // Makes the new content differ from the old; otherwise unchanged bytes would not prove that
    // the old file was kept.
    settings->BackGround = 1;
    // Created only after the file has been written and loaded, so that the fault hits Save and not
    // the preparation.
    FileFaults faults;
    c.Inject(faults);
    try {
      settings->Save();
      // Reached only if Save returns without throwing. It records the failure and lets the checks
      // below run.
      ADD_FAILURE() << "saved";
    } catch (const EIniFileException& e) {
      EXPECT_EQ(e.Message(), "Unable to write to " + BesideProgram());
    }
    EXPECT_EQ(ReadFile(BesideProgram()), DataFile("settings-crlf.ini"));
    // Only the settings file itself may remain; a temporary file left by the failed save would be
    // a second entry.
    EXPECT_EQ(FProgramFolder.Entries().size(), 1u);
  }
}

}  // namespace
}  // namespace larderix
