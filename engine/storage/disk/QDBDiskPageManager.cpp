#include "engine/storage/disk/QDBDiskPageManager.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/foundation/memory/QDBSystemError.h"
#include "engine/foundation/protection/CryptBuffer.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/foundation/streams/QDBCRC32.h"
#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/cache/QDBPageBatch.h"
#include "engine/storage/disk/QDBDBHeaderLock.h"
#include "engine/storage/disk/QDBDatabaseFreeSpaceManager.h"
#include "engine/storage/file/QDBDiskPageHeader.h"
#include "engine/storage/file/QDBUnplacedFile.h"
#include "engine/storage/file/RetryCall.h"
#include "platform/os/FileAttributes.h"
#include "platform/os/FileHandle.h"
#include "platform/os/Random.h"
#include "platform/rtl/ScopeExit.h"

namespace qdb {

namespace {

constexpr const char* kNotOpened = "Error - database file is not opened.";
// The bytes of the control block are random below this value.
constexpr std::int32_t kControlBlockByteRange = 255;
// A reader of a read-only file gets object IDs this far apart at random.
constexpr std::int32_t kReadOnlyObjectIDSpread = 10000;
// Pages in one vectored write of a commit, well below the system's limit of buffers.
constexpr std::size_t kMaxPagesPerWrite = 256;
// The most a shared file grows ahead of its pages at once.
constexpr std::int64_t kMaxGrowthAheadBytes = 16 << 20;

// The State a page is written with: one past the state it has, wrapping to 0 before
// the states that mark removed or unreadable pages.
std::int32_t NextPageState(std::int32_t State) {
  return State < 0 || State >= kPageStateWrap - 1 ? 0 : State + 1;
}

// The free-space maps changed in a file this process holds alone (none in a shared
// file, or while no file is open).
void WriteMapChanges(TQDBDatabaseFreeSpaceManager* FreeSpace) {
  if (FreeSpace != nullptr) FreeSpace->WriteChangedMapPages();
}

// The 16 signature bytes as text, up to the first zero byte.
std::string SignatureText(const char (&Signature)[kSignatureSize]) {
  return std::string(Signature, strnlen(Signature, kSignatureSize));
}

// Holds a byte lock of the file for one scope.
class TByteLockScope {
public:
  explicit TByteLockScope(bool (TQDBDiskPageManager::*Unlock)(), TQDBDiskPageManager& Manager)
      : FUnlock(Unlock), FManager(Manager) {}
  TByteLockScope(const TByteLockScope&) = delete;
  TByteLockScope& operator=(const TByteLockScope&) = delete;
  ~TByteLockScope() {
    try {
      (void)(FManager.*FUnlock)();
    } catch (...) {
      // A closed file holds no locks.
    }
  }

private:
  bool (TQDBDiskPageManager::*FUnlock)();
  TQDBDiskPageManager& FManager;
};

}  // namespace

TQDBDiskPageManager::TQDBDiskPageManager() { ResetOffsets(0); }

TQDBDiskPageManager::~TQDBDiskPageManager() {
  try {
    CloseDatabase();
  } catch (...) {
    // A destructor reports nothing; the file layer has released its handle.
  }
}

void TQDBDiskPageManager::ResetOffsets(std::int64_t OffsetToDBHeader) {
  FOffsetToDBHeader = OffsetToDBHeader;
  FOffsetToCryptoHeader = OffsetToDBHeader + kDBHeaderSize;
  FOffsetToLockedBytes = FOffsetToCryptoHeader + kCryptoHeaderSize;
  FOffsetToLastObjectID = FOffsetToLockedBytes + kLockedBytesSize;
  FOffsetToFirstPage = FOffsetToLastObjectID + kLastObjectIDSize;
}

// ---- creating, opening, closing

void TQDBDiskPageManager::CreateAndOpenDatabase(const std::string& DatabaseFileName, const TQDBPassword& Password,
                                                std::uint16_t PageSize, std::uint16_t ExtentPageCount) {
  if (FDatabaseFile.IsOpened())
    throw EQDBException(10461, "Error - database file %s is in use.", {FDatabaseFile.FileName()});
  if (PageSize <= kDiskPageHeaderSize || ExtentPageCount == 0)
    throw EQDBException(OwnErrorCode::InvalidPageGeometry, "Invalid page size: %d or page count in extent: %d",
                        {int(PageSize), int(ExtentPageCount)});
  SetPageSizes(PageSize, kDiskPageHeaderSize);
  FPassword = Password;
  ResetOffsets(0);
  FDBHeader = TQDBDBHeader();
  FCryptoHeader = TQDBCryptoHeader();
  FLockedBytes = TQDBLockedBytes();
  FDamaged = false;
  FRolledBackSessions.clear();
  FExclusive = true;
  SetMultiUser(false);
  FDatabaseFile.CreateAndOpenFile(DatabaseFileName);

  FDBHeader.Encrypted = Password.Password.empty() ? 0 : kEncryptedMark;
  FDBHeader.PageSize = PageSize;
  FDBHeader.PageCountInExtent = ExtentPageCount;
  if (Encrypted()) {
    FCryptoHeader.CryptoAlgorithm = Password.CryptoAlgorithm;
    for (std::uint8_t& byte : FCryptoHeader.ControlBlock) byte = std::uint8_t(plat::Random(kControlBlockByteRange));
    FCryptoHeader.ControlBlockCRC = CalcCRC32(0, FCryptoHeader.ControlBlock, kControlBlockSize);
    if (!EncryptBuffer(FPassword.CryptoAlgorithm, FCryptoHeader.ControlBlock, kControlBlockSize, FPassword.Password))
      throw EQDBException(30438, "Cannot encrypt the password control block of file: '%s'", {DatabaseFileName});
  }
  WriteDBHeader();
  WriteCryptoHeader();
  WriteLockedBytes();
  InitObjectID();
  FDatabaseFile.FlushFileBuffers();
  FDatabaseFile.FlushFolder();
  StartFreeSpaceManagement();
}

void TQDBDiskPageManager::OpenDatabase(const std::string& DatabaseFileName, const TQDBPassword& Password,
                                       bool& ReadOnly, bool& RepairNeeded, bool Exclusive, bool& MultiUser) {
  if (FDatabaseFile.IsOpened())
    throw EQDBException(10462, "Error - database file %s is in use.", {FDatabaseFile.FileName()});
  FPassword = Password;
  FDamaged = false;
  FSharedReader = false;
  FRolledBackSessions.clear();
  if (!ReadOnly) ReadOnly = IsFileReadOnly(DatabaseFileName, MultiUser);
  if (!ReadOnly && Exclusive) MultiUser = false;
  SetMultiUser(MultiUser);
  FExclusive = Exclusive;
  // A shared reader writes nothing, but takes lock bytes, which need write access.
  FDatabaseFile.OpenFile(DatabaseFileName, ReadOnly && !FSharedReader ? amReadOnly : amReadWrite,
                         !ReadOnly && Exclusive ? smExclusive : smShareDenyNone);

  // The header lock of a header at 0 guards the search: the lock bytes of a database
  // inside a larger file are known only once its header is read.
  ResetOffsets(0);
  {
    TQDBDBHeaderLock lock(*this, 20230);
    std::int64_t offset = 0;
    FOffsetToDBHeader = FDatabaseFile.FindSignature(offset) ? offset : 0;
    ReadDBHeader();
    RepairNeeded = IsRepairNeeded(FDBHeader);
  }
  if (std::memcmp(FDBHeader.Signature, kDBSignature, kSignatureSize) != 0)
    throw EQDBException(10470, "Invalid file format. Found signature: '%s', expected: '%s'",
                        {SignatureText(FDBHeader.Signature), std::string(kDBSignature)});
  CheckHeaderRecords();
  SetPageSizes(FDBHeader.PageSize, kDiskPageHeaderSize);

  FOffsetToCryptoHeader = FOffsetToDBHeader + FDBHeader.HeaderSize;
  FOffsetToLockedBytes = FOffsetToCryptoHeader + kCryptoHeaderSize;
  ReadCryptoHeader();
  if (Encrypted()) CheckPassword();
  if (FOffsetToCryptoHeader + FCryptoHeader.CryptoHeaderSize != FOffsetToLockedBytes)
    throw EQDBException(20237, "Invalid database format");
  ReadLockedBytes();
  if (FLockedBytes.LockedByteSize < kLockedBytesSize) throw EQDBException(20237, "Invalid database format");
  FOffsetToLastObjectID = FOffsetToLockedBytes + FLockedBytes.LockedByteSize;
  FOffsetToFirstPage = FOffsetToLastObjectID + kLastObjectIDSize;
  {
    // Another process may have cut the file since the header was read.
    TQDBDBHeaderLock lock(*this, 20230);
    ReadDBHeader();
    PlayBackUnfinishedCommit();
    RepairNeeded = IsRepairNeeded(FDBHeader);
    CheckFileHoldsItsPages();
  }
  StartFreeSpaceManagement();
}

// Sizes that no sound file has and that the arithmetic of pages and maps cannot take:
// a header shorter than its record, pages without a data part, extents without pages,
// counts outside the file.
void TQDBDiskPageManager::CheckHeaderRecords() const {
  const TQDBDBHeader& h = FDBHeader;
  if (h.HeaderSize < kDBHeaderSize || h.PageSize <= kDiskPageHeaderSize || h.PageCountInExtent == 0 ||
      h.TotalPageCount < 0 || h.LastUsedPageNo < -1 || h.LastUsedPageNo >= std::max(h.TotalPageCount, 0))
    throw EQDBException(20237, "Invalid database format");
}

// A file cut short, or a header whose page size is not the one the pages were written
// with, would have pages read past the end or across page boundaries. The file may be
// longer than its pages: a database inside a larger file, or a growth whose header a
// crash kept from the disk. Page 0 lies at the first page offset whatever the page
// size; the first EAM page after it lies where only the right page size puts it.
void TQDBDiskPageManager::CheckFileHoldsItsPages() {
  const std::int64_t needed = FOffsetToFirstPage + std::int64_t(FDBHeader.TotalPageCount) * PageSize();
  const std::int64_t size = FDatabaseFile.Size();
  if (size < needed && !FTakeCutFile)
    throw EQDBException(20237, "Invalid database format: the file holds %d bytes, but its %d pages of %d bytes need %d",
                        {size, FDBHeader.TotalPageCount, PageSize(), needed});
  if (FDBHeader.TotalPageCount <= kFirstEAMPageNo) return;
  std::uint8_t header[kDiskPageHeaderSize];
  if (!FDatabaseFile.ReadWholeBuffer(header, kDiskPageHeaderSize, GetPageOffset(kFirstEAMPageNo)) ||
      GetPageType(header) != ptEAM)
    throw EQDBException(20237, "Invalid database format: the page size of %d bytes does not fit the pages in the file",
                        {PageSize()});
}

void TQDBDiskPageManager::CheckPassword() {
  FPassword.CryptoAlgorithm = FCryptoHeader.CryptoAlgorithm;
  const bool decrypted =
      DecryptBuffer(FPassword.CryptoAlgorithm, FCryptoHeader.ControlBlock, kControlBlockSize, FPassword.Password);
  if (!decrypted || CalcCRC32(0, FCryptoHeader.ControlBlock, kControlBlockSize) != FCryptoHeader.ControlBlockCRC)
    throw EQDBException(30445, "Cannot open database - incorrect password");
}

// Marked read-only, or not to be opened for writing with the sharing asked for (a
// single-user opener shares with no one). Nothing is written to find out.
bool TQDBDiskPageManager::IsFileReadOnly(const std::string& FileName, bool& MultiUser) {
  bool marked = false;
  const plat::TSysResult checked = plat::IsMarkedReadOnly(FileName, marked);
  if (checked.ErrorCode() == ENOENT) return false;  // the open reports it
  if (marked) {
    MultiUser = false;
    return true;
  }
  const auto opensForWriting = [&FileName](plat::TFileShare Share) {
    plat::TFileHandle probe;
    return probe.OpenShared(FileName, plat::TFileAccess::ReadWrite, plat::TFileCreation::OpenExisting, Share).Ok();
  };
  if (opensForWriting(MultiUser ? plat::TFileShare::DenyNone : plat::TFileShare::Exclusive)) return false;
  // A single-user opener that finds another process on the file reads beside it as a
  // multi-user session: its cache is then checked against the other's commits, and
  // its session byte keeps a single-user holder out, or finds one there.
  if (!MultiUser && opensForWriting(plat::TFileShare::DenyNone)) {
    MultiUser = true;
    FSharedReader = true;
  }
  return true;
}

void TQDBDiskPageManager::StartFreeSpaceManagement() {
  FWriteBuffer = TQDBMemoryBlock(PageSize());
  FDatabaseFreeSpaceManager = std::make_unique<TQDBDatabaseFreeSpaceManager>(*this);
}

void TQDBDiskPageManager::CloseDatabase() {
  if (FDatabaseFile.IsOpened() && !MultiUser() && FDatabaseFile.AccessMode() == amReadWrite && !FDamaged &&
      FDBHeader.WriteChangesState == kWriteChangesDone && !TQDBUnplacedFile::IsUnplaced(FDatabaseFile.FileName()))
    TQDBRollbackJournal::Remove(FDatabaseFile.FileName());
  FDatabaseFreeSpaceManager.reset();
  FLockDBHeaderCount = 0;
  FPageBatchHoldsLock = false;
  FGrowthUnsynced = false;
  FDurableFileSize = 0;
  FreeAllPages();
  FTablePagesCacheManager = TQDBDiskTablePagesCacheManager();
  if (!FDatabaseFile.IsOpened()) return;
  try {
    FDatabaseFile.CloseFile();
  } catch (const EQDBException&) {
    // The file object is closed all the same.
  }
}

// ---- header records

void TQDBDiskPageManager::CheckOpened(std::int32_t Code) const {
  if (!FDatabaseFile.IsOpened()) throw EQDBException(Code, kNotOpened);
}

template <std::int64_t Size, class Record>
void TQDBDiskPageManager::ReadRecord(Record& Into, std::int64_t Offset, std::int32_t ClosedCode,
                                     std::int32_t TransferCode) {
  CheckOpened(ClosedCode);
  std::uint8_t bytes[Size] = {};
  FDatabaseFile.ReadBuffer(bytes, Size, Offset, TransferCode);
  Into.LoadFrom(bytes);
}

template <std::int64_t Size, class Record>
void TQDBDiskPageManager::WriteRecord(const Record& From, std::int64_t Offset, std::int32_t ClosedCode,
                                      std::int32_t TransferCode) {
  CheckOpened(ClosedCode);
  std::uint8_t bytes[Size];
  From.SaveTo(bytes);
  FDatabaseFile.WriteBuffer(bytes, Size, Offset, TransferCode);
}

void TQDBDiskPageManager::ReadDBHeader() { ReadRecord<kDBHeaderSize>(FDBHeader, FOffsetToDBHeader, 10459, 10464); }

void TQDBDiskPageManager::RefreshDBHeader() {
  if (!MultiUser()) return;
  const std::int32_t knownPageCount = FDBHeader.TotalPageCount;
  ReadDBHeader();
  TakeRefreshedDBHeader(knownPageCount);
}

// The pages lie right behind the header, the crypto header, the lock bytes and the
// object-ID counter: one read brings them all. A file that does not hold them whole
// has its header read alone, with that read's errors.
void TQDBDiskPageManager::RefreshDBHeaderWithFirstPages(std::int32_t PageCount, const TPageBytes& Page) {
  if (!MultiUser()) return;
  CheckOpened(10459);
  const std::int64_t pagesAt = FOffsetToFirstPage - FOffsetToDBHeader;
  FRunBytes.resize(std::size_t(pagesAt + std::int64_t(PageCount) * PageSize()));
  if (!FDatabaseFile.ReadWholeBuffer(FRunBytes.data(), std::int64_t(FRunBytes.size()), FOffsetToDBHeader))
    return RefreshDBHeader();
  const std::int32_t knownPageCount = FDBHeader.TotalPageCount;
  FDBHeader.LoadFrom(FRunBytes.data());
  for (std::int32_t pageNo = 0; pageNo < PageCount; ++pageNo)
    Page(pageNo, FRunBytes.data() + pagesAt + std::int64_t(pageNo) * PageSize());
  TakeRefreshedDBHeader(knownPageCount);
}

void TQDBDiskPageManager::TakeRefreshedDBHeader(std::int32_t KnownPageCount) {
  // Another process cut or grew the file since: a size equal to the one this process
  // synced may now be one that process set and never synced.
  if (FDBHeader.TotalPageCount != KnownPageCount) FDurableFileSize = 0;
  if (FDBHeader.WriteChangesState == kWriteChangesInProgress && !FCommitting) PlayBackUnfinishedCommit();
}
void TQDBDiskPageManager::WriteDBHeader() {
  if (FGrowthUnsynced) {
    SyncFile();
    FGrowthUnsynced = false;
  }
  WriteRecord<kDBHeaderSize>(FDBHeader, FOffsetToDBHeader, 10460, 10462);
}

void TQDBDiskPageManager::SyncGrowth(bool MapPagesWritten) {
  if (!MultiUser()) {
    FGrowthUnsynced = true;
    return;
  }
  if (!FGrowthUnsynced && !MapPagesWritten) return;
  SyncFile();
  FGrowthUnsynced = false;
  FDurableFileSize = FDatabaseFile.Size();
}

void TQDBDiskPageManager::KeepDBHeaderLockForBatch() {
  if (FPageBatchDepth == 0 || FPageBatchHoldsLock || FLockDBHeaderCount == 0) return;
  ++FLockDBHeaderCount;
  FPageBatchHoldsLock = true;
}

void TQDBDiskPageManager::EndPageBatch() noexcept {
  if (FPageBatchDepth == 0 || --FPageBatchDepth > 0 || !FPageBatchHoldsLock) return;
  FPageBatchHoldsLock = false;
  try {
    (void)UnlockDBHeader();
  } catch (...) {
    // The file was closed under the lock; closing released it.
  }
}

void TQDBDiskPageManager::ReadCryptoHeader() {
  ReadRecord<kCryptoHeaderSize>(FCryptoHeader, FOffsetToCryptoHeader, 30436, 30439);
}
void TQDBDiskPageManager::WriteCryptoHeader() {
  WriteRecord<kCryptoHeaderSize>(FCryptoHeader, FOffsetToCryptoHeader, 30437, 30438);
}

// Only the record's size is stored with meaning; its other bytes are lock bytes.
void TQDBDiskPageManager::ReadLockedBytes() {
  CheckOpened(30441);
  std::uint8_t bytes[sizeof(FLockedBytes.LockedByteSize)] = {};
  FDatabaseFile.ReadBuffer(bytes, sizeof bytes, FOffsetToLockedBytes, 30442);
  FLockedBytes = TQDBLockedBytes();
  FLockedBytes.LockedByteSize = GetLittleEndian<std::int16_t>(bytes);
}

void TQDBDiskPageManager::WriteLockedBytes() {
  WriteRecord<kLockedBytesSize>(FLockedBytes, FOffsetToLockedBytes, 30443, 30444);
}

// ---- file size

void TQDBDiskPageManager::ExtendFile(std::int32_t PageCount) {
  if (PageCount <= 0) return;
  const std::int32_t total = FDBHeader.TotalPageCount + PageCount;
  if (MultiUser())
    GrowSharedFileAhead(total);
  else
    FDatabaseFile.SetSize(GetPageOffset(total));
  FDBHeader.TotalPageCount = total;
}

// The size this process synced is trusted only while the file still has it: another
// process may have cut the file since, or grown it without a sync of its own yet.
void TQDBDiskPageManager::GrowSharedFileAhead(std::int32_t TotalPageCount) {
  const std::int64_t needed = GetPageOffset(TotalPageCount);
  const std::int64_t size = FDatabaseFile.Size();
  if (size >= needed && size == FDurableFileSize) return;
  if (size < needed) {
    const std::int64_t aheadPages = std::min<std::int64_t>(TotalPageCount, kMaxGrowthAheadBytes / PageSize());
    FDatabaseFile.SetSize(needed + aheadPages * PageSize());
  }
  FGrowthUnsynced = true;
}

void TQDBDiskPageManager::TruncateFile(std::int32_t PageCount) {
  if (PageCount <= 0 || FDBHeader.TotalPageCount - PageCount < 0) return;
  FDBHeader.TotalPageCount -= PageCount;
  // Pages given back reach the maps before a header that counts them no more.
  WriteMapChanges(FDatabaseFreeSpaceManager.get());
  WriteDBHeader();
  SyncFile();
  FDurableFileSize = 0;  // also when the cut fails part way
  FDatabaseFile.SetSize(FOffsetToFirstPage + std::int64_t(FDBHeader.TotalPageCount) * PageSize());
  if (FDatabaseFreeSpaceManager) FDatabaseFreeSpaceManager->ForgetMapPagesFrom(FDBHeader.TotalPageCount);
}

// Under the header lock and from the header on disk: another process may have
// allocated pages since this one last read it.
void TQDBDiskPageManager::TruncateDatabase() {
  TQDBDBHeaderLock lock(*this, 20213);
  RefreshDBHeader();
  TruncateFile(FDBHeader.TotalPageCount - 1 - FDBHeader.LastUsedPageNo);
}

std::int32_t TQDBDiskPageManager::GetPageCount() {
  TQDBDBHeaderLock lock(*this, 20236, TQDBDBHeaderLock::TWait::Once);
  RefreshDBHeader();
  return FDBHeader.TotalPageCount;
}

// ---- object IDs

std::int32_t TQDBDiskPageManager::GetNextObjectID() {
  CheckOpened(30399);
  if (!RetryCall(kFileLockTryCount, kFileLockDelayMS, [this] { return LockLastObjectID(); }))
    throw EQDBException(30401, "Cannot get NextObjectID. File area is Locked.");
  TByteLockScope locked(&TQDBDiskPageManager::UnlockLastObjectID, *this);
  std::uint8_t bytes[kLastObjectIDSize] = {};
  FDatabaseFile.ReadBuffer(bytes, kLastObjectIDSize, FOffsetToLastObjectID, 30400);
  // A damaged counter or one at its end would hand out -1 (no object) or overflow.
  const bool readOnly = FDatabaseFile.AccessMode() != amReadWrite;
  const std::int32_t last = GetLittleEndian<std::int32_t>(bytes);
  if (last < 0 || last > INT32_MAX - (readOnly ? kReadOnlyObjectIDSpread : 1))
    throw EQDBException(OwnErrorCode::ObjectIDsExhausted,
                        "The object ID counter holds %d: no further ID can be handed out", {last});
  const std::int32_t next = last + 1;
  if (readOnly) return next + plat::Random(kReadOnlyObjectIDSpread);
  PutLittleEndian(bytes, next);
  FDatabaseFile.WriteBuffer(bytes, kLastObjectIDSize, FOffsetToLastObjectID, 30404);
  return next;
}

void TQDBDiskPageManager::InitObjectID() {
  if (!RetryCall(kFileLockTryCount, kFileLockDelayMS, [this] { return LockLastObjectID(); })) return;
  TByteLockScope locked(&TQDBDiskPageManager::UnlockLastObjectID, *this);
  if (FDatabaseFile.AccessMode() != amReadWrite) return;
  const std::uint8_t zero[kLastObjectIDSize] = {};
  FDatabaseFile.WriteBuffer(zero, kLastObjectIDSize, FOffsetToLastObjectID, 30406);
}

// ---- pages

std::int64_t TQDBDiskPageManager::GetPageOffset(std::int32_t PageNo) const {
  if (PageNo < 0) throw EQDBException(10471, "Invalid PageNo = %d", {PageNo});
  return FOffsetToFirstPage + std::int64_t(PageNo) * PageSize();
}

bool TQDBDiskPageManager::IsMapPage(std::int32_t PageNo) const {
  return FDatabaseFreeSpaceManager && FDatabaseFreeSpaceManager->IsSystemPage(PageNo);
}

TQDBDatabaseFreeSpaceManager& TQDBDiskPageManager::FreeSpace(std::int32_t ClosedCode) {
  if (!FDatabaseFreeSpaceManager) throw EQDBException(ClosedCode, kNotOpened);
  return *FDatabaseFreeSpaceManager;
}

void TQDBDiskPageManager::ReadPageRegion(void* Buffer, std::int32_t PageNo, std::uint16_t Offset,
                                         std::uint16_t Count) {
  if (Offset + Count > PageSize())
    throw EQDBException(10476, "Error - invalid page offset = %d, page size = %d", {Offset + Count, PageSize()});
  FDatabaseFile.ReadBuffer(Buffer, Count, GetPageOffset(PageNo) + Offset, 10474);
}

void TQDBDiskPageManager::WritePageRegion(const void* Buffer, std::int32_t PageNo, std::uint16_t Offset,
                                          std::uint16_t Count) {
  if (Offset + Count > PageSize())
    throw EQDBException(10477, "Error - invalid page offset = %d, page size = %d", {Offset + Count, PageSize()});
  FDatabaseFile.WriteBuffer(Buffer, Count, GetPageOffset(PageNo) + Offset, 10475);
}

// A page the file does not hold has no state: zeros past the end are no page.
std::int32_t TQDBDiskPageManager::InternalReadPageState(std::int32_t PageNo) {
  std::uint8_t bytes[sizeof(std::int32_t)] = {};
  try {
    if (FDatabaseFile.ReadWholeBuffer(bytes, sizeof bytes, GetPageOffset(PageNo) + kPageStateOffset))
      return GetLittleEndian<std::int32_t>(bytes);
  } catch (const EQDBException&) {
    // a closed file or no page number: no state either
  }
  return kRemovedPageState;
}

void TQDBDiskPageManager::InternalWritePageState(std::int32_t PageNo, std::int32_t PageState) {
  std::uint8_t bytes[sizeof(std::int32_t)];
  PutLittleEndian(bytes, PageState);
  FDatabaseFile.WriteBuffer(bytes, sizeof bytes, GetPageOffset(PageNo) + kPageStateOffset, 20198);
}

void TQDBDiskPageManager::WriteEmptyPage(std::int32_t PageNo) {
  TQDBPage page(this);
  page.SetPageNo(PageNo);
  page.AllocPageBuffer();
  TQDBDiskPageHeader header;
  std::memcpy(header.Signature, "QDB1", kPageSignatureSize);
  header.PageType = ptEmpty;
  header.SaveFieldsTo(page.PageHeader());
  InternalWritePage(page);
}

bool TQDBDiskPageManager::IsPageEncrypted(const TQDBPage& Page) const {
  // The pages of the sessions and table-locks files are read and written directly as
  // well, by every process, so they stay plain on every road; their header says so.
  const std::uint16_t pageType = GetPageType(Page.PageHeader());
  return Encrypted() && !IsMapPage(Page.PageNo()) && pageType != ptActiveSessionList && pageType != ptTableLocks;
}

bool TQDBDiskPageManager::InternalReadPage(TQDBPage& aPage) {
  // A page that the file holds only in part, or not at all, fails like an unreadable
  // one: zeros past the end are no page.
  const std::int64_t offset = GetPageOffset(aPage.PageNo());
  if (!aPage.ReadWhole([&](std::uint8_t* Buffer) { return FDatabaseFile.ReadWholeBuffer(Buffer, PageSize(), offset); })) {
    SetPageState(aPage.PageHeader(), kRemovedPageState);
    return false;
  }
  if (IsPageEncrypted(aPage)) DecryptPageData(aPage);
  aPage.SetReloaded(true);
  return true;
}

// A run that reaches past the pages the header counts (a read ahead at the file's end)
// reads only up to them: the pages after them are left out unread.
void TQDBDiskPageManager::InternalReadPages(const std::vector<TQDBPage*>& Pages, std::vector<bool>& Read) {
  const std::int32_t counted =
      std::clamp(FDBHeader.TotalPageCount - Pages.front()->PageNo(), 0, std::int32_t(Pages.size()));
  const std::int32_t whole = counted == 0 ? 0 : ReadRun(Pages.front()->PageNo(), counted, 10474);
  for (std::size_t i = 0; i < Pages.size(); ++i) {
    TQDBPage& page = *Pages[i];
    Read[i] = std::int32_t(i) < whole;
    if (!Read[i]) continue;
    std::memcpy(page.PageBuffer(), FRunBytes.data() + i * std::size_t(PageSize()), std::size_t(PageSize()));
    try {
      if (IsPageEncrypted(page)) DecryptPageData(page);
    } catch (const EQDBException&) {
      Read[i] = false;  // the page's own read reports the failed check
      continue;
    }
    page.SetReloaded(true);
  }
}

void TQDBDiskPageManager::DecryptPageData(TQDBPage& Page) {
  const std::uint8_t* header = Page.PageHeader();
  const bool decrypted = DecryptBuffer(GetPageCipher(header), Page.PageData(), Page.PageDataSize(), FPassword.Password);
  if (!decrypted || (!IgnoreCRCErrors() && CalcCRC32(0, Page.PageData(), Page.PageDataSize()) != GetPageCRC32(header)))
    throw EQDBException(30446, "Decrypt page error. Check CRC failed. PageNo: %d", {Page.PageNo()});
}

bool TQDBDiskPageManager::WrittenAsItIs(const TQDBPage& Page) const {
  return !(IsPageEncrypted(Page) && Page.EncryptionEnabled());
}

void TQDBDiskPageManager::AdvancePageState(TQDBPage& Page) {
  std::uint8_t* header = Page.PageHeader();
  SetPageState(header, NextPageState(GetPageState(header)));
}

void TQDBDiskPageManager::InternalWritePage(TQDBPage& aPage) {
  AdvancePageState(aPage);
  const std::uint8_t* bytes = WrittenAsItIs(aPage) ? aPage.PageBuffer() : EncryptPageData(aPage);
  FDatabaseFile.WriteBuffer(bytes, PageSize(), GetPageOffset(aPage.PageNo()), 10469);
}

std::size_t TQDBDiskPageManager::InternalWritePages(const std::vector<TQDBPage*>& Order, std::size_t From) {
  std::size_t end = From + 1;
  if (WrittenAsItIs(*Order[From]))
    while (end < Order.size() && end - From < kMaxPagesPerWrite &&
           Order[end]->PageNo() == Order[end - 1]->PageNo() + 1 && WrittenAsItIs(*Order[end]))
      ++end;
  if (end - From == 1) {
    InternalWritePage(*Order[From]);
    return 1;
  }
  FWriteRun.clear();
  for (std::size_t i = From; i < end; ++i) {
    AdvancePageState(*Order[i]);
    FWriteRun.push_back({Order[i]->PageBuffer(), std::size_t(PageSize())});
  }
  FDatabaseFile.WriteBuffers(FWriteRun.data(), int(FWriteRun.size()), GetPageOffset(Order[From]->PageNo()), 10469);
  return end - From;
}

// The page in memory stays plain: its copy is encrypted.
const std::uint8_t* TQDBDiskPageManager::EncryptPageData(TQDBPage& Page) {
  std::uint8_t* header = Page.PageHeader();
  SetPageCipher(header, FPassword.CryptoAlgorithm);
  SetPageCRC32(header, CalcCRC32(0, Page.PageData(), Page.PageDataSize()));
  std::uint8_t* bytes = FWriteBuffer.Data();
  std::memcpy(bytes, Page.PageBuffer(), std::size_t(PageSize()));
  if (!EncryptBuffer(FPassword.CryptoAlgorithm, bytes + kDiskPageHeaderSize, Page.PageDataSize(), FPassword.Password))
    throw EQDBException(10469, "Cannot encrypt page. PageNo: %d", {Page.PageNo()});
  return bytes;
}

bool TQDBDiskPageManager::StreamsWrittenPages() const { return TQDBUnplacedFile::IsUnplaced(FDatabaseFile.FileName()); }

void TQDBDiskPageManager::InternalAddPage(TQDBPage& aPage) {
  // A session adds pages in runs until it commits or cancels, which give back what
  // was taken ahead.
  constexpr bool kMayTakeAhead = true;
  aPage.SetPageNo(FreeSpace(10459).GetPage(kMayTakeAhead));
  aPage.AllocPageBuffer();
}

// The page is marked removed on disk, so that another process's cached copy is read
// again, before its number goes back to free space. A release that failed after the
// page's number was already free is only completed: the page may belong to another
// process by now.
void TQDBDiskPageManager::InternalRemovePage(std::int32_t PageNo) {
  TQDBDatabaseFreeSpaceManager& freeSpace = FreeSpace(10459);
  freeSpace.CheckPageNoForSystemPages(PageNo);
  if (!freeSpace.IsReleaseUnfinished(PageNo)) InternalWritePageState(PageNo, kRemovedPageState);
  freeSpace.FreePage(PageNo);
}

void TQDBDiskPageManager::InternalRemovePages(const TQDBIntegerArray& Removed, std::int32_t& Released) {
  TQDBDatabaseFreeSpaceManager& freeSpace = FreeSpace(10459);
  const std::int32_t count = ReleaseRunLength(Removed, Released);
  const std::int32_t marked = count > 1 ? MarkRunRemoved(Removed[Released], count) : 0;
  if (marked == 0) {
    InternalRemovePage(Removed[Released]);
    ++Released;
    return;
  }
  for (const std::int32_t end = Released + marked; Released < end; ++Released) freeSpace.FreePage(Removed[Released]);
}

std::int32_t TQDBDiskPageManager::ReleaseRunLength(const TQDBIntegerArray& Removed, std::int32_t From) {
  const TQDBDatabaseFreeSpaceManager& freeSpace = FreeSpace(10459);
  const auto joins = [&](std::int32_t PageNo) { return !IsMapPage(PageNo) && !freeSpace.IsReleaseUnfinished(PageNo); };
  if (!joins(Removed[From])) return 1;
  std::int32_t end = From + 1;
  while (end < Removed.ItemCount() && std::size_t(end - From) < kMaxPagesPerWrite &&
         Removed[end] == Removed[end - 1] + 1 && joins(Removed[end]))
    ++end;
  return end - From;
}

std::int32_t TQDBDiskPageManager::ReadRun(std::int32_t FirstPageNo, std::int32_t Count, std::int32_t ErrorCode) {
  const std::int64_t size = std::int64_t(Count) * PageSize();
  FRunBytes.resize(std::size_t(size));
  return std::int32_t(FDatabaseFile.ReadAvailable(FRunBytes.data(), size, GetPageOffset(FirstPageNo), ErrorCode) /
                      PageSize());
}

std::int32_t TQDBDiskPageManager::MarkRunRemoved(std::int32_t FirstPageNo, std::int32_t Count) {
  const std::int32_t whole = ReadRun(FirstPageNo, Count, 20198);
  if (whole < 2) return 0;
  const std::int64_t start = GetPageOffset(FirstPageNo);
  FRunStateWords.clear();
  for (std::int32_t i = 0; i < whole; ++i) {
    const std::int64_t stateAt = std::int64_t(i) * PageSize() + kPageStateOffset;
    PutLittleEndian(FRunBytes.data() + stateAt, kRemovedPageState);
    FRunStateWords.emplace_back(start + stateAt, std::int64_t(sizeof(std::int32_t)));
  }
  FDatabaseFile.RewriteBuffer(FRunBytes.data(), std::int64_t(whole) * PageSize(), start, 20198, FRunStateWords);
  return whole;
}

void TQDBDiskPageManager::BeforeGetPage(std::int32_t SessionID, std::int32_t PageNo) {
  if (FDatabaseFreeSpaceManager) FDatabaseFreeSpaceManager->CheckPageNoForSystemPages(PageNo);
  if (FUndoPending) RetryUndoOfFailedCommit(SessionID);
}

void TQDBDiskPageManager::RemovePage(std::int32_t SessionID, std::int32_t PageNo) {
  if (FDatabaseFreeSpaceManager) FDatabaseFreeSpaceManager->CheckPageNoForSystemPages(PageNo);
  TQDBPageManager::RemovePage(SessionID, PageNo);
}

// ---- commit

bool TQDBDiskPageManager::IsRolledBack(std::int32_t SessionID) const {
  return std::find(FRolledBackSessions.begin(), FRolledBackSessions.end(), SessionID) != FRolledBackSessions.end();
}

void TQDBDiskPageManager::ApplyChanges(std::int32_t SessionID) {
  // The failed commit's pages are partly in the cache as written, partly gone: only
  // the session's own rollback knows what it changed.
  if (IsRolledBack(SessionID))
    throw EQDBException(OwnErrorCode::CommitAfterFailedCommit, "Cannot commit changes: the last commit of this session failed. "
                               "Cancel the changes and make them again");
  const TQDBSessionPageInfo* pending = FindSession(SessionID);
  if (pending == nullptr || (pending->DirtyPages.Count() == 0 && pending->AddedPageNumbers.ItemCount() == 0 &&
                             pending->RemovedPageNumbers.ItemCount() == 0))
    return;
  TQDBSessionPageInfo* session = CheckApplyChanges(SessionID);
  TQDBDBHeaderLock lock(*this, 20213);
  CommitBetweenMarks(*session);
}

// The session's changes go whatever becomes of the pages taken ahead: callers count on
// a cancel, also one that fails, to leave a later commit nothing of them. Pages that
// could not be given back stay kept for the next give-back.
void TQDBDiskPageManager::CancelChanges(std::int32_t SessionID) {
  std::erase(FRolledBackSessions, SessionID);
  const TQDBPageBatch batch(*this);
  try {
    ReleaseReservedPages();
  } catch (const EQDBException&) {
    // The session's own releases meet the same file, and report what they cannot do.
  }
  TQDBPageManager::CancelChanges(SessionID);
}

// Before the session's own releases, which may then cut the file's free tail as they
// would have without the pages taken ahead.
void TQDBDiskPageManager::ReleaseReservedPages() {
  if (FDatabaseFreeSpaceManager) FDatabaseFreeSpaceManager->ReleaseReservedPages();
}

// A file that already carries mark 1 keeps it: a commit of another process may have
// died there without a journal to undo it, and a consistent mark would hide it. The
// State written with mark 2 is counted from the one the commit started at, so that
// no failed attempt counts twice.
void TQDBDiskPageManager::CommitBetweenMarks(TQDBSessionPageInfo& Session) {
  RefreshDBHeader();
  if (FDBHeader.WriteChangesState != kWriteChangesDone) FDamaged = true;
  const bool damagedBefore = FDamaged;
  const bool journaled = !TQDBUnplacedFile::IsUnplaced(FDatabaseFile.FileName());
  FCommitting = true;
  const plat::TScopeExit endCommit([this] {
    FCommitting = false;
    FDatabaseFile.SetWriteGuard(nullptr);
    FJournal.End();
  });
  // A failure until the journal is synced has changed nothing in the file.
  if (journaled) JournalKnownOriginals(Session);
  const std::int32_t startState = FDBHeader.State;
  try {
    if (journaled) FDatabaseFile.SetWriteGuard(&FJournal);
    FDBHeader.WriteChangesState = kWriteChangesInProgress;
    WriteDBHeader();
    SyncFile();
    // Under the journal, so that a header that reached the disk counting them no more
    // never stands beside maps that still mark them used.
    ReleaseReservedPages();
    // The pages taken since the last commit reach the maps before the session's pages
    // do, and the pages it gives back after them, so that a file cut off in between
    // hands out no page twice while it is repaired; mark 1, synced first, counts them.
    WriteMapChanges(FDatabaseFreeSpaceManager.get());
    WriteSessionChanges(Session);
    CompleteCommit(Session);
    WriteMapChanges(FDatabaseFreeSpaceManager.get());
    SyncFile();
    FDBHeader.State = std::int32_t(std::uint32_t(startState) + 1);
    FDBHeader.WriteChangesState = FDamaged ? kWriteChangesInProgress : kWriteChangesDone;
    WriteDBHeader();
    SyncFile();
  } catch (const std::exception& Failure) {
    if (!journaled) {
      LeaveMarkAfterFailure();
      throw;
    }
    RollBackFailedCommit(Session, damagedBefore, std::current_exception(), Failure.what());
  }
}

// What the completion changes reaches the file only after the session's pages are
// synced, so that a commit cut off in between leaves them as they were.
void TQDBDiskPageManager::CompleteCommit(TQDBSessionPageInfo& Session) {
  if (!FCommitCompletion) return;
  FCommitCompletion(Session.SessionID);
  if (Session.DirtyPages.Count() == 0 && Session.RemovedPageNumbers.ItemCount() == 0) return;
  SyncFile();
  WriteSessionChanges(Session);
}

void TQDBDiskPageManager::JournalKnownOriginals(TQDBSessionPageInfo& Session) {
  FJournal.Begin(FDBHeader.State, FOffsetToDBHeader);
  // The tail of a shared file grown ahead of its pages holds no data either.
  const std::int64_t pagesEnd = GetPageOffset(FDBHeader.TotalPageCount);
  if (FJournal.Content().FileSize > pagesEnd) FJournal.Skip(pagesEnd, FJournal.Content().FileSize - pagesEnd);
  // Pages taken since the last commit held no data; they come mostly in runs of
  // neighbours, skipped a run at a time.
  const TQDBIntegerArray& added = Session.AddedPageNumbers;
  for (std::int32_t i = 0, runEnd = 0; i < added.ItemCount(); i = runEnd) {
    for (runEnd = i + 1; runEnd < added.ItemCount() && added[runEnd] == added[runEnd - 1] + 1;) ++runEnd;
    FJournal.Skip(GetPageOffset(added[i]), std::int64_t(PageSize()) * (runEnd - i));
  }
  FJournal.Keep(FOffsetToDBHeader, kDBHeaderSize);
  JournalChangedPages(Session);
  // Of a page the commit gives back, only the state word is written (the removed mark);
  // a write of more of it would have its original kept when it comes. One map page
  // covers many pages: each is kept once.
  std::vector<std::int32_t> mapPages;
  JournalReleasedPages(Session.RemovedPageNumbers, mapPages);
  for (std::int32_t i = 0; i < added.ItemCount(); ++i) JournalMapPagesOf(added[i], mapPages);
  for (const std::int32_t reserved : FreeSpace(10459).ReservedPages()) JournalMapPagesOf(reserved, mapPages);
  FJournal.Sync();
}

// The dirty pages are sorted by number: neighbours (a BLOB value rewritten in its own
// pages) have their originals read a run at a time, at most kMaxPagesPerWrite. Pages
// taken since the last commit hold nothing to keep and are not read.
void TQDBDiskPageManager::JournalChangedPages(TQDBSessionPageInfo& Session) {
  const TQDBSortedPageList& dirty = Session.DirtyPages;
  std::vector<std::int32_t> added(Session.AddedPageNumbers.ItemCount());
  for (std::size_t i = 0; i < added.size(); ++i) added[i] = Session.AddedPageNumbers[std::int32_t(i)];
  std::sort(added.begin(), added.end());
  const auto isAdded = [&](std::int32_t Index) {
    return std::binary_search(added.begin(), added.end(), dirty.Items(Index)->PageNo());
  };
  std::vector<TQDBPage*> unchanged;
  for (std::int32_t i = 0, runEnd = 0; i < dirty.Count(); i = runEnd) {
    runEnd = i + 1;
    if (isAdded(i)) continue;
    const std::int32_t first = dirty.Items(i)->PageNo();
    while (runEnd < dirty.Count() && std::size_t(runEnd - i) < kMaxPagesPerWrite &&
           dirty.Items(runEnd)->PageNo() == first + (runEnd - i) && !isAdded(runEnd))
      ++runEnd;
    JournalChangedRun(dirty, i, runEnd, unchanged);
  }
  ShareUnchangedPages(Session, unchanged);
}

// The run's stored bytes are read once: a page that holds them already needs neither
// an original nor a write (a value written again as it was, its state word kept) and
// goes into Unchanged; the originals of the pages between such pages are kept together.
void TQDBDiskPageManager::JournalChangedRun(const TQDBSortedPageList& Dirty, std::int32_t From, std::int32_t End,
                                            std::vector<TQDBPage*>& Unchanged) {
  const std::int32_t first = Dirty.Items(From)->PageNo();
  const std::int32_t whole = ReadRun(first, End - From, 10468);
  const auto storedBytes = [&](std::int32_t Index) { return FRunBytes.data() + std::size_t(Index - From) * PageSize(); };
  const auto keepFrom = [&](std::int32_t Start, std::int32_t Stop) {
    if (Start < Stop)
      FJournal.Keep(GetPageOffset(first + (Start - From)), std::int64_t(PageSize()) * (Stop - Start),
                    [&] { return storedBytes(Start); });
  };
  std::int32_t changedFrom = From;
  for (std::int32_t i = From; i < From + whole; ++i) {
    TQDBPage& page = *Dirty.Items(i);
    if (!HoldsStoredBytes(page, storedBytes(i))) continue;
    keepFrom(changedFrom, i);
    changedFrom = i + 1;
    Unchanged.push_back(&page);
  }
  keepFrom(changedFrom, From + whole);
  // Of the pages the file does not hold whole, the journal reads what it holds.
  if (From + whole < End)
    FJournal.Keep(GetPageOffset(first + whole), std::int64_t(PageSize()) * (End - From - whole));
}

bool TQDBDiskPageManager::HoldsStoredBytes(const TQDBPage& Page, const std::uint8_t* Stored) const {
  return WrittenAsItIs(Page) && GetPageState(Stored) != kRemovedPageState &&
         std::memcmp(Page.PageBuffer(), Stored, std::size_t(PageSize())) == 0;
}

// A run's pages are read only when one of its state words needs its original (pages
// taken since the last commit need none).
void TQDBDiskPageManager::JournalReleasedPages(const TQDBIntegerArray& Removed, std::vector<std::int32_t>& MapPages) {
  for (std::int32_t from = 0, end = 0; from < Removed.ItemCount(); from = end) {
    end = from + ReleaseRunLength(Removed, from);
    const std::int64_t start = GetPageOffset(Removed[from]);
    bool read = false;
    const auto runBytes = [&]() -> const std::uint8_t* {
      if (!read) ReadRun(Removed[from], end - from, 10468);
      read = true;
      return FRunBytes.data();
    };
    for (std::int32_t i = from; i < end; ++i) {
      const std::int64_t stateAt = GetPageOffset(Removed[i]) + kPageStateOffset;
      if (end - from == 1) {
        FJournal.Keep(stateAt, sizeof(std::int32_t));
      } else {
        FJournal.Keep(stateAt, sizeof(std::int32_t), [&] { return runBytes() + (stateAt - start); });
      }
      JournalMapPagesOf(Removed[i], MapPages);
    }
  }
}

void TQDBDiskPageManager::JournalMapPagesOf(std::int32_t PageNo, std::vector<std::int32_t>& Kept) {
  const TQDBFreeSpaceLayout& layout = FreeSpace(10459).Layout();
  for (const std::int32_t mapPage :
       {layout.PFSPageNo(layout.PFSIndexOf(PageNo)), layout.EAMPageNo(layout.EAMIndexOf(PageNo))}) {
    if (std::find(Kept.begin(), Kept.end(), mapPage) != Kept.end()) continue;
    Kept.push_back(mapPage);
    FJournal.Keep(GetPageOffset(mapPage), PageSize());
  }
}

// Still under the commit's header lock, so no other process has seen the file since.
void TQDBDiskPageManager::RollBackFailedCommit(TQDBSessionPageInfo& Session, bool DamagedBefore,
                                               const std::exception_ptr& Failure, const std::string& FailureText) {
  FDatabaseFile.SetWriteGuard(nullptr);
  FRolledBackSessions.push_back(Session.SessionID);
  bool undone = false;
  if (CanPlayBackHere(Session.SessionID)) {
    try {
      TQDBRollbackJournal::PlayBack(FDatabaseFile, FJournal.Content());
      // The maps are read again from the file: the pages the session took are free there.
      Session.AddedPageNumbers.SetSize(0);
      ReloadAfterPlayBack();
      undone = true;
    } catch (const std::exception&) {
      // The outcome stays unknown; the commit's own failure is reported with it.
    }
  }
  if (undone) {
    FDamaged = DamagedBefore;
    std::rethrow_exception(Failure);
  }
  LeaveMarkAfterFailure();
  FUndoPending = true;
  FDamagedBeforeUndo = DamagedBefore;
  // The system's cause of the failure (a full disk) goes on with it.
  int systemError = 0;
  try {
    std::rethrow_exception(Failure);
  } catch (const EQDBSystemError& Cause) {
    systemError = Cause.SystemError;
  } catch (...) {
  }
  throw EQDBSystemError(systemError, OwnErrorCode::CommitOutcomeUnknown,
                        "The commit to database file '%s' failed and could not be undone; whether it reached the "
                        "file is unknown until the file is opened again: %s",
                        {FDatabaseFile.FileName(), FailureText});
}

// A failed sync may have dropped mark 1: it is written once more, so that the next
// opener meets the journal, or asks for the repair.
void TQDBDiskPageManager::LeaveMarkAfterFailure() {
  FDamaged = true;
  FDBHeader.WriteChangesState = kWriteChangesInProgress;
  try {
    const std::uint8_t mark = kWriteChangesInProgress;
    FDatabaseFile.WriteBuffer(&mark, sizeof mark, FOffsetToDBHeader + kWriteChangesStateOffset, 10462);
    FDatabaseFile.FlushFileBuffers();
  } catch (const EQDBException&) {
    // The commit's failure is the one to report; the mark is in the file's cache.
  }
}

bool TQDBDiskPageManager::CanPlayBackHere(std::int32_t SessionID) const {
  if (!MultiUser() && HasOtherSessionsAddedPages(SessionID)) return false;
  return !AnySharedPageInUse();
}

// The free-space manager is restarted, not replaced: a play-back met while it reads
// the header runs inside one of its operations.
void TQDBDiskPageManager::ReloadAfterPlayBack() {
  FDurableFileSize = 0;  // the play-back put the file back at its old size
  ReadDBHeader();
  if (FDatabaseFreeSpaceManager) FDatabaseFreeSpaceManager->Restart();
  DropUnusedSharedPages();
}

void TQDBDiskPageManager::PlayBackUnfinishedCommit() {
  const std::string& fileName = FDatabaseFile.FileName();
  if (TQDBUnplacedFile::IsUnplaced(fileName)) return;
  TQDBRollbackJournal::TContent journal;
  if (!TQDBRollbackJournal::Read(fileName, journal)) return;
  TQDBDBHeader stored;
  ReadRecord<kDBHeaderSize>(stored, FOffsetToDBHeader, 10459, 10464);
  const bool writable = FDatabaseFile.AccessMode() == amReadWrite;
  if (stored.WriteChangesState != kWriteChangesInProgress || journal.State != stored.State ||
      journal.HeaderOffset != FOffsetToDBHeader) {
    if (writable) TQDBRollbackJournal::Remove(fileName);
    return;
  }
  if (!writable)
    throw EQDBException(OwnErrorCode::HotJournalNotWritable,
                        "Database file '%s' holds a commit that was cut off; only a program that may write "
                        "the file can undo it",
                        {fileName});
  TQDBRollbackJournal::PlayBack(FDatabaseFile, journal);
  TQDBRollbackJournal::Remove(fileName);
  ReloadAfterPlayBack();
}

void TQDBDiskPageManager::RetryUndoOfFailedCommit(std::int32_t SessionID) {
  if (FCommitting || !CanPlayBackHere(SessionID)) return;
  const TQDBSessionPageInfo* session = FindSession(SessionID);
  if (session != nullptr && (session->DirtyPages.Count() > 0 || session->AddedPageNumbers.ItemCount() > 0)) return;
  if (!LockDBHeader()) return;
  TByteLockScope locked(&TQDBDiskPageManager::UnlockDBHeader, *this);
  // Cleared first: the play-back reloads the free-space maps through page reads, which
  // must not start another attempt.
  FUndoPending = false;
  try {
    // Played back here, or already by another process, which removed the journal.
    PlayBackUnfinishedCommit();
  } catch (const EQDBException&) {
    FUndoPending = true;  // the disk refuses still; the next read tries again
    return;
  }
  FDamaged = FDamagedBeforeUndo;
}

void TQDBDiskPageManager::PlayBackDeadCommit() {
  if (!MultiUser() || FCommitting || !FDatabaseFile.IsOpened()) return;
  std::uint8_t mark = 0;
  if (!FDatabaseFile.ReadWholeBuffer(&mark, 1, FOffsetToDBHeader + kWriteChangesStateOffset) ||
      mark != kWriteChangesInProgress)
    return;
  // Held by a commit that runs now: the mark is its own.
  if (!LockDBHeader()) return;
  TByteLockScope locked(&TQDBDiskPageManager::UnlockDBHeader, *this);
  RefreshDBHeader();
}

// What a failed sync may have dropped, the commit's play-back writes again; the mark
// in memory makes a commit without a journal leave the file marked.
void TQDBDiskPageManager::SyncFile() {
  try {
    FDatabaseFile.FlushFileBuffers();
  } catch (const EQDBException&) {
    FDamaged = true;
    FDBHeader.WriteChangesState = kWriteChangesInProgress;
    throw;
  }
}

// ---- cache validity between processes

bool TQDBDiskPageManager::IsPageValidForSession(std::int32_t SessionID, TQDBPage& Page) {
  if (!MultiUser()) return true;
  std::int32_t tableID = 0;
  std::int32_t workState = 0;
  std::uint64_t workGeneration = 0;
  std::int32_t pageState = 0;
  std::uint64_t pageGeneration = 0;
  return FTablePagesCacheManager.GetWorkTableState(SessionID, tableID, workState, &workGeneration) &&
         Page.GetTableState(SessionID, tableID, pageState, &pageGeneration) && pageState == workState &&
         pageGeneration == workGeneration;
}

void TQDBDiskPageManager::StorePageTableState(std::int32_t SessionID, TQDBPage& Page) {
  if (!MultiUser()) return;
  std::int32_t tableID = 0;
  std::int32_t workState = 0;
  std::uint64_t workGeneration = 0;
  if (FTablePagesCacheManager.GetWorkTableState(SessionID, tableID, workState, &workGeneration))
    Page.SetTableState(SessionID, tableID, workState, workGeneration);
}

// ---- byte locks

bool TQDBDiskPageManager::LockFreeSpaceManager() { return FDatabaseFile.LockByte(FOffsetToLockedBytes + kFSMByteOffset, 1); }
bool TQDBDiskPageManager::UnlockFreeSpaceManager() {
  return FDatabaseFile.UnlockByte(FOffsetToLockedBytes + kFSMByteOffset, 1);
}
bool TQDBDiskPageManager::LockTables() { return FDatabaseFile.LockByte(FOffsetToLockedBytes + kTablesByteOffset, 1); }
bool TQDBDiskPageManager::UnlockTables() {
  return FDatabaseFile.UnlockByte(FOffsetToLockedBytes + kTablesByteOffset, 1);
}

bool TQDBDiskPageManager::LockDBHeader() {
  if (FLockDBHeaderCount == 0 && !FDatabaseFile.LockByte(FOffsetToLockedBytes + kDBHeaderByteOffset, 1)) return false;
  ++FLockDBHeaderCount;
  return true;
}

bool TQDBDiskPageManager::UnlockDBHeader() {
  if (FLockDBHeaderCount == 0) return false;
  if (--FLockDBHeaderCount > 0) return true;
  if (MultiUser() && FDatabaseFreeSpaceManager) FDatabaseFreeSpaceManager->DropMapPages();
  return FDatabaseFile.UnlockByte(FOffsetToLockedBytes + kDBHeaderByteOffset, 1);
}

bool TQDBDiskPageManager::LockLastObjectID() { return FDatabaseFile.LockByte(FOffsetToLastObjectID, 1); }
bool TQDBDiskPageManager::UnlockLastObjectID() { return FDatabaseFile.UnlockByte(FOffsetToLastObjectID, 1); }

bool TQDBDiskPageManager::LockPageByte(std::int32_t PageNo, std::uint16_t Offset) {
  return LockPageRegion(PageNo, Offset, 1);
}
bool TQDBDiskPageManager::UnlockPageByte(std::int32_t PageNo, std::uint16_t Offset) {
  return UnlockPageRegion(PageNo, Offset, 1);
}
bool TQDBDiskPageManager::LockPageRegion(std::int32_t PageNo, std::uint16_t Offset, std::uint16_t Count) {
  return FDatabaseFile.LockByte(GetPageOffset(PageNo) + Offset, Count);
}
bool TQDBDiskPageManager::UnlockPageRegion(std::int32_t PageNo, std::uint16_t Offset, std::uint16_t Count) {
  return FDatabaseFile.UnlockByte(GetPageOffset(PageNo) + Offset, Count);
}
bool TQDBDiskPageManager::IsPageByteLocked(std::int32_t PageNo, std::uint16_t Offset) {
  return FDatabaseFile.IsByteLocked(GetPageOffset(PageNo) + Offset);
}
bool TQDBDiskPageManager::IsPageRegionLocked(std::int32_t PageNo, std::uint16_t Offset, std::uint16_t Count) {
  return FDatabaseFile.IsRegionLocked(GetPageOffset(PageNo) + Offset, Count);
}

}  // namespace qdb
