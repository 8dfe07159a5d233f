// The tree asks before its current item moves: a move by key, by mouse or by the
// program is refused as a whole when the answer is no, and goes on when it is yes.
#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>

#include <utility>
#include <vector>

#include "app/bookwindow/TreeSelectionModel.h"

namespace larderix::test {
namespace {

struct TTree {
  TTree() {
    for (const char* name : {"Супы", "Салаты", "Десерты"}) new QTreeWidgetItem(&Tree, {QString::fromUtf8(name)});
    Tree.setSelectionMode(QAbstractItemView::SingleSelection);
    Model = InstallTreeSelectionModel(Tree);
    QObject::connect(&Tree, &QTreeWidget::currentItemChanged, [this](QTreeWidgetItem* Current, QTreeWidgetItem* Previous) {
      Changes.push_back({Previous, Current});
    });
    Model->OnChanging = [this] {
      ++Asked;
      return Allow;
    };
    Tree.setCurrentItem(Tree.topLevelItem(0));
    Tree.resize(200, 200);
    Tree.show();
    Asked = 0;
    Changes.clear();
  }
  QTreeWidget Tree;
  TTreeSelectionModel* Model;
  bool Allow = true;
  int Asked = 0;
  // The moves the tree announced, from and to.
  std::vector<std::pair<QTreeWidgetItem*, QTreeWidgetItem*>> Changes;
};

void Move(QTreeWidget& Tree, int How) {
  switch (How) {
    case 0: QTest::keyClick(&Tree, Qt::Key_Down); break;
    case 1: {
      const QRect target = Tree.visualItemRect(Tree.topLevelItem(2));
      QTest::mouseClick(Tree.viewport(), Qt::LeftButton, {}, target.center());
      break;
    }
    default: Tree.setCurrentItem(Tree.topLevelItem(2));
  }
}

TEST(TreeSelectionModelTest, AMoveIsAskedForAndMayBeRefused) {
  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how);
    TTree tree;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree.Tree));
    tree.Allow = false;
    Move(tree.Tree, how);
    EXPECT_EQ(tree.Asked, 1);
    EXPECT_EQ(tree.Tree.currentItem(), tree.Tree.topLevelItem(0));
    EXPECT_EQ(tree.Tree.selectedItems(), QList<QTreeWidgetItem*>{tree.Tree.topLevelItem(0)});
    EXPECT_TRUE(tree.Changes.empty());
    tree.Allow = true;
    Move(tree.Tree, how);
    EXPECT_EQ(tree.Asked, 2);
    QTreeWidgetItem* moved = tree.Tree.topLevelItem(how == 0 ? 1 : 2);
    EXPECT_EQ(tree.Tree.currentItem(), moved);
    EXPECT_EQ(tree.Tree.selectedItems(), QList<QTreeWidgetItem*>{moved});
    EXPECT_TRUE(moved->isSelected());
    EXPECT_FALSE(tree.Tree.topLevelItem(0)->isSelected());
    using TChange = std::pair<QTreeWidgetItem*, QTreeWidgetItem*>;
    EXPECT_EQ(tree.Changes, std::vector<TChange>{TChange(tree.Tree.topLevelItem(0), moved)});
    // Staying on the current item asks nothing.
    tree.Tree.setCurrentItem(moved);
    EXPECT_EQ(tree.Asked, 2);
  }
}

}  // namespace
}  // namespace larderix::test
