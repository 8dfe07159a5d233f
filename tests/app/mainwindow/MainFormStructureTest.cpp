// The main window's structure commands on the active book window: enabled by their
// rules, each running on that window; the settings dialog confirmed makes every book
// window commit its pending edit and compose its item with the new styles.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "app/bookwindow/BookForm.h"
#include "app/dialogs/SetupForm.h"
#include "app/settings/Config.h"
#include "tests/app/dialogs/WhenModal.h"
#include "tests/app/mainwindow/MainFormFixture.h"

namespace larderix::test {
namespace {

class MainFormStructureTest : public testing::Test {
protected:
  MainFormStructureTest() {
    const std::string path = Fixture.Folder().File("book.lrx");
    MakeSmallBook(path);
    Fixture.Form().LoadFile(path);
    Form = Fixture.Form().FrameOrder().front();
    Settle();
  }

  void Settle() {
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Form->TreeChangeTimer->isActive(); }, 2000));
    QApplication::processEvents();
    Fixture.Form().UpdateActions();
  }

  std::string Enabled() {
    std::string enabled;
    for (const char* name : {"actNewSection", "actNewSubSection", "actNewRecipe", "actRecipeDelete",
                             "actRecipeMoveUp", "actRecipeMoveDown", "actSort"})
      if (Fixture.Act(name).isEnabled()) enabled += std::string(name) + " ";
    return enabled;
  }

  EngineRunning Engine;
  MainFormFixture Fixture;
  TBookForm* Form = nullptr;
};

TEST_F(MainFormStructureTest, CommandsFollowTheirRulesAndRunOnTheActiveBook) {
  // One section holding three recipes; the section selected.
  EXPECT_EQ(Enabled(), "actNewSection actNewSubSection actNewRecipe actRecipeDelete actSort ");
  QTreeWidgetItem* section = Form->TreeView->topLevelItem(0);
  Form->TreeView->setCurrentItem(section->child(0));
  Settle();
  EXPECT_EQ(Enabled(), "actNewSection actNewSubSection actNewRecipe actRecipeDelete actRecipeMoveDown actSort ");
  Fixture.Act("actRecipeMoveDown").trigger();
  Settle();
  EXPECT_EQ(section->indexOfChild(Form->TreeView->currentItem()), 1);
  EXPECT_EQ(Enabled(), "actNewSection actNewSubSection actNewRecipe actRecipeDelete actRecipeMoveUp "
                       "actRecipeMoveDown actSort ");
  Fixture.Act("actNewRecipe").trigger();
  Settle();
  EXPECT_EQ(section->childCount(), 4);
  EXPECT_EQ(Form->TreeView->currentItem()->text(0).toStdString(), "Новый рецепт");
  std::string asked;
  WhenModal<QMessageBox>([&](QMessageBox& Box) {
    asked = Box.windowTitle().toStdString() + "|" + Box.text().toStdString();
    for (QAbstractButton* button : Box.buttons())
      if (button->text() == QStringLiteral("Да")) button->click();
  });
  Fixture.Act("actRecipeDelete").trigger();
  Settle();
  EXPECT_EQ(asked, "Удаление|Удалить \"Новый рецепт\"?");
  EXPECT_EQ(section->childCount(), 3);
  Form->TreeView->setCurrentItem(section);
  Settle();
  Fixture.Act("actNewSection").trigger();
  Settle();
  EXPECT_EQ(Form->TreeView->topLevelItemCount(), 2);
}

TEST_F(MainFormStructureTest, ConfirmedSettingsRestyleTheViewAndCommitTheEdit) {
  Form->PageControl->setCurrentWidget(Form->TabEdit);
  Form->NameEdit->setText(QStringLiteral("Другое имя"));
  Config->stTitle.Font->Size = 31;
  Config->stTitle.Font->Color = 0x0000FF;
  Config->BackGround = 0x00FFEE;
  WhenModal<TSetupForm>([](TSetupForm& Dialog) { Dialog.ButtonSave->click(); });
  Fixture.Act("actSetup").trigger();
  Settle();
  EXPECT_FALSE(Form->isModified);
  EXPECT_EQ(Form->TreeView->currentItem()->text(0).toStdString(), "Другое имя");
  EXPECT_EQ(Form->Viewer->palette().color(QPalette::Base), QColor(0xEE, 0xFF, 0x00));
  const plat::TRVDocument& view = Form->Viewer->Document();
  ASSERT_FALSE(view.Items.empty());
  EXPECT_EQ(QString::fromStdU16String(view.Items[0].Text).toStdString(), "Другое имя");
  const plat::TFontInfo& title = Form->rvStyle.TextStyles[view.Items[0].StyleNo];
  EXPECT_EQ(title.Size, 31);
  EXPECT_EQ(title.Color, 0x0000FF);
}

}  // namespace
}  // namespace larderix::test
