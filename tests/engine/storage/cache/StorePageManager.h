#pragma once
// StorePageManager: a page cache over a store in memory, for the tests of the cache
// itself. It counts what reaches the store and can be told to fail reads and writes.

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/file/QDBDiskPageHeader.h"
#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/cache/QDBPageManager.h"

namespace qdb::test {

class StorePageManager : public TQDBPageManager {
public:
  static constexpr std::int32_t kPageSize = 64;

  explicit StorePageManager(std::int32_t Capacity = 1000) {
    SetPageSizes(kPageSize, kDiskPageHeaderSize);
    SetCacheCapacity(Capacity);
  }

  // A committed page of the store with this type and first data byte.
  void StorePage(std::int32_t PageNo, std::uint16_t PageType, std::uint8_t FirstByte) {
    std::vector<std::uint8_t>& bytes = Store[PageNo];
    bytes.assign(kPageSize, 0);
    InitPageHeader(bytes.data());
    SetPageType(bytes.data(), PageType);
    bytes[kDiskPageHeaderSize] = FirstByte;
    NextPageNo = std::max(NextPageNo, PageNo + 1);
  }
  std::uint8_t StoredByte(std::int32_t PageNo) { return Store.at(PageNo)[kDiskPageHeaderSize]; }

  std::map<std::int32_t, std::vector<std::uint8_t>> Store;
  std::vector<std::int32_t> Released;  // numbers given back, in order
  std::int32_t NextPageNo = 0;
  int Reads = 0, Writes = 0, StateReads = 0;
  int FailReads = 0;   // so many next reads answer False
  int FailWrites = 0;  // so many next writes raise
  bool StreamsWritten = false;  // the store is filled as a copy

protected:
  bool StreamsWrittenPages() const override { return StreamsWritten; }
  void InternalAddPage(TQDBPage& aPage) override {
    aPage.SetPageNo(NextPageNo++);
    aPage.AllocPageBuffer();
  }
  void InternalRemovePage(std::int32_t PageNo) override {
    Store.erase(PageNo);
    Released.push_back(PageNo);
  }
  bool InternalReadPage(TQDBPage& aPage) override {
    ++Reads;
    const auto it = Store.find(aPage.PageNo());
    const bool stored = FailReads == 0 && it != Store.end();
    FailReads = std::max(FailReads - 1, 0);
    // A read of the whole page, as a file's: its frame is not one a new page would take.
    const bool read = aPage.ReadWhole([&](std::uint8_t* Buffer) {
      if (stored) std::memcpy(Buffer, it->second.data(), kPageSize);
      return stored;
    });
    if (!read) {
      SetPageState(aPage.PageHeader(), kRemovedPageState);
      return false;
    }
    aPage.SetReloaded(true);
    return true;
  }
  void InternalWritePage(TQDBPage& aPage) override {
    if (FailWrites > 0) {
      --FailWrites;
      throw EQDBException(10469, "Cannot write the page");
    }
    ++Writes;
    Store[aPage.PageNo()].assign(aPage.PageBuffer(), aPage.PageBuffer() + kPageSize);
  }
  std::int32_t InternalReadPageState(std::int32_t PageNo) override {
    ++StateReads;
    const auto it = Store.find(PageNo);
    return it == Store.end() ? kRemovedPageState : GetPageState(it->second.data());
  }
};

}  // namespace qdb::test
