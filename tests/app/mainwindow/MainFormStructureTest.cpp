// The main window's structure commands on the active book window: enabled by their
// rules, each running on that window, none offered on a book open read-only, whose
// editors take no edit; the settings dialog confirmed makes every book window commit
// its pending edit and compose its item with the new styles.

#include <gtest/gtest.h>

#include <cerrno>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QRadioButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "app/bookwindow/BookForm.h"
#include "app/dialogs/ConvertImagesForm.h"
#include "app/dialogs/SetupForm.h"
#include "app/dialogs/SortForm.h"
#include "app/settings/Config.h"
#include "platform/richtext/RVActions.h"
#include "platform/richtext/RVFontNameCombo.h"
#include "tests/app/dialogs/WhenModal.h"
#include "tests/app/mainwindow/MainFormFixture.h"
#include "tests/support/FileFaults.h"

namespace larderix::test {
namespace {

// Opens a small book in the constructor and keeps its window in Form, so every test starts with
// one active book whose tree has settled. Tests change the selection or trigger a command, call
// Settle, and only then read the tree or the enabled commands.
class MainFormStructureTest : public testing::Test {
protected:
  MainFormStructureTest() {
    const std::string path = Fixture.Folder().File("book.lrx");
    MakeSmallBook(path);
    Fixture.Form().LoadFile(path);
    Form = Fixture.Form().FrameOrder().front();
    Settle();
  }

  // The order matters: first the tree's change timer must run out, then queued events are handled,
  // and last the enabled states are computed from the result. A timer still active after 2000 ms
  // is recorded as a failure, but the test goes on.
  void Settle() {
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Form->TreeChangeTimer->isActive(); }, 2000));
    QApplication::processEvents();
    Fixture.Form().UpdateActions();
  }

  // Lists the enabled structure commands in the fixed order of the loop, each followed by a space,
  // which is why the expected texts end in one.
  std::string Enabled() {
    std::string enabled;
    for (const char* name : {"actNewSection", "actNewSubSection", "actNewRecipe", "actRecipeDelete",
                             "actRecipeMoveUp", "actRecipeMoveDown", "actSort"})
      if (Fixture.Act(name).isEnabled()) enabled += std::string(name) + " ";
    return enabled;
  }

  // Declared before Fixture, so it is constructed before the main window and destroyed after it.
  EngineRunning Engine;
  MainFormFixture Fixture;
  // Points to the window opened by the constructor and is not owned here; it may be used only
  // while that window is open.
  TBookForm* Form = nullptr;
};

TEST_F(MainFormStructureTest, CommandsFollowTheirRulesAndRunOnTheActiveBook) {
  // One section holding three recipes; the section selected.
  EXPECT_EQ(Enabled(), "actNewSection actNewSubSection actNewRecipe actRecipeDelete actSort ");
  // This pointer is used until the end of the test, so the commands run below have to keep the
  // section's tree item alive.
  QTreeWidgetItem* section = Form->TreeView->topLevelItem(0);
  // The first of three recipes can only move down. After the move it has index 1, with a neighbour
  // on each side, and both directions are enabled.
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
  // Set up before the trigger, because the question is modal and the command waits for its answer.
  // The button is found by its caption "Да"; if no question came up, asked would stay empty and
  // the check below would fail.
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
  // Leaves an edit pending: nothing here commits the new name, so it can reach the tree only
  // through the confirmed settings.
  Form->NameEdit->setText(QStringLiteral("Другое имя"));
  // The new styles are put into Config directly and the dialog is merely confirmed, so the test
  // covers what follows the confirmation and not the dialog's own controls.
  Config->stTitle.Font->Size = 31;
  Config->stTitle.Font->Color = 0x0000FF;
  Config->BackGround = 0x00FFEE;
  WhenModal<TSetupForm>([](TSetupForm& Dialog) { Dialog.ButtonSave->click(); });
  Fixture.Act("actSetup").trigger();
  Settle();
  EXPECT_FALSE(Form->isModified);
  EXPECT_EQ(Form->TreeView->currentItem()->text(0).toStdString(), "Другое имя");
  // The lowest byte of a configured colour is red: 0x00FFEE gives red 0xEE, green 0xFF and blue
  // 0x00. By the same rule the title colour 0x0000FF is pure red.
  EXPECT_EQ(Form->Viewer->palette().color(QPalette::Base), QColor(0xEE, 0xFF, 0x00));
  const plat::TRVDocument& view = Form->Viewer->Document();
  // The checks below index the first item, so an empty view has to stop the test here.
  ASSERT_FALSE(view.Items.empty());
  EXPECT_EQ(QString::fromStdU16String(view.Items[0].Text).toStdString(), "Другое имя");
  // An item holds only the number of its style; the font is found under that number in the
  // window's own style table.
  const plat::TFontInfo& title = Form->rvStyle.TextStyles[view.Items[0].StyleNo];
  EXPECT_EQ(title.Size, 31);
  EXPECT_EQ(title.Color, 0x0000FF);
}

