// TBookForm: the smallest display of the selected item that opening a book needs,
// until the item's own display and editing stand in their files.

#include <QTabWidget>
#include <QTreeWidget>

#include "app/bookwindow/BookForm.h"

namespace larderix {

void TBookForm::ShowCurrentItem() {
  PageControl->setTabVisible(PageControl->indexOf(TabEdit), TreeView->currentItem() != nullptr);
}

bool TBookForm::PostCurrentItem() {
  isModified = false;
  return true;
}

void TBookForm::TreeViewChange() {
  const TNodeData* data = NodeDataOf(TreeView->currentItem());
  FChanging = false;
  LocateItem(data ? data->ID : 0);
  ShowCurrentItem();
}

}  // namespace larderix
