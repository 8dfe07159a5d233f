/*
 * Tests the link dialog: which page an existing target opens, what target and text the dialog
 * gives back, and which images its tree nodes get. The fixture fills the tree before each test
 * with a section, two recipes and a node without a record. SetHyperLink chooses the page, and the
 * target is then built either from the typed address or from the selected node's ID. The link text
 * comes from its own field, or else from the address or node.
 */
#include "app/dialogs/LinkForm.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/bookwindow/BookImages.h"

namespace larderix {
namespace {

std::u16string HyperLink(const TLinkForm& Form) {
  std::u16string value;
  Form.GetHyperLink(value);
  return value;
}

std::u16string LinkText(const TLinkForm& Form) {
  std::u16string value;
  Form.GetLinkText(value);
  return value;
}

// A section "Супы" (ID 7) holding the recipe "Борщ" (ID 42, rating 3), and a recipe
// "Каша" (ID 9) at the top; the records are copies of the window's.
void FillTree(TLinkForm& Form, const std::vector<TNodeData>& WindowRecords) {
  Form.TreeView->clear();
  auto* section = new TLinkTreeItem(Form.TreeView, QStringLiteral("Супы"), WindowRecords[0]);
  new TLinkTreeItem(section, QStringLiteral("Борщ"), WindowRecords[1]);
  new TLinkTreeItem(Form.TreeView, QStringLiteral("Каша"), WindowRecords[2]);
  new TLinkTreeItem(Form.TreeView, QStringLiteral("без записи"), std::nullopt);
}

// The fields are kind, ID, the ID of the enclosing section (0 at the top) and rating. "Борщ" has 7
// in the third field because it lies in section 7.
std::vector<TNodeData> WindowRecords() {
  return {{biSection, 7, 0, 0}, {biRecipe, 42, 7, 3}, {biRecipe, 9, 0, 0}};
}

class LinkFormTest : public testing::Test {
protected:
  LinkFormTest() { FillTree(Form, WindowRecords()); }
  void Select(QTreeWidgetItem* Item) {
    Form.TreeView->setCurrentItem(Item);
    Item->setSelected(Item != nullptr);
  }
  // Valid only after FillTree, which puts the section first at the top level; refilling the tree
  // makes earlier item pointers dangle.
  QTreeWidgetItem* Borsch() { return Form.TreeView->topLevelItem(0)->child(0); }

