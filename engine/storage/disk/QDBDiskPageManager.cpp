#include "engine/storage/disk/QDBDiskPageManager.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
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
// The most a shared file grows ahead of its pages at once.
constexpr std::int64_t kMaxGrowthAheadBytes = 16 << 20;

// The State a page is written with: one past the state it has, wrapping to 0 before
// the states that mark removed or unreadable pages.
std::int32_t NextPageState(std::int32_t State) {
  return State < 0 || State >= kPageStateWrap - 1 ? 0 : State + 1;
}

// The CRC of the crypto header as the file stores it.
std::uint32_t StoredCRC(const TQDBCryptoHeader& Header) {
  std::uint8_t bytes[kCryptoHeaderSize];
  Header.SaveTo(bytes);
  return CalcCRC32(0, bytes, kCryptoHeaderSize);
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
  FCommit.Reset();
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
  FStoredCryptoHeaderCRC = StoredCRC(FCryptoHeader);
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
  FCommit.Reset();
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
  FStoredCryptoHeaderCRC = StoredCRC(FCryptoHeader);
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
    (void)FCommit.PlayBackUnfinishedCommit();
    RepairNeeded = IsRepairNeeded(FDBHeader);
    // The repair would rewrite the file.
    if (RepairNeeded && ReadOnly)
      throw EQDBException(OwnErrorCode::RepairNotWritable,
                          "Database file '%s' needs a repair, which only a program that may write the file can make",
                          {DatabaseFileName});
    CheckFileHoldsItsPages();
  }
  StartFreeSpaceManagement();
}

// Sizes that no sound file has and that the arithmetic of pages and maps cannot take:
// a header shorter than its record, pages without a data part, extents without pages,
// counts outside the file.
void TQDBDiskPageManager::CheckHeaderRecords() const {
  if (!HeaderRecordsSound(FDBHeader)) throw EQDBException(20237, "Invalid database format");
}

// A file cut short, or a header whose page size is not the one the pages were written
// with, would have pages read past the end or across page boundaries. The file may be
// longer than its pages: a database inside a larger file, or a growth whose header a
// crash kept from the disk. Page 0 lies at the first page offset whatever the page
// size; the first EAM page after it lies where only the right page size puts it.
// For a repair, page 1 may be the damaged page: the directory's start, page 2, then
// shows the page size as well.
void TQDBDiskPageManager::CheckFileHoldsItsPages() {
  const std::int64_t needed = FOffsetToFirstPage + std::int64_t(FDBHeader.TotalPageCount) * PageSize();
  const std::int64_t size = FDatabaseFile.Size();
  if (size < needed && !FTakeCutFile)
    throw EQDBException(20237, "Invalid database format: the file holds %d bytes, but its %d pages of %d bytes need %d",
                        {size, FDBHeader.TotalPageCount, PageSize(), needed});
  if (size < needed && FDatabaseFile.AccessMode() == amReadWrite) CountOnlyHeldPages(size);
  if (FDBHeader.TotalPageCount <= kFirstEAMPageNo) return;
  if (StoredPageTypeIs(kFirstEAMPageNo, ptEAM) ||
      (FTakeCutFile && StoredPageTypeIs(kSystemDirectoryPageNo, ptFileSystemDirectory)))
    return;
  throw EQDBException(20237, "Invalid database format: the page size of %d bytes does not fit the pages in the file",
                      {PageSize()});
}

bool TQDBDiskPageManager::StoredPageTypeIs(std::int32_t PageNo, std::uint16_t PageType) {
  std::uint8_t header[kDiskPageHeaderSize];
  return PageNo < FDBHeader.TotalPageCount &&
         FDatabaseFile.ReadWholeBuffer(header, kDiskPageHeaderSize, GetPageOffset(PageNo)) &&
         GetPageType(header) == PageType;
}

