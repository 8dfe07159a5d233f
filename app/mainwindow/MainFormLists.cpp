// The lists the menus show as items: the recent books and the book windows. Captions
// made of paths and window titles have their "&" doubled, so that Qt shows them as
// they are.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include "app/dialogs/ErrorBox.h"
#include "app/mainwindow/LarderixMainForm.h"

namespace larderix {
namespace {

constexpr const char* kListItemProperty = "larderixListItem";

void RemoveListItems(QMenu& Menu) {
  for (QAction* item : Menu.actions())
    if (item->property(kListItemProperty).toBool()) {
      Menu.removeAction(item);
      item->deleteLater();
    }
}

QAction* AddListItem(QMenu& Menu, const QString& Caption) {
  QAction* item = Menu.addAction(QString::fromStdString(MenuCaptionText(Caption.toStdString())));
  item->setProperty(kListItemProperty, true);
  return item;
}

}  // namespace

void TLarderixMainForm::FillRecentMenu(QMenu& Menu) {
  RemoveListItems(Menu);
  int number = 0;
  for (const std::string& path : MRUList.Items()) {
    QAction* item = AddListItem(Menu, QString::fromStdString(path));
    item->setObjectName(QStringLiteral("MRU%1").arg(number++));
    connect(item, &QAction::triggered, this, [this, path] { CatchAtEdge(this, [this, &path] { MRUListClick(path); }); });
  }
}

void TLarderixMainForm::FillWindowList() {
  RemoveListItems(*WindowMenu);
  for (QMdiSubWindow* window : MdiArea->subWindowList(QMdiArea::CreationOrder)) {
    QAction* item = AddListItem(*WindowMenu, window->windowTitle());
    item->setCheckable(true);
    item->setChecked(window == MdiArea->activeSubWindow());
    QPointer<QMdiSubWindow> target = window;
    connect(item, &QAction::triggered, this, [this, target] {
      if (!target) return;
      if (target->isMinimized()) target->showNormal();
      MdiArea->setActiveSubWindow(target);
    });
  }
}

}  // namespace larderix
