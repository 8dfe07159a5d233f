/*
 * Turns a session number and a lock kind into a byte position in one shared file, and takes, frees
 * or tests that byte. The bytes lie in rows, one row per kind with one byte per session, followed
 * by the record slots, so each position depends on FMaxSessionCount, which CreateFile or OpenFile
 * must set first. Byte operations get the file through SessionHandle, which checks the session
 * number before a position is computed. The tests only look and reserve nothing: a caller who
 * tests and then takes must hold LockFile around both.
 */
#include "engine/storage/system/QDBTableLocksFile.h"

#include <cstdint>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/file/QDBPageType.h"
#include "engine/storage/system/QDBLockType.h"

namespace qdb {

TQDBTableLocksFile::TQDBTableLocksFile(TQDBDiskPageManager& PageManager) : LPageManager(PageManager) {}

TQDBTableLocksFile::~TQDBTableLocksFile() = default;

std::int32_t TQDBTableLocksFile::StartPageNo() const {
  if (!FHandle) throw EQDBException(10483, "Nil pointer occured");
  return FHandle->StartPageNo();
}

TQDBInternalDBDirectAccessFile& TQDBTableLocksFile::Handle(const char* OperationName) const {
  if (!FHandle)
    throw EQDBException(20156, "Cannot perform this operation (%s) on closed internal file", {OperationName});
  return *FHandle;
}

std::int32_t TQDBTableLocksFile::CreateFile(std::int32_t aMaxSessionCount) {
  // The new file replaces FHandle only after it was created, so a failure leaves the object as it
  // was.
  auto file = std::make_unique<TQDBInternalDBDirectAccessFile>(LPageManager, ptTableLocks);
  file->CreateFile(kTableLocksBytesPerSession * aMaxSessionCount);
  FHandle = std::move(file);
  FMaxSessionCount = aMaxSessionCount;
  return FHandle->StartPageNo();
}

void TQDBTableLocksFile::DeleteFile() {
  // CloseFile follows only when the deletion raised nothing; otherwise the file stays open here.
  Handle("DeleteFile").DeleteFile(-1);
  CloseFile();
}

void TQDBTableLocksFile::OpenFile(std::int32_t aStartPageNo) {
  auto file = std::make_unique<TQDBInternalDBDirectAccessFile>(LPageManager, ptTableLocks);
  file->OpenFile(aStartPageNo);
  // The session count is not stored but follows from the size: 1200 bytes mean 100 sessions.
  // Processes sharing the file must get the same count, or they would lock different bytes for the
  // same session.
  FMaxSessionCount = file->GetSize() / kTableLocksBytesPerSession;
  FHandle = std::move(file);
}

void TQDBTableLocksFile::CloseFile() {
  FHandle.reset();
  FMaxSessionCount = 0;
}

bool TQDBTableLocksFile::LockFile() { return Handle("LockFile").LockFile(); }

bool TQDBTableLocksFile::UnlockFile() { return Handle("UnlockFile").UnlockFile(); }

// ---- lock bytes

namespace {

constexpr std::int32_t kRecordIDSize = 6;  // page number Int32, item number Word

}  // namespace

TQDBInternalDBDirectAccessFile& TQDBTableLocksFile::SessionHandle(std::int32_t ErrorCode,
                                                                  std::int32_t SessionID) const {
  if (!FHandle) throw EQDBException(ErrorCode, "Nil pointer occured");
  // With 10 sessions, number 10 in the row of kind 0 would give byte 10, which belongs to session
  // 0 in the row of kind 1.
  if (SessionID < 0 || SessionID >= FMaxSessionCount)
    throw EQDBException(20200,
                        "Cannot set table lock. Try to repair database or to increase number of allowed connections");
  return *FHandle;
}

std::int32_t TQDBTableLocksFile::GetTableLockByteNo(std::int32_t SessionID, TQDBLockType LockType) const {
  // With 10 sessions, session 3 has byte 23 for the kind of value 2. Keeping a kind's bytes side
  // by side lets one region test cover all its sessions.
  return std::int32_t(LockType) * FMaxSessionCount + SessionID;
}

std::int32_t TQDBTableLocksFile::GetRecordLockByteNo(std::int32_t SessionID) const {
  // The ltU table lock and the record lock of a session are the same byte, so freeing one frees
  // the other.
  return GetTableLockByteNo(SessionID, ltU);
}

std::int32_t TQDBTableLocksFile::GetRecordIDPosition(std::int32_t SessionID) const {
  // The slots follow the six rows: with 10 sessions, session 3 has its slot at 60 + 18 = 78, and
  // the last slot ends at 120, the size of the file.
  return 6 * FMaxSessionCount + kRecordIDSize * SessionID;
}

bool TQDBTableLocksFile::IsRowLockedByOtherSession(TQDBInternalDBDirectAccessFile& File, std::int32_t RowStart,
                                                   std::int32_t SessionID) {
  // The row is tested in two parts around the session's own byte: for session 3 of 10, bytes 0 to
  // 2 and 4 to 9 of the row. The first part is empty for session 0, the second for the last
  // session.
  return File.IsRegionLocked(RowStart, SessionID) ||
         File.IsRegionLocked(RowStart + SessionID + 1, FMaxSessionCount - SessionID - 1);
}

bool TQDBTableLocksFile::LockTable(std::int32_t SessionID, TQDBLockType LockType) {
  TQDBInternalDBDirectAccessFile& file = SessionHandle(10489, SessionID);
  // The handle is fetched first, so a closed file or a bad session number raises even for ltX.
  return LockType != ltX && file.LockByte(GetTableLockByteNo(SessionID, LockType));
}

bool TQDBTableLocksFile::UnlockTable(std::int32_t SessionID, TQDBLockType LockType) {
  TQDBInternalDBDirectAccessFile& file = SessionHandle(10494, SessionID);
  return LockType != ltX && file.UnlockByte(GetTableLockByteNo(SessionID, LockType));
}

bool TQDBTableLocksFile::IsTableLockedByAnyOtherSession(std::int32_t SessionID, TQDBLockType LockType) {
  TQDBInternalDBDirectAccessFile& file = SessionHandle(10490, SessionID);
  return LockType != ltX && IsRowLockedByOtherSession(file, GetTableLockByteNo(0, LockType), SessionID);
}

bool TQDBTableLocksFile::IsTableLockAllowed(std::int32_t SessionID, TQDBLockType LockType, bool AllowXIRWAfterSIRW) {
  TQDBInternalDBDirectAccessFile& file = SessionHandle(10490, SessionID);
  // The kinds whose bytes decide, ltX aside (it has none).
  const auto decides = [&](int Kind) {
    // The flag lifts one conflict only: an ltXIRW request beside an ltSIRW held by another
    // session. Other conflicts of ltXIRW still decide.
    const auto held = TQDBLockType(Kind);
    return !IsLockCompatible(held, LockType) && !(AllowXIRWAfterSIRW && LockType == ltXIRW && held == ltSIRW);
  };
  // The two loops narrow the range from both ends to the first and last kind that conflict with
  // the request.
  int first = ltIS;
  int last = ltX - 1;
  while (first <= last && !decides(first)) ++first;
  while (last >= first && !decides(last)) --last;
  // No kind conflicts, so the request is granted without touching the file.
  if (first > last) return true;
  // The rows of those kinds lie within the stretch from the first to the last: when no
  // byte of the stretch is locked, by anyone, none of theirs is, and one test answers
  // for all. A lock found there may be a compatible kind's or the session's own, which
  // only the tests of each row can tell.
  const std::int32_t stretchStart = GetTableLockByteNo(0, TQDBLockType(first));
  // The end is exclusive, one past the last row: with 10 sessions and kinds 2 to 4, the stretch is
  // bytes 20 to 49, a length of 30.
  const std::int32_t stretchEnd = GetTableLockByteNo(0, TQDBLockType(last)) + FMaxSessionCount;
  if (!file.IsRegionLocked(stretchStart, stretchEnd - stretchStart)) return true;
  // A kind between first and last may be compatible, so decides is asked again for each row.
  for (int kind = first; kind <= last; ++kind)
    if (decides(kind) && IsRowLockedByOtherSession(file, GetTableLockByteNo(0, TQDBLockType(kind)), SessionID))
      return false;
  return true;
}

bool TQDBTableLocksFile::LockRecord(std::int32_t SessionID, TQDBPageItemID RecordID) {
  TQDBInternalDBDirectAccessFile& file = SessionHandle(10491, SessionID);
  // The byte is taken before the slot is written, so a session that fails to get it leaves the
  // slot as it was.
  if (!file.LockByte(GetRecordLockByteNo(SessionID))) return false;
  std::uint8_t slot[kRecordIDSize];
  PutLittleEndian(slot, RecordID.PageNo);
  PutLittleEndian(slot + 4, RecordID.ItemNo);
  try {
    file.WriteBuffer(slot, kRecordIDSize, GetRecordIDPosition(SessionID));
  } catch (...) {
    // A lock whose slot was not written would hold no record while keeping the byte.
    file.UnlockByte(GetRecordLockByteNo(SessionID));
    throw;
  }
  return true;
}

bool TQDBTableLocksFile::UnlockRecord(std::int32_t SessionID, TQDBPageItemID) {
  // The record is not compared: whichever record the session holds is released, as it has one byte
  // for its record lock.
  return SessionHandle(10492, SessionID).UnlockByte(GetRecordLockByteNo(SessionID));
}

bool TQDBTableLocksFile::IsRecordLockedByAnyOtherSession(std::int32_t SessionID, TQDBPageItemID RecordID) {
  TQDBInternalDBDirectAccessFile& file = SessionHandle(10493, SessionID);
  // With no record-lock byte held by another session the slots need not be read at all.
  if (!IsRowLockedByOtherSession(file, GetRecordLockByteNo(0), SessionID)) return false;
  // One read of every slot, then a byte test only where a slot names the record.
  std::vector<std::uint8_t> slots(std::size_t(kRecordIDSize) * std::size_t(FMaxSessionCount), 0);
  file.ReadBuffer(slots.data(), std::int32_t(slots.size()), GetRecordIDPosition(0));
  for (std::int32_t session = 0; session < FMaxSessionCount; ++session) {
    const std::uint8_t* slot = slots.data() + std::size_t(kRecordIDSize) * std::size_t(session);
    const TQDBPageItemID held{GetLittleEndian<std::int32_t>(slot), GetLittleEndian<std::uint16_t>(slot + 4)};
    // The byte test comes last and is needed, since a slot keeps its record after UnlockRecord; a
    // matching slot whose byte is free does not count.
    if (session != SessionID && held == RecordID && file.IsByteLocked(GetRecordLockByteNo(session))) return true;
  }
  return false;
}

}  // namespace qdb
