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
  MakeRoom();
  TQDBPage* page = FManager.GetPage(SessionID, PageNo, PageType, SynchronizeAllowed);
  FPages.push_back(page);
  return page;
}

TQDBPage* TQDBPageGuard::GetCommittedPage(std::int32_t SessionID, std::int32_t PageNo, std::uint16_t PageType) {
  MakeRoom();
  TQDBPage* page = FManager.GetCommittedPage(SessionID, PageNo, PageType);
  FPages.push_back(page);
  return page;
}

TQDBPage* TQDBPageGuard::AddPage(std::int32_t SessionID, std::uint16_t PageType) {
  MakeRoom();
  TQDBPage* page = FManager.AddPage(SessionID, PageType);
  FPages.push_back(page);
  return page;
}

// The list doubles: the inline memory never takes back what it gave, and one-by-one
// growth would make a guard of many pages quadratic.
void TQDBPageGuard::MakeRoom() {
  if (FPages.size() == FPages.capacity()) FPages.reserve(FPages.capacity() * 2);
}

void TQDBPageGuard::PutPage(TQDBPage* Page) {
  const auto it = std::find(FPages.rbegin(), FPages.rend(), Page);
  if (it == FPages.rend()) return;
  FPages.erase(std::next(it).base());
  FManager.PutPage(Page);
}

}  // namespace qdb
