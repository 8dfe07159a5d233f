#pragma once
// TTreeChange: what a structure command changes in a book tree, recorded so that the
// tree can be put back when the command's rows cannot be written, and so that the
// view keeps its current item and its open sections, which Qt forgets for items taken
// out and put back.
//
// Touch records a sibling list before the command changes it; SetParentID changes a
// node's parent ID and remembers the old one; Moved marks a node whose depth may have
// changed, so that its whole subtree is renumbered.

#include <cstdint>
#include <set>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace larderix {

class TTreeNode;

class TTreeChange {
public:
  // Records the tree's current item and open sections.
  explicit TTreeChange(QTreeWidget& Tree);

  // Records the children of Parent (null: the top level), once per list.
  void Touch(QTreeWidgetItem* Parent);
  void SetParentID(TTreeNode& Node, std::int32_t ParentID);
  void Moved(QTreeWidgetItem* Node) { FMoved.push_back(Node); }

  // The lists touched, null standing for the top level.
  const std::vector<QTreeWidgetItem*>& Touched() const { return FTouched; }
  const std::vector<QTreeWidgetItem*>& MovedNodes() const { return FMoved; }

  // Puts every touched list back as it was and the parent IDs too; returns the items
  // that were in none of them (made by the command), now out of the tree.
  std::vector<QTreeWidgetItem*> PutBack();
  // Opens the recorded sections still in the tree again and makes the recorded
  // current item current again, when it is still in the tree.
  void RestoreView();

private:
  QTreeWidget& FTree;
  QTreeWidgetItem* FCurrent;
  std::set<QTreeWidgetItem*> FExpanded;
  std::vector<QTreeWidgetItem*> FTouched;
  std::set<QTreeWidgetItem*> FTouchedSet;
  std::vector<std::vector<QTreeWidgetItem*>> FChildren;
  std::vector<std::pair<TTreeNode*, std::int32_t>> FParentIDs;
  std::vector<QTreeWidgetItem*> FMoved;
};

}  // namespace larderix