  TLinkForm Form;
};

TEST_F(LinkFormTest, TextsAreTheDialogsOwn) {
  EXPECT_EQ(Form.windowTitle(), "Добавление гиперссылки");
  EXPECT_EQ(Form.SideBar->item(0)->text(), "Web страницей");
  EXPECT_EQ(Form.SideBar->item(1)->text(), "Рецептом или разделом в этом файле");
  EXPECT_EQ(Form.OkButton->text(), "OK");
  // The Cyrillic letter looks the same on screen, so the character code is compared.
  EXPECT_EQ(Form.OkButton->text().at(0).unicode(), u'O');  // Latin here
  EXPECT_EQ(Form.CancelButton->text(), "Отмена");
}

TEST_F(LinkFormTest, AnExistingTargetChoosesThePageAndTheAddress) {
  const struct {
    std::u16string Value;
    int Page;
    QString Address;
  } cases[] = {
      {u"", 0, "http://"},
      {u"http://x.ru", 0, "http://x.ru"},
      {u"HTTP://X", 0, "HTTP://X"},
      {u"https://x", 0, "https://x"},
      {u"recipe:42", 1, "kept"},
      {u"RECIPE:42", 1, "kept"},
      {u"ftp://x", 0, "kept"},
  };
  for (const auto& c : cases) {
    Form.UrlEdit->setText("kept");
    Form.SetHyperLink(c.Value);
    EXPECT_EQ(Form.Notebook->currentIndex(), c.Page) << QString::fromStdU16String(c.Value).toStdString();
    EXPECT_EQ(Form.SideBar->currentRow(), c.Page);
    EXPECT_EQ(Form.UrlEdit->text(), c.Address) << QString::fromStdU16String(c.Value).toStdString();
  }
}

TEST_F(LinkFormTest, AWebTargetGetsHttpOnlyWithoutAScheme) {
  const struct {
    QString Typed;
    std::u16string Target;
  } cases[] = {
      {"x.ru", u"http://x.ru"},           {"Http://x", u"Http://x"}, {"ftp://x", u"ftp://x"},
      {"https://x", u"https://x"},        {"mailto:a@x.ru", u"mailto:a@x.ru"},
      {"x.ru/a://b", u"http://x.ru/a://b"}, {"", u"http://"},
  };
  // Puts the dialog on the web page, so the target is read from UrlEdit.
  Form.SetHyperLink(u"");
  for (const auto& c : cases) {
    Form.UrlEdit->setText(c.Typed);
    EXPECT_EQ(HyperLink(Form), c.Target) << c.Typed.toStdString();
  }
}

TEST_F(LinkFormTest, ARecipeTargetIsTheSelectedNodesId) {
  Form.SetHyperLink(u"recipe:42");
  Form.show();
  EXPECT_FALSE(Form.OkButton->isEnabled());
  // Asking for recipe 42 opens the tree page but selects no node. Until one is selected the target
  // is empty and OK stays disabled.
  EXPECT_EQ(HyperLink(Form), u"");
  Select(Borsch());
  EXPECT_TRUE(Form.OkButton->isEnabled());
  EXPECT_EQ(HyperLink(Form), u"recipe:42");
  EXPECT_EQ(LinkText(Form), u"Борщ");
  Select(Form.TreeView->topLevelItem(0));
  // A section's target has the same "recipe:" prefix as a recipe's; the ID alone tells them apart.
  EXPECT_EQ(HyperLink(Form), u"recipe:7");
  EXPECT_EQ(LinkText(Form), u"Супы");
  Form.SetLinkText(u"см. суп");
  // A text that was set explicitly wins over the caption of the selected node.
  EXPECT_EQ(LinkText(Form), u"см. суп");
  Form.SideBar->setCurrentRow(0);
  EXPECT_EQ(Form.Notebook->currentIndex(), 0);
  EXPECT_TRUE(Form.OkButton->isEnabled());
}

TEST_F(LinkFormTest, TheLinkTextFollowsTheAddressUntilTyped) {
  Form.SetHyperLink(u"");
  Form.SetLinkText(u"");
  Form.show();
  EXPECT_EQ(LinkText(Form), u"http://");
  QTest::keyClicks(Form.UrlEdit, "x.ru");
  EXPECT_EQ(Form.TextEdit->text(), "http://x.ru");
  EXPECT_TRUE(Form.isAutoText);
  // Typing into the text field ends the mirroring, so the "/a" added to the address next does not
  // reach it.
  QTest::keyClicks(Form.TextEdit, "!");
  EXPECT_FALSE(Form.isAutoText);
  QTest::keyClicks(Form.UrlEdit, "/a");
  EXPECT_EQ(Form.TextEdit->text(), "http://x.ru!");

  // Filled from the address, then shown again: activation starts without the mirror.
  Form.hide();
  Form.TextEdit->clear();
  // With the text field empty, a change of the address starts the mirroring again and copies
  // "y.ru" over.
  Form.UrlEdit->setText("y.ru");
  EXPECT_TRUE(Form.isAutoText);
  Form.show();
  EXPECT_FALSE(Form.isAutoText);
  QTest::keyClicks(Form.UrlEdit, "/b");
  EXPECT_EQ(Form.TextEdit->text(), "y.ru");
}

TEST_F(LinkFormTest, TheTreeShowsTheBookWindowsImagesUnlessGivenOthers) {
  Form.show();
  QTreeWidgetItem* section = Form.TreeView->topLevelItem(0);
  // Equal cache keys mean the node holds the very same shared icon, which is stricter than two
  // icons looking alike.
  EXPECT_EQ(section->icon(0).cacheKey(), TreeViewImage(0).cacheKey());
  EXPECT_EQ(Borsch()->icon(0).cacheKey(), TreeViewImage(TLinkForm::TreeViewGetImageIndex(*Borsch())).cacheKey());
  section->setExpanded(true);
  EXPECT_EQ(section->icon(0).cacheKey(), TreeViewImage(1).cacheKey());
}

TEST_F(LinkFormTest, TreeImagesFollowRatingAndExpansion) {
  QList<QIcon> images;
  // Eight distinct images cover the indexes used below: 0 for a collapsed section, 1 for an
  // expanded one, and 2 plus the rating for a recipe, so rating 3 gives 5.
  for (int i = 0; i < 8; ++i) {
    QPixmap pixmap(16, 16);
    pixmap.fill(QColor::fromHsv(i * 40, 255, 255));
    images << QIcon(pixmap);
  }
  Form.SetTreeImages(images);
  // Both top nodes get an icon of their own first. The recipe's is replaced when the dialog is
  // shown, while the node without a record, whose index is -1, keeps it.
  const QIcon own = images[7];
  Form.TreeView->topLevelItem(1)->setIcon(0, own);
  Form.TreeView->topLevelItem(2)->setIcon(0, own);
  Form.show();
  QTreeWidgetItem* section = Form.TreeView->topLevelItem(0);
  EXPECT_EQ(TLinkForm::TreeViewGetImageIndex(*section), 0);
  EXPECT_EQ(section->icon(0).cacheKey(), images[0].cacheKey());
  EXPECT_EQ(TLinkForm::TreeViewGetImageIndex(*Borsch()), 5);
  EXPECT_EQ(Borsch()->icon(0).cacheKey(), images[5].cacheKey());
  EXPECT_EQ(Form.TreeView->topLevelItem(1)->icon(0).cacheKey(), images[2].cacheKey());
  EXPECT_EQ(TLinkForm::TreeViewGetImageIndex(*Form.TreeView->topLevelItem(2)), -1);
  EXPECT_EQ(Form.TreeView->topLevelItem(2)->icon(0).cacheKey(), own.cacheKey());
  section->setExpanded(true);
  EXPECT_EQ(section->icon(0).cacheKey(), images[1].cacheKey());
  section->setExpanded(false);
  EXPECT_EQ(section->icon(0).cacheKey(), images[0].cacheKey());
}

TEST_F(LinkFormTest, TheTreeOutlivesTheWindowItCameFrom) {
  auto window = std::make_unique<std::vector<TNodeData>>(WindowRecords());
  FillTree(Form, *window);
  // Frees the source records before the dialog uses its nodes, so the ID 42 read afterwards can
  // come only from the copies held in the tree.
  window.reset();
  Form.SetHyperLink(u"recipe:42");
  Select(Borsch());
  QTimer::singleShot(0, &Form, [this] { Form.OkButton->click(); });
  EXPECT_EQ(Form.exec(), QDialog::Accepted);
  EXPECT_EQ(HyperLink(Form), u"recipe:42");
}

}  // namespace
}  // namespace larderix
