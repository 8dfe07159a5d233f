// Leaving the program with edited items in its book windows: every edit stored and
// every book in the recent list, or, when a commit fails, the book window's question
// deciding whether the exit goes on.

#include <gtest/gtest.h>

#include <cerrno>

#include <QLineEdit>
#include <QMdiArea>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/bookwindow/BookForm.h"
#include "tests/app/mainwindow/MainFormFixture.h"
#include "tests/support/FileFaults.h"

namespace larderix::test {
namespace {

using Strings = std::vector<std::string>;
using qdb::test::FileFaults;

const QString kAddition = QStringLiteral(" правка");

class MainFormExitTest : public testing::Test {
protected:
  TBookForm& Open(const std::string& Name) {
    const std::string path = Fixture.Folder().File(Name);
    MakeSmallBook(path);
    Fixture.Form().LoadFile(path);
    return *Fixture.Form().FrameOrder().front();
  }

  static QTreeWidgetItem* FirstRecipe(TBookForm& Form) { return Form.TreeView->topLevelItem(0)->child(0); }

  // Brings Form forward, selects its first recipe, starts editing it with the main
  // window's command and adds to its name.
  void RenameFirstRecipe(TBookForm& Form) {
    Fixture.Form().MdiArea->setActiveSubWindow(&Form);
    Form.TreeView->setCurrentItem(FirstRecipe(Form));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form.TreeChangeTimer->isActive(); }, 2000));
    Fixture.Form().UpdateActions();
    Fixture.Act("actRecipeEdit").trigger();
    ASSERT_EQ(Form.PageControl->currentWidget(), Form.TabEdit);
    ASSERT_TRUE(Form.NameEdit->hasSelectedText());
    QTest::keyClick(Form.NameEdit, Qt::Key_End);
    Form.NameEdit->insert(kAddition);
    ASSERT_TRUE(Form.isModified);
  }

  // The stored name of the book's first recipe, read by opening the book again.
  std::string StoredFirstRecipeName(const std::string& Name) {
    Fixture.Form().LoadFile(Fixture.Folder().File(Name));
    TBookForm& form = *Fixture.Form().FrameOrder().front();
    const std::string name = FirstRecipe(form)->text(0).toStdString();
    form.close();
    return name;
  }

  MainFormFixture Fixture;
  BoxRecorder Boxes;
};

TEST_F(MainFormExitTest, EditsInTwoBooksAreStoredAndBothBooksAreRemembered) {
  TBookForm& first = Open("first.lrx");
  TBookForm& second = Open("second.lrx");
  const std::string original = FirstRecipe(first)->text(0).toStdString();
  RenameFirstRecipe(first);
  RenameFirstRecipe(second);
  // The frame's order is now second, first: second closes first and ends lower.
  ASSERT_EQ(Fixture.WindowTitles(), (Strings{"second.lrx", "first.lrx"}));
  ASSERT_TRUE(Fixture.Close());
  EXPECT_TRUE(Boxes.Boxes.empty());
  Fixture.Restart();
  EXPECT_EQ(Fixture.RecentFiles(), (Strings{Fixture.Folder().File("first.lrx"), Fixture.Folder().File("second.lrx")}));
  for (const char* book : {"first.lrx", "second.lrx"}) {
    SCOPED_TRACE(book);
    EXPECT_EQ(StoredFirstRecipeName(book), original + kAddition.toStdString());
  }
}

TEST_F(MainFormExitTest, AFailedCommitAtExitAsksAndNoKeepsEverythingOpen) {
  Open("other.lrx");
  TBookForm& edited = Open("edited.lrx");
  const std::string original = FirstRecipe(edited)->text(0).toStdString();
  RenameFirstRecipe(edited);
  const QString editedName = edited.NameEdit->text();
  Boxes.Answer = QMessageBox::No;
  {
    FileFaults faults;
    faults.FailFrom(FileFaults::Call::PWrite, ENOSPC, 1, 100000);
    EXPECT_FALSE(Fixture.Close());
  }
  ASSERT_EQ(Boxes.Boxes.size(), 1u);
  const std::string& question = Boxes.Boxes[0];
  // The cause leads in the program's words; the engine's text is only the box's detail.
  EXPECT_EQ(question.rfind("Ларедикс 0.7.4|Не удалось сохранить изменения в книге: на диске нет места. Освободите "
                           "место на диске.\n",
                           0),
            0u)
      << question;
  EXPECT_EQ(question.find("Native error"), std::string::npos) << question;
  const std::string ending = "\nОтказаться от этих изменений?|" + std::to_string(int(QMessageBox::Warning));
  EXPECT_EQ(question.substr(question.size() - ending.size()), ending) << question;
  EXPECT_TRUE(Fixture.Form().isVisible());
  EXPECT_EQ(Fixture.WindowTitles(), (Strings{"edited.lrx", "other.lrx"}));
  EXPECT_TRUE(edited.isModified);
  EXPECT_EQ(edited.NameEdit->text(), editedName);
  EXPECT_EQ(edited.PageControl->currentWidget(), edited.TabEdit);

  // "Да" drops the edit and the exit goes on, storing both books in the list.
  Boxes.Boxes.clear();
  Boxes.Answer = QMessageBox::Yes;
  {
    FileFaults faults;
    faults.FailFrom(FileFaults::Call::PWrite, ENOSPC, 1, 1);
    EXPECT_TRUE(Fixture.Close());
  }
  ASSERT_EQ(Boxes.Boxes.size(), 1u) << Boxes.Boxes.back();
  EXPECT_EQ(Boxes.Boxes[0], question);
  Fixture.Restart();
  EXPECT_EQ(Fixture.RecentFiles(), (Strings{Fixture.Folder().File("other.lrx"), Fixture.Folder().File("edited.lrx")}));
  EXPECT_EQ(StoredFirstRecipeName("edited.lrx"), original);
}

}  // namespace
}  // namespace larderix::test
