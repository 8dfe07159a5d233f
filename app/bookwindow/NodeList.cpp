/*
 * Looks up a node by ID; a miss leaves the caller's pointer untouched.
 */
#include "app/bookwindow/NodeList.h"

namespace larderix {

bool TNodeList::GetNodeByID(std::int32_t ID, TTreeNode*& Node) const {
  const auto found = List.find(ID);
  if (found == List.end()) return false;
  Node = found->second;
  return true;
}

}  // namespace larderix
