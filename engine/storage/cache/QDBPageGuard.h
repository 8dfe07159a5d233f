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

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <vector>

namespace qdb {

class TQDBPage;
class TQDBPageManager;

class TQDBPageGuard {
public:
  explicit TQDBPageGuard(TQDBPageManager& Manager) : FManager(Manager) { FPages.reserve(kInlinePages); }
  TQDBPageGuard(const TQDBPageGuard&) = delete;
  TQDBPageGuard& operator=(const TQDBPageGuard&) = delete;
  // Puts back every page still held; a failure to put one back is not reported.
  ~TQDBPageGuard();

  TQDBPage* GetPage(std::int32_t SessionID, std::int32_t PageNo, std::uint16_t PageType, bool SynchronizeAllowed);
  TQDBPage* GetCommittedPage(std::int32_t SessionID, std::int32_t PageNo, std::uint16_t PageType);
  TQDBPage* AddPage(std::int32_t SessionID, std::uint16_t PageType);
  // Puts one page back before the guard ends.
  void PutPage(TQDBPage* Page);

private:
  // Most operations hold a few pages: their list lives in the guard itself, so that a
  // page read costs no heap allocation. Longer lists grow on the heap.
  static constexpr std::size_t kInlinePages = 8;

  // Room for one more page, made before a page is taken, so that keeping it cannot fail
  // once it is in use.
  void MakeRoom();

  TQDBPageManager& FManager;
  alignas(TQDBPage*) std::array<std::byte, kInlinePages * sizeof(TQDBPage*)> FInlineBytes;
  std::pmr::monotonic_buffer_resource FInlineMemory{FInlineBytes.data(), FInlineBytes.size()};
  std::pmr::vector<TQDBPage*> FPages{&FInlineMemory};
};

}  // namespace qdb
