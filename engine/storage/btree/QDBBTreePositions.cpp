/*
 * Turns a root page number into a key path to the first or last entry and moves such a path by one
 * entry. A path holds one item per level, the root first and the leaf last, and a step needs just
 * that path, not the root page number. Each forward and backward pair shares one method, whose
 * direction flag also picks the error code to raise.
 */
#include "engine/storage/btree/QDBBTreePositions.h"

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/btree/QDBBTreePage.h"

namespace qdb {

bool TQDBBTreePositions::GetFirstIndexPosition(std::int32_t SessionID, std::int32_t RootPageNo,
                                               TQDBKeyPath& Position) {
  return GetEdgePosition(SessionID, RootPageNo, false, Position);
}

bool TQDBBTreePositions::GetLastIndexPosition(std::int32_t SessionID, std::int32_t RootPageNo,
                                              TQDBKeyPath& Position) {
  return GetEdgePosition(SessionID, RootPageNo, true, Position);
}

bool TQDBBTreePositions::GetEdgePosition(std::int32_t SessionID, std::int32_t RootPageNo, bool Last,
                                         TQDBKeyPath& Position) {
  if (RootPageNo == -1)
    throw EQDBException(Last ? FErrors.LastWithoutTree : FErrors.FirstWithoutTree, FErrors.WithoutTreeText);
  Position.Clear();
  TQDBBTreePage root(LPageManager, LKeyRef, SessionID, RootPageNo);
  return Last ? root.GetLastPosition(SessionID, Position) : root.GetFirstPosition(SessionID, Position);
}

bool TQDBBTreePositions::NextIndexPosition(std::int32_t SessionID, TQDBKeyPath& Position) {
  return Step(SessionID, Position, true);
}

bool TQDBBTreePositions::PriorIndexPosition(std::int32_t SessionID, TQDBKeyPath& Position) {
  return Step(SessionID, Position, false);
}

bool TQDBBTreePositions::MoveIndexPosition(std::int32_t SessionID, std::int32_t RootPageNo, bool Restart,
                                           bool GoForward, TQDBKeyPath& Position) {
  if (Restart)
    return GoForward ? GetFirstIndexPosition(SessionID, RootPageNo, Position)
                     : GetLastIndexPosition(SessionID, RootPageNo, Position);
  return Step(SessionID, Position, GoForward);
}

bool TQDBBTreePositions::Step(std::int32_t SessionID, TQDBKeyPath& Position, bool Forward) {
  if (Position.Count == 0)
    throw EQDBException(Forward ? FErrors.NextWithoutItems : FErrors.PriorWithoutItems, "Index error: invalid position");
  // Climbs from the leaf past the levels that stand at their end, going by the entry counts kept
  // in the path. Forward from root entry 0 of 3 and leaf entry 4 of 5, the root moves to entry 1
  // and the leaf item becomes entry 0 of the right neighbour.
  std::int32_t level = Position.Count - 1;
  while (level >= 0 && (Forward ? Position.Item(level).EntryNo >= Position.Item(level).EntryCount - 1
                                : Position.Item(level).EntryNo < 1))
    --level;
  // Nothing has changed yet, so a path at the end of the index stays on its entry.
  if (level < 0) return false;
  Position.Item(level).EntryNo += Forward ? 1 : -1;
  for (++level; level < Position.Count; ++level) {
    TQDBKeyPathItem& item = Position.Item(level);
    std::int32_t neighbourNo;
    {
      TQDBBTreePage page(LPageManager, LKeyRef, SessionID, item.PageNo);
      neighbourNo = Forward ? page.RightPageNo() : page.LeftPageNo();
    }
    // A level above had a further entry, so the pages below must have a neighbour. On this error
    // the path is already partly moved.
    if (neighbourNo == -1)
      throw EQDBException(Forward ? FErrors.NextWithoutNeighbour : FErrors.PriorWithoutNeighbour,
                          "Index error: invalid page number");
    TQDBBTreePage neighbour(LPageManager, LKeyRef, SessionID, neighbourNo);
    item = {neighbourNo, Forward ? 0 : neighbour.EntryCount() - 1, neighbour.EntryCount()};
  }
  return true;
}

}  // namespace qdb
