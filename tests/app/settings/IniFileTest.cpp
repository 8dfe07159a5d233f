/*
 * Runs TIniFile against real files in a temporary folder and checks what it reads, what it writes
 * back and how it fails. A test either writes a file by hand and reads it through the class, or
 * sets values, calls UpdateFile and compares the stored bytes. Writes stay in the object's
 * document until UpdateFile puts them on disk, so the order is construct, write, update. The
 * failure tests put FileFaults between the class and the system calls and expect
 * EIniFileException.
 */
#include "app/settings/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/FileFaults.h"
#include "tests/support/TempDir.h"
#include "tests/support/FileContent.h"

namespace larderix {
namespace {

using qdb::test::ReadFile;
using qdb::test::WriteFile;

using qdb::test::FileFaults;
using qdb::test::TempDir;


TEST(IniFileTest, ReadsSectionsKeysAndValuesByTheFileRules) {
  TempDir dir;
  // The text mixes line ends, starts with a byte order mark and has no line end after its last
  // value, so reading must cope with these as well as with the duplicates and quotes.
  WriteFile(dir.File("a.ini"),
            "\xEF\xBB\xBF[Options ]\r\n"
            "; Files=9\r\n"
            "Files=1\r\n"
            "files=2\r\n"
            "no equals sign\r\n"
            "  Spaced Key  =  spaced value  \r\n"
            "Quoted=\"  inside  \"\r\n"
            "Single=' x '\r\n"
            "Unmatched=\"x'\r\n"
            "Equals=a=b\r\n"
            "Bad=\xFF\xFE\r\n"
            "[options]\r\n"
            "Files=3\r\n"
            "Later=1\r\n"
            "[viewer stylETitle ]\n"
            "FontName=Verdana");
  const TIniFile ini(dir.File("a.ini"));
  struct Case {
    std::string Section, Ident, Expected;
  };
  const Case cases[] = {
      {"Options ", "Files", "1"},           // the first of duplicate keys
      {"options", "FILES", "1"},            // case and end blanks of names
      {"Options ", "Spaced Key", "spaced value"},
      {"Options ", "Quoted", "  inside  "},
      {"Options ", "Single", " x "},
      {"Options ", "Unmatched", "\"x'"},
      {"Options ", "Equals", "a=b"},
      {"Options ", "Bad", "\xFF\xFE"},      // bytes not UTF-8 pass and stop nothing
      {"Options ", "Later", "<none>"},      // only the first of duplicate sections
      {"Viewer StyleTitle", "FontName", "Verdana"},
      {"Viewer", "FontName", "<none>"},
      {"Options ", "; Files", "<none>"},
  };
  for (const Case& c : cases) EXPECT_EQ(ini.ReadString(c.Section, c.Ident, "<none>"), c.Expected) << c.Ident;
  // Seven keys remain: Files, Spaced Key, Quoted, Single, Unmatched, Equals and Bad. The second
  // "files", the comment and the line without an equals sign do not count.
  EXPECT_EQ(ini.CurrentDocument().KeyCount("Options "), 7);  // "Files" once
  EXPECT_EQ(ini.CurrentDocument().KeyCount("Missing"), 0);
}

TEST(IniFileTest, NumbersAndBooleansFallBackToTheDefault) {
  TempDir dir;
  struct Case {
    std::string Text;
    // A default of 77 occurs nowhere as a stored number, so a result of 77 can only mean that the
    // text was refused.
    int Expected;  // with the default 77
  };
  // Hex text fills the 32 bits, so $FFFFFFFF reads as -1, while $100000000 needs a 33rd bit and
  // gives the default. Decimal text must fit a signed int: -2147483648 passes and 2147483648 does
  // not. A quoted "12" is a number because the quotes are gone before the text is parsed. The
  // lowest int is spelled -2147483647 - 1 because 2147483648 on its own does not fit an int
  // literal.
  const Case cases[] = {
      {"12", 12},         {" -3 ", -3},   {"+4", 4},           {"0x1F", 31},   {"$1F", 31},
      {"0X1f", 31},       {"$FFFFFFFF", -1}, {"$100000000", 77}, {"12abc", 77},  {"", 77},
      {"99999999999", 77}, {"-2147483648", -2147483647 - 1}, {"2147483648", 77}, {"yes", 77},
      {"$", 77},          {"0x", 77},     {"- 3", 77},         {"\"12\"", 12},
  };
  std::string file = "[S]\n";
  for (size_t i = 0; i < std::size(cases); ++i) file += "K" + std::to_string(i) + "=" + cases[i].Text + "\n";
  WriteFile(dir.File("n.ini"), file);
  const TIniFile ini(dir.File("n.ini"));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ini.ReadInteger("S", "K" + std::to_string(i), 77), cases[i].Expected) << cases[i].Text;

