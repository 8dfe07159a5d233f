#pragma once
// TTreeSelectionModel: the selection of a book window's tree, which asks before its
// current item moves, whether a key, the mouse or the program moves it, and may be
// refused; a refused move leaves the current and the selected item as they were.
// The tree selects one item at a time, so a selection that does not hold the current
// item belongs to a refused move and is refused too.

#include <functional>

#include <QItemSelectionModel>

class QTreeWidget;

namespace larderix {

class TTreeSelectionModel : public QItemSelectionModel {
public:
  using QItemSelectionModel::QItemSelectionModel;

  // Asked before the current item moves to another; false refuses the move.
  std::function<bool()> OnChanging;

  void setCurrentIndex(const QModelIndex& Index, QItemSelectionModel::SelectionFlags Command) override;
  void select(const QItemSelection& Selection, QItemSelectionModel::SelectionFlags Command) override;
  using QItemSelectionModel::select;
};

// Gives Tree a TTreeSelectionModel. The tree's own item signals (currentItemChanged,
// itemSelectionChanged) and its items' selected state keep following the selection:
// a tree given another model no longer follows it by itself.
TTreeSelectionModel* InstallTreeSelectionModel(QTreeWidget& Tree);

}  // namespace larderix
