/*
 * Checks that RegisterBookFileType writes a desktop entry, a MIME package and two icons below
 * XDG_DATA_HOME, and that it writes nothing when it cannot do so properly. The fixture points that
 * variable and PATH at temporary folders, so the user's own data folder is not touched. Entries
 * are compared with checked-in files or decoded by ExecArguments the way a launcher would. A child
 * process then asks Qt for the type, since a new process has to find the registration on disk.
 */
#include "app/startup/BookFileType.h"

#include <QCoreApplication>
#include <QImage>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>

#include "tests/app/settings/ScopedEnv.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/FileContent.h"

namespace larderix {
namespace {

using qdb::test::ReadFile;

using test::ScopedEnv;

const std::string kIconPaths[] = {"/icons/hicolor/48x48/mimetypes/application-x-larderix-book.png",
                                  "/icons/hicolor/48x48/apps/larderix.png"};


// The arguments of a desktop entry's Exec line as a launcher reads them: first the
// string value's escapes, then the quoting of arguments, then "%%" as "%".
std::vector<std::string> ExecArguments(const std::string& DesktopEntry) {
  std::istringstream lines(DesktopEntry);
  std::string line;
  while (std::getline(lines, line) && line.rfind("Exec=", 0) != 0) {
  }
  std::string value;
  // Starts behind the five characters of "Exec=". Four backslashes in the file leave this pass as
  // two, and the quoting pass below makes one of them.
  for (std::size_t i = 5; i < line.size(); ++i) {
    if (line[i] != '\\' || i + 1 == line.size()) {
      value += line[i];
      continue;
    }
    const char escaped = line[++i];
    value += escaped == 's' ? ' ' : escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped == 'r' ? '\r' : escaped;
  }
  std::vector<std::string> arguments;
  std::string argument;
  // Kept apart from the argument's text so that an empty pair of quotes still counts as an
  // argument, while a run of blanks adds none.
  bool inArgument = false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '"') {
      inArgument = true;
      // Blanks between quotes belong to the argument, and a backslash takes the next character as
      // it stands, even a quote. The loop stops on the closing quote, which the outer loop then
      // steps over.
      for (++i; i < value.size() && value[i] != '"'; ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        argument += value[i];
      }
    } else if (c == ' ') {
      if (inArgument) arguments.push_back(argument);
      argument.clear();
      inArgument = false;
    } else {
      argument += c;
      inArgument = true;
    }
  }
  if (inArgument) arguments.push_back(argument);
  for (std::string& a : arguments) {
    std::string unpercented;
    for (std::size_t i = 0; i < a.size(); ++i) {
      unpercented += a[i];
      // Skips the second sign of a pair: "100%%" becomes "100%", while a lone "%f" stays as it is.
      if (a[i] == '%' && i + 1 < a.size() && a[i + 1] == '%') ++i;
    }
    a = unpercented;
  }
  return arguments;
}

// Each test writes into a data folder of its own, with no update tools on the path
// unless it asks for them.
class BookFileTypeTest : public ::testing::Test {
protected:
  qdb::test::TempDir FData;
  qdb::test::TempDir FEmptyBin;
  // Declared after the folders because it uses their paths. Destruction runs in reverse, so the
  // variables get their old values back before the folders go.
  ScopedEnv FDataHome{"XDG_DATA_HOME", FData.Path().c_str()};
  ScopedEnv FPath{"PATH", FEmptyBin.Path().c_str()};

  std::string DesktopEntry() const { return ReadFile(FData.Path() + "/applications/larderix.desktop"); }
};

TEST_F(BookFileTypeTest, WritesTheDesktopEntryTheMimePackageAndTheIcon) {
  RegisterBookFileType(".lrx", "/opt/Ларедикс/bin/larderix");
  EXPECT_EQ(DesktopEntry(), ReadFile(QDB_TESTS_DIR "/app/startup/data/larderix.desktop"));
  EXPECT_EQ(ReadFile(FData.Path() + "/mime/packages/larderix.xml"), ReadFile(QDB_TESTS_DIR "/app/startup/data/larderix.xml"));
  // The book files' icon and the program's, which the entry's Icon names.
  for (const std::string& path : kIconPaths) {
    const QImage icon(QString::fromStdString(FData.Path() + path), "PNG");
    // The size must agree with the 48x48 in the path, and an image that failed to load would have
    // an empty size.
    EXPECT_EQ(icon.size(), QSize(48, 48)) << path;
  }
}

