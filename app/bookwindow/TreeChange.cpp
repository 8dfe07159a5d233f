/*
 * Takes a snapshot of the parts of a tree that a command is about to change, and undoes the change
 * from it. The constructor notes the view state, Touch must run before its list is altered, and
 * PutBack rebuilds the lists from FTouched and FChildren, which run in step by index. RestoreView
 * works on the tree as it then stands, so it belongs after the items are in their final places.
 */
#include "app/bookwindow/TreeChange.h"

#include <QTreeWidget>

#include "app/bookwindow/TreeNode.h"

namespace larderix {
namespace {

QTreeWidgetItem* SiblingListOf(QTreeWidget& Tree, QTreeWidgetItem* Parent) {
  return Parent ? Parent : Tree.invisibleRootItem();
}

}  // namespace

TTreeChange::TTreeChange(QTreeWidget& Tree) : FTree(Tree), FCurrent(Tree.currentItem()) {
  for (QTreeWidgetItemIterator it(&Tree); *it; ++it)
    if ((*it)->isExpanded()) FExpanded.insert(*it);
}

void TTreeChange::Touch(QTreeWidgetItem* Parent) {
  // A second Touch would record the list already changed, so the first snapshot stands.
  if (!FTouchedSet.insert(Parent).second) return;
  QTreeWidgetItem* list = SiblingListOf(FTree, Parent);
  std::vector<QTreeWidgetItem*> children;
  children.reserve(std::size_t(list->childCount()));
  for (int i = 0; i < list->childCount(); ++i) children.push_back(list->child(i));
  FTouched.push_back(Parent);
  FChildren.push_back(std::move(children));
}

void TTreeChange::SetParentID(TTreeNode& Node, std::int32_t ParentID) {
  FParentIDs.emplace_back(&Node, Node.Data.ParentID);
  Node.Data.ParentID = ParentID;
}

std::vector<QTreeWidgetItem*> TTreeChange::PutBack() {
  // Every list is emptied first: a node moved between two lists must be out of both
  // before either takes it back.
  std::vector<QTreeWidgetItem*> taken;
  for (QTreeWidgetItem* parent : FTouched) {
    const QList<QTreeWidgetItem*> children = SiblingListOf(FTree, parent)->takeChildren();
    taken.insert(taken.end(), children.begin(), children.end());
  }
  std::set<QTreeWidgetItem*> kept;
  for (std::size_t i = 0; i < FTouched.size(); ++i)
    for (QTreeWidgetItem* child : FChildren[i]) {
      // A child may now sit under a node the command made, in a list never touched; it must leave
      // that parent before addChild can take it.
      if (QTreeWidgetItem* holder = child->parent()) holder->removeChild(child);
      SiblingListOf(FTree, FTouched[i])->addChild(child);
      kept.insert(child);
    }
  std::erase_if(taken, [&](QTreeWidgetItem* Item) { return kept.count(Item) > 0; });
  // Newest first: a node changed from 5 to 7 and then to 9 has 5 and 7 recorded, and so ends at 5.
  for (auto it = FParentIDs.rbegin(); it != FParentIDs.rend(); ++it) it->first->Data.ParentID = it->second;
  return taken;
}

void TTreeChange::RestoreView() {
  bool currentInTree = false;
  for (QTreeWidgetItemIterator it(&FTree); *it; ++it) {
    if (*it == FCurrent) currentInTree = true;
    if (FExpanded.count(*it) && !(*it)->isExpanded()) (*it)->setExpanded(true);
  }
  if (currentInTree && FTree.currentItem() != FCurrent) FTree.setCurrentItem(FCurrent);
}

}  // namespace larderix
