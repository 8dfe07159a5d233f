// TBookForm: the structure commands: new sections, sub-sections and recipes, delete,
// move up and down, sort, and the renumbering that mirrors the tree in the rows'
// "ParentID", "Level" and "SortCode", so that the next loading builds the same tree.
//
// A command changes the tree first and then writes, in one transaction, the position
// of every node of each sibling list it touched (the lists a node left and joined
// both), from 0 in the order shown: siblings never share a sort code, also in books
// whose lists had gaps or ties before. Only rows whose values change are written.

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include "app/bookstore/BodyFields.h"
#include "app/bookstore/BookStyleSheet.h"
#include "app/bookwindow/BookFailure.h"
#include "app/bookwindow/BookForm.h"
#include "app/bookwindow/BookFormHost.h"
#include "app/dialogs/ErrorBox.h"
#include "app/dialogs/SortForm.h"
#include "app/progress/EngineText.h"
#include "platform/rtl/Exception.h"

namespace larderix {
namespace {

QTreeWidgetItem* ParentOf(QTreeWidgetItem* Node) { return Node ? Node->parent() : nullptr; }

// Qt gives a top-level item no parent, so null stands for the top-level list and the invisible
// root takes its place; callers can then use the same child calls at every depth.
QTreeWidgetItem* ListOf(QTreeWidget& Tree, QTreeWidgetItem* Parent) {
  return Parent ? Parent : Tree.invisibleRootItem();
}

int DepthOf(QTreeWidgetItem* Node) {
  int depth = 0;
  for (QTreeWidgetItem* parent = ParentOf(Node); parent; parent = parent->parent()) ++depth;
  return depth;
}

// A null field counts as different even when Value is 0, so a row without a number still gets its
// 0 written.
bool IsSet(qdb::TQDBTable& Table, const char* Field, int Value) {
  plat::TField* field = Table.FieldByName(Field);
  return !field->IsNull() && field->AsInteger() == Value;
}

}  // namespace

// A section stands for itself and a recipe for the section that holds it. Null, when nothing is
// selected or the recipe is at the top level, makes a new item a top-level one.
TTreeNode* TBookForm::CurrentSection() const {
  auto* node = dynamic_cast<TTreeNode*>(TreeView->currentItem());
  if (node == nullptr || node->Data.ItemType == biSection) return node;
  return dynamic_cast<TTreeNode*>(node->parent());
}

void TBookForm::NewSection() {
  if (!PostCurrentItem()) return;
  CreateNewItem(dynamic_cast<TTreeNode*>(ParentOf(TreeView->currentItem())), biSection,
                QStringLiteral("Новый раздел"));
}

void TBookForm::NewSubSection() {
  if (!PostCurrentItem()) return;
  CreateNewItem(CurrentSection(), biSection, QStringLiteral("Новый раздел"));
}

void TBookForm::NewRecipe() {
  if (!PostCurrentItem()) return;
  CreateNewItem(CurrentSection(), biRecipe, QStringLiteral("Новый рецепт"));
}

// The row, its template styles and the style sheet are written by one command, so a failure in any
// of them undoes the new item as a whole. Selecting it and editing its name wait until the command
// has succeeded.
void TBookForm::CreateNewItem(TTreeNode* Parent, TBookItemTypes ItemType, const QString& Name) {
  TTreeNode* made = nullptr;
  const bool created = RunStructureCommand([&](TTreeChange& Change) {
    made = InsertNewItem(Parent, ItemType, Name, Change);
    if (ItemType != biRecipe) return;
    // A new recipe's parts start as one empty paragraph each, which the template puts
    // into the part's element styles, so that what is typed there takes them.
    LocateItem(made->Data.ID);
    WriteEmptyParts();
    // ApplyTemplateCurRec returns its fault as text, and only an exception makes
    // RunStructureCommand roll back. The styles are saved after it because it may add some to the
    // sheet.
    if (const std::string failure = ApplyTemplateCurRec(); !failure.empty()) throw plat::Exception(failure);
    SaveStyles(TblSettings, *tmpRV);
  });
  if (!created) return;
  if (Parent) Parent->setExpanded(true);
  TreeView->setCurrentItem(made);
  TreeView->scrollToItem(made);
  // The new item is shown once, here; the tree's delayed change would show it again
  // and take the selection off its name.
  KeepCurrentItem();
  LocateItem(made->Data.ID);
  ShowCurrentItem();
  StartEditing();
}

void TBookForm::WriteEmptyParts() {
  tmpRV->Clear();
  tmpRV->AddTextBlockNLA(u"", 0, 0);
  tmpRV->Format();
  TblRecipes.Edit();
  for (const TItemPart& part : ItemParts()) SaveEditorToField(*tmpRV, TblRecipes, part.Field);
  TblRecipes.Post();
}

// Adds the row first, since the node needs the ID, which is read back after Post. "Level" and
// "SortCode" are left to RenumberChildren, which runs for the touched parent once the command is
// done. A top-level row has "ParentID" 0.
TTreeNode* TBookForm::InsertNewItem(TTreeNode* Parent, TBookItemTypes ItemType, const QString& Name,
                                    TTreeChange& Change) {
  const std::int32_t parentID = Parent ? Parent->Data.ID : 0;
  TblRecipes.Insert();
  TblRecipes.FieldByName("ItemType")->SetAsInteger(ItemType);
  TblRecipes.FieldByName("ParentID")->SetAsInteger(parentID);
  TblRecipes.FieldByName("Name")->SetAsString(ToEngineText(Name));
  TblRecipes.FieldByName("Mark")->SetAsInteger(0);
  TblRecipes.Post();
  const std::int32_t id = TblRecipes.FieldByName("ID")->AsInteger();
  Change.Touch(Parent);
  TTreeNode* node = AddTreeNode(id, parentID, ItemType, 0, Name);
  isModified = false;
  return node;
}

// The rows are deleted first and the node is only taken out of the tree; it is freed after the
// commit, because a failed command needs it to put the tree back.
void TBookForm::DeleteCurrent() {
  auto* node = dynamic_cast<TTreeNode*>(TreeView->currentItem());
  if (node == nullptr) return;
  if (!AskYesNo(this, "Удаление", "Удалить \"" + node->text(0).toStdString() + "\"?", QMessageBox::Question, true))
    return;
  // The edits pending belong to the item shown, which is the one deleted.
  isModified = false;
  FManualDeleting = true;
  const bool deleted = RunStructureCommand([&](TTreeChange& Change) {
    DeleteRows(node);
    // The parent is read before removeChild, after which node->parent() would be null.
    Change.Touch(node->parent());
    ListOf(*TreeView, node->parent())->removeChild(node);
  });
  FManualDeleting = false;
  if (!deleted) return;
  FreeSubtree(node);
  // The item shown next is the one the tree now selects.
  KeepCurrentItem();
  const TNodeData* data = NodeDataOf(TreeView->currentItem());
  if (data && LocateItem(data->ID))
    ShowCurrentItem();
  else
    ShowNoItem();
}

// Children go before their section: for a section with two recipes, the second recipe, the first,
// then the section. A node whose row is not found is passed over.
void TBookForm::DeleteRows(QTreeWidgetItem* Node) {
  for (int i = Node->childCount() - 1; i >= 0; --i) DeleteRows(Node->child(i));
  if (const TNodeData* data = NodeDataOf(Node); data && LocateItem(data->ID)) TblRecipes.Delete();
}

// Deleting a tree item deletes its children too, so the IDs of the whole subtree are taken out of
// NodeList while the nodes can still be read.
void TBookForm::FreeSubtree(QTreeWidgetItem* Node) {
  ForgetSubtree(Node);
  delete Node;
}

void TBookForm::ForgetSubtree(QTreeWidgetItem* Node) {
  for (int i = 0; i < Node->childCount(); ++i) ForgetSubtree(Node->child(i));
  if (const TNodeData* data = NodeDataOf(Node)) NodeList.DeleteNode(data->ID);
}

void TBookForm::MoveActiveUp() { MoveActive(-1); }

void TBookForm::MoveActiveDown() { MoveActive(1); }

void TBookForm::MoveActive(int Step) {
  QTreeWidgetItem* node = TreeView->currentItem();
  if (node == nullptr || !(Step < 0 ? isCanMoveUp() : isCanMoveDown())) return;
  if (!PostCurrentItem()) return;
  RunStructureCommand([&](TTreeChange& Change) {
    QTreeWidgetItem* list = ListOf(*TreeView, node->parent());
    Change.Touch(node->parent());
    // For A, B, C with B at 1, Step 1 leaves A, C after the take and inserts at 2, giving A, C, B;
    // Step -1 inserts at 0, giving B, A, C. The test at the top keeps the index within the list.
    const int index = list->indexOfChild(node);
    list->takeChild(index);
    list->insertChild(index + Step, node);
  });
}

bool TBookForm::isCanMoveUp() const {
  QTreeWidgetItem* node = TreeView->currentItem();
  return node && ListOf(*TreeView, node->parent())->indexOfChild(node) > 0;
}

bool TBookForm::isCanMoveDown() const {
  QTreeWidgetItem* node = TreeView->currentItem();
  if (node == nullptr) return false;
  QTreeWidgetItem* list = ListOf(*TreeView, node->parent());
  return list->indexOfChild(node) + 1 < list->childCount();
}

// Runs Command inside a transaction and then numbers the rows from the finished tree, so a command
// must Touch each list it alters. On an exception the rows are rolled back, the tree is put back,
// the error is shown and the result is false; callers must then leave alone the nodes they made,
// as those are already freed.
bool TBookForm::RunStructureCommand(const std::function<void(TTreeChange& Change)>& Command) {
  TTreeChange change(*TreeView);
  TreeView->setUpdatesEnabled(false);
  std::string failure, cause;
  DB.StartTransaction();
  try {
    Command(change);
    for (QTreeWidgetItem* parent : change.Touched()) RenumberChildren(parent);
    // A moved node may have a new depth, which shifts the levels of everything below it, so its
    // subtree is numbered too; for the touched lists the direct children are enough.
    for (QTreeWidgetItem* moved : change.MovedNodes())
      RenumberNode(moved, DepthOf(moved), ListOf(*TreeView, moved->parent())->indexOfChild(moved), true);
    DB.Commit(true);
  } catch (const std::exception& Error) {
    failure = FailureWithCause("Не удалось сохранить изменения", Error);
    cause = Error.what();
    if (TblRecipes.State() == plat::dsEdit || TblRecipes.State() == plat::dsInsert) TblRecipes.Cancel();
    if (DB.InTransaction()) {
      try {
        DB.Rollback();
      } catch (const std::exception&) {
        // The command's own error says what failed; the next open checks the file.
      }
    }
    for (QTreeWidgetItem* made : change.PutBack()) FreeSubtree(made);
  }
  change.RestoreView();
  KeepCurrentItem();
  TreeView->setUpdatesEnabled(true);
  // Renumbering moves the table from row to row, so it is set back to the item that is current in
  // the tree.
  if (const TNodeData* data = NodeDataOf(TreeView->currentItem())) LocateItem(data->ID);
  if (cause.empty()) return true;
  ShowErrorBox(this, failure, cause);
  return false;
}

void TBookForm::KeepCurrentItem() {
  TreeChangeTimer->stop();
  FChanging = false;
}

void TBookForm::UpdateRecordPosition(std::int32_t ID, int Level, int SortCode) {
  if (!LocateItem(ID)) return;
  if (IsSet(TblRecipes, "Level", Level) && IsSet(TblRecipes, "SortCode", SortCode)) return;
  TblRecipes.Edit();
  TblRecipes.FieldByName("Level")->SetAsInteger(Level);
  TblRecipes.FieldByName("SortCode")->SetAsInteger(SortCode);
  TblRecipes.Post();
}

void TBookForm::UpdateRecordParent(std::int32_t ID, std::int32_t ParentID) {
  if (!LocateItem(ID) || IsSet(TblRecipes, "ParentID", ParentID)) return;
  TblRecipes.Edit();
  TblRecipes.FieldByName("ParentID")->SetAsInteger(ParentID);
  TblRecipes.Post();
}

void TBookForm::RenumberNode(QTreeWidgetItem* Node, int Level, int Index, bool WithSubtree) {
  if (const TNodeData* data = NodeDataOf(Node)) UpdateRecordPosition(data->ID, Level, Index);
  if (!WithSubtree) return;
  for (int i = 0; i < Node->childCount(); ++i) RenumberNode(Node->child(i), Level + 1, i, true);
}

// Numbers one list only: the children of a node at depth 1 get level 2 and sort codes 0, 1, 2 and
// so on. A null Parent means the top-level list, at level 0.
void TBookForm::RenumberChildren(QTreeWidgetItem* Parent) {
  QTreeWidgetItem* list = ListOf(*TreeView, Parent);
  const int level = Parent ? DepthOf(Parent) + 1 : 0;
  for (int i = 0; i < list->childCount(); ++i) RenumberNode(list->child(i), level, i, false);
}

void TBookForm::Sort() {
  TSortForm& dialog = FHost.SortDialog();
  if (dialog.exec() != QDialog::Accepted) return;
  if (!PostCurrentItem()) return;
  const TTreeSortOrder order = dialog.RadioButton1->isChecked() ? soNameThenMark : soMarkThenName;
  TTreeNode* section = CurrentSection();
  const int scope = dialog.ComboBox1->currentIndex();
  FHost.SetStatusText("Сортировка...");
  RunStructureCommand([&](TTreeChange& Change) {
    // Scope 0 sorts the whole tree, 1 only the section's own list, and 2 the lists below it as
    // well. Without a current section the top-level list takes its place: 1 then sorts that list
    // alone and 2 the whole tree.
    if (scope == 0 || section == nullptr)
      SortChildren(nullptr, order, scope != 1, Change);
    else
      SortChildren(section, order, scope == 2, Change);
  });
  FHost.SetStatusText("Сортировка закончена");
}

void TBookForm::SortChildren(QTreeWidgetItem* Parent, TTreeSortOrder Order, bool Recursive, TTreeChange& Change) {
  QTreeWidgetItem* list = ListOf(*TreeView, Parent);
  if (list->childCount() == 0) return;
  Change.Touch(Parent);
  // The items are detached with their own subtrees, so sorting only reorders pointers and what
  // lies below each item stays with it.
  QList<QTreeWidgetItem*> taken = list->takeChildren();
  std::vector<QTreeWidgetItem*> children(taken.begin(), taken.end());
  SortTreeNodes(children, Order, [](QTreeWidgetItem* Node) {
    const TNodeData* data = NodeDataOf(Node);
    return TTreeNodeKey{data ? data->ItemType : biSection, Node->text(0).toStdU16String(), data ? data->Mark : 0};
  });
  list->addChildren(QList<QTreeWidgetItem*>(children.begin(), children.end()));
  if (!Recursive) return;
  for (QTreeWidgetItem* child : children) SortChildren(child, Order, true, Change);
}

}  // namespace larderix
