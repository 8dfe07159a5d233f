/*
 * Forwards every call to the page it points at and keeps no state but that pointer, so copies of a
 * view act on the same page.
 */
#pragma once
// TQDBPageController: a thin view on one cached page, from which the page formats
// (B-tree pages and others) derive their typed access.

#include <cstdint>

#include "engine/storage/cache/QDBPage.h"

namespace qdb {

class TQDBPageController {
public:
  // Neither this nor SetPage touches the use count: whoever got the page from the manager still
  // has to put it back. Without a page, only Page and SetPage may be called.
  explicit TQDBPageController(TQDBPage* Page = nullptr) : LPage(Page) {}

  TQDBPage* Page() const { return LPage; }
  void SetPage(TQDBPage* Page) { LPage = Page; }

  std::int32_t PageNo() const { return LPage->PageNo(); }
  std::uint8_t* PageBuffer() const { return LPage->PageBuffer(); }
  bool OwnBuffer() const { return LPage->OwnBuffer(); }
  bool IsDirty() const { return LPage->IsDirty(); }
  // Set it before the page is put back: PutPage looks at the flag when the use count falls to 0,
  // to move a changed shared page to its session's uncommitted pages.
  void SetIsDirty(bool IsDirty) { LPage->SetIsDirty(IsDirty); }
  std::int32_t UseCount() const { return LPage->UseCount(); }
  // Writes the bare number; the manager's count of shared pages in use does not follow.
  void SetUseCount(std::int32_t UseCount) { LPage->SetUseCount(UseCount); }
  std::int32_t PageSize() const { return LPage->PageSize(); }
  TQDBPageManager* PageManager() const { return LPage->PageManager(); }
  std::uint8_t* PageData() const { return LPage->PageData(); }
  std::int32_t PageDataSize() const { return LPage->PageDataSize(); }
  // The bytes move to another block, so pointers taken earlier from PageBuffer or PageData must be
  // fetched again, as after ShrinkPageBuffer.
  void EnlargePageBuffer(std::int32_t NewSize) { LPage->EnlargePageBuffer(NewSize); }
  void ShrinkPageBuffer() { LPage->ShrinkPageBuffer(); }

private:
  TQDBPage* LPage;
};

}  // namespace qdb
