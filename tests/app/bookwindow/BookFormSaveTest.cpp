// Saving a book window's book: the save dialog's question, saving under the same file
// by any name (a flush), under a new name (a compacted copy, then the window goes on
// with it), a refused copy (the box, the old file again), and closing the window.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <QMessageBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/bookwindow/BookForm.h"
#include "app/progress/EngineUserInterface.h"
#include "app/progress/EngineText.h"
#include "app/progress/WaitWindow.h"
#include "platform/os/Clock.h"
#include "tests/app/bookstore/OldBookReading.h"
#include "tests/app/bookstore/OpenBook.h"
#include "tests/app/bookwindow/BookWindowTest.h"
#include "tests/app/bookwindow/ModalScript.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/testbook/MakeTestBook.h"

namespace larderix::test {
namespace {

using BookFormSave = BookWindowTest;
using qdb::test::ChildProcess;

// The tests compare this text inside the logged SaveDialog call, so the form has to pass exactly
// these label and pattern pairs.
const char* const kFilter = "Ларедикс (*.lrx)|*.lrx|Все файлы|*.*";

// A window on a new book of eight recipes with Items[4] selected. StoredName destroys the window,
// so a test calls it only after its last use of Form.
class OpenedBook : public BookFormSave {
protected:
  void SetUp() override {
    BookFormSave::SetUp();
    TTestBookOptions options;
    options.Recipes = 8;
    Book = MakeTestBook(Path, options);
    Form = std::make_unique<TBookForm>(Host);
    Form->Open(Path);
    Selected = Book.Items[4].ID;
    Form->TreeView->setCurrentItem(Form->FindNodeByID(Selected));
    // Called directly, so that the selection is handled before the test body runs and TblRecipes
    // stands on the selected row.
    Form->TreeViewChange();
  }
  void TearDown() override {
    // The window goes before the base fixture is torn down, because its destruction still reports
    // the book to Host. After StoredName the pointer is already null and this does nothing.
    Form.reset();
    BookFormSave::TearDown();
  }

  // Renames the selected item's row directly, as a commit would.
  void RenameSelectedRow(const std::string& Name) {
    // Edits whichever row the table stands on, without looking Selected up. Reading the name back
    // by Selected therefore also proves that the table was on the right row.
    Form->TblRecipes.Edit();
    Form->TblRecipes.FieldByName("Name")->SetAsString(ToEngineText(QString::fromStdString(Name)));
    Form->TblRecipes.Post();
  }

  // Closes the window first, then reads the row through a separate book, so the result is what
  // reached the file and not what the window held.
  std::string StoredName(const std::string& File, std::int32_t ID) {
    Form.reset();
    TOpenBook book(File);
    book.Open();
    book.Recipes.SetIndexName("idxID");
    EXPECT_TRUE(book.Recipes.FindKey({ID}));
    return EngineText(book.Recipes.FieldByName("Name")->AsString()).toStdString();
  }

