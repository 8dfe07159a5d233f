#pragma once
// TQDBPageBatch: marks one operation that adds or releases several pages of a page
// cache, for as long as the guard lives, so that the store can take what guards its
// free space once for all of them rather than once a page. It is never held across
// calls: other processes wait for the operation, not for the caller.
//
//   TQDBPageBatch batch(Manager);
//   for (...) pages.AddPage(SessionID, ptTableBlob);

#include "engine/storage/cache/QDBPageManager.h"

namespace qdb {

class TQDBPageBatch {
public:
  explicit TQDBPageBatch(TQDBPageManager& Manager) : FManager(Manager) { FManager.BeginPageBatch(); }
  TQDBPageBatch(const TQDBPageBatch&) = delete;
  TQDBPageBatch& operator=(const TQDBPageBatch&) = delete;
  ~TQDBPageBatch() { FManager.EndPageBatch(); }

private:
  TQDBPageManager& FManager;
};

}  // namespace qdb
