/*
 * Puts a question in front of every move of a tree's current item and keeps the tree's item
 * signals alive under the replaced selection model. A move passes through setCurrentIndex, which
 * may drop it, while select drops the selection that would come with a dropped move. The installer
 * then translates the model's index signals back into items.
 */
#include "app/bookwindow/TreeSelectionModel.h"

#include <QTreeWidget>

namespace larderix {
namespace {

QTreeWidgetItem* ItemOf(QTreeWidget& Tree, const QModelIndex& Index) {
  if (!Index.isValid() || Index.model() != Tree.model()) return nullptr;
  // Climbs to the top level first and comes down by row numbers; an invalid parent gives null,
  // which means a top-level row.
  QTreeWidgetItem* parent = ItemOf(Tree, Index.parent());
  return parent ? parent->child(Index.row()) : Tree.topLevelItem(Index.row());
}

}  // namespace

void TTreeSelectionModel::setCurrentIndex(const QModelIndex& Index, QItemSelectionModel::SelectionFlags Command) {
  // The test order matters: setting the same index again asks nothing, and with no OnChanging set
  // the move goes ahead.
  if (Index != currentIndex() && OnChanging && !OnChanging()) return;
  QItemSelectionModel::setCurrentIndex(Index, Command);
}

void TTreeSelectionModel::select(const QItemSelection& Selection, QItemSelectionModel::SelectionFlags Command) {
  // Clearing and deselecting carry no Select flag or an empty selection, so they still pass.
  if (!Selection.isEmpty() && (Command & QItemSelectionModel::Select) && !Selection.contains(currentIndex())) return;
  QItemSelectionModel::select(Selection, Command);
}

TTreeSelectionModel* InstallTreeSelectionModel(QTreeWidget& Tree) {
  auto* model = new TTreeSelectionModel(Tree.model(), &Tree);
  Tree.setSelectionModel(model);
  QObject::connect(model, &QItemSelectionModel::currentChanged, &Tree,
                   [&Tree](const QModelIndex& Current, const QModelIndex& Previous) {
                     emit Tree.currentItemChanged(ItemOf(Tree, Current), ItemOf(Tree, Previous));
                   });
  QObject::connect(model, &QItemSelectionModel::selectionChanged, &Tree,
                   [&Tree](const QItemSelection& Selected, const QItemSelection& Deselected) {
                     // Each item keeps its own flag; setting it to what the model holds
                     // changes nothing in the model.
                     for (const QModelIndex& index : Deselected.indexes())
                       if (QTreeWidgetItem* item = ItemOf(Tree, index)) item->setSelected(false);
                     for (const QModelIndex& index : Selected.indexes())
                       if (QTreeWidgetItem* item = ItemOf(Tree, index)) item->setSelected(true);
                     emit Tree.itemSelectionChanged();
                   });
  return model;
}

}  // namespace larderix
