#include "engine/storage/diskrecords/QDBBlobPagesUndo.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/cache/QDBPageGuard.h"
#include "engine/storage/cache/QDBPageManager.h"
#include "engine/storage/file/QDBPageType.h"

namespace qdb {

void TQDBBlobPagesUndo::SaveOriginal(const TQDBPage& Page) {
  const std::int32_t pageNo = Page.PageNo();
  if (std::any_of(FOriginals.begin(), FOriginals.end(), [pageNo](const TOriginal& Kept) { return Kept.PageNo == pageNo; }))
    return;
  const std::uint8_t* bytes = Page.PageBuffer();
  FOriginals.push_back({pageNo, std::vector<std::uint8_t>(bytes, bytes + Page.PageSize())});
}

void TQDBBlobPagesUndo::ReleasePage(TQDBPageManager& PageManager, std::int32_t SessionID, std::int32_t PageNo) {
  FReleased.push_back(PageNo);
  PageManager.RemovePage(SessionID, PageNo);
}

void TQDBBlobPagesUndo::Restore(TQDBPageManager& PageManager, std::int32_t SessionID) const noexcept {
  for (auto released = FReleased.rbegin(); released != FReleased.rend(); ++released) try {
      PageManager.TakeBackRemoval(SessionID, *released);
    } catch (...) {
    }
  for (const TOriginal& original : FOriginals) try {
      TQDBPageGuard pages(PageManager);
      TQDBPage* page = pages.GetPage(SessionID, original.PageNo, AnyPageType, false);
      std::memcpy(page->PageBuffer(), original.Bytes.data(), original.Bytes.size());
      page->SetIsDirty(true);
    } catch (...) {
    }
}

}  // namespace qdb