  std::string Path = Dir.File("book.lrx");
  TTestBook Book;
  std::unique_ptr<TBookForm> Form;
  std::int32_t Selected = 0;
};

// An answer without an extension gets .lrx, one with its own extension is kept, and a cancelled
// dialog gives an empty name. With no book open, the suggestion is a default name and the folder
// is empty.
TEST_F(BookFormSave, TheNewNameIsAskedWithTheBooksFilter) {
  TBookForm form(Host);
  Host.SaveDialogAnswer = Dir.File("новая");
  EXPECT_EQ(form.GetNewFileName(), Dir.File("новая.lrx"));
  Host.SaveDialogAnswer = Dir.File("plain.txt");
  EXPECT_EQ(form.GetNewFileName(), Dir.File("plain.txt"));
  Host.SaveDialogAnswer.clear();
  EXPECT_EQ(form.GetNewFileName(), "");
  EXPECT_EQ(Host.Calls("SaveDialog").front(), std::string("SaveDialog: ") + kFilter + " | Новая книга | ");
}

TEST_F(OpenedBook, TheNewNameIsSuggestedFromTheBooksFile) {
  Host.SaveDialogAnswer.clear();
  EXPECT_EQ(Form->GetNewFileName(), "");
  EXPECT_EQ(Host.Calls("SaveDialog").back(), std::string("SaveDialog: ") + kFilter + " | " + Path + " | " +
                                           std::filesystem::path(Path).parent_path().string());
}

TEST_F(OpenedBook, SavingUnderTheSameFileByAnyNameOnlyFlushes) {
  std::filesystem::create_symlink(Path, Dir.File("link.lrx"));
  std::filesystem::create_hard_link(Path, Dir.File("hard.lrx"));
  // The symbolic link resolves to the book's path, but the hard link is a path of its own to the
  // same file. Comparing paths, even resolved ones, would miss it, and SaveAs would copy the book
  // onto itself.
  for (const std::string& name : {Path, Dir.File("./book.lrx"), Dir.File("/book.lrx"), Dir.File("link.lrx"),
                                  Dir.File("hard.lrx")}) {
    SCOPED_TRACE(name);
    Host.SaveDialogAnswer = name;
    // Set again in each round, so that the check below shows that this SaveAs cleared it.
    Form->isModified = true;
    Form->SaveAs();
    EXPECT_EQ(Form->FileName(), Path);
    EXPECT_TRUE(Form->DB.Connected());
    EXPECT_FALSE(Form->isModified);
  }
  // The book and its two other names; the book open in the window may keep its
  // rollback journal beside it, which is no copy.
  std::vector<std::string> entries = Dir.Entries();
  std::erase(entries, "book.lrx-journal");
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"book.lrx", "hard.lrx", "link.lrx"}));
}

TEST_F(OpenedBook, CancellingTheDialogSavesNothing) {
  Host.SaveDialogAnswer.clear();
  Form->SaveAs();
  EXPECT_EQ(Form->FileName(), Path);
  EXPECT_TRUE(Form->DB.Connected());
}

// Needs a file system that tells book.lrx from Book.lrx; elsewhere both names would be one file
// and no copy would appear.
TEST_F(OpenedBook, ANameDifferingInCaseIsANewFile) {
  const std::string other = Dir.File("Book.lrx");
  Host.SaveDialogAnswer = other;
  Form->SaveAs();
  EXPECT_EQ(Form->FileName(), other);
  EXPECT_EQ(Form->windowTitle().toStdString(), "Book.lrx");
  EXPECT_TRUE(std::filesystem::exists(other));
  // The window goes on with the new file, on the selected item's row.
  EXPECT_EQ(Form->TblRecipes.FieldByName("ID")->AsInteger(), Selected);
  RenameSelectedRow("В новом файле");
  EXPECT_EQ(StoredName(other, Selected), "В новом файле");
  // The old file keeps the generated name, so the edit made after SaveAs went to the new file
  // alone.
  EXPECT_EQ(StoredName(Path, Selected), Book.Items[4].Name.toStdString());
}

// A clock a second further on at every reading, so that every wait is over at once.
class RushingClock : public plat::TClock {
public:
  // Installs itself and keeps the clock it replaced for the destructor to put back. The first
  // reading gives 1000 and the second 2000, so a wait of up to a second ends by the next reading.
  RushingClock() : FPrevious(plat::SetClock(this)) {}
  ~RushingClock() override { plat::SetClock(FPrevious); }
  std::uint64_t TickCount() override { return FNow += 1000; }
  void Sleep(std::uint32_t) override {}
  plat::TDateTime LocalNow() override { return 0; }

private:
  std::uint64_t FNow = 0;
  plat::TClock* FPrevious;
};

TEST_F(OpenedBook, TheCompactionShowsTheEnginesWaitWindow) {
  // Declared first and so destroyed last, after the engine's windows that may still read the time.
  RushingClock clock;
  QWidget mainWindow;
  std::unique_ptr<TEngineUserInterface> windows = SetEngineUserInterface(&mainWindow);
  Host.SaveDialogAnswer = Dir.File("copy.lrx");
  Form->SaveAs();
  EXPECT_EQ(Form->FileName(), Dir.File("copy.lrx"));
  ASSERT_NE(windows->WaitWindow(), nullptr);
}

