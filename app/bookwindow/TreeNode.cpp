/*
 * Gives a tree node its caption and works out its picture at each request, so a changed Mark or
 * open state needs no stored icon brought up to date.
 */
#include "app/bookwindow/TreeNode.h"

#include "app/bookwindow/BookImages.h"

namespace larderix {

TTreeNode::TTreeNode(const TNodeData& Data, const QString& Caption) : Data(Data) { setText(0, Caption); }

int TTreeNode::ImageIndex() const {
  if (Data.ItemType == biRecipe) return Data.Mark + 2;
  return isExpanded() ? 1 : 0;
}

QVariant TTreeNode::data(int Column, int Role) const {
  if (Column == 0 && Role == Qt::DecorationRole) return TreeViewImage(ImageIndex());
  return QTreeWidgetItem::data(Column, Role);
}

}  // namespace larderix
