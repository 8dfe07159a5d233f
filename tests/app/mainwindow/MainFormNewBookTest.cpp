// New books from the main window, and closing the window with its books.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <QFileDialog>
#include <QLineEdit>

#include "app/bookwindow/BookForm.h"
#include "app/settings/Config.h"
#include "platform/toolbar/SkinManager.h"
#include "platform/toolbar/SpTBXToolbar.h"
#include "tests/app/dialogs/FileDialogAnswer.h"
#include "tests/app/mainwindow/MainFormFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileFaults.h"
#include "tests/support/testbook/MakeTestBook.h"

namespace larderix::test {
namespace {

using Strings = std::vector<std::string>;
using qdb::test::FileFaults;


// Drives the command "Новый" with prepared answers: a test puts a book in the fixture's folder if
// it needs one, sets the reply to message boxes, calls NewBook, then compares windows, boxes and
// the bytes on disk.
class MainFormNewBookTest : public testing::Test {
protected:
  std::string Book(const std::string& Name) {
    const std::string path = Fixture.Folder().File(Name);
    MakeSmallBook(path);
    return path;
  }

  // Runs "Новый" choosing FileName in the save dialog; notes what the dialog offered.
  void NewBook(const std::string& FileName) {
    // The answer has to be in place before the trigger below, because the command itself brings up
    // the dialog. Offered is filled while the dialog is still there: filters, chosen filter, file
    // name and title, parted by " / ".
    AnswerFileDialog(FileName, [this](QFileDialog& Dialog) {
      Offered = Dialog.nameFilters().join(QLatin1Char('|')).toStdString() + " / " +
                Dialog.selectedNameFilter().toStdString() + " / " + OfferedFileName(Dialog).toStdString() + " / " +
                Dialog.windowTitle().toStdString();
    });
    Fixture.Act("actFileNew").trigger();
  }

