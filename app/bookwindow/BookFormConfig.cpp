// TBookForm: following a change of the settings.

#include <QTreeWidget>

#include "app/bookwindow/BookForm.h"
#include "app/settings/Config.h"

namespace larderix {

void TBookForm::OnConfigChanged() {
  Viewer->SetColor(Config->BackGround);
  if (!PostCurrentItem()) return;
  if (const TNodeData* data = NodeDataOf(TreeView->currentItem()); data && !LocateItem(data->ID)) {
    ShowNoItem();
    return;
  }
  ShowCurrentItem();
}

}  // namespace larderix