// The sort and picture compression dialogs live as long as the main window: each shows
// the choice the user made last time, also after a cancel.
TEST_F(MainFormStructureTest, TheSortAndCompressionDialogsShowTheLastChoice) {
  // The first showing makes a choice and cancels, the second only reads. A choice kept solely on
  // confirmation would be lost between them.
  WhenModal<TSortForm>([](TSortForm& Dialog) {
    Dialog.ComboBox1->setCurrentIndex(2);
    Dialog.RadioButton2->setChecked(true);
    Dialog.CancelButton->click();
  });
  Fixture.Act("actSort").trigger();
  // The start values differ from the expected 2 and true, so a second dialog that never appears
  // fails the checks.
  int scope = -1;
  bool byMark = false;
  WhenModal<TSortForm>([&](TSortForm& Dialog) {
    scope = Dialog.ComboBox1->currentIndex();
    byMark = Dialog.RadioButton2->isChecked();
    Dialog.CancelButton->click();
  });
  Fixture.Act("actSort").trigger();
  EXPECT_EQ(scope, 2);
  EXPECT_TRUE(byMark);

  WhenModal<TConvertImagesForm>([](TConvertImagesForm& Dialog) {
    Dialog.ScopeButtons->button(1)->click();
    Dialog.CancelButton->click();
  });
  Fixture.Act("actConvertImages").trigger();
  // scope still holds 2 from the sort dialog, so the 1 expected below can come only from this
  // showing.
  WhenModal<TConvertImagesForm>([&](TConvertImagesForm& Dialog) {
    scope = Dialog.ScopeIndex();
    Dialog.CancelButton->click();
  });
  Fixture.Act("actConvertImages").trigger();
  EXPECT_EQ(scope, 1);
}

// A book on a file that refuses writing opens read-only: no command that changes the
// book is offered, nor any that edits the focused editor, and typing changes nothing;
// the commands that only read the book stay.
TEST(MainFormReadOnlyBook, OffersNothingThatChangesTheBook) {
  MainFormFixture fixture;
  const std::string path = fixture.Folder().File("book.lrx");
  MakeSmallBook(path);
  // Has to stand before the book is loaded, and after it was made, since creating the file needs
  // write access.
  qdb::test::RefuseWritingOpen refuse(path, EROFS);
  // In place before loading, to catch the one message that opening the book shows.
  BoxRecorder notice;
  fixture.Form().LoadFile(path);
  TBookForm* form = fixture.Form().FrameOrder().front();
  ASSERT_EQ(notice.Boxes.size(), 1u);
  ASSERT_TRUE(form->isReadOnly());
  // On a writable book the first recipe would allow moving down, as the structure test above
  // shows, so finding that command disabled here is due to the read-only state.
  form->TreeView->setCurrentItem(form->TreeView->topLevelItem(0)->child(0));
  ASSERT_TRUE(QTest::qWaitFor([form] { return !form->TreeChangeTimer->isActive(); }, 2000));
  form->PageControl->setCurrentWidget(form->TabEdit);
  form->PageControl1->setCurrentWidget(form->SheetIngredients);
  // The editing commands depend on the focused editor. Without focus in one they could be disabled
  // for that reason alone, and the checks below would prove nothing.
  form->edStruct->setFocus();
  QApplication::processEvents();
  fixture.Form().UpdateActions();

  for (const char* name : {"actNewSection", "actNewSubSection", "actNewRecipe", "actRecipeDelete", "actRecipeMoveDown",
                           "actSort", "actTplCurrent", "actTplAll", "actConvertImages", "actInsertPicture",
                           "actLinkInsert", "actEditorInsertCelsius"})
    EXPECT_FALSE(fixture.Act(name).isEnabled()) << name;
  for (const char* name : {"actFileSaveAs", "actExpand", "actRecipeEdit", "actSearchRecipes", "actShowStatistics"})
    EXPECT_TRUE(fixture.Act(name).isEnabled()) << name;
  using Id = plat::TRVActionId;
  // Pasting, formatting, cutting and inserting stand for the editor's changing actions; selecting
  // all changes no text and must stay enabled.
  for (Id id : {Id::Paste, Id::Bold, Id::Cut, Id::InsertTable})
    EXPECT_FALSE(fixture.Form().RVActions->Action(id)->isEnabled()) << int(id);
  EXPECT_TRUE(fixture.Form().RVActions->Action(Id::SelectAll)->isEnabled());
  EXPECT_FALSE(fixture.Form().cbFontName->isEnabled());

  EXPECT_TRUE(form->NameEdit->isReadOnly());
  EXPECT_FALSE(form->MarkCombo->isEnabled());
  for (plat::TRichViewEdit* editor : {form->edDescr, form->edStruct, form->edCook, form->edComment})
    EXPECT_TRUE(editor->isReadOnly());
  const QString before = form->edStruct->toPlainText();
  // The keys go straight to the widgets, so this tests their own refusal and not the disabled
  // commands. For the name field only the unchanged isModified is checked afterwards.
  QTest::keyClicks(form->edStruct, QStringLiteral("salt"));
  QTest::keyClicks(form->NameEdit, QStringLiteral("salt"));
  EXPECT_EQ(form->edStruct->toPlainText(), before);
  EXPECT_FALSE(form->isModified);
}

}  // namespace
}  // namespace larderix::test
