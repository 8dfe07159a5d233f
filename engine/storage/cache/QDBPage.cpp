/*
 * Looks after the memory behind one cached page and the table states remembered with it for each
 * session. The buffer comes from a frame pool, the memory manager or a caller's store; FFramePool
 * and FOwnBuffer together record which, so that it is given up in the matching way. Enlarging a
 * pooled page sets its frame aside until ShrinkPageBuffer copies the page back into it.
 * Synchronize compares the page's state with the stored one and reads the page again when they
 * differ.
 */
#include "engine/storage/cache/QDBPage.h"

#include <cstring>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBMemoryManager.h"
#include "engine/storage/file/QDBDiskPageHeader.h"
#include "engine/storage/cache/QDBPageFramePool.h"
#include "engine/storage/cache/QDBPageManager.h"
#include "engine/storage/cache/QDBPageObjectPool.h"

namespace qdb {

namespace {

// The slot of a session in the table states: sessions -2 and -1 have slots too.
std::size_t TableStateSlot(std::int32_t SessionID) { return static_cast<std::size_t>(SessionID + 2); }

}  // namespace

TQDBPage::TQDBPage(TQDBPageManager* PageManager) : LPageManager(PageManager) {}

TQDBPageObjectPool& TQDBPage::ObjectPool() {
  // Never destroyed: caches of static objects free their pages during the exit.
  static TQDBPageObjectPool* const pool = new TQDBPageObjectPool(sizeof(TQDBPage));
  return *pool;
}

void* TQDBPage::operator new(std::size_t Bytes) {
  TQDBPageObjectPool& pool = ObjectPool();
  // A derived object larger than the pool's blocks goes to the global heap. operator delete
  // repeats this size test, so a block returns to where it came from.
  return Bytes <= pool.ObjectBytes() ? pool.Take() : ::operator new(Bytes);
}

void TQDBPage::operator delete(void* Page, std::size_t Bytes) noexcept {
  TQDBPageObjectPool& pool = ObjectPool();
  if (Bytes <= pool.ObjectBytes())
    pool.Give(Page);
  else
    ::operator delete(Page);
}

TQDBPage::~TQDBPage() {
  try {
    FreeAndNilPageBuffer();
  } catch (...) {
    // A block damaged past its end is released all the same; a destructor cannot
    // report it.
  }
}

std::int32_t TQDBPage::PageSize() const { return LPageManager->PageSize(); }
std::int32_t TQDBPage::PageHeaderSize() const { return LPageManager->PageHeaderSize(); }

void TQDBPage::UseStoreBuffer(std::uint8_t* Buffer) {
  FreeAndNilPageBuffer();
  FPageBuffer = Buffer;
  // The page only borrows the buffer and will not free it, so the caller must keep it valid for as
  // long as the page points at it.
  FOwnBuffer = false;
}

void TQDBPage::ResetForReuse() {
  // A borrowed buffer is let go, while a buffer of the page's own stays attached for the next use.
  if (!FOwnBuffer) FPageBuffer = nullptr;
  FOwnBuffer = true;
  FPageNo = -1;
  FIsDirty = false;
  FUseCount = 0;
  FParentList = nullptr;
  FSessionID = -1;
  FReloaded = false;
  FStreamed = false;
  FAddedByCommit = false;
  FEncryptionEnabled = true;
  FTableStates.clear();
}

void TQDBPage::AllocPageBuffer() {
  TakeFrame(true);
  InitHeader();
}

void TQDBPage::TakeFrameForRead() { TakeFrame(false); }

void TQDBPage::TakeFrame(bool Zeroed) {
  FreeAndNilPageBuffer();
  TQDBPageFramePool& pool = Zeroed ? LPageManager->FramePoolForNewPage() : LPageManager->FramePool();
  FPageBuffer = Zeroed ? pool.TakeZeroed() : pool.Take();
  // New pages and read pages may draw on different pools, and a frame has to go back to the one it
  // came from.
  FFramePool = &pool;
  FOwnBuffer = true;
}

void TQDBPage::ClearPageBuffer() {
  std::memset(FPageBuffer, 0, std::size_t(PageSize()));
  InitHeader();
}

void TQDBPage::InitHeader() {
  if (PageHeaderSize() > 0) InitPageHeader(FPageBuffer);
}

void TQDBPage::FreeAndNilPageBuffer() {
  // An enlarged page holds two blocks: the frame set aside and the larger buffer. FFramePool is
  // null by then, so the buffer goes to the memory manager below.
  if (FAsideFrame != nullptr) {
    FAsideFramePool->Give(FAsideFrame);
    FAsideFrame = nullptr;
    FAsideFramePool = nullptr;
  }
  if (FPageBuffer == nullptr) return;
  if (FFramePool != nullptr) {
    FFramePool->Give(FPageBuffer);
    FPageBuffer = nullptr;
  } else if (FOwnBuffer) {
    MemoryManager.FreeAndNillMem(FPageBuffer);
  } else {
    FPageBuffer = nullptr;
  }
  FFramePool = nullptr;
  FOwnBuffer = true;
}

void TQDBPage::EnlargePageBuffer(std::int32_t NewSize) {
  if (FPageBuffer == nullptr) throw EQDBException(20038, "Invalid page buffer. Buffer is Nil");
  if (NewSize < PageSize()) throw EQDBException(20039, "Invalid page modification");
  // Only a block from the memory manager can be reallocated. A pool frame or a borrowed buffer is
  // copied into a new block instead.
  if (FOwnBuffer && FFramePool == nullptr) {
    MemoryManager.ReallocMem(FPageBuffer, NewSize, true);
    return;
  }
  auto* own = static_cast<std::uint8_t*>(MemoryManager.AllocMem(NewSize));
  std::memcpy(own, FPageBuffer, static_cast<std::size_t>(PageSize()));
  if (FFramePool != nullptr) {
    FAsideFrame = FPageBuffer;
    FAsideFramePool = FFramePool;
    // With the pool cleared, the new block counts as the memory manager's and is freed there.
    FFramePool = nullptr;
    FOwnBuffer = true;
  } else {
    FreeAndNilPageBuffer();
  }
  FPageBuffer = own;
}

void TQDBPage::ShrinkPageBuffer() {
  // Without a frame set aside there is nothing to return to, so a buffer that was reallocated
  // keeps its larger size.
  if (FAsideFrame == nullptr) return;
  std::uint8_t* enlarged = FPageBuffer;
  // Only the first PageSize bytes survive; whatever lies beyond them is dropped with the enlarged
  // block.
  std::memcpy(FAsideFrame, enlarged, static_cast<std::size_t>(PageSize()));
  FPageBuffer = FAsideFrame;
  FFramePool = FAsideFramePool;
  FAsideFrame = nullptr;
  FAsideFramePool = nullptr;
  MemoryManager.FreeAndNillMem(enlarged);
}

bool TQDBPage::Synchronize() {
  if (!LPageManager->MultiUser() || PageHeaderSize() == 0) return true;
  const std::int32_t stored = LPageManager->InternalReadPageState(FPageNo);
  // A page removed from the store is not read again: it keeps its bytes and takes over the removed
  // state.
  if (stored == kRemovedPageState || stored == GetPageState(PageHeader())) {
    SetPageState(PageHeader(), stored);
    return true;
  }
  return LPageManager->InternalReadPage(*this);
}

bool TQDBPage::GetTableState(std::int32_t SessionID, std::int32_t TableID, std::int32_t& TableState,
                             std::uint64_t* Generation) const {
  const std::size_t slot = TableStateSlot(SessionID);
  // Session -2 has slot 0 and session 3 has slot 5; a slot past the end means that no state was
  // set for that session.
  if (slot >= FTableStates.size()) return false;
  const TQDBPageTableStateInfo& info = FTableStates[slot];
  if (!info.IsTableStateValueAssigned || info.TableID != TableID) return false;
  TableState = info.TableState;
  if (Generation != nullptr) *Generation = info.TableStateGeneration;
  return true;
}

void TQDBPage::SetTableState(std::int32_t SessionID, std::int32_t TableID, std::int32_t TableState,
                             std::uint64_t Generation) {
  const std::size_t slot = TableStateSlot(SessionID);
  if (slot >= FTableStates.size()) FTableStates.resize(slot + 1);
  // A session has one slot, so a state for another table replaces the earlier one, and
  // GetTableState then returns false for the earlier table.
  FTableStates[slot] = {TableID, TableState, Generation, true};
}

}  // namespace qdb