// A file that lost its end is repaired from the pages it still holds: the header
// counts only those, so that no search of the maps and no growth asks for a map page
// past the cut. The count never ends with a map page, as a growth never leaves one
// last; the maps of the pages held lie before them, in the file. A page held only in
// part goes too, so that a growth of the file finds zeros there, never the half of a
// page. Pages past the cut that the maps still mark used are passed over by the
// growth, lost to free space.
void TQDBDiskPageManager::CountOnlyHeldPages(std::int64_t FileSize) {
  const TQDBFreeSpaceLayout layout(PageDataSize(), FDBHeader.PageCountInExtent);
  std::int32_t held = std::int32_t(std::max<std::int64_t>(FileSize - FOffsetToFirstPage, 0) / PageSize());
  while (held > 0 && layout.IsSystemPage(held - 1)) --held;
  FDatabaseFile.SetSize(FOffsetToFirstPage + std::int64_t(held) * PageSize());
  FDBHeader.TotalPageCount = held;
  FDBHeader.LastUsedPageNo = std::min(FDBHeader.LastUsedPageNo, held - 1);
  WriteDBHeader();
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
  if (FDBHeader.WriteChangesState == kWriteChangesInProgress && !FCommit.Committing())
    (void)FCommit.PlayBackUnfinishedCommit();
}
void TQDBDiskPageManager::WriteDBHeader() {
  if (FGrowthUnsynced) {
    SyncFile();
    FGrowthUnsynced = false;
  }
  WriteRecord<kDBHeaderSize>(FDBHeader, FOffsetToDBHeader, 10460, 10462);
}

void TQDBDiskPageManager::WriteMapChanges() {
  if (FDatabaseFreeSpaceManager) FDatabaseFreeSpaceManager->WriteChangedMapPages();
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
  WriteMapChanges();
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

void TQDBDiskPageManager::ReadPagesDirect(void* Buffer, std::int32_t FirstPageNo, std::int32_t Count) {
  FDatabaseFile.ReadBuffer(Buffer, std::int64_t(Count) * PageSize(), GetPageOffset(FirstPageNo), 10474);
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
  const bool read = aPage.ReadWhole([&](std::uint8_t* Buffer) {
    return FCommit.ShowLastReturnedCommit(offset, Buffer, PageSize(),
                                          FDatabaseFile.ReadWholeBuffer(Buffer, PageSize(), offset));
  });
  if (!read) {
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
  (void)FCommit.ShowLastReturnedCommit(GetPageOffset(Pages.front()->PageNo()), FRunBytes.data(),
                                       std::int64_t(whole) * PageSize(), true);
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
  FCommit.RetryUndoIfPending(SessionID);
}

void TQDBDiskPageManager::RemovePage(std::int32_t SessionID, std::int32_t PageNo) {
  if (FDatabaseFreeSpaceManager) FDatabaseFreeSpaceManager->CheckPageNoForSystemPages(PageNo);
  TQDBPageManager::RemovePage(SessionID, PageNo);
}

// ---- commit

void TQDBDiskPageManager::ApplyChanges(std::int32_t SessionID) { FCommit.Commit(SessionID); }

// The session's changes go whatever becomes of the pages taken ahead: callers count on
// a cancel, also one that fails, to leave a later commit nothing of them. Pages that
// could not be given back stay kept for the next give-back.
void TQDBDiskPageManager::CancelChanges(std::int32_t SessionID) {
  FCommit.Cancel(SessionID);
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

// The free-space manager is restarted, not replaced: a play-back met while it reads
// the header runs inside one of its operations.
void TQDBDiskPageManager::ReloadAfterPlayBack() {
  FDurableFileSize = 0;  // the play-back put the file back at its old size
  ReadDBHeader();
  if (FDatabaseFreeSpaceManager) FDatabaseFreeSpaceManager->Restart();
  DropUnusedSharedPages();
}

void TQDBDiskPageManager::PlayBackDeadCommit() {
  if (!MultiUser() || FCommit.Committing() || !FDatabaseFile.IsOpened()) return;
  std::uint8_t mark = 0;
  if (!FDatabaseFile.ReadWholeBuffer(&mark, 1, FOffsetToDBHeader + kWriteChangesStateOffset) ||
      mark != kWriteChangesInProgress)
    return;
  // The holder of the header lock either commits now (the mark is its own, and the
  // tables it changes are locked against this process's reads) or meets the dead
  // commit's mark and plays it back, perhaps not yet or only in part: nothing of the
  // file is read before the lock is had, so that no page of the dead commit reaches
  // this process's cache, or a change that its next commit would write back over the
  // play-back.
  TQDBDBHeaderLock lock(*this, 20213);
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
