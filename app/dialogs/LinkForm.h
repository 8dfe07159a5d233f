#pragma once
// TLinkForm: "Добавление гиперссылки", the text and target of a link in a recipe: a web
// address or an item of the same book ("recipe:" and the item's ID). Made once and
// reused; the caller fills its tree with TLinkTreeItem nodes, which hold copies of the
// book window's node records, so the dialog never points into a window that closed.

#include <optional>
#include <string>

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QTreeWidgetItem>

#include "app/bookwindow/NodeData.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace larderix {

// A node of the dialog's tree; a node without a record keeps the image it was given.
class TLinkTreeItem : public QTreeWidgetItem {
public:
  TLinkTreeItem(QTreeWidget* Tree, const QString& Caption, std::optional<TNodeData> Data);
  TLinkTreeItem(QTreeWidgetItem* Parent, const QString& Caption, std::optional<TNodeData> Data);

  std::optional<TNodeData> Data;
};

class TLinkForm : public QDialog {
  Q_OBJECT

public:
  explicit TLinkForm(QWidget* Parent = nullptr);

  void SetHyperLink(const std::u16string& Value);
  void GetHyperLink(std::u16string& Value) const;
  void SetLinkText(const std::u16string& Value);
  void GetLinkText(std::u16string& Value) const;
  // The tree's images, numbered as the book window's: 0 closed section, 1 open
  // section, 2 + rating a recipe. The book window's own until others are set.
  void SetTreeImages(const QList<QIcon>& Images);
  // The image of Item: -1 for a node without a record.
  static int TreeViewGetImageIndex(const QTreeWidgetItem& Item);

  QLineEdit* TextEdit;
  QListWidget* SideBar;
  QStackedWidget* Notebook;
  QLineEdit* UrlEdit;
  QTreeWidget* TreeView;
  QPushButton* OkButton;
  QPushButton* CancelButton;
  bool isAutoText = false;

protected:
  void showEvent(QShowEvent* Event) override;

private:
  void UrlEditChange();
  void SideBarSelectItem(int Index);
  // Shows Item's image; with Subtree, every node below it too.
  void ShowTreeImage(QTreeWidgetItem& Item, bool Subtree);
  // OK needs a selected node on the recipe page.
  void UpdateOkButton();
  const TLinkTreeItem* SelectedNode() const;

  QList<QIcon> FTreeImages;
};

}  // namespace larderix