  WriteFile(dir.File("b.ini"), "[S]\nTwo=2\nZero=0\nYes=yes\nEmpty=\n");
  const TIniFile bools(dir.File("b.ini"));
  EXPECT_TRUE(bools.ReadBool("S", "Two", false));
  EXPECT_FALSE(bools.ReadBool("S", "Zero", true));
  // "yes" is no number, so the default comes back. Asking with both defaults tells this apart from
  // a word that is understood as true.
  EXPECT_TRUE(bools.ReadBool("S", "Yes", true));
  EXPECT_FALSE(bools.ReadBool("S", "Yes", false));
  EXPECT_TRUE(bools.ReadBool("S", "Empty", true));
}

TEST(IniFileTest, ReadingNeverCreatesOrChangesTheFile) {
  TempDir dir;
  const TIniFile missing(dir.File("missing.ini"));
  // A file that does not exist reads as an empty one, without an exception and without being
  // created.
  EXPECT_EQ(missing.ReadString("S", "K", "d"), "d");
  EXPECT_TRUE(dir.Entries().empty());

  const std::string bytes = "[S]\r\nK=v\r\n";
  WriteFile(dir.File("a.ini"), bytes);
  struct stat before {};
  ASSERT_EQ(stat(dir.File("a.ini").c_str(), &before), 0);
  const TIniFile ini(dir.File("a.ini"));
  EXPECT_EQ(ini.ReadString("S", "K", ""), "v");
  EXPECT_EQ(ini.ReadInteger("S", "Other", 5), 5);
  struct stat after {};
  ASSERT_EQ(stat(dir.File("a.ini").c_str(), &after), 0);
  EXPECT_EQ(ReadFile(dir.File("a.ini")), bytes);
  // Equal bytes alone would not reveal a file rewritten with the same content, so the modification
  // time is compared down to the nanosecond.
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(dir.Entries().size(), 1u);
}

TEST(IniFileTest, WritesAreSeenByReadsAndStoredOnlyByUpdateFile) {
  TempDir dir;
  TIniFile ini(dir.File("a.ini"));
  ini.WriteString("Options ", "Files", "1");
  ini.WriteInteger("Options ", "Files", 2);
  // The second write replaced the first, and the section is found without its end blank and in
  // another case, as when reading a file.
  EXPECT_EQ(ini.ReadInteger("options", "files", 0), 2);
  EXPECT_TRUE(dir.Entries().empty());
  ini.WriteBool("Options ", "LoadLast", true);
  ini.WriteString("Viewer StyleTitle", "FontName", "Verdana");
  // This key comes after the write to the second section, yet must be stored with the other keys
  // of "Options ".
  ini.WriteBool("Options ", "SingleInstance", false);
  ini.UpdateFile();
  EXPECT_EQ(ReadFile(dir.File("a.ini")),
            "[Options ]\nFiles=2\nLoadLast=1\nSingleInstance=0\n\n[Viewer StyleTitle]\nFontName=Verdana\n");
  EXPECT_EQ(dir.Entries().size(), 1u);
}

// An update edits the existing text in place: the byte order mark, comments, unknown sections and
// the file's CRLF line ends must survive.
TEST(IniFileTest, UpdateFileChangesOnlyTheLinesItMust) {
  TempDir dir;
  WriteFile(dir.File("a.ini"),
            "\xEF\xBB\xBF; settings\r\n"
            "[options]\r\n"
            "Files = 3\r\n"
            "Files7=/old/seven\r\n"
            "; note\r\n"
            "\r\n"
            "[Unknown]\r\n"
            "What=ever\r\n"
            "[Viewer ]");
  TIniFile ini(dir.File("a.ini"));
  // "Options " matches the existing [options], whose spelling stays. The line "Files = 3" becomes
  // "Files =1": the text up to the equals sign is kept and what follows it is replaced.
  ini.WriteInteger("Options ", "Files", 1);
  // A new key goes behind the last key of its section, here Files7, and so before the comment and
  // the blank line that end the section.
  ini.WriteString("Options ", "Files0", "/books/суп.lrx");
  // [Viewer ] is the last line and has no line end, so one must be added first or the new key
  // would run into the heading.
  ini.WriteInteger("Viewer ", "BgColor", 5);
  // No section has this name, so it is appended after a blank line. The value is quoted because
  // reading would strip its leading blank.
  ini.WriteString("Viewer StyleTitle", "FontName", " lead");
  ini.UpdateFile();
  EXPECT_EQ(ReadFile(dir.File("a.ini")),
            "\xEF\xBB\xBF; settings\r\n"
            "[options]\r\n"
            "Files =1\r\n"
            "Files7=/old/seven\r\n"
            "Files0=/books/суп.lrx\r\n"
            "; note\r\n"
            "\r\n"
            "[Unknown]\r\n"
            "What=ever\r\n"
            "[Viewer ]\r\n"
            "BgColor=5\r\n"
            "\r\n"
            "[Viewer StyleTitle]\r\n"
            "FontName=\" lead\"\r\n");
}

TEST(IniFileTest, ValuesThatReadingWouldChangeAreQuoted) {
  TempDir dir;
  // Reading strips end blanks and one pair of matching quotes. A value that has either needs an
  // outer pair of its own: "q" with its quotes is stored as ""q"" and loses just the outer pair
  // when read.
  const std::string values[] = {" lead", "trail ", "\"q\"", "'s'", "\"", "in\"side", "", "\tx", "a b"};
  {
    TIniFile ini(dir.File("a.ini"));
    for (size_t i = 0; i < std::size(values); ++i) ini.WriteString("S", "K" + std::to_string(i), values[i]);
    ini.UpdateFile();
  }
  // A second object reads the file afresh, so the values come from the disk and not from the
  // document that was written to.
  const TIniFile ini(dir.File("a.ini"));
  for (size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(ini.ReadString("S", "K" + std::to_string(i), "<none>"), values[i]);
  EXPECT_NE(ReadFile(dir.File("a.ini")).find("K0=\" lead\"\nK1=\"trail \"\nK2=\"\"q\"\"\n"), std::string::npos);
}

TEST(IniFileTest, ALineBreakInAValueCannotStartALineOfItsOwn) {
  TempDir dir;
  TIniFile ini(dir.File("a.ini"));
  // Each line break character turns into a blank, so \n gives one and \r\n gives two. Stored as
  // they are, they would make [Other] a section and X a key.
  ini.WriteString("S", "K", "a\n[Other]\r\nX=1");
  ini.UpdateFile();
  EXPECT_EQ(ReadFile(dir.File("a.ini")), "[S]\nK=a [Other]  X=1\n");
}

TEST(IniFileTest, UpdateFileKeepsTheFilesMode) {
  TempDir dir;
  WriteFile(dir.File("a.ini"), "[S]\nK=1\n");
  // The update renames a new file over the old one, so the mode has to be carried across. 0604 is
  // a mode that a newly created file would hardly get by itself.
  ASSERT_EQ(chmod(dir.File("a.ini").c_str(), 0604), 0);
  TIniFile ini(dir.File("a.ini"));
  ini.WriteInteger("S", "K", 2);
  ini.UpdateFile();
  struct stat st {};
  ASSERT_EQ(stat(dir.File("a.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
}

// Makes the steps of an update fail one at a time. Whatever the step, the old bytes must remain,
// no second file may stay in the folder, and the error code must be that of the failed call.
TEST(IniFileTest, AFailedUpdateRaisesAndLeavesTheOldFileAlone) {
  using Call = FileFaults::Call;
  struct Case {
    const char* Name;
    void (*Inject)(FileFaults&);
    int Error;
  };
  const Case cases[] = {
      {"create", [](FileFaults& f) { f.Limit(Call::Open, SIZE_MAX); f.Fail(Call::Open, EACCES); }, EACCES},
      {"short write", [](FileFaults& f) { f.Limit(Call::PWrite, 5); f.Fail(Call::PWrite, ENOSPC); }, ENOSPC},
      {"write", [](FileFaults& f) { f.Fail(Call::PWrite, EIO); }, EIO},
      {"sync", [](FileFaults& f) { f.Fail(Call::FDataSync, EIO); }, EIO},
      {"close", [](FileFaults& f) { f.Limit(Call::Close, SIZE_MAX); f.Fail(Call::Close, EIO); }, EIO},
      {"rename", [](FileFaults& f) { f.Fail(Call::Rename, EXDEV); }, EXDEV},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const std::string old = "[S]\r\nK=old\r\n";
    WriteFile(dir.File("a.ini"), old);
    TIniFile ini(dir.File("a.ini"));
    ini.WriteString("S", "K", "new");
    {
      // The faults begin after the file has been loaded and end with this block, so they meet the
      // first update and not the retry below.
      FileFaults faults;
      c.Inject(faults);
      try {
        ini.UpdateFile();
        // ADD_FAILURE lets the remaining cases run, where FAIL would return from the test.
        ADD_FAILURE() << "no error";
      } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + dir.File("a.ini"));
        EXPECT_EQ(e.ErrorCode, c.Error);
      }
    }
    EXPECT_EQ(ReadFile(dir.File("a.ini")), old);
    EXPECT_EQ(dir.Entries().size(), 1u);
    // The writes are kept: the next update stores them.
    ini.UpdateFile();
    EXPECT_EQ(ReadFile(dir.File("a.ini")), "[S]\r\nK=new\r\n");
  }
}

TEST(IniFileTest, UpdateFileSyncsTheNewFileAndThenItsFolder) {
  using Call = FileFaults::Call;
  TempDir dir;
  TIniFile ini(dir.File("a.ini"));
  ini.WriteString("S", "K", "1");
  {
    FileFaults counter;
    ini.UpdateFile();
    // One sync of the new file's data, one rename over the old name and one sync of the folder,
    // which makes the rename itself durable.
    EXPECT_EQ(counter.Calls(Call::FDataSync), 1);
    EXPECT_EQ(counter.Calls(Call::Rename), 1);
    EXPECT_EQ(counter.Calls(Call::FSync), 1);
  }
  // A folder that does not sync: the new file stands, but the caller hears that it
  // may not outlast a power cut.
  ini.WriteString("S", "K", "2");
  FileFaults faults;
  faults.Fail(Call::FSync, EIO);
  EXPECT_THROW(ini.UpdateFile(), EIniFileException);
  // The new value is in place although the update threw, because the folder is synced after the
  // rename. An exception from UpdateFile therefore does not prove that the old content is still
  // there.
  EXPECT_EQ(ReadFile(dir.File("a.ini")), "[S]\nK=2\n");
  EXPECT_EQ(dir.Entries().size(), 1u);
}

TEST(IniFileTest, AFileInAFolderThatIsMissingCannotBeWritten) {
  TempDir dir;
  // Construction succeeds even though the folder is missing. The error appears at UpdateFile,
  // which does not create folders.
  TIniFile ini(dir.File("no/such/a.ini"));
  ini.WriteString("S", "K", "v");
  try {
    ini.UpdateFile();
    FAIL();
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message(), "Unable to write to " + dir.File("no/such/a.ini"));
    EXPECT_EQ(e.ErrorCode, ENOENT);
  }
}

}  // namespace
}  // namespace larderix
