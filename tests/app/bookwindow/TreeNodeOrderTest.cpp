// The sort command's order of sibling nodes: sections first, captions through the
// collation without case, ratings higher first, ties kept in their order.

#include "app/bookwindow/TreeNodeOrder.h"

#include <gtest/gtest.h>

#include <QString>

namespace larderix {
namespace {

// The ID tells apart nodes whose keys compare equal, which is how the test can see whether ties
// kept their order.
struct TNode {
  int ID;
  TTreeNodeKey Key;
};

// The nodes are taken by value, so the caller's list stays unsorted and can serve for both orders.
// The lambda names its reference return type; without it each call would copy the key.
std::vector<int> SortedIDs(std::vector<TNode> Nodes, TTreeSortOrder Order) {
  SortTreeNodes(Nodes, Order, [](const TNode& Node) -> const TTreeNodeKey& { return Node.Key; });
  std::vector<int> ids;
  for (const TNode& node : Nodes) ids.push_back(node.ID);
  return ids;
}

TEST(TreeNodeOrderTest, PairsCompareAsTheSortCommandOrdersThem) {
  struct Case {
    TTreeNodeKey A, B;
    TTreeSortOrder Order;
    int Sign;
  };
  const Case cases[] = {
      {{biRecipe, u"А", 4}, {biSection, u"Я", 0}, soNameThenMark, 1},  // sections first, whatever the order
      {{biSection, u"Я", 0}, {biRecipe, u"А", 4}, soMarkThenName, -1},
      {{biRecipe, u"арбуз", 0}, {biRecipe, u"Яблоко", 0}, soNameThenMark, -1},
      {{biRecipe, u"Борщ", 1}, {biRecipe, u"борщ", 3}, soNameThenMark, 1},  // a tie of names: higher rating first
      {{biRecipe, u"Борщ", 3}, {biRecipe, u"борщ", 3}, soNameThenMark, 0},
      {{biRecipe, u"ёж", 0}, {biRecipe, u"еж", 0}, soNameThenMark, 1},  // the diaeresis counts
      {{biRecipe, u"Zebra", 0}, {biRecipe, u"ананас", 0}, soNameThenMark, -1},
      {{biRecipe, u"Яблоко", 4}, {biRecipe, u"арбуз", 1}, soMarkThenName, -1},
      {{biRecipe, u"Яблоко", 2}, {biRecipe, u"арбуз", 2}, soMarkThenName, 1},
      {{biSection, u"б", 0}, {biSection, u"А", 0}, soMarkThenName, 1},
  };
  // The second key decides only when the first ties: by rating, "Яблоко" with 4 precedes "арбуз"
  // with 1, but with 2 against 2 the names decide and "арбуз" comes first.
  for (const Case& c : cases) {
    const int result = CompareTreeNodes(c.A, c.B, c.Order);
    EXPECT_EQ((result > 0) - (result < 0), c.Sign)
        << QString::fromStdU16String(c.A.Caption).toStdString() << " / "
        << QString::fromStdU16String(c.B.Caption).toStdString();
  }
}

TEST(TreeNodeOrderTest, TheSortIsStableAndPutsSectionsFirst) {
  const std::vector<TNode> nodes = {
      {1, {biRecipe, u"суп", 2}},    {2, {biSection, u"Супы", 0}}, {3, {biRecipe, u"Суп", 2}},
      {4, {biRecipe, u"Суп", 4}},    {5, {biSection, u"Каши", 0}}, {6, {biRecipe, u"арбуз", 0}},
      {7, {biRecipe, u"СУП", 2}},
  };
  // After the sections 5 and 2 comes "арбуз", then the four spellings of "суп": 4 leads with its
  // higher rating, and 1, 3 and 7 tie and keep their given order.
  EXPECT_EQ(SortedIDs(nodes, soNameThenMark), (std::vector<int>{5, 2, 6, 4, 1, 3, 7}));
  // By rating, 4 comes first, the ties with 2 follow, and "арбуз" with 0 drops to the end.
  EXPECT_EQ(SortedIDs(nodes, soMarkThenName), (std::vector<int>{5, 2, 4, 1, 3, 7, 6}));
}

}  // namespace
}  // namespace larderix
