// Opening books in the main window: the boxes it shows, the book windows and the
// recent list after each step.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>

#include "app/bookwindow/BookForm.h"
#include "app/settings/Config.h"
#include "tests/app/dialogs/FileDialogAnswer.h"
#include "tests/app/mainwindow/MainFormFixture.h"
#include "tests/support/StreamContent.h"
#include "tests/support/testbook/MakeTestBook.h"

namespace larderix::test {
namespace {

using Strings = std::vector<std::string>;

// Ends the "caption|text|icon" strings that BoxRecorder notes, so a test compares a box's icon
// along with its words.
const std::string kNotFoundIcon = std::to_string(int(QMessageBox::Critical));
const std::string kWarningIcon = std::to_string(int(QMessageBox::Warning));

// Members are built in the order they are declared, so the engine and the window exist before
// Boxes starts its timer, and Boxes goes first at the end. Boxes must live through each test: its
// timer finds a modal box and presses OK, without which a LoadFile that shows one would wait
// forever.
class MainFormFilesTest : public testing::Test {
protected:
  // Writes a small book in the fixture's private folder without opening it. The engine must be
  // running, which Fixture's constructor has seen to.
  std::string Book(const std::string& Name) {
    const std::string path = Fixture.Folder().File(Name);
    MakeSmallBook(path);
    return path;
  }

