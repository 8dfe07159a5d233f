// TBookForm: dragging a node of the tree onto another place of the same tree. The
// tree takes only its own kind of drag data from a book tree of this process; a drop
// moves the node to the end of the section under the mouse (the section of a recipe
// there, the top level below the last node) and renumbers both sibling lists it
// changed. Nothing moves between books.

#include <QMdiArea>
#include <QTreeWidget>

#include "app/bookwindow/BookForm.h"
#include "app/bookwindow/BookTreeView.h"

namespace larderix {

bool TBookForm::TreeViewDragOver(const QMimeData* Data) {
  if (isReadOnly() || !TBookTreeView::DraggedNode(Data)) return false;
  if (QMdiArea* area = mdiArea(); area && area->activeSubWindow() != this) area->setActiveSubWindow(this);
  return true;
}

void TBookForm::TreeViewDragDrop(const QMimeData* Data, const QPoint& Position) {
  const std::optional<TDraggedNode> dragged = TBookTreeView::DraggedNode(Data);
  if (!dragged) return;
  QTreeWidgetItem* target = TreeView->itemAt(Position);
  const bool ownTree = dragged->WindowAlias == FAlias;
  TTreeNode* node = ownTree ? FindNodeByID(dragged->ID) : nullptr;
  if (ownTree && (node == nullptr || target == node)) return;
  if (!PostCurrentItem()) return;
  if (const TNodeData* data = NodeDataOf(target); data && data->ItemType == biRecipe) target = target->parent();
  if (!ownTree) return;
  for (QTreeWidgetItem* above = target; above; above = above->parent())
    if (above == node) return;
  const TNodeData* targetData = NodeDataOf(target);
  const bool moved = RunStructureCommand([&](TTreeChange& Change) {
    QTreeWidgetItem* from = node->parent();
    Change.Touch(from);
    Change.Touch(target);
    (from ? from : TreeView->invisibleRootItem())->removeChild(node);
    (target ? target : TreeView->invisibleRootItem())->addChild(node);
    Change.SetParentID(*node, targetData ? targetData->ID : 0);
    Change.Moved(node);
    UpdateRecordParent(node->Data.ID, node->Data.ParentID);
  });
  if (moved && target) target->setExpanded(true);
}

}  // namespace larderix
