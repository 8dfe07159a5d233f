/*
 * Compares two sibling nodes by type, then by caption and rating in the order asked for.
 */
#include "app/bookwindow/TreeNodeOrder.h"

#include "platform/text/Collator.h"

namespace larderix {
namespace {

int CompareCaptions(const TTreeNodeKey& A, const TTreeNodeKey& B) {
  return plat::Collator::Instance().Compare(A.Caption, B.Caption, true);
}

}  // namespace

int CompareTreeNodes(const TTreeNodeKey& A, const TTreeNodeKey& B, TTreeSortOrder Order) {
  if (A.ItemType != B.ItemType) return A.ItemType == biRecipe ? 1 : -1;
  if (Order == soNameThenMark) {
    const int byName = CompareCaptions(A, B);
    // The operands are swapped to put the higher rating first: marks 5 and 3 give 3 - 5 = -2, so A
    // leads.
    return byName != 0 ? byName : B.Mark - A.Mark;
  }
  return A.Mark != B.Mark ? B.Mark - A.Mark : CompareCaptions(A, B);
}

}  // namespace larderix
