// TBookForm: committing the item the editors hold. Its row and the book's style
// sheet are written in one transaction, so that the book never holds bodies whose
// styles its sheet lacks. A failed commit takes both back and asks whether to drop
// the edits: kept, they wait for the next commit; dropped, the item shows its row.

#include <algorithm>

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

#include "app/bookstore/BodyFields.h"
#include "app/bookstore/BookStyleSheet.h"
#include "app/bookwindow/BookFailure.h"
#include "app/bookwindow/BookForm.h"
#include "app/dialogs/ErrorBox.h"
#include "app/progress/EngineText.h"

namespace larderix {

bool TBookForm::PostCurrentItem() {
  if (!isModified) return true;
  std::string question, detail;
  bool written = false;
  try {
    written = WriteItemAndSheet();
  } catch (const std::exception& Error) {
    question = FailureWithCause("Не удалось сохранить изменения в книге", Error) +
               "\rЕсли изменения оставить, они будут сохранены, когда вы перейдете к другому рецепту."
               "\rОтказаться от этих изменений?";
    detail = Error.what();
  }
  if (question.empty()) {
    isModified = false;
    // The view shows what the book now holds; the editors keep their undo and caret.
    if (written)
      ComposeView();
    else
      ShowNoItem();
    return true;
  }
  if (!AskYesNo(this, ApplicationTitle, question, QMessageBox::Warning, false, detail))
    return false;
  isModified = false;
  ReloadShownItem();
  return true;
}

bool TBookForm::WriteItemAndSheet() {
  DB.StartTransaction();
  try {
    const bool written = WriteShownItem();
    SaveStyles(TblSettings, *tmpRV);
    DB.Commit(true);
    return written;
  } catch (...) {
    for (qdb::TQDBTable* table : {&TblRecipes, &TblSettings})
      if (table->State() == plat::dsEdit || table->State() == plat::dsInsert) table->Cancel();
    if (DB.InTransaction()) {
      try {
        DB.Rollback();
      } catch (const std::exception&) {
        // The commit's own error tells the user what failed; the file is left as
        // the failed commit left it, which its next open checks.
      }
    }
    throw;
  }
}

bool TBookForm::WriteShownItem() {
  // The row of the item in the editors, found by its ID: the table may stand
  // elsewhere, and the row may be gone with its edits.
  if (FShownID == 0 || !LocateItem(FShownID)) return false;
  const QString name = NameEdit->text().trimmed();
  TTreeNode* node = FindNodeByID(FShownID);
  if (node) node->setText(0, name);
  TblRecipes.Edit();
  TblRecipes.FieldByName("Name")->SetAsString(ToEngineText(name));
  for (const TItemPart& part : ItemParts()) {
    if (part.Heading != nullptr && FShownType != biRecipe) continue;
    if (std::find(FUnreadable.begin(), FUnreadable.end(), part.Editor) != FUnreadable.end()) continue;
    SaveEditorToField(*part.Editor, TblRecipes, part.Field);
  }
  // A stored rating the box cannot show stays as it is.
  if (FShownType == biRecipe && MarkCombo->currentIndex() >= 0) {
    if (node) node->Data.Mark = std::uint16_t(MarkCombo->currentIndex());
    TblRecipes.FieldByName("Mark")->SetAsInteger(MarkCombo->currentIndex());
  }
  TreeView->viewport()->update();
  TblRecipes.Post();
  return true;
}

void TBookForm::ReloadShownItem() {
  if (FShownID == 0 || !LocateItem(FShownID)) {
    ShowNoItem();
    return;
  }
  if (TTreeNode* node = FindNodeByID(FShownID)) {
    node->setText(0, EngineText(TblRecipes.FieldByName("Name")->AsString()));
    node->Data.Mark = std::uint16_t(TblRecipes.FieldByName("Mark")->AsInteger());
    TreeView->viewport()->update();
  }
  ShowCurrentItem();
}

}  // namespace larderix