  MainFormFixture Fixture;
  BoxRecorder Boxes;
};

TEST_F(MainFormFilesTest, ABookOpenTwiceStaysInOneWindowThatComesForward) {
  const std::string first = Book("first.lrx");
  const std::string second = Book("second.lrx");
  Fixture.Form().LoadFile(first);
  EXPECT_TRUE(Fixture.Form().FrameOrder().front()->isMaximized());
  Fixture.Form().LoadFile(second);
  EXPECT_EQ(Fixture.WindowTitles(), (Strings{"second.lrx", "first.lrx"}));
  Fixture.Form().LoadFile(first);
  EXPECT_EQ(Boxes.Boxes, (Strings{"Информация|Файл " + first + " уже открыт!|" + kWarningIcon}));
  // Still two titles, so the repeated load made no third window; it only turned the order round.
  EXPECT_EQ(Fixture.WindowTitles(), (Strings{"first.lrx", "second.lrx"}));
}

TEST_F(MainFormFilesTest, AnotherLetterCaseIsAnotherBook) {
  const std::string lower = Book("book.lrx");
  const std::string upper = Fixture.Folder().File("BOOK.lrx");
  // Without options copy_file throws when the target exists, so this test needs a file system that
  // tells letter case apart.
  std::filesystem::copy_file(lower, upper);
  Fixture.Form().LoadFile(lower);
  Fixture.Form().LoadFile(upper);
  EXPECT_TRUE(Boxes.Boxes.empty());
  EXPECT_EQ(Fixture.WindowTitles(), (Strings{"BOOK.lrx", "book.lrx"}));
}

TEST_F(MainFormFilesTest, MissingFilesAndFolders) {
  const std::string missing = Fixture.Folder().File("missing.lrx");
  Fixture.Form().LoadFile(missing);
  EXPECT_EQ(Boxes.Boxes, (Strings{"Ларедикс 0.7.4|Файл '" + missing + "' не найден.|" + kNotFoundIcon}));
  // Emptied so that the next check sees only what loading the folder shows.
  Boxes.Boxes.clear();
  // A path that exists but is a folder is passed over silently: no box, no window, no entry in the
  // recent list.
  Fixture.Form().LoadFile(Fixture.Folder().Path());
  EXPECT_TRUE(Boxes.Boxes.empty());
  EXPECT_TRUE(Fixture.WindowTitles().empty());
  EXPECT_TRUE(Fixture.RecentFiles().empty());
}

TEST_F(MainFormFilesTest, RecentListTakesClosedBooksAndKeepsFive) {
  std::vector<std::string> books;
  // Six books are one more than the list keeps.
  for (int i = 1; i <= 6; ++i) books.push_back(Book("book" + std::to_string(i) + ".lrx"));
  Fixture.Form().LoadFile(books[0]);
  // An open book is not in the list; it enters when its window closes.
  EXPECT_TRUE(Fixture.RecentFiles().empty());
  Fixture.Form().actCloseAllClick();
  EXPECT_EQ(Fixture.RecentFiles(), (Strings{books[0]}));
  // Opening removes it; closing puts it on top again.
  Fixture.Form().LoadFile(books[0]);
  EXPECT_TRUE(Fixture.RecentFiles().empty());
  Fixture.Form().actCloseAllClick();
  // books[0] is in the list already. After the pass with i = 4 the list holds books[4] down to
  // books[0], which is five; i = 5 then pushes books[0] out.
  for (int i = 1; i < 6; ++i) {
    Fixture.Form().LoadFile(books[i]);
    Fixture.Form().actCloseAllClick();
  }
  EXPECT_EQ(Fixture.RecentFiles(), (Strings{books[5], books[4], books[3], books[2], books[1]}));
  EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(MainFormFilesTest, ADeletedRecentBookIsReportedAndStays) {
  const std::string book = Book("gone.lrx");
  Fixture.Form().LoadFile(book);
  Fixture.Form().actCloseAllClick();
  // Removed only after closing, when the path is already in the recent list.
  std::filesystem::remove(book);
  Fixture.Form().MRUListClick(book);
  EXPECT_EQ(Boxes.Boxes, (Strings{"Ларедикс 0.7.4|Файл '" + book + "' не найден.|" + kNotFoundIcon}));
  EXPECT_EQ(Fixture.RecentFiles(), (Strings{book}));
}

TEST_F(MainFormFilesTest, PathsWithMarksSurviveTheRecentListAndARestart) {
  const std::string book = Book("a&b c,\"d\".lrx");
  Fixture.Form().LoadFile(book);
  EXPECT_EQ(Fixture.WindowTitles(), (Strings{"a&b c,\"d\".lrx"}));
  Fixture.Form().actCloseAllClick();
  // The recent list's item shows the path as it is: "&" is no mnemonic.
  QMenu* file = Fixture.Form().MainMenu->actions().front()->menu();
  // Emitted by hand because the menu is never popped up here. With one book remembered, its item
  // is the menu's last action.
  emit file->aboutToShow();
  EXPECT_EQ(file->actions().back()->text().toStdString(), MenuCaptionText(book));
  ASSERT_TRUE(Fixture.Close());
  // Restart replaces Config and loads it afresh, so the path checked next has been through the
  // stored settings.
  Fixture.Restart();
  EXPECT_EQ(Fixture.RecentFiles(), (Strings{book}));
  // The menu is fetched again because Restart destroyed the window the earlier pointer came from.
  file = Fixture.Form().MainMenu->actions().front()->menu();
  emit file->aboutToShow();
  file->actions().back()->trigger();
  EXPECT_EQ(Fixture.WindowTitles(), (Strings{"a&b c,\"d\".lrx"}));
  EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(MainFormFilesTest, ARelativePathBecomesAbsolute) {
  const std::string book = Book("relative.lrx");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(Fixture.Folder().Path());
  Fixture.Form().LoadFile("relative.lrx");
  // The current folder belongs to the whole process, so it is put back before the first ASSERT,
  // which would leave the test on failure.
  std::filesystem::current_path(before);
  ASSERT_EQ(Fixture.WindowTitles(), (Strings{"relative.lrx"}));
  EXPECT_EQ(Fixture.Form().FrameOrder().front()->FileName(), book);
  Fixture.Form().actCloseAllClick();
  EXPECT_EQ(Fixture.RecentFiles(), (Strings{book}));
}

TEST_F(MainFormFilesTest, ADamagedBookIsReportedAndLeftAsItWas) {
  const std::string damaged = Fixture.Folder().File("damaged.lrx");
  // The temporary stream closes at the end of this statement, so all 4096 bytes are on file before
  // FileBytes reads them.
  std::ofstream(damaged, std::ios::binary) << std::string(4096, '\x5a');
  const std::string bytes = FileBytes(damaged);
  Fixture.Form().LoadFile(damaged);
  EXPECT_EQ(Boxes.Boxes, (Strings{"Ларедикс 0.7.4|Неизвестный формат файла|" + kNotFoundIcon}));
  EXPECT_TRUE(Fixture.WindowTitles().empty());
  EXPECT_TRUE(Fixture.RecentFiles().empty());
  EXPECT_EQ(FileBytes(damaged), bytes);
}

// The folder the dialog of Action shows when it opens; the dialog is cancelled.
std::string FolderShownBy(MainFormFixture& Fixture, const char* Action) {
  std::string shown;
  // The answer is arranged before the trigger, because a modal dialog would hold trigger() until
  // it closes.
  AnswerFileDialog("", [&shown](QFileDialog& Dialog) { shown = Dialog.directory().absolutePath().toStdString(); });
  Fixture.Act(Action).trigger();
  return shown;
}

// A file chosen in one dialog makes every dialog open in its folder, also after a
// restart; a cancelled dialog changes nothing, and a folder that is gone is not offered.
TEST_F(MainFormFilesTest, FileDialogsOpenInTheFolderOfTheFileLastChosen) {
  const std::string folder = Fixture.Folder().File("книги");
  std::filesystem::create_directory(folder);
  const std::string book = folder + "/суп.lrx";
  MakeSmallBook(book);
  // Shows that the folder is not offered beforehand, so the later matches come from the choice
  // made below.
  EXPECT_NE(FolderShownBy(Fixture, "actFileOpen"), folder);
  AnswerFileDialog(book);
  Fixture.Act("actFileOpen").trigger();
  ASSERT_EQ(Fixture.WindowTitles(), (Strings{"суп.lrx"}));
  EXPECT_EQ(FolderShownBy(Fixture, "actFileNew"), folder);
  // The dialog before this one was cancelled, so a match here also shows that cancelling keeps the
  // folder.
  EXPECT_EQ(FolderShownBy(Fixture, "actFileOpen"), folder);

  ASSERT_TRUE(Fixture.Close());
  Fixture.Restart();
  // Config is a new object since Restart, so this value was loaded rather than left over in
  // memory.
  EXPECT_EQ(Config->LastFolder, folder);
  EXPECT_EQ(FolderShownBy(Fixture, "actFileOpen"), folder);
  std::filesystem::remove_all(folder);
  EXPECT_NE(FolderShownBy(Fixture, "actFileOpen"), folder);
}

}  // namespace
}  // namespace larderix::test