TEST_F(OpenedBook, ATargetOpenInAnotherWindowIsLeftAlone) {
  const std::string target = Dir.File("other.lrx");
  TTestBookOptions options;
  options.Recipes = 3;
  MakeTestBook(target, options);
  TBookForm other(Host);
  other.Open(target);
  // Read after the other window has opened the target, so that anything written by opening it is
  // not blamed on SaveAs.
  const std::string before = FileBytes(target);
  Host.SaveDialogAnswer = target;
  TModalScript boxes;
  // The answer is prepared beforehand because the box is modal: SaveAs returns only once it is
  // closed.
  boxes.Press("OK");
  Form->SaveAs();
  ASSERT_EQ(boxes.Seen.size(), 1u);
  EXPECT_EQ(boxes.Seen[0].Caption, "Ларедикс 0.7.4");
  EXPECT_EQ(boxes.Seen[0].Text, "Ошибка сохранения файла");
  EXPECT_EQ(boxes.Seen[0].Icon, QMessageBox::Critical);
  EXPECT_EQ(Form->FileName(), Path);
  EXPECT_TRUE(Form->DB.Connected());
  EXPECT_EQ(Form->TblRecipes.FieldByName("ID")->AsInteger(), Selected);
  // A plain comparison, so that a failure does not print two whole book files.
  EXPECT_TRUE(FileBytes(target) == before);
  // Shows that the old book, open again after the refusal, can still be edited on the same row.
  RenameSelectedRow("После отказа");
  other.close();
  EXPECT_EQ(StoredName(Path, Selected), "После отказа");
}

// The scenario "HoldBookOpen" of the opening tests holds the target open.
TEST_F(OpenedBook, ATargetOpenInAnotherProcessIsLeftAlone) {
  const std::string target = Dir.File("other.lrx");
  TTestBookOptions options;
  options.Recipes = 3;
  MakeTestBook(target, options);
  const std::string before = FileBytes(target);
  ChildProcess holder = ChildProcess::Start("HoldBookOpen", {target, "single"});
  // Waits until the child reports the target open; otherwise SaveAs could run first and succeed.
  ASSERT_EQ(holder.ReadLine(), "open");
  Host.SaveDialogAnswer = target;
  TModalScript boxes;
  boxes.Press("OK");
  Form->SaveAs();
  ASSERT_EQ(boxes.Seen.size(), 1u);
  EXPECT_EQ(boxes.Seen[0].Text, "Ошибка сохранения файла");
  EXPECT_EQ(Form->FileName(), Path);
  EXPECT_EQ(Form->TblRecipes.FieldByName("ID")->AsInteger(), Selected);
  // The child is released and waited for before the comparison, so its closing of the target is
  // covered too.
  holder.WriteLine("done");
  EXPECT_EQ(holder.Wait(), 0);
  EXPECT_TRUE(FileBytes(target) == before);
}

TEST_F(OpenedBook, ClosingDisconnectsAndEntersTheBookIntoTheRecentFiles) {
  // Closing only disconnects the book; the recent files entry comes when the window is destroyed,
  // hence a check on each side of the reset.
  Form->close();
  EXPECT_FALSE(Form->DB.Connected());
  EXPECT_TRUE(Host.Calls("AddRecentFile").empty());
  Form.reset();
  EXPECT_EQ(Host.Calls("AddRecentFile"), std::vector<std::string>{"AddRecentFile: " + Path});
}

// The inner braces destroy the window before the check, since its destruction is what could add an
// entry.
TEST_F(BookFormSave, AWindowWithoutABookLeavesTheRecentFilesAlone) {
  { TBookForm form(Host); }
  EXPECT_TRUE(Host.Calls("AddRecentFile").empty());
}

}  // namespace
}  // namespace larderix::test
