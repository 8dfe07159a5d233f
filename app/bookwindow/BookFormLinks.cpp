// TBookForm: links followed from the view and the editors, the link shown while the
// mouse is over it, the view's popup menu and the picture properties of the editors.

#include <QMenu>
#include <QTreeWidget>

#include "app/bookwindow/BookForm.h"
#include "app/bookwindow/BookFormHost.h"
#include "app/bookwindow/LinkTarget.h"
#include "app/dialogs/ErrorBox.h"
#include "platform/richtext/RVItem.h"

namespace larderix {

// A recipe link is followed by selecting its node, so the item being edited is committed first, as
// with a click in the tree, and a refused commit keeps it on show. A link of kind lkNone is
// ignored without a message.
void TBookForm::GotoLink(const std::u16string& Link) {
  const TLinkTarget target = ParseLinkTarget(Link);
  switch (target.Kind) {
    case TLinkKind::lkWeb:
      FHost.OpenWebLink(QString::fromStdU16String(Link).toStdString());
      return;
    case TLinkKind::lkRecipe:
      if (TTreeNode* node = FindNodeByID(target.ID)) {
        TreeView->setCurrentItem(node);
        TreeView->scrollToItem(node);
      } else {
        ShowErrorBox(this, "Этот рецепт (раздел) не найден\rВозможно он был удален.");
      }
      return;
    case TLinkKind::lkBadRecipe:
      ShowErrorBox(this, "Ошибочная ссылка!");
      return;
    case TLinkKind::lkNone:
      return;
  }
}

void TBookForm::ViewerRVMouseMove(const std::u16string& Target) {
  // An empty Target clears the status line, so the last link does not linger there once the mouse
  // has left it.
  FHost.SetStatusText(Target.empty() ? std::string() : "Ссылка: " + QString::fromStdU16String(Target).toStdString());
}

void TBookForm::ViewerRVMouseUp(Qt::MouseButton Button, int X, int Y) {
  if (Button != Qt::RightButton) return;
  // popup() takes screen coordinates, while X and Y are relative to the view's viewport. The host
  // may have no menu, and then nothing opens.
  if (QMenu* menu = FHost.ViewPopupMenu()) menu->popup(Viewer->viewport()->mapToGlobal(QPoint(X, Y)));
}

void TBookForm::EditorRVDblClick(plat::TCustomRichViewEdit& Editor) {
  const int style = Editor.GetCurrentItemStyle();
  // Plain pictures and pictures that are links both qualify; a double click on any other kind of
  // item does nothing here.
  if (style != plat::rvsPicture && style != plat::rvsHotPicture) return;
  FHost.EditPictureProperties(Editor);
}

void TBookForm::EditorActivate(plat::TCustomRichViewEdit& Editor) { FHost.EditStyleChanged(Editor); }

}  // namespace larderix
