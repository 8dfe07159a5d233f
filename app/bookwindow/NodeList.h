#pragma once
// TNodeList: the index of a book window's tree nodes by the ID of their record,
// ascending and without duplicates. It owns neither the nodes nor their records.
// Kept as a balanced tree rather than one sorted array: a book of 50,000 items is
// indexed while it loads, in no order of IDs, and each insertion into an array would
// move half of it.

#include <cstdint>
#include <map>

namespace larderix {

class TTreeNode;

class TNodeList {
public:
  void Clear() { List.clear(); }
  // The node entered under ID, found in logarithmic time.
  bool GetNodeByID(std::int32_t ID, TTreeNode*& Node) const;
  // Enters Node under ID, replacing the node entered under it before.
  void AddNode(TTreeNode* Node, std::int32_t ID) { List[ID] = Node; }
  // Removes the entry of ID, if any.
  void DeleteNode(std::int32_t ID) { List.erase(ID); }
  int Count() const { return int(List.size()); }

  std::map<std::int32_t, TTreeNode*> List;
};

}  // namespace larderix