TEST_F(BookFileTypeTest, TheExecLineGivesBackTheProgramPathExactly) {
  // Characters that mean something to one of the decoding passes: blanks, quotes, dollar signs,
  // backquotes, backslashes and percent signs. An undoubled %f in the path would look like the
  // launcher's own field for the file.
  const std::string paths[] = {
      "/opt/my programs/larderix",
      "/opt/say \"hi\"/larderix",
      "/opt/$HOME/larderix",
      "/opt/`id`/larderix",
      "/opt/back\\slash/larderix",
      "/opt/100%/larderix",
      "/opt/%f %u/larderix",
      "/opt/Ларедикс/ларедикс",
      "/opt/all \" ` $ \\ % Ж/larderix",
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    RegisterBookFileType(".lrx", path);
    // Exactly two arguments: a blank in the path must not split it, and the file field stays an
    // argument of its own.
    EXPECT_EQ(ExecArguments(DesktopEntry()), (std::vector<std::string>{path, "%f"}));
  }
}

TEST_F(BookFileTypeTest, AHandChangedEntryIsWrittenAgain) {
  std::filesystem::create_directories(FData.Path() + "/applications");
  std::ofstream(FData.Path() + "/applications/larderix.desktop") << "[Desktop Entry]\nExec=/usr/bin/other %f\n";
  RegisterBookFileType(".lrx", "/opt/Ларедикс/bin/larderix");
  EXPECT_EQ(DesktopEntry(), ReadFile(QDB_TESTS_DIR "/app/startup/data/larderix.desktop"));
  // Written beside and renamed over: nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FData.Path() + "/applications"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(BookFileTypeTest, AProgramPathWithAControlCharacterOrNoUtf8WritesNothing) {
  // The literal is split after \x7f because a hex escape takes in all hex digits that follow, and
  // the b would become part of it.
  for (const char* path : {"/opt/a\nb/larderix", "/opt/a\tb/larderix", "/opt/a\x7f" "b/larderix", "/opt/\xff\xfe/larderix"}) {
    RegisterBookFileType(".lrx", path);
    // Not even the folders are made, so the path has to be checked before anything is written.
    EXPECT_TRUE(FData.Entries().empty()) << path;
  }
}

TEST_F(BookFileTypeTest, ADataFolderThatCannotBeMadeFailsSilently) {
  // A plain file stands where a folder is needed, so nothing can be created below it. An exception
  // from the call would fail the test.
  std::ofstream(FData.File("plain-file")) << "x";
  ScopedEnv dataHome("XDG_DATA_HOME", FData.File("plain-file/share").c_str());
  RegisterBookFileType(".lrx", "/opt/larderix");
  EXPECT_EQ(FData.Entries(), std::vector<std::string>{"plain-file"});
}

QDB_CHILD_SCENARIO(MimeTypeOfBook) {
  int argc = 1;
  char name[] = "mime";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  // MatchExtension goes by the name alone, so x.lrx need not exist.
  std::cout << QMimeDatabase().mimeTypeForFile("x.lrx", QMimeDatabase::MatchExtension).name().toStdString()
            << std::endl;
  return 0;
}

TEST_F(BookFileTypeTest, WithTheMimeToolInstalledANewProcessKnowsTheBookType) {
  // Replaces the fixture's empty PATH for this test, since registration must find
  // update-mime-database to rebuild the type database. Without the tool the test is skipped.
  ScopedEnv path("PATH", "/usr/bin:/bin");
  if (QStandardPaths::findExecutable("update-mime-database").isEmpty()) GTEST_SKIP() << "no update-mime-database";
  RegisterBookFileType(".lrx", "/opt/larderix");
  qdb::test::ChildProcess child = qdb::test::ChildProcess::Start("MimeTypeOfBook");
  EXPECT_EQ(child.ReadLine(), kBookMimeType);
  EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
}  // namespace larderix
