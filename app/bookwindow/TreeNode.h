#pragma once
// TTreeNode: a node of a book window's tree. It holds its TNodeData, made with the
// node and gone with it, and decides its image when the tree asks: a recipe shows
// its rating (Mark + 2), a section whether it is open (1) or closed (0).

#include <QTreeWidgetItem>

#include "app/bookwindow/NodeData.h"

namespace larderix {

class TTreeNode : public QTreeWidgetItem {
public:
  TTreeNode(const TNodeData& Data, const QString& Caption);

  QVariant data(int Column, int Role) const override;
  // The index of the node's picture among the tree images.
  int ImageIndex() const;

  TNodeData Data;
};

// The node record of a tree item, or null for an item that is no TTreeNode.
inline TNodeData* NodeDataOf(QTreeWidgetItem* Item) {
  auto* node = dynamic_cast<TTreeNode*>(Item);
  return node ? &node->Data : nullptr;
}

}  // namespace larderix
