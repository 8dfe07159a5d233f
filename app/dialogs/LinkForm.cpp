/*
 * Lets the user give a link its text and its target, which is a web address or a node of a tree.
 * The side bar's row number is also the page number of Notebook, and the open page decides what
 * GetHyperLink and GetLinkText read and whether OK is enabled. SelectedNode is the one test for a
 * usable tree choice. The link text can follow the address, with isAutoText telling filled-in text
 * from typed text.
 */
#include "app/dialogs/LinkForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/bookwindow/BookImages.h"

namespace larderix {
namespace {

// These numbers are at once side bar rows and Notebook pages, so both must be filled in this
// order.
constexpr int WebPage = 0;
constexpr int RecipePage = 1;
const QString WebPrefix = QStringLiteral("http://");
const QString RecipePrefix = QStringLiteral("recipe:");

bool StartsWithNoCase(const QString& Text, const QString& Prefix) {
  return Text.startsWith(Prefix, Qt::CaseInsensitive);
}

// "name://" or "mailto:" in front: the address says how to reach it.
bool HasScheme(const QString& Address) {
  // The slashes are required except after mailto, so "host:8080" does not count as having a scheme
  // and its port is not mistaken for one.
  static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://|mailto:)"),
                                         QRegularExpression::CaseInsensitiveOption);
  return scheme.match(Address).hasMatch();
}

}  // namespace

// Passing the tree to the base constructor appends the item at the top level and makes the tree
// its owner.
TLinkTreeItem::TLinkTreeItem(QTreeWidget* Tree, const QString& Caption, std::optional<TNodeData> Data)
    : QTreeWidgetItem(Tree, {Caption}), Data(Data) {}

// Appends the item as the last child of Parent, which then owns it.
TLinkTreeItem::TLinkTreeItem(QTreeWidgetItem* Parent, const QString& Caption, std::optional<TNodeData> Data)
    : QTreeWidgetItem(Parent, {Caption}), Data(Data) {}

TLinkForm::TLinkForm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Добавление гиперссылки"));
  // The book window's own images, so that its tree and this one look alike.
  for (int image = 0; image < TreeViewImageCount; ++image) FTreeImages << TreeViewImage(image);
  TextEdit = new QLineEdit(this);
  SideBar = new QListWidget(this);
  SideBar->setViewMode(QListView::IconMode);
  SideBar->setMovement(QListView::Static);
  SideBar->setFlow(QListView::TopToBottom);
  SideBar->setWordWrap(true);
  SideBar->setIconSize(QSize(32, 32));
  SideBar->setGridSize(QSize(110, 80));
  SideBar->setFixedWidth(124);
  // Both icons are drawn at the side bar's size (the styles have no large network icon).
  SideBar->addItem(new QListWidgetItem(style()->standardIcon(QStyle::SP_FileLinkIcon), QStringLiteral("Web страницей")));
  SideBar->addItem(new QListWidgetItem(style()->standardIcon(QStyle::SP_FileIcon),
                                       QStringLiteral("Рецептом или разделом в этом файле")));
  Notebook = new QStackedWidget(this);
  auto* webPage = new QWidget;
  UrlEdit = new QLineEdit(webPage);
  auto* webRows = new QFormLayout(webPage);
  webRows->addRow(QStringLiteral("Адрес Web-страницы:"), UrlEdit);
  TreeView = new QTreeWidget;
  TreeView->setHeaderHidden(true);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Notebook->addWidget(webPage);
  Notebook->addWidget(TreeView);
  OkButton = new QPushButton(QStringLiteral("OK"), this);
  OkButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Отмена"), this);

  auto* textRow = new QFormLayout;
  textRow->addRow(QStringLiteral("Текст: "), TextEdit);
  auto* side = new QVBoxLayout;
  side->addWidget(new QLabel(QStringLiteral("Связать с:"), this));
  side->addWidget(SideBar, 1);
  auto* body = new QHBoxLayout;
  body->addLayout(side);
  body->addWidget(Notebook, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(textRow);
  layout->addLayout(body, 1);
  layout->addLayout(buttons);
  resize(520, 380);

  // Any change of the text, typed or set by code, marks it as not automatic; UrlEditChange depends
  // on this and sets the flag again afterwards.
  connect(TextEdit, &QLineEdit::textChanged, this, [this] { isAutoText = false; });
  connect(UrlEdit, &QLineEdit::textChanged, this, [this] { UrlEditChange(); });
  connect(SideBar, &QListWidget::currentRowChanged, this, [this](int Row) { SideBarSelectItem(Row); });
  connect(TreeView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateOkButton(); });
  // A section's picture depends on its open state, so opening or closing redraws that one item and
  // not its subtree.
  connect(TreeView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* Item) { ShowTreeImage(*Item, false); });
  connect(TreeView, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* Item) { ShowTreeImage(*Item, false); });
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // Selected only after the connections and all widgets exist, because the row change runs
  // SideBarSelectItem, which uses Notebook and OkButton.
  SideBar->setCurrentRow(WebPage);
}

void TLinkForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // Text already in the field now counts as given and is kept; only an empty field starts to
  // follow the address.
  isAutoText = false;
  // The tree is filled from outside the constructor, so pictures are set for all its items when
  // the dialog is shown.
  for (int i = 0; i < TreeView->topLevelItemCount(); ++i) ShowTreeImage(*TreeView->topLevelItem(i), true);
  UpdateOkButton();
  TextEdit->setFocus();
}

void TLinkForm::SetHyperLink(const std::u16string& Value) {
  // An empty link becomes the bare prefix, which passes the test below and gives the user a start
  // to type after.
  const QString value = Value.empty() ? WebPrefix : QString::fromStdU16String(Value);
  int page = WebPage;
  if (StartsWithNoCase(value, QStringLiteral("HTTP:")) || StartsWithNoCase(value, QStringLiteral("HTTPS:")))
    UrlEdit->setText(value);
  else if (StartsWithNoCase(value, RecipePrefix))
    page = RecipePage;
  SideBar->setCurrentRow(page);
  // The row signal does not fire when the row is already current, so the page is also set
  // directly.
  Notebook->setCurrentIndex(page);
}

void TLinkForm::GetHyperLink(std::u16string& Value) const {
  QString text;
  if (Notebook->currentIndex() == WebPage) {
    text = UrlEdit->text();
    if (!HasScheme(text)) text.prepend(WebPrefix);
  } else if (const TLinkTreeItem* node = SelectedNode()) {
    // A node whose ID is 7 gives "recipe:7". SelectedNode returns only nodes that have Data, so it
    // is read here without a test; with no such node the link is empty.
    text = RecipePrefix + QString::number(node->Data->ID);
  }
  Value = text.toStdU16String();
}

void TLinkForm::SetLinkText(const std::u16string& Value) { TextEdit->setText(QString::fromStdU16String(Value)); }

void TLinkForm::GetLinkText(std::u16string& Value) const {
  QString text = TextEdit->text();
  // An empty text falls back to what the link points to: the address as typed, without an added
  // prefix, or the node's caption.
  if (text.isEmpty()) {
    if (Notebook->currentIndex() == WebPage)
      text = UrlEdit->text();
    else if (const TLinkTreeItem* node = SelectedNode())
      text = node->text(0);
  }
  Value = text.toStdU16String();
}

// While the link text is empty or was filled from the address, it follows the address.
void TLinkForm::UrlEditChange() {
  if (!isAutoText && !TextEdit->text().isEmpty()) return;
  TextEdit->setText(UrlEdit->text());
  // Must come after setText, whose change signal has just cleared the flag. Otherwise the text
  // would stop following after the first typed character.
  isAutoText = true;
}

void TLinkForm::SideBarSelectItem(int Index) {
  // The list reports row -1 when it has no current row; the page then stays as it is.
  if (Index < 0) return;
  Notebook->setCurrentIndex(Index);
  UpdateOkButton();
}

// Replaces the list without redrawing; items take the new pictures when the dialog is next shown
// or when they are opened or closed.
void TLinkForm::SetTreeImages(const QList<QIcon>& Images) { FTreeImages = Images; }

int TLinkForm::TreeViewGetImageIndex(const QTreeWidgetItem& Item) {
  const auto* node = dynamic_cast<const TLinkTreeItem*>(&Item);
  // An item without a node record has no picture, and -1 tells ShowTreeImage so.
  if (!node || !node->Data) return -1;
  // The first two pictures are the closed and the open section, so recipes start at 2: a Mark of 3
  // takes picture 5.
  if (node->Data->ItemType == biRecipe) return 2 + node->Data->Mark;
  return Item.isExpanded() ? 1 : 0;
}

void TLinkForm::ShowTreeImage(QTreeWidgetItem& Item, bool Subtree) {
  const int image = TreeViewGetImageIndex(Item);
  // An index outside the list, -1 included, leaves the item's icon untouched.
  if (image >= 0 && image < FTreeImages.size()) Item.setIcon(0, FTreeImages[image]);
  if (!Subtree) return;
  for (int i = 0; i < Item.childCount(); ++i) ShowTreeImage(*Item.child(i), true);
}

const TLinkTreeItem* TLinkForm::SelectedNode() const {
  const auto* node = dynamic_cast<const TLinkTreeItem*>(TreeView->currentItem());
  // The current item need not be selected, so both are required. An item without Data cannot be a
  // target, which keeps OK disabled on it.
  return node && node->isSelected() && node->Data ? node : nullptr;
}

// The web page accepts any address, even an empty one; the tree page needs a usable node. This
// runs on each page change, selection change and show.
void TLinkForm::UpdateOkButton() { OkButton->setEnabled(Notebook->currentIndex() == WebPage || SelectedNode()); }

}  // namespace larderix
