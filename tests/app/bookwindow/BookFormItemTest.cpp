// Showing an item: the editors, the name, the rating and the composed view of a
// recipe and of a section; the parts that cannot be read; a row that is gone; a
// rating the box cannot show.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include "app/bookstore/BodyFields.h"
#include "app/progress/EngineText.h"
#include "platform/richtext/ByteArrayStream.h"
#include "tests/app/bookwindow/ItemWindow.h"
#include "tests/app/bookstore/OpenBook.h"

namespace larderix::test {
namespace {

using BookFormItem = ItemWindowTest;

bool SheetShown(TBookForm& Form, QWidget* Sheet) { return Form.PageControl1->isTabVisible(Form.PageControl1->indexOf(Sheet)); }

std::string Text(plat::TCustomRichView& View) { return TextOf(View); }

// Empties a part as the user would: its sheet shown, all selected, Delete.
void EmptyPart(TBookForm& Form, QWidget* Sheet, plat::TRichViewEdit* Editor) {
  Form.PageControl1->setCurrentWidget(Sheet);
  Editor->setFocus();
  Editor->SelectAll();
  QTest::keyClick(Editor, Qt::Key_Delete);
}

TEST_F(BookFormItem, ARecipeShowsItsPartsAndASectionItsDescription) {
  OpenWindow();
  // The top item, a section, is shown first.
  EXPECT_EQ(Form->TreeView->currentItem(), Node(0));
  EXPECT_EQ(Form->NameEdit->text(), Book.Items[0].Name);
  EXPECT_EQ(Form->LabelName->text().toStdString(), "Название раздела");
  EXPECT_FALSE(Form->MarkCombo->isEnabled());
  EXPECT_EQ(Form->MarkCombo->currentIndex(), -1);
  EXPECT_TRUE(SheetShown(*Form, Form->SheetDescr));
  for (QWidget* sheet : {Form->SheetIngredients, Form->SheetPreparation, Form->SheetComment})
    EXPECT_FALSE(SheetShown(*Form, sheet));
  EXPECT_FALSE(Form->edStruct->isEnabled());
  EXPECT_TRUE(Form->PageControl->isTabVisible(Form->PageControl->indexOf(Form->TabEdit)));
  const std::string sectionView = Text(*Form->Viewer);
  EXPECT_EQ(sectionView, Book.Items[0].Name.toStdString() + "\n" + Text(*Form->edDescr));

  Select(2);
  const TTestBookItem& recipe = Book.Items[2];
  EXPECT_EQ(Form->ShownItemID(), recipe.ID);
  EXPECT_EQ(Form->NameEdit->text(), recipe.Name);
  EXPECT_EQ(Form->LabelName->text().toStdString(), "Название рецепта");
  EXPECT_TRUE(Form->MarkCombo->isEnabled());
  EXPECT_EQ(Form->MarkCombo->currentIndex(), recipe.Mark);
  for (QWidget* sheet : {Form->SheetDescr, Form->SheetIngredients, Form->SheetPreparation, Form->SheetComment})
    EXPECT_TRUE(SheetShown(*Form, sheet));
  for (plat::TRichViewEdit* editor : {Form->edDescr, Form->edStruct, Form->edCook, Form->edComment}) {
    EXPECT_TRUE(editor->isEnabled());
    EXPECT_FALSE(Text(*editor).empty());
    EXPECT_FALSE(editor->document()->isUndoAvailable());
  }
  EXPECT_EQ(Text(*Form->Viewer), recipe.Name.toStdString() + "\n" + Text(*Form->edDescr) + "\nСостав\n" +
                                     Text(*Form->edStruct) + "\nПриготовление\n" + Text(*Form->edCook) +
                                     "\nПримечание\n" + Text(*Form->edComment));
  // The title in the settings' title style.
  const plat::TFontInfo& title = Form->rvStyle.TextStyles[Form->Viewer->GetItemStyle(0)];
  EXPECT_TRUE(title.IsEqual(*Config->stTitle.Font));
}

TEST_F(BookFormItem, AnEmptyPartShowsNoHeadingAndTheViewFollowsACommit) {
  OpenWindow();
  Select(1);
  Form->PageControl->setCurrentWidget(Form->TabEdit);
  EmptyPart(*Form, Form->SheetComment, Form->edComment);
  EmptyPart(*Form, Form->SheetDescr, Form->edDescr);
  EXPECT_TRUE(Form->isModified);
  ASSERT_TRUE(Form->PostCurrentItem());
  // The view is composed again from the editors; the editors keep their undo.
  EXPECT_EQ(Text(*Form->Viewer), Book.Items[1].Name.toStdString() + "\nСостав\n" + Text(*Form->edStruct) +
                                     "\nПриготовление\n" + Text(*Form->edCook));
  EXPECT_TRUE(Form->edComment->document()->isUndoAvailable());
  Select(2);
  Select(1);
  EXPECT_EQ(Text(*Form->Viewer), Book.Items[1].Name.toStdString() + "\nСостав\n" + Text(*Form->edStruct) +
                                     "\nПриготовление\n" + Text(*Form->edCook));
}

// A body the pack refuses: its part's box, its editor disabled; a commit of the other
// parts leaves its bytes as they are.
TEST_F(BookFormItem, AnUnreadablePartIsShownAsSuchAndKeptAsStored) {
  const std::int32_t id = Book.Items[3].ID;
  const QByteArray damaged("this is no document stream");
  {
    TOpenBook book(Path, "Damage");
    book.Open();
    book.Recipes.SetIndexName("idxID");
    ASSERT_TRUE(book.Recipes.FindKey({id}));
    book.Recipes.Edit();
    plat::TByteArrayStream stream(damaged);
    WriteStreamToField(book.Recipes, "Cook", stream);
    book.Recipes.Post();
  }
  OpenWindow();
  Select(3);
  ASSERT_EQ(Boxes.Seen.size(), 1u);
  EXPECT_EQ(Boxes.Seen[0].Caption, "Ларедикс 0.7.4");
  EXPECT_EQ(Boxes.Seen[0].Icon, QMessageBox::Critical);
  EXPECT_EQ(Boxes.Seen[0].Text.rfind("Не удалось прочитать часть \"Приготовление\": ", 0), 0u) << Boxes.Seen[0].Text;
  EXPECT_GT(Boxes.Seen[0].Text.size(), std::string("Не удалось прочитать часть \"Приготовление\": ").size());
  EXPECT_FALSE(Form->edCook->isEnabled());
  EXPECT_TRUE(Form->edStruct->isEnabled());
  EXPECT_EQ(Text(*Form->Viewer).find("Приготовление"), std::string::npos);
  Form->PageControl->setCurrentWidget(Form->TabEdit);
  QTest::keyClicks(Form->NameEdit, "!");
  Select(1);
  CloseWindow();
  TOpenBook book(Path, "Check");
  book.Open();
  book.Recipes.SetIndexName("idxID");
  ASSERT_TRUE(book.Recipes.FindKey({id}));
  EXPECT_EQ(EngineText(book.Recipes.FieldByName("Name")->AsString()), Book.Items[3].Name + "!");
  auto cook = book.Recipes.CreateBlobStream(book.Recipes.FieldByName("Cook"), plat::TBlobStreamMode::bmRead);
  QByteArray stored(cook->Size(), 0);
  cook->ReadBuffer(stored.data(), std::int32_t(stored.size()));
  EXPECT_EQ(stored, damaged);
}

// A rating outside the box's items shows no selection and is stored again as it was.
TEST_F(BookFormItem, ARatingTheBoxCannotShowIsKept) {
  const std::int32_t id = Book.Items[2].ID;
  {
    TOpenBook book(Path, "Rate");
    book.Open();
    book.Recipes.SetIndexName("idxID");
    ASSERT_TRUE(book.Recipes.FindKey({id}));
    book.Recipes.Edit();
    book.Recipes.FieldByName("Mark")->SetAsInteger(7);
    book.Recipes.Post();
  }
  OpenWindow();
  Select(2);
  EXPECT_EQ(Form->MarkCombo->currentIndex(), -1);
  Form->PageControl->setCurrentWidget(Form->TabEdit);
  QTest::keyClicks(Form->NameEdit, "?");
  Select(1);
  EXPECT_EQ(StoredRows()[id].Mark, 7);
}

// Edits of an item whose row a command took away are dropped; the other rows stay.
TEST_F(BookFormItem, EditsOfAnItemWhoseRowIsGoneAreDropped) {
  OpenWindow();
  const auto before = StoredRows();
  OpenWindow();
  Select(2);
  Form->PageControl->setCurrentWidget(Form->TabEdit);
  QTest::keyClicks(Form->NameEdit, "x");
  ASSERT_TRUE(Form->LocateItem(Book.Items[2].ID));
  Form->TblRecipes.Delete();
  // The table now stands on another row, which the commit must leave alone.
  EXPECT_TRUE(Form->PostCurrentItem());
  EXPECT_FALSE(Form->isModified);
  auto after = StoredRows();
  EXPECT_EQ(after.count(Book.Items[2].ID), 0u);
  auto expected = before;
  expected.erase(Book.Items[2].ID);
  EXPECT_EQ(after, expected);
}

TEST_F(BookFormItem, StartEditingSelectsTheWholeName) {
  OpenWindow();
  Select(2);
  Form->StartEditing();
  EXPECT_EQ(Form->PageControl->currentWidget(), Form->TabEdit);
  EXPECT_EQ(Form->NameEdit->selectedText(), Book.Items[2].Name);
}

}  // namespace
}  // namespace larderix::test
