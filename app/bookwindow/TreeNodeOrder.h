#pragma once
// The order the book window's sort command gives sibling nodes: sections before
// recipes, then by caption and rating (order 0) or by rating and caption (order 1).
// Captions compare through the pinned collation without regard to case; a higher
// rating comes first.

#include <algorithm>
#include <string>
#include <vector>

#include "app/bookstore/BookItemTypes.h"

namespace larderix {

enum TTreeSortOrder : int { soNameThenMark = 0, soMarkThenName = 1 };

// What the comparison reads of a node.
struct TTreeNodeKey {
  TBookItemTypes ItemType = biSection;
  std::u16string Caption;
  int Mark = 0;
};

// Negative when A sorts before B, 0 when they tie, positive after.
int CompareTreeNodes(const TTreeNodeKey& A, const TTreeNodeKey& B, TTreeSortOrder Order);

// Sorts Nodes stably: nodes that tie keep the order they had. KeyOf gives a node's key.
template <class Node, class KeyOfNode>
void SortTreeNodes(std::vector<Node>& Nodes, TTreeSortOrder Order, KeyOfNode KeyOf) {
  std::stable_sort(Nodes.begin(), Nodes.end(), [&](const Node& A, const Node& B) {
    return CompareTreeNodes(KeyOf(A), KeyOf(B), Order) < 0;
  });
}

}  // namespace larderix
