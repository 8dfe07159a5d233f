#pragma once
// TQDBLargeBlob: a BLOB value too large to share a page: a head page (the 22-byte
// entry head, where the page list lies and how many data pages it names, then the
// first bytes of the stored form), further data pages in the list's order, and the
// page list of 4-byte page numbers (head first) behind the data, continued on pages
// chained by NextPageNo.
//
// Stored numbers are checked before they are used: sizes and counts that do not
// agree, a list that loops, leaves the file or does not start with the head, raise
// 20162 before memory is sized by them; a listed page of another type raises 20153.

#include <cstdint>
#include <vector>

namespace qdb {

class TQDBPage;
class TQDBPageManager;
struct TQDBDiskBLOBCache;

constexpr std::int32_t kLargeBlobHeadSize = 32;

class TQDBLargeBlob {
public:
  TQDBLargeBlob(TQDBPageManager& PageManager, std::int32_t SessionID)
      : LPageManager(PageManager), FSessionID(SessionID) {}

  // Writes the cache's stored form; answers the head page.
  std::int32_t Write(const TQDBDiskBLOBCache& BlobCache);
  // Reads the whole value into the cache.
  void Read(std::int32_t HeadPageNo, TQDBDiskBLOBCache& BlobCache);
  // Releases every data and list page.
  void Delete(std::int32_t HeadPageNo);
  // Whether the page's head reads as a large value's: a stored size that its list
  // count of pages holds, and not two pages fewer.
  bool LooksLarge(std::int32_t HeadPageNo);

private:
  struct TPageList {
    std::int64_t StoredSize = 0;
    std::vector<std::int32_t> DataPages;  // head first
    std::vector<std::int32_t> ListPages;
  };
  // The value's list of pages, read from its head page and the list pages it names.
  TPageList ReadPageList(const TQDBPage& Head, TQDBDiskBLOBCache* BlobCache);
  std::int32_t DataSize() const;

  TQDBPageManager& LPageManager;
  std::int32_t FSessionID;
};

}  // namespace qdb
