/*
 * Records what a change does to BLOB pages and takes it back. SaveOriginal must see a page before
 * it is rewritten, and ReleasePage notes each page it removes; Restore then reverses both, or
 * Clear drops the record.
 */
#include "engine/storage/diskrecords/QDBBlobPagesUndo.h"

#include <cstring>

#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/cache/QDBPageGuard.h"
#include "engine/storage/cache/QDBPageManager.h"
#include "engine/storage/file/QDBPageType.h"

namespace qdb {

namespace {

// The kept bytes of a change up to this size keep their buffer for the next change.
constexpr std::size_t kMaxKeptBytes = std::size_t(256) << 10;

}  // namespace

void TQDBBlobPagesUndo::SaveOriginal(const TQDBPage& Page) {
  // The first copy stays; a later one would hold the change's own bytes.
  if (FKeptPageNos.contains(Page.PageNo())) return;
  const std::uint8_t* bytes = Page.PageBuffer();
  FOriginalBytes.insert(FOriginalBytes.end(), bytes, bytes + Page.PageSize());
  FOriginalPageNos.push_back(Page.PageNo());
  FKeptPageNos.insert(Page.PageNo());
}

void TQDBBlobPagesUndo::ReleasePage(TQDBPageManager& PageManager, std::int32_t SessionID, std::int32_t PageNo) {
  // Noted before the call, so a removal that fails midway is taken back too.
  FReleased.push_back(PageNo);
  PageManager.RemovePage(SessionID, PageNo);
}

void TQDBBlobPagesUndo::Restore(TQDBPageManager& PageManager, std::int32_t SessionID) const noexcept {
  // Newest first, each in its own try, so one failure does not stop the rest.
  for (auto released = FReleased.rbegin(); released != FReleased.rend(); ++released) try {
      PageManager.TakeBackRemoval(SessionID, *released);
    } catch (...) {
    }
  if (FOriginalPageNos.empty()) return;
  // All kept pages share one size: 24576 bytes for 3 pages give 8192. The return above avoids a
  // division by zero.
  const std::size_t pageSize = FOriginalBytes.size() / FOriginalPageNos.size();
  for (std::size_t i = 0; i < FOriginalPageNos.size(); ++i) try {
      TQDBPageGuard pages(PageManager);
      TQDBPage* page = pages.GetPage(SessionID, FOriginalPageNos[i], AnyPageType, false);
      std::memcpy(page->PageBuffer(), FOriginalBytes.data() + i * pageSize, pageSize);
      page->SetIsDirty(true);
    } catch (...) {
    }
}

void TQDBBlobPagesUndo::Clear() {
  FOriginalPageNos.clear();
  FKeptPageNos.clear();
  FOriginalBytes.clear();
  // A picture's pages are not held for the rest of the session.
  if (FOriginalBytes.capacity() > kMaxKeptBytes) FOriginalBytes.shrink_to_fit();
  FReleased.clear();
}

}  // namespace qdb
