#pragma once
// TNodeData: the record behind every node of a book window's tree: what the node is,
// its row's ID, its parent's ID and its rating.

#include <cstdint>

#include "app/bookstore/BookItemTypes.h"

namespace larderix {

struct TNodeData {
  TBookItemTypes ItemType = biSection;
  std::int32_t ID = 0;
  std::int32_t ParentID = 0;
  std::uint16_t Mark = 0;
};

}  // namespace larderix
