#pragma once
// TQDBInPlacePageManager: the page cache of a store whose pages are changed in place
// (the in-memory and temporary databases). A page works on the stored block itself,
// so a session's changes are in the store the moment they are made, and a table
// applies them after every change, inside a transaction too.
//
// Throwing a session's pages away cannot take such changes back: what the pages hold
// is what the trees link. A cancel therefore keeps them, as a commit does: the pages
// the session added stay in use (a tree may link them) and those it removed are
// released (no tree links them any more). A failed change is taken back by its table,
// step by step, never by a cancel.

#include "engine/storage/cache/QDBPageManager.h"

namespace qdb {

class TQDBInPlacePageManager : public TQDBPageManager {
public:
  void CancelChanges(std::int32_t SessionID) override;
};

}  // namespace qdb
