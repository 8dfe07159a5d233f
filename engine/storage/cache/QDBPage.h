#pragma once
// TQDBPage: one page in memory: its number, its bytes (a page header, then the data),
// its use count and where the page cache keeps it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qdb {

class TQDBPageFramePool;
class TQDBPageManager;
class TQDBPageObjectPool;
class TQDBPageList;
class TQDBSharedPageList;

// The table state under which a session last found a cached page current. The table
// is kept with its state, because page numbers are reused: a page stamped under one
// table's state must not pass as current for another table at the same state. The
// state's generation is kept too: a rollback reloads a stored state that other
// processes' commits can bring back over other pages.
struct TQDBPageTableStateInfo {
  std::int32_t TableID = -1;
  std::int32_t TableState = 0;
  std::uint64_t TableStateGeneration = 0;
  bool IsTableStateValueAssigned = false;
};

class TQDBPage {
public:
  explicit TQDBPage(TQDBPageManager* PageManager);
  TQDBPage(const TQDBPage&) = delete;
  TQDBPage& operator=(const TQDBPage&) = delete;
  // Frees the buffer when the page owns it.
  ~TQDBPage();

  // Pages made with new live in the process's pool of page objects (ObjectPool), not
  // on the heap.
  static void* operator new(std::size_t Bytes);
  static void operator delete(void* Page, std::size_t Bytes) noexcept;
  static TQDBPageObjectPool& ObjectPool();

  TQDBPageManager* PageManager() const { return LPageManager; }
  std::int32_t PageNo() const { return FPageNo; }
  void SetPageNo(std::int32_t PageNo) { FPageNo = PageNo; }

  std::uint8_t* PageBuffer() const { return FPageBuffer; }
  bool OwnBuffer() const { return FOwnBuffer; }
  // Points the page at bytes that a store keeps (the in-memory databases); the page
  // does not own them.
  void UseStoreBuffer(std::uint8_t* Buffer);

  bool IsDirty() const { return FIsDirty; }
  void SetIsDirty(bool IsDirty) { FIsDirty = IsDirty; }
  std::int32_t UseCount() const { return FUseCount; }
  void SetUseCount(std::int32_t UseCount) { FUseCount = UseCount; }
  TQDBPageList* ParentList() const { return FParentList; }
  void SetParentList(TQDBPageList* ParentList) { FParentList = ParentList; }
  std::int32_t SessionID() const { return FSessionID; }
  void SetSessionID(std::int32_t SessionID) { FSessionID = SessionID; }
  // The bytes were read from the store since the page was last wholly released.
  bool Reloaded() const { return FReloaded; }
  void SetReloaded(bool Reloaded) { FReloaded = Reloaded; }
  // A page a BLOB read went through once: the shared pages keep it at their cold end,
  // where its frame serves the next read before the cache takes more memory.
  bool Streamed() const { return FStreamed; }
  // A page a commit added, as that commit wrote it: its frame is the first a writer
  // takes before the cache grows into new memory.
  bool AddedByCommit() const { return FAddedByCommit; }
  void SetAddedByCommit(bool Added) { FAddedByCommit = Added; }
  bool EncryptionEnabled() const { return FEncryptionEnabled; }
  void SetEncryptionEnabled(bool Enabled) { FEncryptionEnabled = Enabled; }

  std::int32_t PageSize() const;
  std::int32_t PageHeaderSize() const;
  std::uint8_t* PageHeader() const { return FPageBuffer; }
  std::uint8_t* PageData() const { return FPageBuffer + PageHeaderSize(); }
  std::int32_t PageDataSize() const { return PageSize() - PageHeaderSize(); }

  // Makes an evicted page a fresh one again, as just created, keeping a buffer of its
  // own for the next read into it.
  void ResetForReuse();

  // PageSize zeroed bytes of its own, a frame of its manager's pool, with a freshly
  // formatted header.
  void AllocPageBuffer();
  // Fills the buffer by a read of the whole page: Read gets the buffer and answers
  // whether it filled all PageSize bytes. A page without a buffer of its own takes a
  // frame of its manager's pool that is not cleared first, since the read overwrites
  // every byte; a read that fails, falls short or raises leaves the buffer cleared with
  // a fresh header instead, so that no byte of the frame's former page stays in it.
  template <typename TRead>
  bool ReadWhole(TRead&& Read) {
    if (FPageBuffer == nullptr || !FOwnBuffer) TakeFrameForRead();
    bool filled = false;
    try {
      filled = Read(FPageBuffer);
    } catch (...) {
      ClearPageBuffer();
      throw;
    }
    if (!filled) ClearPageBuffer();
    return filled;
  }
  // A frame of its manager's pool, its bytes undefined, for a read of the whole page
  // into it.
  void TakeFrameForRead();
  // Zeroes the buffer and formats a fresh header.
  void ClearPageBuffer();
  // Formats the page header as a fresh page's (nothing on pages without a header).
  void InitHeader();
  void FreeAndNilPageBuffer();
  // Grows the buffer to NewSize bytes of its own, a heap block, keeping its bytes: 20038
  // without a buffer, 20039 for a size below the page size. A frame of the pool is set
  // aside meanwhile, for ShrinkPageBuffer.
  void EnlargePageBuffer(std::int32_t NewSize);
  // Takes an enlarged page back into the frame set aside for it, with the first
  // PageSize bytes, all that a store keeps of a page; nothing for a page not enlarged
  // from a frame. A B-tree page is enlarged only for the moment of its split, so its
  // frame serves it again instead of a heap block for the rest of its time in the cache.
  void ShrinkPageBuffer();

  // Brings a cached page up to date with the store when another process may have
  // changed it: the stored state word is compared and the page read again only when
  // it differs. False when that read failed.
  bool Synchronize();

  // The table state (and, when asked for, its generation) this session last stored for
  // this page under the table TableID; False when it has none for that table.
  bool GetTableState(std::int32_t SessionID, std::int32_t TableID, std::int32_t& TableState,
                     std::uint64_t* Generation = nullptr) const;
  void SetTableState(std::int32_t SessionID, std::int32_t TableID, std::int32_t TableState,
                     std::uint64_t Generation = 0);

private:
  friend class TQDBSharedPageList;  // threads its order of use through the pages

  // A frame of the manager's pool in place of the buffer, zeroed or as it comes.
  void TakeFrame(bool Zeroed);

  // Pointers first, then the numbers and flags, so that no padding lies between them:
  // a cache holds an object per page, with small pages a fair share of its memory.
  TQDBPageManager* LPageManager;
  std::uint8_t* FPageBuffer = nullptr;
  // The pool the buffer is a frame of; nil for a heap block or a store's bytes.
  TQDBPageFramePool* FFramePool = nullptr;
  // The frame an enlarged page left, and its pool; nil when none is set aside.
  std::uint8_t* FAsideFrame = nullptr;
  TQDBPageFramePool* FAsideFramePool = nullptr;
  TQDBPageList* FParentList = nullptr;
  // Neighbours in the shared pages' order of use.
  TQDBPage* FLessRecent = nullptr;
  TQDBPage* FMoreRecent = nullptr;
  // Indexed by session number + 2, so that sessions -2 and -1 have slots.
  std::vector<TQDBPageTableStateInfo> FTableStates;
  std::int32_t FPageNo = -1;
  std::int32_t FUseCount = 0;
  std::int32_t FSessionID = -1;
  bool FOwnBuffer = true;
  bool FIsDirty = false;
  bool FReloaded = false;
  bool FEncryptionEnabled = true;
  bool FStreamed = false;
  bool FAddedByCommit = false;
};

}  // namespace qdb
