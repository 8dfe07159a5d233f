#include "app/bookwindow/TreeSelectionModel.h"

namespace larderix {

void TTreeSelectionModel::setCurrentIndex(const QModelIndex& Index, QItemSelectionModel::SelectionFlags Command) {
  if (Index != currentIndex() && OnChanging && !OnChanging()) return;
  QItemSelectionModel::setCurrentIndex(Index, Command);
}

void TTreeSelectionModel::select(const QItemSelection& Selection, QItemSelectionModel::SelectionFlags Command) {
  if (!Selection.isEmpty() && (Command & QItemSelectionModel::Select) && !Selection.contains(currentIndex())) return;
  QItemSelectionModel::select(Selection, Command);
}

}  // namespace larderix
