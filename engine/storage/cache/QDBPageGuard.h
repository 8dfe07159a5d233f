#pragma once
// TQDBPageGuard: holds the pages one operation got from a page cache and puts every
// one of them back when the operation ends, however it ends, so that no use count is
// left behind by an exception.
//
//   TQDBPageGuard pages(Manager);
//   TQDBPage* page = pages.GetPage(SessionID, PageNo, ptTableRecord, true);
//   ... change page->PageData() ...
//   page->SetIsDirty(true);
//   // put back here, also when something above raised

#include <cstdint>
#include <vector>

namespace qdb {

class TQDBPage;
class TQDBPageManager;

class TQDBPageGuard {
public:
  explicit TQDBPageGuard(TQDBPageManager& Manager) : FManager(Manager) {}
  TQDBPageGuard(const TQDBPageGuard&) = delete;
  TQDBPageGuard& operator=(const TQDBPageGuard&) = delete;
  // Puts back every page still held; a failure to put one back is not reported.
  ~TQDBPageGuard();

  TQDBPage* GetPage(std::int32_t SessionID, std::int32_t PageNo, std::uint16_t PageType, bool SynchronizeAllowed);
  TQDBPage* AddPage(std::int32_t SessionID, std::uint16_t PageType);
  // Puts one page back before the guard ends.
  void PutPage(TQDBPage* Page);

private:
  TQDBPageManager& FManager;
  std::vector<TQDBPage*> FPages;
};

}  // namespace qdb
