#include "engine/storage/disk/QDBDatabaseFreeSpaceManager.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "engine/storage/disk/QDBDBHeaderLock.h"
#include "engine/storage/file/QDBDiskPageHeader.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "engine/storage/cache/QDBPage.h"
#include "platform/rtl/ScopeExit.h"

namespace qdb {

namespace {

// The growth step of an empty file: the two first map pages and room for the first
// pages of the system files.
constexpr std::int32_t kFirstAddPagesStep = 6;
constexpr std::int32_t kGrowthDivisor = 10;
// The first PFS page and the first EAM page, pages 0 and 1.
constexpr std::int32_t kFirstMapPageCount = 2;
// The most pages one allocation in a shared file takes ahead: a run of them costs one
// lock and one read of the header, and each page one write of its map page.
constexpr std::int32_t kMaxReserveRun = 32;
// The pages whose headers one read of the unwritten-pages scan brings.
constexpr std::size_t kPagesPerScanRead = 256;

// EAM field values.
constexpr std::uint8_t kExtentNeverWritten = 0;
constexpr std::uint8_t kExtentHasFreePage = 1;
constexpr std::uint8_t kExtentFull = 3;
constexpr std::uint8_t kExtentFullBit = 2;  // a field with this bit clear has room

// Errors of the map pages' type checks, one per step that reads a map.
constexpr std::int32_t kFindPageTypeError = 30423;
constexpr std::int32_t kSetUsagePageTypeError = 30424;
constexpr std::int32_t kUpdateExtentPageTypeError = 30428;
constexpr std::int32_t kGetUsagePageTypeError = 30430;
constexpr std::int32_t kLastUsedPageTypeError = 30432;

// The first clear bit of a PFS page's data from byte From on, as a page offset within
// the page; -1 when every bit is set.
std::int32_t FirstClearBit(const std::uint8_t* Data, std::int32_t From, std::int32_t Size) {
  for (std::int32_t i = From; i < Size; ++i) {
    if (Data[i] == 0xFF) continue;
    for (int bit = 0; bit < 8; ++bit)
      if ((Data[i] & (1u << bit)) == 0) return 8 * i + bit;
  }
  return -1;
}

// The first extent field of an EAM page's data from byte From on that has room, as an
// extent offset within the page; -1 when every extent is full.
std::int32_t FirstExtentWithRoom(const std::uint8_t* Data, std::int32_t From, std::int32_t Size) {
  for (std::int32_t i = From; i < Size; ++i) {
    if (Data[i] == 0xFF) continue;
    for (int field = 0; field < 4; ++field)
      if ((Data[i] >> (2 * field) & kExtentFullBit) == 0) return 4 * i + field;
  }
  return -1;
}

// A used page whose header shows that no commit left it there: a commit writes every
// page it adds whole, signature first, and marks every page it gives back removed
// before its number is free, and nothing writes the page again until a commit adds it.
bool HoldsNoCommittedPage(const std::uint8_t* Header) {
  static constexpr std::uint8_t kNoSignature[kPageSignatureSize] = {};
  return std::memcmp(Header, kNoSignature, kPageSignatureSize) == 0 || GetPageState(Header) == kRemovedPageState;
}

}  // namespace

TQDBDatabaseFreeSpaceManager::TQDBDatabaseFreeSpaceManager(TQDBDiskPageManager& aPageManager)
    : LPageManager(aPageManager),
      FLayout(aPageManager.PageDataSize(), aPageManager.DBHeader().PageCountInExtent),
      FLastUsedPageNo(aPageManager.DBHeader().LastUsedPageNo),
      FTotalPageCount(aPageManager.DBHeader().TotalPageCount) {}

TQDBDatabaseFreeSpaceManager::~TQDBDatabaseFreeSpaceManager() = default;

std::int32_t TQDBDatabaseFreeSpaceManager::AddPagesStep() const {
  if (FTotalPageCount == 0) return kFirstAddPagesStep;
  return std::max<std::int32_t>(FTotalPageCount / kGrowthDivisor, std::int32_t(FLayout.PageCountInExtent()));
}

void TQDBDatabaseFreeSpaceManager::CheckPageNoForSystemPages(std::int32_t PageNo) const {
  if (IsSystemPage(PageNo)) throw EQDBException(30434, "Cannot delete PFS or EAM page. PageNo=%d", {PageNo});
}

bool TQDBDatabaseFreeSpaceManager::HoldsFileAlone() const { return !LPageManager.MultiUser(); }

bool TQDBDatabaseFreeSpaceManager::OthersMayChangeMaps() const {
  return !HoldsFileAlone() && !LPageManager.HoldsDBHeaderLock();
}

// A file held alone has no other writer to keep out. In a shared file the map pages
// read under the lock are dropped when the owner's last hold of it ends, and at once
// when the operation fails: a write that failed left them, and the header in memory,
// unlike the file, so the next operation reads both again.
template <class Work>
void TQDBDatabaseFreeSpaceManager::UnderHeaderLock(std::int32_t LockedCode, Work work) {
  const bool readHeader = OthersMayChangeMaps() || FFailedInSharedFile;
  FFailedInSharedFile = false;
  std::optional<TQDBDBHeaderLock> lock;
  if (!HoldsFileAlone()) {
    lock.emplace(LPageManager, LockedCode);
    LPageManager.KeepDBHeaderLockForBatch();
  }
  try {
    LoadFromDBHeader(readHeader);
    try {
      work();
    } catch (...) {
      try {
        SaveToDBHeader();
      } catch (...) {
        // The first failure is the one to report.
      }
      throw;
    }
    SaveToDBHeader();
  } catch (...) {
    if (!HoldsFileAlone()) {
      FFailedInSharedFile = true;
      DropMapPages();
    }
    throw;
  }
}

void TQDBDatabaseFreeSpaceManager::LoadFromDBHeader(bool ReadFromFile) {
  if (ReadFromFile) RefreshDBHeaderAndFirstMaps();
  FLastUsedPageNo = LPageManager.FDBHeader.LastUsedPageNo;
  FTotalPageCount = LPageManager.FDBHeader.TotalPageCount;
}

// While the file lies within its first map group (8 pages per data byte of a page: 128
// MB of 4 KB pages), each operation works on its first PFS and EAM pages, pages 0 and
// 1, which follow the header in the file: they come in the header's read, current under
// the lock just taken. A larger file reads its maps where it needs them.
void TQDBDatabaseFreeSpaceManager::RefreshDBHeaderAndFirstMaps() {
  std::map<std::int32_t, TMapPage> unproved = std::exchange(FUnprovedMapPages, {});
  if (LastPFSIndex() != 0 || LastEAMIndex() != 0) return LPageManager.RefreshDBHeader();
  LPageManager.RefreshDBHeaderWithFirstPages(kFirstMapPageCount, [&](std::int32_t PageNo, const std::uint8_t* Bytes) {
    const auto kept = unproved.find(PageNo);
    FMapPages[PageNo] = kept == unproved.end() ? TMapPage{NewMapPage(PageNo)} : std::move(kept->second);
    TakeStoredBytes(FMapPages[PageNo], Bytes);
  });
  // A page read with the header that the header does not count is no map page yet.
  FMapPages.erase(FMapPages.lower_bound(LPageManager.FDBHeader.TotalPageCount), FMapPages.end());
}

// A page that holds these bytes already keeps where its searches ended: that depends on
// its bytes alone.
void TQDBDatabaseFreeSpaceManager::TakeStoredBytes(TMapPage& Map, const std::uint8_t* Bytes) {
  const auto size = std::size_t(LPageManager.PageSize());
  if (std::memcmp(Map.Page->PageBuffer(), Bytes, size) == 0) return;
  std::memcpy(Map.Page->PageBuffer(), Bytes, size);
  Map.FullBytesBelow = 0;
}

void TQDBDatabaseFreeSpaceManager::SaveToDBHeader() {
  TQDBDBHeader& header = LPageManager.FDBHeader;
  if (header.LastUsedPageNo == FLastUsedPageNo && header.TotalPageCount == FTotalPageCount) return;
  header.LastUsedPageNo = FLastUsedPageNo;
  header.TotalPageCount = FTotalPageCount;
  if (!HoldsFileAlone()) LPageManager.WriteDBHeader();
}

std::int32_t TQDBDatabaseFreeSpaceManager::GetPage(bool MayTakeAhead) {
  if (FNextReserved < FReservedPages.size()) return FReservedPages[FNextReserved++];
  std::int32_t result = -1;
  UnderHeaderLock(20231, [&] {
    const std::int32_t lastUsedBefore = FLastUsedPageNo;
    result = FindFreePage();
    if (result == -1) result = ExtendAndAllocatePage();
    FLastUsedPageNo = std::max(FLastUsedPageNo, result);
    SaveToDBHeaderOrGiveBack(result, lastUsedBefore);
    if (MayTakeAhead && !HoldsFileAlone()) ReservePages(FReserveRun - 1);
  });
  if (MayTakeAhead) FReserveRun = std::min(FReserveRun * 2, kMaxReserveRun);
  return result;
}

// The map pages the run changes are written once, when all its pages are marked, and
// after the header that counts them: a failure part way then leaves no page marked used
// past the header's last used page, which a later growth would meet as already used.
// Taking pages ahead only spares later locks: a failure takes none (a page whose mark
// reached the file before the failure stays used, lost to free space but to no data),
// and leaves the page asked for to its caller. The maps in memory then differ from the
// file, so the next operation reads them again.
void TQDBDatabaseFreeSpaceManager::ReservePages(std::int32_t Count) {
  FReservedPages.clear();
  FNextReserved = 0;
  if (Count <= 0) return;
  const std::int32_t lastUsedBefore = FLastUsedPageNo;
  std::vector<const TQDBPage*> changedMaps;
  FDeferMapWrites = true;
  try {
    for (std::int32_t pageNo = 0; Count > 0 && (pageNo = FindFreePage()) != -1; --Count) {
      FReservedPages.push_back(pageNo);
      FLastUsedPageNo = std::max(FLastUsedPageNo, pageNo);
    }
    FDeferMapWrites = false;
    for (const auto& [pageNo, map] : FMapPages)
      if (map.Page->IsDirty()) changedMaps.push_back(map.Page.get());
    SaveToDBHeader();
    WriteChangedMapPages();
  } catch (...) {
    FDeferMapWrites = false;
    FReservedPages.clear();
    const bool mapWritten = std::any_of(changedMaps.begin(), changedMaps.end(),
                                        [](const TQDBPage* Map) { return !Map->IsDirty(); });
    for (auto& [pageNo, map] : FMapPages) map.Page->SetIsDirty(false);
    FFailedInSharedFile = true;
    DropMapPages();
    if (!mapWritten) UncountReservedPages(lastUsedBefore);
  }
}

// No mark of the run reached the file: the header counts the pages it counted before.
// A header left counting more only names a free page as its last used one.
void TQDBDatabaseFreeSpaceManager::UncountReservedPages(std::int32_t LastUsedBefore) {
  FLastUsedPageNo = LastUsedBefore;
  try {
    SaveToDBHeader();
  } catch (...) {
    // The run's failure is the one that counts; the header in memory is current.
  }
}

// A page leaves the pages to hand out once its PFS bit is clear on disk: another process
// may take it from then on, also when its EAM field cannot be written. That field then
// shows the extent full until the extent's next change; a failure before the bit keeps
// the page, still marked used, for the next call.
void TQDBDatabaseFreeSpaceManager::ReleaseReservedPages() {
  FReserveRun = 1;
  if (FNextReserved == FReservedPages.size()) return;
  UnderHeaderLock(20232, [&] {
    while (FNextReserved < FReservedPages.size()) {
      const std::int32_t pageNo = FReservedPages[FNextReserved];
      SetPageUsageInPFS(pageNo, false);
      ++FNextReserved;
      UpdateExtentUsageInEAM(pageNo);
    }
    FLastUsedPageNo = FindLastUsedPage();
  });
}

// The map changes are written once, all of them before the header that counts the
// last used page anew: a failure part way leaves pages used that the next call finds
// again, or a header that names a free page as the last used one. A file held alone
// writes them at once as well, not in its next commit, which may never come: the maps
// on disk then still differ from those of the last commit only by pages nothing names.
void TQDBDatabaseFreeSpaceManager::ReleaseUnwrittenPages() {
  UnderHeaderLock(20232, [&] {
    const std::vector<std::int32_t> pages = UnwrittenUsedPages();
    if (pages.empty()) return;
    FDeferMapWrites = true;
    try {
      for (const std::int32_t pageNo : pages) SetPageUsage(pageNo, false);
      FDeferMapWrites = false;
      WriteChangedMapPages();
    } catch (...) {
      FDeferMapWrites = false;
      // A shared file's maps are read again by the next operation; a file held alone
      // keeps its maps in memory, to be written by its next commit.
      if (!HoldsFileAlone())
        for (auto& [pageNo, map] : FMapPages) map.Page->SetIsDirty(false);
      throw;
    }
    FLastUsedPageNo = FindLastUsedPage();
  });
}

// Every used page's header is read, so the pages are read a run of neighbours at a
// time: one call for up to kPagesPerScanRead of them instead of one per page.
std::vector<std::int32_t> TQDBDatabaseFreeSpaceManager::UnwrittenUsedPages() {
  std::vector<std::int32_t> pages;
  if (FLastUsedPageNo == -1) return pages;
  std::vector<std::int32_t> used;
  for (std::int32_t i = 0; i <= LastPFSIndex(); ++i) {
    const TQDBPage& pfs = *ReadPage(FLayout.PFSPageNo(i), ptPFS, kGetUsagePageTypeError).Page;
    const std::uint8_t* data = pfs.PageData();
    for (std::int32_t j = 0; j < pfs.PageDataSize(); ++j) {
      if (data[j] == 0) continue;
      for (int bit = 0; bit < 8; ++bit) {
        const std::int64_t pageNo = std::int64_t(FLayout.PFSPageNo(i)) + 8 * j + bit;
        if ((data[j] & (1u << bit)) == 0 || pageNo >= FTotalPageCount || IsSystemPage(std::int32_t(pageNo))) continue;
        used.push_back(std::int32_t(pageNo));
      }
    }
  }
  const std::size_t pageSize = std::size_t(LPageManager.PageSize());
  std::vector<std::uint8_t> run;
  for (std::size_t first = 0; first < used.size();) {
    std::size_t end = first + 1;
    while (end < used.size() && end - first < kPagesPerScanRead && used[end] == used[end - 1] + 1) ++end;
    // A page the file does not hold reads as zeros: no commit wrote it.
    run.assign((end - first) * pageSize, 0);
    LPageManager.ReadPagesDirect(run.data(), used[first], std::int32_t(end - first));
    for (std::size_t k = first; k < end; ++k)
      if (HoldsNoCommittedPage(run.data() + (k - first) * pageSize)) pages.push_back(used[k]);
    first = end;
  }
  return pages;
}

bool TQDBDatabaseFreeSpaceManager::RebuildUnreadableMaps() {
  if (FTotalPageCount == 0 || MapPagesReadable()) return false;
  FMapPages.clear();
  FUnprovedMapPages.clear();
  FFullEAMsBelow = 0;
  for (std::int32_t i = 0; i <= LastPFSIndex(); ++i) CreatePage(FLayout.PFSPageNo(i), ptPFS);
  for (std::int32_t k = 0; k <= LastEAMIndex(); ++k) CreatePage(FLayout.EAMPageNo(k), ptEAM);
  FLastUsedPageNo = -1;
  for (std::int32_t pageNo = 0; pageNo < FTotalPageCount; ++pageNo) {
    const bool mapPage = IsSystemPage(pageNo);
    if (!mapPage && !HeaderShowsUsedPage(pageNo)) continue;
    if (!mapPage) FLastUsedPageNo = pageNo;
    FindMapPage(FLayout.PFSPageNo(FLayout.PFSIndexOf(pageNo)))->Page->PageData()[FLayout.PFSByteOf(pageNo)] |=
        FLayout.PFSMaskOf(pageNo);
  }
  for (std::int64_t first = 0; first < FTotalPageCount; first += FLayout.PageCountInExtent())
    UpdateExtentUsageInEAM(std::int32_t(first));
  for (auto& [pageNo, map] : FMapPages) WritePageNow(*map.Page);
  LPageManager.FDBHeader.LastUsedPageNo = FLastUsedPageNo;
  const TQDBDBHeaderLock lock(LPageManager, 20232);
  LPageManager.WriteDBHeader();
  return true;
}

bool TQDBDatabaseFreeSpaceManager::MapPagesReadable() {
  try {
    for (std::int32_t i = 0; i <= LastPFSIndex(); ++i) ReadPage(FLayout.PFSPageNo(i), ptPFS, kGetUsagePageTypeError);
    for (std::int32_t k = 0; k <= LastEAMIndex(); ++k) ReadPage(FLayout.EAMPageNo(k), ptEAM, kFindPageTypeError);
  } catch (const EQDBException&) {
    return false;
  }
  return true;
}

// A page is free when a commit gave it back (the removed mark) or growth formatted it
// empty. A page without a signature counts as used: it may be a damaged page that a
// list still names, which must not be handed out under it.
bool TQDBDatabaseFreeSpaceManager::HeaderShowsUsedPage(std::int32_t PageNo) {
  std::uint8_t header[kDiskPageHeaderSize];
  try {
    LPageManager.ReadPageRegion(header, PageNo, 0, sizeof header);
  } catch (const EQDBException&) {
    return false;
  }
  return GetPageState(header) != kRemovedPageState && GetPageType(header) != ptEmpty;
}

std::vector<std::int32_t> TQDBDatabaseFreeSpaceManager::ReservedPages() const {
  return {FReservedPages.begin() + std::ptrdiff_t(FNextReserved), FReservedPages.end()};
}

// A page whose header write fails never reaches the caller: its mark is taken back, so
// that the page is not lost, and a later growth does not meet it as already used past
// the header's last used page (which reads as a damaged header).
void TQDBDatabaseFreeSpaceManager::SaveToDBHeaderOrGiveBack(std::int32_t PageNo, std::int32_t LastUsedBefore) {
  try {
    SaveToDBHeader();
  } catch (...) {
    FLastUsedPageNo = LastUsedBefore;
    try {
      SetPageUsage(PageNo, false);
    } catch (...) {
      // The header's failure is the one to report.
    }
    throw;
  }
}

bool TQDBDatabaseFreeSpaceManager::IsReleaseUnfinished(std::int32_t PageNo) const {
  return std::find(FUnfinishedReleases.begin(), FUnfinishedReleases.end(), PageNo) != FUnfinishedReleases.end();
}

// The release of one page is all or nothing to its caller: once the PFS bit is clear on
// disk, a failure of the steps after it (the EAM field, the cut, the header) leaves the
// page to be completed by the caller's retry rather than refused as already free.
void TQDBDatabaseFreeSpaceManager::FreePage(std::int32_t PageNo) {
  CheckPageNoForSystemPages(PageNo);
  UnderHeaderLock(20232, [&] {
    if (!IsReleaseUnfinished(PageNo)) {
      SetPageUsageInPFS(PageNo, false);
      FUnfinishedReleases.push_back(PageNo);
    }
    UpdateExtentUsageInEAM(PageNo);
    FLastUsedPageNo = FindLastUsedPage();
    TruncateFreeTail();
  });
  std::erase(FUnfinishedReleases, PageNo);
}

// The group of the file's last page first, where new pages are; then the earlier
// groups from the first.
std::int32_t TQDBDatabaseFreeSpaceManager::FindFreePage() {
  if (FLastUsedPageNo == -1) return -1;
  const std::int32_t lastEAM = LastEAMIndex();
  std::int32_t result = FindFreePageInEAM(lastEAM);
  if (!HoldsFileAlone() && LPageManager.FDBHeader.State != FFullEAMsState) FFullEAMsBelow = 0;
  FFullEAMsState = LPageManager.FDBHeader.State;
  for (std::int32_t k = FFullEAMsBelow; result == -1 && k < lastEAM; ++k) {
    result = FindFreePageInEAM(k);
    if (result == -1) FFullEAMsBelow = k + 1;
  }
  if (result != -1) SetPageUsage(result, true);
  return result;
}

std::int32_t TQDBDatabaseFreeSpaceManager::FindFreePageInEAM(std::int32_t EAMIndex) {
  TMapPage& eam = ReadPage(FLayout.EAMPageNo(EAMIndex), ptEAM, kFindPageTypeError);
  const TQDBPage& eamPage = *eam.Page;
  const std::int32_t field = FirstExtentWithRoom(eamPage.PageData(), eam.FullBytesBelow, eamPage.PageDataSize());
  eam.FullBytesBelow = field == -1 ? eamPage.PageDataSize() : field / 4;
  if (field == -1) return -1;
  const std::int64_t extent = EAMIndex * FLayout.EAMExtentsAddressed() + field;
  const std::int64_t extentSize = FLayout.PageCountInExtent();
  const std::int32_t first = FLayout.PFSIndexOf(extent * extentSize);
  std::int32_t last = FLayout.PFSIndexOf((extent + 1) * extentSize - 1);
  if (FLayout.PFSPageNo(first) >= FTotalPageCount) return -1;
  while (FLayout.PFSPageNo(last) >= FTotalPageCount) --last;
  // The whole PFS page is searched, not only the extent's bits: the lowest free page
  // it covers is as good a choice.
  std::int64_t candidate = -1;
  for (std::int32_t i = first; i <= last; ++i) {
    TMapPage& pfs = ReadPage(FLayout.PFSPageNo(i), ptPFS, kFindPageTypeError);
    const TQDBPage& pfsPage = *pfs.Page;
    const std::int32_t bit = FirstClearBit(pfsPage.PageData(), pfs.FullBytesBelow, pfsPage.PageDataSize());
    pfs.FullBytesBelow = bit == -1 ? pfsPage.PageDataSize() : bit / 8;
    if (bit != -1) candidate = std::int64_t(FLayout.PFSPageNo(i)) + bit;
  }
  return candidate >= 0 && candidate < FTotalPageCount ? std::int32_t(candidate) : -1;
}

std::int32_t TQDBDatabaseFreeSpaceManager::NextNonSystemPage(std::int32_t PageNo) const {
  do ++PageNo;
  while (IsSystemPage(PageNo));
  return PageNo;
}

std::int32_t TQDBDatabaseFreeSpaceManager::LastPFSIndex() const {
  return FLayout.PFSIndexOf(std::max(FTotalPageCount - 1, 0));
}

std::int32_t TQDBDatabaseFreeSpaceManager::LastEAMIndex() const {
  return FLayout.EAMIndexOf(std::max(FTotalPageCount - 1, 0));
}

// No page below the file's end is free: the file grows by a step that reaches past
// the next page after the last used one, and the map pages of the new stretch are
// formatted. The new size and those pages reach the disk before the header that counts
// them, so that no header on disk counts pages the file lacks, also after a power cut.
std::int32_t TQDBDatabaseFreeSpaceManager::ExtendAndAllocatePage() {
  const bool empty = FLastUsedPageNo == -1;
  const std::int32_t oldLastPFS = empty ? -1 : LastPFSIndex();
  const std::int32_t oldLastEAM = empty ? -1 : LastEAMIndex();
  const std::int32_t oldLastUsedPageNo = FLastUsedPageNo;
  const std::int32_t oldTotalPageCount = FTotalPageCount;

  // A page past the header's last used one (or its page count) that a map in the file
  // marks used was taken by an allocation whose header write never reached the disk (a
  // power cut between the two): no commit holds it, as a commit's header counts its
  // pages. It is passed over, lost to free space, rather than refused as already used
  // at every growth.
  std::int32_t candidate = NextNonSystemPage(FLastUsedPageNo);
  while (FLayout.PFSPageNo(FLayout.PFSIndexOf(candidate)) < FTotalPageCount && MarkedUsed(candidate))
    candidate = NextNonSystemPage(candidate);
  std::int32_t step = AddPagesStep();
  if (FTotalPageCount + step <= candidate) step = candidate - FTotalPageCount + 1;
  while (IsSystemPage(FTotalPageCount + step - 1)) ++step;
  LPageManager.ExtendFile(step);
  FTotalPageCount = LPageManager.FDBHeader.TotalPageCount;
  FLastUsedPageNo = candidate;
  try {
    LPageManager.SyncGrowth(FormatNewMapPages(oldLastPFS, oldLastEAM));
  } catch (...) {
    // A header that counted the new pages would cover map pages that are missing or do
    // not yet mark themselves used, and a later search would fail on them or hand one
    // out: the growth is forgotten, and the next one formats them again. The file stays
    // longer than the header says until then.
    FLastUsedPageNo = oldLastUsedPageNo;
    FTotalPageCount = LPageManager.FDBHeader.TotalPageCount = oldTotalPageCount;
    ForgetMapPagesFrom(FTotalPageCount);
    throw;
  }
  SetPageUsage(FLastUsedPageNo, true);
  return FLastUsedPageNo;
}

// The map pages of the indexes past the old last ones, each marked in the maps; whether
// there were any.
bool TQDBDatabaseFreeSpaceManager::FormatNewMapPages(std::int32_t OldLastPFSIndex, std::int32_t OldLastEAMIndex) {
  std::vector<std::int32_t> newPFSPages;
  for (std::int32_t i = OldLastPFSIndex + 1; i <= LastPFSIndex(); ++i) {
    TQDBPage& pfs = *CreatePage(FLayout.PFSPageNo(i), ptPFS).Page;
    pfs.PageData()[0] = 1;  // its own bit
    WritePageNow(pfs);
    newPFSPages.push_back(pfs.PageNo());
  }
  std::vector<std::int32_t> newEAMPages;
  for (std::int32_t k = OldLastEAMIndex + 1; k <= LastEAMIndex(); ++k) {
    TQDBPage& eam = *CreatePage(FLayout.EAMPageNo(k), ptEAM).Page;
    eam.PageData()[0] = kExtentHasFreePage;  // the group's first extent
    WritePageNow(eam);
    newEAMPages.push_back(eam.PageNo());
  }
  for (std::int32_t page : newEAMPages) SetPageUsageInPFS(page, true);
  for (std::int32_t page : newPFSPages) UpdateExtentUsageInEAM(page);
  return !newPFSPages.empty() || !newEAMPages.empty();
}

void TQDBDatabaseFreeSpaceManager::SetPageUsage(std::int32_t PageNo, bool Used) {
  SetPageUsageInPFS(PageNo, Used);
  UpdateExtentUsageInEAM(PageNo);
}

void TQDBDatabaseFreeSpaceManager::CheckAddressable(std::int32_t PageNo, std::int32_t ErrorCode) const {
  if (PageNo < 0 || PageNo >= FTotalPageCount)
    throw EQDBException(ErrorCode, "Page: %d cannot be addressed. TotalPageCount=%d", {PageNo, FTotalPageCount});
}

void TQDBDatabaseFreeSpaceManager::SetPageUsageInPFS(std::int32_t PageNo, bool Used) {
  CheckAddressable(PageNo, 30430);
  TMapPage& pfs = ReadPage(FLayout.PFSPageNo(FLayout.PFSIndexOf(PageNo)), ptPFS, kSetUsagePageTypeError);
  const std::int32_t byteIndex = FLayout.PFSByteOf(PageNo);
  std::uint8_t& byte = pfs.Page->PageData()[byteIndex];
  const std::uint8_t mask = FLayout.PFSMaskOf(PageNo);
  if (Used && (byte & mask) != 0) throw EQDBException(30425, "Page: %d already used", {PageNo});
  if (!Used && (byte & mask) == 0) throw EQDBException(30427, "Page: %d already free", {PageNo});
  byte = std::uint8_t(byte ^ mask);
  if (!Used) pfs.FullBytesBelow = std::min(pfs.FullBytesBelow, byteIndex);
  WritePage(*pfs.Page);
}

void TQDBDatabaseFreeSpaceManager::UpdateExtentUsageInEAM(std::int32_t PageNo) {
  CheckAddressable(PageNo, 30431);
  TMapPage& eam = ReadPage(FLayout.EAMPageNo(FLayout.EAMIndexOf(PageNo)), ptEAM, kUpdateExtentPageTypeError);
  const std::int64_t extent = FLayout.ExtentOf(PageNo);
  const std::int64_t firstPage = extent * FLayout.PageCountInExtent();
  bool usedSeen = false;
  bool freeSeen = false;
  for (std::int64_t page = firstPage; page < firstPage + FLayout.PageCountInExtent() && !(usedSeen && freeSeen);
       ++page) {
    if (PageUsage(std::int32_t(page)))
      usedSeen = true;
    else
      freeSeen = true;
  }
  const std::uint8_t value = freeSeen ? kExtentHasFreePage : usedSeen ? kExtentFull : kExtentNeverWritten;
  const std::int32_t byteIndex = FLayout.EAMByteOf(extent);
  if (value != kExtentFull) {
    FFullEAMsBelow = std::min(FFullEAMsBelow, FLayout.EAMIndexOf(PageNo));
    eam.FullBytesBelow = std::min(eam.FullBytesBelow, byteIndex);
  }
  std::uint8_t& byte = eam.Page->PageData()[byteIndex];
  const int shift = FLayout.EAMShiftOf(extent);
  const auto updated = std::uint8_t((byte & ~(3u << shift)) | unsigned(value) << shift);
  if (updated == byte) return;
  byte = updated;
  WritePage(*eam.Page);
}

// Outside the header lock of a shared file, the map page read is not kept.
bool TQDBDatabaseFreeSpaceManager::GetPageUsageFromPFS(std::int32_t PageNo) {
  const bool drop = OthersMayChangeMaps();
  const plat::TScopeExit dropRead([&] {
    if (drop) DropMapPages();
  });
  return PageUsage(PageNo);
}

// A page whose PFS page lies beyond the last used page counts as free: its PFS page
// may not even be in the file.
bool TQDBDatabaseFreeSpaceManager::PageUsage(std::int32_t PageNo) {
  if (FLastUsedPageNo < FLayout.PFSPageNo(FLayout.PFSIndexOf(PageNo))) return false;
  return MarkedUsed(PageNo);
}

bool TQDBDatabaseFreeSpaceManager::MarkedUsed(std::int32_t PageNo) {
  const TQDBPage& pfs = *ReadPage(FLayout.PFSPageNo(FLayout.PFSIndexOf(PageNo)), ptPFS, kGetUsagePageTypeError).Page;
  return (pfs.PageData()[FLayout.PFSByteOf(PageNo)] & FLayout.PFSMaskOf(PageNo)) != 0;
}

std::int32_t TQDBDatabaseFreeSpaceManager::FindLastUsedPage() {
  if (FLastUsedPageNo == -1) return -1;
  for (std::int32_t i = LastPFSIndex(); i >= 0; --i) {
    const TQDBPage& pfs = *ReadPage(FLayout.PFSPageNo(i), ptPFS, kLastUsedPageTypeError).Page;
    const std::uint8_t* data = pfs.PageData();
    for (std::int32_t j = pfs.PageDataSize() - 1; j >= 0; --j) {
      if (data[j] == 0) continue;
      for (int bit = 7; bit >= 0; --bit) {
        const std::int32_t page = FLayout.PFSPageNo(i) + 8 * j + bit;
        if ((data[j] & (1u << bit)) != 0 && !IsSystemPage(page)) return page;
      }
    }
  }
  return -1;
}

// Whole steps of free pages go; a cut that would leave a map page last stops short of
// it, as growth does, so that the map covering the last page is always in the file.
void TQDBDatabaseFreeSpaceManager::TruncateFreeTail() {
  const std::int32_t freePages = FTotalPageCount - FLastUsedPageNo - 1;
  const std::int32_t step = DelPagesStep();
  if (freePages < step) return;
  std::int32_t cut = freePages / step * step;
  while (cut > 0 && FTotalPageCount - cut > 0 && IsSystemPage(FTotalPageCount - cut - 1)) --cut;
  // The header the cut writes names the new last used page already: the old one may lie
  // past the new end, and a crash before the next header write would leave a file that
  // no longer opens.
  LPageManager.FDBHeader.LastUsedPageNo = FLastUsedPageNo;
  // In a file held alone the cut is the one header write outside a commit: the lock
  // keeps a reader beside this process from reading it half written.
  const TQDBDBHeaderLock lock(LPageManager, 20232);
  LPageManager.TruncateFile(cut);
  FTotalPageCount = LPageManager.FDBHeader.TotalPageCount;
}

void TQDBDatabaseFreeSpaceManager::ForgetMapPagesFrom(std::int32_t PageNo) {
  FFullEAMsBelow = 0;
  FMapPages.erase(FMapPages.lower_bound(PageNo), FMapPages.end());
}

void TQDBDatabaseFreeSpaceManager::DropMapPages() {
  FUnprovedMapPages.clear();
  for (std::int32_t pageNo = 0; pageNo < kFirstMapPageCount; ++pageNo)
    if (const auto kept = FMapPages.find(pageNo); kept != FMapPages.end())
      FUnprovedMapPages.emplace(pageNo, std::move(kept->second));
  FMapPages.clear();
}

void TQDBDatabaseFreeSpaceManager::Restart() {
  FMapPages.clear();
  FUnprovedMapPages.clear();
  FLastUsedPageNo = LPageManager.FDBHeader.LastUsedPageNo;
  FTotalPageCount = LPageManager.FDBHeader.TotalPageCount;
  FFullEAMsBelow = 0;
  FFullEAMsState = 0;
  FFailedInSharedFile = false;
  FUnfinishedReleases.clear();
}

void TQDBDatabaseFreeSpaceManager::WriteChangedMapPages() {
  for (const auto& [pageNo, map] : FMapPages)
    if (map.Page->IsDirty()) WritePageNow(*map.Page);
}

TQDBDatabaseFreeSpaceManager::TMapPage* TQDBDatabaseFreeSpaceManager::FindMapPage(std::int32_t PageNo) {
  const auto found = FMapPages.find(PageNo);
  return found == FMapPages.end() ? nullptr : &found->second;
}

std::unique_ptr<TQDBPage> TQDBDatabaseFreeSpaceManager::MapPageWithoutBuffer(std::int32_t PageNo) {
  auto page = std::make_unique<TQDBPage>(&LPageManager);
  page->SetPageNo(PageNo);
  page->SetSessionID(-2);
  return page;
}

std::unique_ptr<TQDBPage> TQDBDatabaseFreeSpaceManager::NewMapPage(std::int32_t PageNo) {
  std::unique_ptr<TQDBPage> page = MapPageWithoutBuffer(PageNo);
  page->AllocPageBuffer();
  return page;
}

TQDBDatabaseFreeSpaceManager::TMapPage& TQDBDatabaseFreeSpaceManager::KeepMapPage(std::unique_ptr<TQDBPage> Page) {
  const std::int32_t pageNo = Page->PageNo();
  return FMapPages[pageNo] = TMapPage{std::move(Page)};
}

TQDBDatabaseFreeSpaceManager::TMapPage& TQDBDatabaseFreeSpaceManager::CreatePage(std::int32_t PageNo,
                                                                                 std::uint16_t PageType) {
  std::unique_ptr<TQDBPage> page = NewMapPage(PageNo);
  SetPageType(page->PageHeader(), PageType);
  return KeepMapPage(std::move(page));
}

TQDBDatabaseFreeSpaceManager::TMapPage& TQDBDatabaseFreeSpaceManager::ReadPage(std::int32_t PageNo,
                                                                               std::uint16_t PageType,
                                                                               std::int32_t ErrorCode) {
  TMapPage* map = FindMapPage(PageNo);
  if (map == nullptr) {
    // The read fills the page's frame whole, or clears it when it fails.
    std::unique_ptr<TQDBPage> read = MapPageWithoutBuffer(PageNo);
    if (!LPageManager.InternalReadPage(*read))
      throw EQDBException(20299, "Error reading database file page. Page No: %d, type %d", {PageNo, int(PageType)});
    map = &KeepMapPage(std::move(read));
  }
  CheckPageType(GetPageType(map->Page->PageHeader()), PageType, ErrorCode);
  return *map;
}

void TQDBDatabaseFreeSpaceManager::WritePage(TQDBPage& Page) {
  if (HoldsFileAlone() || FDeferMapWrites)
    Page.SetIsDirty(true);
  else
    WritePageNow(Page);
}

void TQDBDatabaseFreeSpaceManager::WritePageNow(TQDBPage& Page) {
  LPageManager.InternalWritePage(Page);
  Page.SetIsDirty(false);
}

}  // namespace qdb