  MainFormFixture Fixture;
  // Declared after Fixture and so destroyed before it. Each entry reads title, text and icon
  // number, joined by "|".
  BoxRecorder Boxes;
  std::string Offered;
};

TEST_F(MainFormNewBookTest, ANewBookGetsItsExtensionAndOpensMaximised) {
  NewBook(Fixture.Folder().File("Семейная"));
  EXPECT_EQ(Offered,
            "Ларедикс (*.lrx)|Все файлы (*) / Ларедикс (*.lrx) / Новая книга / Сохранить как...");
  // The dialog was given "Семейная" without an extension, so ".lrx" must have been added by the
  // command.
  EXPECT_TRUE(std::filesystem::is_regular_file(Fixture.Folder().File("Семейная.lrx")));
  EXPECT_EQ(Fixture.WindowTitles(), (Strings{"Семейная.lrx"}));
  EXPECT_TRUE(Fixture.Form().FrameOrder().front()->isMaximized());
  EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(MainFormNewBookTest, ABookOpenInAWindowIsNotReplaced) {
  const std::string book = Book("open.lrx");
  Fixture.Form().LoadFile(book);
  // Read after loading, so a change made by opening the book would not count as one made by the
  // command.
  const std::string bytes = FileBytes(book);
  // With Yes as the reply, the overwrite question cannot be what keeps the old book.
  Boxes.Answer = QMessageBox::Yes;
  NewBook(book);
  // The overwrite question, then the box that the book is open.
  ASSERT_FALSE(Boxes.Boxes.empty());
  EXPECT_EQ(Boxes.Boxes.back(), "Информация|Файл " + book + " уже открыт!|" +
                                    std::to_string(int(QMessageBox::Warning)));
  EXPECT_EQ(Fixture.WindowTitles(), (Strings{"open.lrx"}));
  EXPECT_EQ(FileBytes(book), bytes);
}

TEST_F(MainFormNewBookTest, ABookHeldByAnotherProcessIsNotReplaced) {
  const std::string book = Book("held.lrx");
  qdb::test::ChildProcess child = qdb::test::ChildProcess::Start("KeepBookOpen", {book});
  // Waiting for this line makes sure the child holds the book before the command runs.
  ASSERT_EQ(child.ReadLine(), "open");
  const std::string bytes = FileBytes(book);
  Boxes.Answer = QMessageBox::Yes;
  NewBook(book);
  ASSERT_FALSE(Boxes.Boxes.empty());
  EXPECT_NE(Boxes.Boxes.back().find(book), std::string::npos) << Boxes.Boxes.back();
  EXPECT_EQ(Boxes.Boxes.back().rfind("Ларедикс 0.7.4|", 0), 0u) << Boxes.Boxes.back();
  EXPECT_TRUE(Fixture.WindowTitles().empty());
  // Compared before "go" is sent, since the child may write to the book after that. Its commit and
  // exit code 0 then show that the refused command did not disturb it.
  EXPECT_EQ(FileBytes(book), bytes);
  child.WriteLine("go");
  EXPECT_EQ(child.ReadLine(), "committed 5");
  EXPECT_EQ(child.Wait(), 0);
}

TEST_F(MainFormNewBookTest, AFullDiskLeavesTheOldBookAsItWas) {
  const std::string book = Book("full.lrx");
  const std::string bytes = FileBytes(book);
  Boxes.Answer = QMessageBox::Yes;
  {
    // The faults are confined to this block, so that the checks after it run without them. ENOSPC
    // is the error of a full disk.
    FileFaults faults;
    faults.FailFrom(FileFaults::Call::PWrite, ENOSPC, 3, 1000000);
    NewBook(book);
  }
  ASSERT_FALSE(Boxes.Boxes.empty());
  EXPECT_EQ(Boxes.Boxes.back().rfind("Ларедикс 0.7.4|", 0), 0u) << Boxes.Boxes.back();
  EXPECT_TRUE(Fixture.WindowTitles().empty());
  EXPECT_EQ(FileBytes(book), bytes);
}

TEST_F(MainFormNewBookTest, ClosingStoresTheBooksTheSettingsAndTheLayout) {
  const std::string first = Book("first.lrx");
  const std::string second = Book("second.lrx");
  Fixture.Form().LoadFile(first);
  Fixture.Form().LoadFile(second);
  Fixture.Act("actFixToolbars").setChecked(false);
  Fixture.Form().TBToolbar2->hide();
  Fixture.Form().resize(700, 480);
  ASSERT_TRUE(plat::SkinManager().SetSkin(QStringLiteral("Fusion")));
  ASSERT_TRUE(Fixture.Close());
  // Switches away from the skin that was active on closing; without this, "Fusion" below could
  // simply be left over and would not prove that it was stored.
  ASSERT_TRUE(plat::SkinManager().SetSkin(QStringLiteral("Windows")));
  // Closed front first, each put on top of the list.
  Fixture.Restart();
  // second.lrx was loaded last and is in front, so it closes first and enters the list; first.lrx
  // closes next and goes above it.
  EXPECT_EQ(Fixture.RecentFiles(), (Strings{first, second}));
  EXPECT_FALSE(Fixture.Act("actFixToolbars").isChecked());
  EXPECT_TRUE(Fixture.Form().TBToolbar1->isMovable());
  EXPECT_FALSE(Fixture.Form().TBToolbar2->isVisible());
  EXPECT_EQ(Fixture.Form().size(), QSize(700, 480));
  EXPECT_EQ(plat::SkinManager().CurrentSkin().toStdString(), "Fusion");
  EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(MainFormNewBookTest, UnwritableSettingsAreReportedAndTheLayoutIsStillSaved) {
  Fixture.Form().TBToolbar2->hide();
  std::filesystem::remove(Fixture.Folder().File("larderix.ini"));
  // A directory under the name of the settings file makes writing that file fail, whatever rights
  // the test runs with.
  std::filesystem::create_directory(Fixture.Folder().File("larderix.ini"));
  ASSERT_TRUE(Fixture.Close());
  ASSERT_EQ(Boxes.Boxes.size(), 1u);
  EXPECT_NE(Boxes.Boxes[0].find("Unable to write to"), std::string::npos) << Boxes.Boxes[0];
  std::filesystem::remove(Fixture.Folder().File("larderix.ini"));
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before the restart. It holds only LoadLast, so the hidden toolbar checked below cannot come
  // from it.
  std::ofstream(Fixture.Folder().File("larderix.ini")) << "[Options ]\nLoadLast=0\n";
  Fixture.Restart();
  EXPECT_FALSE(Fixture.Form().TBToolbar2->isVisible());
}

}  // namespace
}  // namespace larderix::test
