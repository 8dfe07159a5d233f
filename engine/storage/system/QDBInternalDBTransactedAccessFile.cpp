/*
 * Keeps the content of one internal file in a chain of cached pages and reads or replaces it for a
 * session. A write compresses the content if asked, fits the chain to the stored size, then copies
 * the file header and the bytes into the pages and marks them dirty. A read checks the header on
 * the start page, collects the pages it needs, copies the stored bytes out and decompresses them.
 * Between calls only the start page number changes here, so CreateFile or OpenFile has to come
 * before reading, writing or locking.
 */
#include "engine/storage/system/QDBInternalDBTransactedAccessFile.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/cache/QDBPageGuard.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "engine/storage/file/QDBDiskPageHeader.h"

namespace qdb {

namespace {

// A header that fails its check is reported with 0 bytes found, a chain that ends too early with
// the bytes its pages have room for.
[[noreturn]] void RaiseDamaged(std::int32_t StoredSize, std::int32_t BytesFound) {
  throw EQDBException(30388, "Cannot read internal file. The file is damaged. StoredSize=%d. BytesFound=%d",
                      {StoredSize, BytesFound});
}

// Later code counts pages and sizes memory by these numbers, so a negative one has to stop here.
// Without compression both sizes must agree, because ReadFile compares Count with the uncompressed
// size but takes the bytes from the stored ones: with 100 stored and 200 uncompressed, a read of
// 150 would pass its check and run beyond the content.
void CheckFileHeader(const TQDBInternalFileHeader& Header) {
  const bool sound = Header.HeaderSize == kInternalFileHeaderSize && Header.StoredSize >= 0 &&
                     Header.UncompressedSize >= 0 && Header.CompressionAlgorithm < CompressionAlgorithmCount &&
                     (Header.CompressionAlgorithm != acaNone || Header.StoredSize == Header.UncompressedSize);
  if (!sound) RaiseDamaged(Header.StoredSize, 0);
}

// Switches the cache's checks of page type and CRC off while it lives.
class TIgnoreCRCErrors {
public:
  // The setting found is remembered rather than assumed to be off, so that an inner use does not
  // switch the checks on again for an outer one.
  explicit TIgnoreCRCErrors(TQDBPageManager& Manager) : FManager(Manager), FWasIgnoring(Manager.IgnoreCRCErrors()) {
    FManager.SetIgnoreCRCErrors(true);
  }
  // Runs on an exception too, so a failed page access cannot leave the checks off for the whole
  // cache.
  ~TIgnoreCRCErrors() { FManager.SetIgnoreCRCErrors(FWasIgnoring); }
  TIgnoreCRCErrors(const TIgnoreCRCErrors&) = delete;
  TIgnoreCRCErrors& operator=(const TIgnoreCRCErrors&) = delete;

private:
  TQDBPageManager& FManager;
  bool FWasIgnoring;
};

}  // namespace

TQDBInternalDBTransactedAccessFile::TQDBInternalDBTransactedAccessFile(TQDBDiskPageManager& PageManager,
                                                                       std::uint16_t PageTypeID)
    : LPageManager(PageManager), FPageTypeID(PageTypeID) {}

void TQDBInternalDBTransactedAccessFile::CheckOpened(const char* OperationName) const {
  if (FStartPageNo == -1)
    throw EQDBException(30389, "Cannot perform this operation (%s) on closed internal file", {OperationName});
}

std::int32_t TQDBInternalDBTransactedAccessFile::PageDataSize() const { return LPageManager.PageDataSize(); }

// The page number is stored last: when adding the page raises, the object still counts as closed
// and CreateFile can be called again.
void TQDBInternalDBTransactedAccessFile::CreateFile(std::int32_t SessionID) {
  if (FStartPageNo != -1)
    throw EQDBException(30383, "Cannot create Internal file. File already exists. StartPageNo=%d", {FStartPageNo});
  TQDBPageGuard pages(LPageManager);
  TQDBPage* page = pages.AddPage(SessionID, FPageTypeID);
  // The default header has both sizes 0 and no compression, which CheckFileHeader accepts, so the
  // new file reads as empty at once.
  TQDBInternalFileHeader().SaveTo(page->PageData());
  page->SetIsDirty(true);
  FStartPageNo = page->PageNo();
}

// Replaces the start page number without looking at the page, so a wrong number shows up only at
// the first access.
void TQDBInternalDBTransactedAccessFile::OpenFile(std::int32_t StartPageNo) {
  if (StartPageNo != -1) FStartPageNo = StartPageNo;
}

void TQDBInternalDBTransactedAccessFile::DeleteFile(std::int32_t SessionID, std::int32_t StartPageNo) {
  OpenFile(StartPageNo);
  if (FStartPageNo == -1) return;
  // The whole list is complete before the first removal, since the link to the next page lies in
  // the page being removed. When the walk raises, the start page number stays set.
  for (std::int32_t pageNo : ChainPages(SessionID, -1, true)) LPageManager.RemovePage(SessionID, pageNo);
  FStartPageNo = -1;
}

void TQDBInternalDBTransactedAccessFile::InitFileHeader(std::int32_t SessionID) {
  if (FStartPageNo == -1) throw EQDBException(20301, "Invalid page number");
  // Must stand before the page is requested, as the checks would refuse the very page to be
  // repaired. Being declared before the guard, it is also destroyed after it.
  TIgnoreCRCErrors ignoring(LPageManager);
  TQDBPageGuard pages(LPageManager);
  TQDBPage* page = pages.GetPage(SessionID, FStartPageNo, FPageTypeID, true);
  page->InitHeader();
  SetPageType(page->PageHeader(), FPageTypeID);
  TQDBInternalFileHeader().SaveTo(page->PageData());
  // Dirty at once, so that the fresh header cannot be lost with a dropped cache page.
  page->SetIsDirty(true);
}

std::int32_t TQDBInternalDBTransactedAccessFile::ReadNextPageNo(std::int32_t SessionID, std::int32_t PageNo,
                                                                bool SynchronizeAllowed) {
  // The guard lives for one link only, so a walk along a long chain does not gather guarded pages.
  // The number is returned by value and outlives it.
  TQDBPageGuard pages(LPageManager);
  return GetNextPageNo(pages.GetPage(SessionID, PageNo, FPageTypeID, SynchronizeAllowed)->PageHeader());
}

std::vector<std::int32_t> TQDBInternalDBTransactedAccessFile::ChainPages(std::int32_t SessionID,
                                                                         std::int32_t MaxPages,
                                                                         bool SynchronizeAllowed) {
  TQDBChainWalk walk(FStartPageNo);
  // The limit is tested before the next link is read, so MaxPages 1 reads no page at all and
  // MaxPages 3 reads two links. The start page is in the result in every case.
  while (MaxPages < 0 || std::int32_t(walk.Pages().size()) < MaxPages) {
    if (!walk.Follow(ReadNextPageNo(SessionID, walk.CurrentPageNo(), SynchronizeAllowed))) break;
  }
  return walk.Pages();
}

std::vector<std::int32_t> TQDBInternalDBTransactedAccessFile::ContentPages(std::int32_t SessionID,
                                                                           std::int32_t Count,
                                                                           std::int32_t StoredSize,
                                                                           bool SynchronizeAllowed) {
  const std::int32_t needed = GetInternalFilePageCount(Count, PageDataSize());
  // The walk stops at the last page needed, so links behind it are not looked at.
  std::vector<std::int32_t> pages = ChainPages(SessionID, needed, SynchronizeAllowed);
  if (std::int32_t(pages.size()) < needed) {
    // With 100 data bytes a page, 250 bytes need (250 + 10 + 99) / 100 = 3 pages; a chain of 2 is
    // reported with 2 * 100 - 10 = 190 bytes found. The product is taken in 64 bits so that a long
    // chain cannot overflow it.
    const std::int64_t found = std::int64_t(pages.size()) * PageDataSize() - kInternalFileHeaderSize;
    RaiseDamaged(StoredSize, std::int32_t(std::max<std::int64_t>(found, 0)));
  }
  return pages;
}

// Pages must cover Count, as ContentPages ensures: the loop ends on Count alone and does not check
// the index. With Count 0 no page is visited.
void TQDBInternalDBTransactedAccessFile::CopyFromPages(std::int32_t SessionID, const std::vector<std::int32_t>& Pages,
                                                       std::uint8_t* Into, std::int32_t Count,
                                                       bool SynchronizeAllowed) {
  std::int32_t offset = kInternalFileHeaderSize;
  for (std::size_t i = 0; Count > 0; ++i) {
    // Only the first page loses room to the file header. With 100 data bytes a page, 250 bytes are
    // copied as 90, 100 and 60.
    const std::int32_t part = std::min(PageDataSize() - offset, Count);
    TQDBPageGuard pages(LPageManager);
    std::memcpy(Into, pages.GetPage(SessionID, Pages[i], FPageTypeID, SynchronizeAllowed)->PageData() + offset,
                std::size_t(part));
    Into += part;
    Count -= part;
    offset = 0;
  }
}

void TQDBInternalDBTransactedAccessFile::CopyToPages(std::int32_t SessionID, const std::vector<std::int32_t>& Pages,
                                                     const TQDBInternalFileHeader& Header, const std::uint8_t* From,
                                                     std::int32_t Count) {
  // The start page takes the header with the first bytes, in one visit.
  std::int32_t offset = kInternalFileHeaderSize;
  // The first pass runs even for Count 0, otherwise the header of an empty content would not be
  // written. Pages must have the length ResizeChain gives for Count.
  for (std::size_t i = 0; i == 0 || Count > 0; ++i) {
    const std::int32_t part = std::min(PageDataSize() - offset, Count);
    TQDBPageGuard pages(LPageManager);
    TQDBPage* page = pages.GetPage(SessionID, Pages[i], FPageTypeID, false);
    if (i == 0) Header.SaveTo(page->PageData());
    FillPage(*page, offset, From, part);
    From += part;
    Count -= part;
    offset = 0;
  }
}

void TQDBInternalDBTransactedAccessFile::FillPage(TQDBPage& Page, std::int32_t Offset, const std::uint8_t* From,
                                                  std::int32_t Count) {
  // Empty content may come with a null pointer, which memcpy must not get even for zero bytes. The
  // page still becomes dirty, because the caller may have changed the header on it.
  if (Count > 0) std::memcpy(Page.PageData() + Offset, From, std::size_t(Count));
  Page.SetIsDirty(true);
}

// Both tests come before the first change, so that the caller can take the long way after false.
// With 100 data bytes a page, 90 stored bytes still fit beside the header and 91 do not.
bool TQDBInternalDBTransactedAccessFile::WriteLoneStartPage(std::int32_t SessionID,
                                                            const TQDBInternalFileHeader& Header,
                                                            const std::uint8_t* From, std::int32_t Count) {
  if (GetInternalFilePageCount(Count, PageDataSize()) != 1) return false;
  TQDBPageGuard pages(LPageManager);
  TQDBPage* start = pages.GetPage(SessionID, FStartPageNo, FPageTypeID, false);
  // A start page with a successor belongs to a longer chain, whose surplus pages ResizeChain has
  // to release.
  if (GetNextPageNo(start->PageHeader()) != -1) return false;
  Header.SaveTo(start->PageData());
  FillPage(*start, kInternalFileHeaderSize, From, Count);
  return true;
}

// A NextPageNo of -1 makes the page the end of the chain.
void TQDBInternalDBTransactedAccessFile::LinkPage(std::int32_t SessionID, std::int32_t PageNo,
                                                  std::int32_t NextPageNo) {
  TQDBPageGuard pages(LPageManager);
  TQDBPage* page = pages.GetPage(SessionID, PageNo, FPageTypeID, false);
  SetNextPageNo(page->PageHeader(), NextPageNo);
  page->SetIsDirty(true);
}

std::vector<std::int32_t> TQDBInternalDBTransactedAccessFile::ResizeChain(std::int32_t SessionID, std::int32_t NewSize) {
  // The whole chain is needed here, since growing links to its true end and shrinking has to
  // release each page behind the cut.
  std::vector<std::int32_t> chain = ChainPages(SessionID, -1, false);
  const std::int32_t oldCount = std::int32_t(chain.size());
  const std::int32_t newCount = GetInternalFilePageCount(NewSize, PageDataSize());
  for (std::int32_t i = oldCount; i < newCount; ++i) {
    TQDBPageGuard pages(LPageManager);
    const std::int32_t added = pages.AddPage(SessionID, FPageTypeID)->PageNo();
    // The back of the list is the page added last, so new pages follow one another in order. The
    // link of the newest page is not set here: the chain relies on AddPage to deliver it as -1.
    LinkPage(SessionID, chain.back(), added);
    chain.push_back(added);
  }
  if (newCount < oldCount) {
    // The header alone takes a page, so newCount is at least 1 and the start page is never
    // removed. Going from 5 pages to 2 ends the chain at chain[1] and removes chain[2] to
    // chain[4].
    LinkPage(SessionID, chain[std::size_t(newCount - 1)], -1);
    for (std::size_t i = std::size_t(newCount); i < chain.size(); ++i) LPageManager.RemovePage(SessionID, chain[i]);
    chain.resize(std::size_t(newCount));
  }
  return chain;
}

TQDBInternalFileHeader TQDBInternalDBTransactedAccessFile::HeaderOf(std::int32_t StoredSize,
                                                                    std::int32_t DecompressedSize,
                                                                    TQDBCompressionAlgorithm CompressionAlgorithm) {
  TQDBInternalFileHeader header;
  header.StoredSize = StoredSize;
  header.UncompressedSize = DecompressedSize;
  header.CompressionAlgorithm = CompressionAlgorithm;
  return header;
}

// Only the chain and the header change; the content bytes stay as they are until the caller fills
// the returned pages.
std::vector<std::int32_t> TQDBInternalDBTransactedAccessFile::SetFileSize(std::int32_t SessionID, std::int32_t NewSize,
                                                                          std::int32_t DecompressedSize,
                                                                          TQDBCompressionAlgorithm CompressionAlgorithm) {
  CheckOpened("SetSize");
  std::vector<std::int32_t> chain = ResizeChain(SessionID, NewSize);
  TQDBPageGuard pages(LPageManager);
  TQDBPage* start = pages.GetPage(SessionID, FStartPageNo, FPageTypeID, false);
  HeaderOf(NewSize, DecompressedSize, CompressionAlgorithm).SaveTo(start->PageData());
  start->SetIsDirty(true);
  return chain;
}

TQDBInternalFileHeader TQDBInternalDBTransactedAccessFile::GetFileSize(std::int32_t SessionID, bool& FileWasChanged,
                                                                       bool SynchronizeAllowed) {
  CheckOpened("GetSize");
  TQDBPageGuard pages(LPageManager);
  TQDBPage* start = pages.GetPage(SessionID, FStartPageNo, FPageTypeID, SynchronizeAllowed);
  // Set before the header is checked, so the caller's flag is valid even when the check raises.
  FileWasChanged = start->Reloaded();
  TQDBInternalFileHeader header;
  header.LoadFrom(start->PageData());
  CheckFileHeader(header);
  return header;
}

std::int32_t TQDBInternalDBTransactedAccessFile::GetSize(std::int32_t SessionID) {
  bool fileWasChanged = false;
  return GetFileSize(SessionID, fileWasChanged, true).UncompressedSize;
}

std::vector<std::uint8_t> TQDBInternalDBTransactedAccessFile::ReadStored(std::int32_t SessionID,
                                                                        const TQDBInternalFileHeader& Header,
                                                                        bool SynchronizeAllowed) {
  // The pages are found before memory is sized by the stored number.
  const std::vector<std::int32_t> pages = ContentPages(SessionID, Header.StoredSize, Header.StoredSize,
                                                       SynchronizeAllowed);
  std::vector<std::uint8_t> stored(std::size_t(Header.StoredSize));
  CopyFromPages(SessionID, pages, stored.data(), Header.StoredSize, SynchronizeAllowed);
  return stored;
}

// The size goes in as the expected one and must come back unchanged; a shorter or longer result
// counts as damage just like a failed call. Zero is refused up front, because WriteFile stores
// empty content uncompressed.
std::vector<std::uint8_t> TQDBInternalDBTransactedAccessFile::Decompress(const TQDBInternalFileHeader& Header,
                                                                        const std::vector<std::uint8_t>& Stored) {
  THeapBuffer output;
  std::int32_t size = Header.UncompressedSize;
  if (Header.UncompressedSize == 0 ||
      !DecompressBuffer(Header.CompressionAlgorithm, Stored.data(), std::int32_t(Stored.size()), output, size) ||
      size != Header.UncompressedSize)
    throw EQDBException(20189, "Table file decompression error. Possible table corruption");
  return std::vector<std::uint8_t>(output.Data(), output.Data() + size);
}

std::vector<std::uint8_t> TQDBInternalDBTransactedAccessFile::ReadDecompressed(std::int32_t SessionID,
                                                                              const TQDBInternalFileHeader& Header,
                                                                              bool SynchronizeAllowed) {
  return Decompress(Header, ReadStored(SessionID, Header, SynchronizeAllowed));
}

// Saves the decompression, not the reading: the stored bytes are fetched each time and compared
// with Last's. The returned reference points into Last, so it holds only until Last is changed or
// destroyed.
const std::vector<std::uint8_t>& TQDBInternalDBTransactedAccessFile::ReadContent(std::int32_t SessionID,
                                                                                bool SynchronizeAllowed,
                                                                                TQDBDecompressedContent& Last) {
  CheckOpened("ReadFile");
  bool fileWasChanged = false;
  const TQDBInternalFileHeader header = GetFileSize(SessionID, fileWasChanged, SynchronizeAllowed);
  std::vector<std::uint8_t> stored;
  if (header.UncompressedSize > 0) stored = ReadStored(SessionID, header, SynchronizeAllowed);
  // A default Last equals an empty file, so its empty content is then the right answer. The sizes
  // are compared first, which spares the byte comparison when they differ.
  const bool same = header.StoredSize == Last.Header.StoredSize &&
                    header.UncompressedSize == Last.Header.UncompressedSize &&
                    header.CompressionAlgorithm == Last.Header.CompressionAlgorithm && stored == Last.Stored;
  if (same) return Last.Content;
  // Built in a local, so that a failed decompression leaves Last with its old, matching parts.
  std::vector<std::uint8_t> content;
  if (header.UncompressedSize > 0)
    content = header.CompressionAlgorithm == acaNone ? stored : Decompress(header, stored);
  Last = {header, std::move(stored), std::move(content)};
  return Last.Content;
}

void TQDBInternalDBTransactedAccessFile::ReadFile(std::int32_t SessionID, void* Buffer, std::int32_t Count,
                                                  bool SynchronizeAllowed) {
  CheckOpened("ReadFile");
  bool fileWasChanged = false;
  const TQDBInternalFileHeader header = GetFileSize(SessionID, fileWasChanged, SynchronizeAllowed);
  if (header.UncompressedSize < Count)
    throw EQDBException(30387, "Cannot Read internal file. FileSize=%d. ReadSize=%d",
                        {header.UncompressedSize, Count});
  // Comes after the checks, so a read of nothing still raises on a closed file or a damaged
  // header.
  if (Count <= 0) return;
  if (header.CompressionAlgorithm == acaNone) {
    // Uncompressed content is read only as far as Count reaches.
    const std::vector<std::int32_t> pages = ContentPages(SessionID, Count, header.StoredSize, SynchronizeAllowed);
    CopyFromPages(SessionID, pages, static_cast<std::uint8_t*>(Buffer), Count, SynchronizeAllowed);
  } else {
    // Compressed content has to be read and decompressed whole, however small Count is.
    std::memcpy(Buffer, ReadDecompressed(SessionID, header, SynchronizeAllowed).data(), std::size_t(Count));
  }
}

std::vector<std::uint8_t> TQDBInternalDBTransactedAccessFile::ReadContent(std::int32_t SessionID,
                                                                         bool SynchronizeAllowed) {
  TQDBDecompressedContent none;
  ReadContent(SessionID, SynchronizeAllowed, none);
  // The move is spelled out because a member of a local is not moved by a plain return.
  return std::move(none.Content);
}

void TQDBInternalDBTransactedAccessFile::WriteFile(std::int32_t SessionID, const void* Buffer, std::int32_t Count,
                                                   TQDBCompressionAlgorithm Algorithm,
                                                   std::uint8_t CompressionMode) {
  CheckOpened("WriteFile");
  const std::uint8_t* content = static_cast<const std::uint8_t*>(Buffer);
  std::int32_t storedSize = Count;
  // Declared at this level because content points into it until the pages are filled.
  THeapBuffer compressed;
  // Empty content has nothing to compress and is stored as it is.
  if (Count == 0) Algorithm = acaNone;
  if (Algorithm != acaNone) {
    // Compression comes before any page is touched, which is what keeps the old content when it
    // fails. It also sets storedSize, by which the chain is measured: 1000 bytes compressed to 300
    // need 4 pages of 100 data bytes, not 11.
    if (!CompressBuffer(Algorithm, CompressionMode, Buffer, Count, compressed, storedSize))
      throw EQDBException(20187, "Table file compression error");
    content = compressed.Data();
  }
  const TQDBInternalFileHeader header = HeaderOf(storedSize, Count, Algorithm);
  // Most files (a table's counters, rewritten at every change of its records) are one
  // page and stay so: their chain needs neither a walk nor a change.
  if (WriteLoneStartPage(SessionID, header, content, storedSize)) return;
  // The resized chain is handed on directly, which saves a second walk.
  CopyToPages(SessionID, ResizeChain(SessionID, storedSize), header, content, storedSize);
}

bool TQDBInternalDBTransactedAccessFile::HasUncommittedChange(std::int32_t SessionID) const {
  // Every write stores the content's size on the start page.
  const TQDBSessionPageInfo* session = LPageManager.FindSession(SessionID);
  // A closed file or a session the page manager does not find gives false.
  return FStartPageNo != -1 && session != nullptr && session->DirtyPages.Find(FStartPageNo) != nullptr;
}

bool TQDBInternalDBTransactedAccessFile::LockFile() {
  CheckOpened("LockFile");
  return LPageManager.LockPageByte(FStartPageNo, 0);
}

// The byte is found through the current start page, so the same file must still be open as at
// LockFile.
bool TQDBInternalDBTransactedAccessFile::UnlockFile() {
  CheckOpened("UnlockFile");
  return LPageManager.UnlockPageByte(FStartPageNo, 0);
}

}  // namespace qdb
