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
class TQDBPageGuard;
class TQDBPageManager;
class TQDBBlobPagesUndo;
struct TQDBDiskBLOBCache;

constexpr std::int32_t kLargeBlobHeadSize = 32;

class TQDBLargeBlob {
public:
  TQDBLargeBlob(TQDBPageManager& PageManager, std::int32_t SessionID)
      : LPageManager(PageManager), FSessionID(SessionID) {}

  // Writes the cache's stored form; answers the head page.
  std::int32_t Write(const TQDBDiskBLOBCache& BlobCache);
  // Writes the cache's stored form over the value at HeadPageNo, in that value's own
  // pages, when it needs no more of them: its pages are taken in their order (data
  // pages, then list pages), each formatted as a new page after Undo kept its
  // bytes, and laid out as Write lays out new ones; the head stays the head, and the
  // pages left over are released through Undo. False, with nothing changed, when the
  // value needs more pages or the old list names a page twice.
  bool Rewrite(std::int32_t HeadPageNo, const TQDBDiskBLOBCache& BlobCache, TQDBBlobPagesUndo& Undo);
  // The pages Write takes for a stored form of StoredSize bytes, data and list pages.
  std::int64_t PageCountFor(std::int64_t StoredSize) const;
  // Where a value's stored form lies: its data pages in order, head first, and every
  // page it takes, data and list pages, each once.
  struct TLayout {
    std::int64_t StoredSize = 0;
    std::vector<std::int32_t> DataPages;
    std::vector<std::int32_t> OwnPages;
  };
  // Which pages a copy reads: as the session sees them, or as committed.
  enum class TPagesSeen { BySession, Committed };

  // Reads the whole value into the cache.
  void Read(std::int32_t HeadPageNo, TQDBDiskBLOBCache& BlobCache);
  // Reads the value's head and page list, its counts into Counts (no data, no stored
  // size), and reads ahead the data pages the cache lacks, adjacent ones in one step.
  TLayout Locate(std::int32_t HeadPageNo, TQDBDiskBLOBCache& Counts);
  // The committed data pages of a value, in order, as the cache held them, and the
  // count of the cache's removals of shared pages when they were got: while that count
  // stays the same they are still there, where they were. In a file held alone a
  // shared page's bytes change only by a session that changes the page, which takes
  // it out of the shared pages as it puts it back, and by a commit.
  struct TCommittedPages {
    std::vector<const TQDBPage*> Pages;
    std::uint64_t SharedRemovals = 0;
  };
  // Gets each committed data page once: a page that cannot be read, or reads as
  // another type, raises as a read of its bytes would. No pages when the cache let
  // one go while they were got.
  TCommittedPages GetCommittedPages(const TLayout& Layout);
  // Whether the session holds an uncommitted copy of one of the value's pages.
  bool ChangedBySession(const TLayout& Layout) const;
  // Copies Count bytes of the stored form from Offset on into To, each page's part
  // once; the range lies inside the stored form.
  void CopyStored(const TLayout& Layout, std::int64_t Offset, std::int64_t Count, std::uint8_t* To,
                  TPagesSeen Seen);
  // Copies as CopyStored does the committed pages, from Pages without a lookup of
  // any; False, with nothing copied, when the cache let a shared page go since they
  // were got. Called before any commit after GetCommittedPages.
  bool CopyCommitted(const TCommittedPages& Pages, std::int64_t Offset, std::int64_t Count, std::uint8_t* To) const;
  // Releases every data and list page, through Undo.
  void Delete(std::int32_t HeadPageNo, TQDBBlobPagesUndo& Undo);
  // Whether the page's head reads as a large value's: a stored size that its list
  // count of pages holds, and not two pages fewer.
  bool LooksLarge(std::int32_t HeadPageNo);

private:
  struct TPageList {
    std::int64_t StoredSize = 0;
    std::vector<std::int32_t> DataPages;  // head first
    std::vector<std::int32_t> ListPages;
  };
  // Old pages that a rewrite takes before it adds any.
  struct TReusedPages {
    const std::vector<std::int32_t>& PageNos;
    TQDBBlobPagesUndo& Undo;
    std::size_t Taken = 0;
  };
  // The value's list of pages, read from its head page and the list pages it names.
  TPageList ReadPageList(const TQDBPage& Head, TQDBDiskBLOBCache* BlobCache);
  TPageList ReadPageList(std::int32_t HeadPageNo);
  // Reads ahead the pages between the head and its list page, where they follow it.
  void ReadFollowingPagesAhead(const TQDBPage& Head);
  // Every page of the value once: its data pages, then the list pages that hold no data.
  static std::vector<std::int32_t> OwnPages(const TPageList& List);
  // Calls CopyPart(index in the data pages, start in that page's data, byte count) for
  // each page's part of the stored form's range [Offset, Offset + Count), in order.
  template <class TCopyPart>
  void ForEachPart(std::int64_t Offset, std::int64_t Count, TCopyPart CopyPart) const;
  std::int32_t WriteInto(const TQDBDiskBLOBCache& BlobCache, TReusedPages* Reused);
  // The next page to write: a reused one while any is left, else a new one.
  TQDBPage* NextPage(TQDBPageGuard& Pages, TReusedPages* Reused);
  std::int32_t DataSize() const;

  TQDBPageManager& LPageManager;
  std::int32_t FSessionID;
};

}  // namespace qdb
