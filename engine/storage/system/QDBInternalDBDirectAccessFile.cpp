/*
 * Maps positions in a fixed-size internal file onto byte ranges of its chained pages, and reads,
 * writes or locks those ranges directly through the page manager. Creating or opening the file
 * fills the in-memory page list and the usable size, on which the later position arithmetic rests.
 * Single bytes are placed by GetBytePosition; longer ranges are cut at page borders by VisitParts,
 * which hands each piece to the caller's visitor. The chain is treated as one run of data parts
 * whose first bytes are the internal file header, so content position 0 lies just behind that
 * header.
 */
#include "engine/storage/system/QDBInternalDBDirectAccessFile.h"

#include <algorithm>
#include <cstdint>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/cache/QDBPageGuard.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "engine/storage/system/QDBInternalFileHeader.h"

namespace qdb {

TQDBInternalDBDirectAccessFile::TQDBInternalDBDirectAccessFile(TQDBDiskPageManager& PageManager,
                                                               std::uint16_t PageTypeID)
    : LPageManager(PageManager), FPageTypeID(PageTypeID) {}

void TQDBInternalDBDirectAccessFile::CheckOpened(const char* OperationName) const {
  if (FStartPageNo == -1)
    throw EQDBException(20156, "Cannot perform this operation (%s) on closed internal file", {OperationName});
}

std::int32_t TQDBInternalDBDirectAccessFile::PageDataSize() const { return LPageManager.PageDataSize(); }

void TQDBInternalDBDirectAccessFile::CreateFile(std::int32_t Size) {
  if (FStartPageNo != -1)
    throw EQDBException(20157, "Cannot create Internal file. File already exists. StartPageNo=%d", {FStartPageNo});
  const std::int32_t pageCount = GetInternalFilePageCount(std::max(Size, 0), PageDataSize());
  std::vector<std::int32_t> pages;
  // One guard spans the whole loop, since the previous page is still written to after the next one
  // has been added.
  TQDBPageGuard guard(LPageManager);
  TQDBPage* previous = nullptr;
  for (std::int32_t i = 0; i < pageCount; ++i) {
    TQDBPage* page = guard.AddPage(kSystemSessionID, FPageTypeID);
    if (previous == nullptr) {
      TQDBInternalFileHeader header;
      header.StoredSize = Size;
      header.SaveTo(page->PageData());
    } else {
      // The link is written one step late, because a page's number is known only after AddPage.
      SetNextPageNo(previous->PageHeader(), page->PageNo());
    }
    page->SetIsDirty(true);
    pages.push_back(page->PageNo());
    previous = page;
  }
  // The members are set only after every page has been added, so an exception on the way leaves
  // this object closed. The usable size is exactly Size here, even for one page; opening the same
  // file later widens a one-page file to its whole data part.
  FStartPageNo = pages.front();
  FFilePages = std::move(pages);
  FFileSize = Size;
}

TQDBDiskPageHeader TQDBInternalDBDirectAccessFile::ReadPageHeader(std::int32_t PageNo, bool SkipFirstByte) {
  std::uint8_t bytes[kDiskPageHeaderSize] = {};
  // A skipped first byte stays 0 in the local copy, so the header field it belongs to must not be
  // relied on by a caller that skips it.
  const std::uint16_t skipped = SkipFirstByte ? 1 : 0;
  LPageManager.ReadPageRegion(bytes + skipped, PageNo, skipped, std::uint16_t(kDiskPageHeaderSize - skipped));
  TQDBDiskPageHeader header;
  header.LoadFrom(bytes);
  if (header.PageType != FPageTypeID)
    throw EQDBException(20155, "Invalid PageType found: %d but expecting: %d", {header.PageType, FPageTypeID});
  return header;
}

std::int32_t TQDBInternalDBDirectAccessFile::GetSize() {
  CheckOpened("GetSize");
  std::uint8_t bytes[kInternalFileHeaderSize] = {};
  // The read starts behind the page header and so does not touch the mutex byte; the size can be
  // read while another process holds the mutex.
  LPageManager.ReadPageRegion(bytes, FStartPageNo, std::uint16_t(LPageManager.PageHeaderSize()),
                              kInternalFileHeaderSize);
  TQDBInternalFileHeader header;
  header.LoadFrom(bytes);
  return header.StoredSize;
}

void TQDBInternalDBDirectAccessFile::OpenFile(std::int32_t StartPageNo) {
  // With -1 and no file open, the start page stays -1 and GetSize raises 20156 from LoadPageList.
  if (StartPageNo != -1) FStartPageNo = StartPageNo;
  FFilePages.clear();
  FFileSize = 0;
  try {
    LoadPageList();
  } catch (...) {
    // A failed load closes the file, also when it was a reload of the open one; the usable size is
    // still 0, as LoadPageList sets it last.
    FStartPageNo = -1;
    FFilePages.clear();
    throw;
  }
}

void TQDBInternalDBDirectAccessFile::LoadPageList() {
  const std::int32_t storedSize = GetSize();
  if (storedSize < 0) RaiseChainPageError(0);
  const std::int32_t needed = GetInternalFilePageCount(storedSize, PageDataSize());
  TQDBChainWalk walk(FStartPageNo);
  std::int32_t startNextPageNo = -1;
  for (;;) {
    const TQDBDiskPageHeader header = ReadPageHeader(walk.CurrentPageNo(), true);
    // The start page's own link is kept because it, not the number of pages needed, decides the
    // usable size below. A file whose content fits one page but whose start page links to another
    // keeps its stored size as the limit.
    if (walk.Pages().size() == 1) startNextPageNo = header.NextPageNo;
    // The walk ends at the last page the stored size needs, so links beyond it are not followed or
    // checked.
    if (std::int32_t(walk.Pages().size()) == needed) break;
    if (!walk.Follow(header.NextPageNo)) RaiseChainPageError(std::int32_t(walk.Pages().size()));
  }
  FFilePages = walk.Pages();
  // A one-page file can use the whole data part.
  FFileSize = startNextPageNo < 0 ? PageDataSize() - kInternalFileHeaderSize : storedSize;
}

void TQDBInternalDBDirectAccessFile::DeleteFile(std::int32_t StartPageNo) {
  if (StartPageNo != -1) FStartPageNo = StartPageNo;
  if (FStartPageNo == -1) return;
  TQDBChainWalk walk(FStartPageNo);
  // Follows the links to the end of the chain whatever the stored size says, so pages past that
  // size are released too. The walk finishes before the first RemovePage, which keeps a bad page
  // header from leaving the chain half released.
  while (walk.Follow(ReadPageHeader(walk.CurrentPageNo(), false).NextPageNo)) {
  }
  for (std::int32_t pageNo : walk.Pages()) LPageManager.RemovePage(kSystemSessionID, pageNo);
  FStartPageNo = -1;
  FFilePages.clear();
  FFileSize = 0;
}

TQDBInternalDBDirectAccessFile::TBytePosition TQDBInternalDBDirectAccessFile::GetBytePosition(
    std::int32_t Position) const {
  if (Position < 0 || Position >= FFileSize)
    throw EQDBException(20159, "Seek position bigger then file size. FileSize=%d. Position=%d",
                        {FFileSize, Position});
  // With a data part of 100 bytes and a file header of 10, position 95 has chain offset 105: the
  // second page, 5 bytes into its data part. The page header size is added last, because page
  // offsets count from the start of the page.
  const std::int64_t chainOffset = std::int64_t(Position) + kInternalFileHeaderSize;
  return {FFilePages[std::size_t(chainOffset / PageDataSize())],
          std::uint16_t(LPageManager.PageHeaderSize() + chainOffset % PageDataSize())};
}

void TQDBInternalDBDirectAccessFile::CheckRegion(std::int32_t ByteNo, std::int32_t ByteCount) const {
  GetBytePosition(ByteNo);
  // The sum is formed in 64 bits and capped at INT32_MAX, which no usable size exceeds, so a
  // region too long for 32 bits raises 20159 instead of wrapping to a valid position.
  GetBytePosition(std::int32_t(std::min<std::int64_t>(std::int64_t(ByteNo) + ByteCount - 1, INT32_MAX)));
}

// With a data part of 100 bytes and a file header of 10, 130 bytes from position 85 start at chain
// offset 95 and are visited as 5, 100 and 25 bytes on three pages. Running out of pages also
// answers false, so the result does not tell a caller that the range was cut short.
template <class Visitor>
bool TQDBInternalDBDirectAccessFile::VisitParts(std::int32_t Position, std::int32_t Count, Visitor&& Visit) const {
  std::int64_t chainOffset = std::int64_t(Position) + kInternalFileHeaderSize;
  while (Count > 0) {
    const std::size_t index = std::size_t(chainOffset / PageDataSize());
    if (index >= FFilePages.size()) break;
    const std::int32_t offset = std::int32_t(chainOffset % PageDataSize());
    const std::int32_t part = std::min(PageDataSize() - offset, Count);
    if (Visit(FFilePages[index], std::uint16_t(LPageManager.PageHeaderSize() + offset), std::uint16_t(part)))
      return true;
    chainOffset += part;
    Count -= part;
  }
  return false;
}

void TQDBInternalDBDirectAccessFile::ReadBuffer(void* Buffer, std::int32_t Count, std::int32_t Position) {
  CheckOpened("DirectReadBuffer");
  if (Count <= 0) return;
  // Only the first position is checked. If the chain ends before Count bytes, the rest of Buffer
  // stays untouched and nothing reports it.
  GetBytePosition(Position);
  auto* into = static_cast<std::uint8_t*>(Buffer);
  VisitParts(Position, Count, [&](std::int32_t PageNo, std::uint16_t Offset, std::uint16_t Part) {
    LPageManager.ReadPageRegion(into, PageNo, Offset, Part);
    into += Part;
    return false;
  });
}

void TQDBInternalDBDirectAccessFile::WriteBuffer(const void* Buffer, std::int32_t Count, std::int32_t Position) {
  CheckOpened("DirectWriteBuffer");
  if (Count <= 0) return;
  // The stored size is read afresh instead of using FFileSize, which for an opened one-page file
  // can be larger. Both checks come before the first page is written, so a refused write changes
  // nothing.
  const std::int32_t size = GetSize();
  if (std::int64_t(Position) + Count > size)
    throw EQDBException(20158, "Cannot write after end of file. FileSize=%d. Position=%d, Count=%d",
                        {size, Position, Count});
  GetBytePosition(Position);
  const auto* from = static_cast<const std::uint8_t*>(Buffer);
  VisitParts(Position, Count, [&](std::int32_t PageNo, std::uint16_t Offset, std::uint16_t Part) {
    LPageManager.WritePageRegion(from, PageNo, Offset, Part);
    from += Part;
    return false;
  });
}

bool TQDBInternalDBDirectAccessFile::LockFile() {
  CheckOpened("LockFile");
  // Offset 0 lies in the page header, while content bytes start behind both headers, so the mutex
  // never collides with a byte taken by LockByte.
  return LPageManager.LockPageByte(FStartPageNo, 0);
}

bool TQDBInternalDBDirectAccessFile::UnlockFile() {
  CheckOpened("UnlockFile");
  return LPageManager.UnlockPageByte(FStartPageNo, 0);
}

bool TQDBInternalDBDirectAccessFile::LockByte(std::int32_t ByteNo) {
  CheckOpened("LockByte");
  const TBytePosition place = GetBytePosition(ByteNo);
  return LPageManager.LockPageByte(place.PageNo, place.Offset);
}

bool TQDBInternalDBDirectAccessFile::UnlockByte(std::int32_t ByteNo) {
  CheckOpened("UnlockByte");
  const TBytePosition place = GetBytePosition(ByteNo);
  return LPageManager.UnlockPageByte(place.PageNo, place.Offset);
}

bool TQDBInternalDBDirectAccessFile::IsByteLocked(std::int32_t ByteNo) {
  CheckOpened("IsByteLocked");
  const TBytePosition place = GetBytePosition(ByteNo);
  return LPageManager.IsPageByteLocked(place.PageNo, place.Offset);
}

bool TQDBInternalDBDirectAccessFile::IsRegionLocked(std::int32_t ByteNo, std::int32_t ByteCount) {
  CheckOpened("IsRegionLocked");
  // Answered before the bounds check on purpose of callers that ask about an empty rest: with 10
  // bytes and session 9, MultiUserConnect asks for 0 bytes from position 10, which CheckRegion
  // would refuse with 20159.
  if (ByteCount <= 0) return false;
  CheckRegion(ByteNo, ByteCount);
  return VisitParts(ByteNo, ByteCount, [&](std::int32_t PageNo, std::uint16_t Offset, std::uint16_t Part) {
    return LPageManager.IsPageRegionLocked(PageNo, Offset, Part);
  });
}

bool TQDBInternalDBDirectAccessFile::LockRegion(std::int32_t ByteNo, std::int32_t ByteCount) {
  CheckOpened("LockRegion");
  if (ByteCount <= 0) return true;
  CheckRegion(ByteNo, ByteCount);
  // Counts the bytes locked so far. If the first part already fails it is still 0, and the
  // UnlockRegion below returns without unlocking anything.
  std::int32_t taken = 0;
  const auto lockPart = [&](std::int32_t PageNo, std::uint16_t Offset, std::uint16_t Part) {
    // True means failure here: it stops VisitParts at the first part that cannot be locked, and so
    // leads to the rollback below.
    if (!LPageManager.LockPageRegion(PageNo, Offset, Part)) return true;
    taken += Part;
    return false;
  };
  if (!VisitParts(ByteNo, ByteCount, lockPart)) return true;
  // The parts taken start where the region does, so they give back as one region.
  UnlockRegion(ByteNo, taken);
  return false;
}

bool TQDBInternalDBDirectAccessFile::UnlockRegion(std::int32_t ByteNo, std::int32_t ByteCount) {
  CheckOpened("UnlockRegion");
  if (ByteCount <= 0) return true;
  CheckRegion(ByteNo, ByteCount);
  bool released = true;
  VisitParts(ByteNo, ByteCount, [&](std::int32_t PageNo, std::uint16_t Offset, std::uint16_t Part) {
    // The unlock call stands left of the && so that it still runs for the remaining pages after
    // one has failed.
    released = LPageManager.UnlockPageRegion(PageNo, Offset, Part) && released;
    return false;
  });
  return released;
}

}  // namespace qdb
