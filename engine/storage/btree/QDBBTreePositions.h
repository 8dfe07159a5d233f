#pragma once
// TQDBBTreePositions: first and last positions of a tree and single steps between its
// entries, for the indexes built on B-trees. Each index reports its own error codes.
// A step follows the level links: the deepest level that can move moves one entry,
// every level below it moves to its page's neighbour.

#include <cstdint>
#include <string>

#include "engine/storage/btree/QDBKeyPath.h"

namespace qdb {

class TQDBBTreeKeyRef;
class TQDBPageManager;

struct TQDBPositionErrors {
  std::int32_t FirstWithoutTree;
  std::int32_t LastWithoutTree;
  const char* WithoutTreeText;
  std::int32_t NextWithoutItems;
  std::int32_t NextWithoutNeighbour;
  std::int32_t PriorWithoutItems;
  std::int32_t PriorWithoutNeighbour;
};

class TQDBBTreePositions {
public:
  TQDBBTreePositions(TQDBPageManager& PageManager, TQDBBTreeKeyRef& KeyRef, const TQDBPositionErrors& Errors)
      : LPageManager(PageManager), LKeyRef(KeyRef), FErrors(Errors) {}

  // False on an empty tree; RootPageNo -1 raises.
  bool GetFirstIndexPosition(std::int32_t SessionID, std::int32_t RootPageNo, TQDBKeyPath& Position);
  bool GetLastIndexPosition(std::int32_t SessionID, std::int32_t RootPageNo, TQDBKeyPath& Position);
  // False at the end of the index.
  bool NextIndexPosition(std::int32_t SessionID, TQDBKeyPath& Position);
  bool PriorIndexPosition(std::int32_t SessionID, TQDBKeyPath& Position);
  bool MoveIndexPosition(std::int32_t SessionID, std::int32_t RootPageNo, bool Restart, bool GoForward,
                         TQDBKeyPath& Position);

private:
  bool GetEdgePosition(std::int32_t SessionID, std::int32_t RootPageNo, bool Last, TQDBKeyPath& Position);
  bool Step(std::int32_t SessionID, TQDBKeyPath& Position, bool Forward);

  TQDBPageManager& LPageManager;
  TQDBBTreeKeyRef& LKeyRef;
  TQDBPositionErrors FErrors;
};

}  // namespace qdb
