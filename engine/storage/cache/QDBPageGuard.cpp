#include "engine/storage/cache/QDBPageGuard.h"

#include <algorithm>

#include "engine/storage/cache/QDBPageManager.h"

namespace qdb {

TQDBPageGuard::~TQDBPageGuard() {
  for (auto it = FPages.rbegin(); it != FPages.rend(); ++it) {
    try {
      FManager.PutPage(*it);
    } catch (...) {
      // The rest must still go back; a destructor cannot report the failure.
    }
  }
}

TQDBPage* TQDBPageGuard::GetPage(std::int32_t SessionID, std::int32_t PageNo, std::uint16_t PageType,
                                 bool SynchronizeAllowed) {
  FPages.reserve(FPages.size() + 1);  // so that keeping the page cannot fail once it is in use
  TQDBPage* page = FManager.GetPage(SessionID, PageNo, PageType, SynchronizeAllowed);
  FPages.push_back(page);
  return page;
}

TQDBPage* TQDBPageGuard::AddPage(std::int32_t SessionID, std::uint16_t PageType) {
  FPages.reserve(FPages.size() + 1);
  TQDBPage* page = FManager.AddPage(SessionID, PageType);
  FPages.push_back(page);
  return page;
}

void TQDBPageGuard::PutPage(TQDBPage* Page) {
  const auto it = std::find(FPages.rbegin(), FPages.rend(), Page);
  if (it == FPages.rend()) return;
  FPages.erase(std::next(it).base());
  FManager.PutPage(Page);
}

}  // namespace qdb
