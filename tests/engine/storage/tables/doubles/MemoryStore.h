#pragma once
// MemoryStore: a page cache over a store in memory, whose cached pages own their own
// buffers as a database file's do: what a session changed reaches the store only when
// it commits, and a cancel throws it away.

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/cache/QDBPageManager.h"
#include "engine/storage/file/QDBDiskPageHeader.h"

namespace qdb::test {

class MemoryStore : public TQDBPageManager {
public:
  static constexpr std::int32_t kPageSize = 4096;

  MemoryStore() {
    SetPageSizes(kPageSize, kDiskPageHeaderSize);
    SetCacheCapacity(100000);
  }

  std::map<std::int32_t, std::vector<std::uint8_t>> Store;
  int FailWrites = 0;  // so many next writes raise

protected:
  void InternalAddPage(TQDBPage& aPage) override {
    aPage.SetPageNo(FNextPageNo++);
    aPage.AllocPageBuffer();
  }
  void InternalRemovePage(std::int32_t PageNo) override { Store.erase(PageNo); }
  bool InternalReadPage(TQDBPage& aPage) override {
    if (aPage.PageBuffer() == nullptr) aPage.AllocPageBuffer();
    const auto it = Store.find(aPage.PageNo());
    if (it == Store.end()) return false;
    std::memcpy(aPage.PageBuffer(), it->second.data(), kPageSize);
    return true;
  }
  void InternalWritePage(TQDBPage& aPage) override {
    if (FailWrites > 0) {
      --FailWrites;
      throw EQDBException(99005, "Cannot write the page");
    }
    Store[aPage.PageNo()].assign(aPage.PageBuffer(), aPage.PageBuffer() + kPageSize);
  }

private:
  std::int32_t FNextPageNo = 0;
};

}  // namespace qdb::test
