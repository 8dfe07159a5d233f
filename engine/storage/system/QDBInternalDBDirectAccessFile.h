#pragma once
// TQDBInternalDBDirectAccessFile: an internal file of fixed size, created once through
// the system session and then read, written and locked directly on the database file,
// never cached for its users and never encrypted (the disk page manager keeps pages of
// its page types plain). Its bytes serve as lock bytes and small slots shared between
// processes. The page list is kept in memory, so that a byte lock costs one system
// call; the start page's first byte is the file's mutex, so the list is loaded without
// reading it.
//
// Positions are checked against the usable size before any page is named: a position
// at or past it, or negative, raises 20159; a chain that loops, names no page or ends
// before its stored size raises 20300, a page of another type 20155.

#include <cstdint>
#include <vector>

#include "engine/storage/file/QDBDiskPageHeader.h"

namespace qdb {

class TQDBDiskPageManager;

class TQDBInternalDBDirectAccessFile {
public:
  TQDBInternalDBDirectAccessFile(TQDBDiskPageManager& PageManager, std::uint16_t PageTypeID);

  TQDBDiskPageManager& PageManager() const { return LPageManager; }
  // -1 while no file is open.
  std::int32_t StartPageNo() const { return FStartPageNo; }
  // The usable size: the stored size, or the whole data part of a one-page file.
  std::int32_t FileSize() const { return FFileSize; }

  // A file of Size zeroed bytes, whose pages reach the database file with the system
  // session's next commit: 20157 when a file is open.
  void CreateFile(std::int32_t Size);
  // Releases every page of the chain at the system session's commit; StartPageNo -1
  // deletes the open file. A damaged chain raises before any page is released.
  void DeleteFile(std::int32_t StartPageNo);
  // Opens the file and loads its page list; -1 keeps the open file.
  void OpenFile(std::int32_t StartPageNo);
  // The stored size, read from the file.
  std::int32_t GetSize();

  // Up to Count bytes from Position, as far as the chain goes.
  void ReadBuffer(void* Buffer, std::int32_t Count, std::int32_t Position);
  // 20158 when the bytes would pass the stored size.
  void WriteBuffer(const void* Buffer, std::int32_t Count, std::int32_t Position);

  // The file's mutex: the first byte of the start page.
  bool LockFile();
  bool UnlockFile();
  bool LockByte(std::int32_t ByteNo);
  bool UnlockByte(std::int32_t ByteNo);
  bool IsByteLocked(std::int32_t ByteNo);
  // Whether any of ByteCount bytes from ByteNo is locked; False for no bytes.
  bool IsRegionLocked(std::int32_t ByteNo, std::int32_t ByteCount);
  // ByteCount bytes from ByteNo, one lock per page they lie on; other handles see each
  // byte locked as if it had been locked alone. All or nothing: when a page's part
  // cannot be taken, the parts taken are given back and the answer is False. True for
  // no bytes.
  bool LockRegion(std::int32_t ByteNo, std::int32_t ByteCount);
  // Gives back a region taken by LockRegion, every page's part even when one fails;
  // answers whether all were given back.
  bool UnlockRegion(std::int32_t ByteNo, std::int32_t ByteCount);

private:
  // 20156 on a closed file.
  void CheckOpened(const char* OperationName) const;
  std::int32_t PageDataSize() const;
  // The page header as stored, without its first byte when asked (another process may
  // hold it locked); 20155 when the page is of another type.
  TQDBDiskPageHeader ReadPageHeader(std::int32_t PageNo, bool SkipFirstByte);
  void LoadPageList();
  struct TBytePosition {
    std::int32_t PageNo;
    std::uint16_t Offset;  // within the page
  };
  // Where a content byte lies: 20159 for a position outside the usable size.
  TBytePosition GetBytePosition(std::int32_t Position) const;
  // 20159 unless both ends of ByteCount bytes from ByteNo lie inside the file.
  void CheckRegion(std::int32_t ByteNo, std::int32_t ByteCount) const;
  // Calls Visit(PageNo, Offset, Count) for each page's part of Count bytes from
  // Position, in chain order, as far as the chain goes, until a call answers True;
  // answers whether one did.
  template <class Visitor>
  bool VisitParts(std::int32_t Position, std::int32_t Count, Visitor&& Visit) const;

  TQDBDiskPageManager& LPageManager;
  std::int32_t FStartPageNo = -1;
  std::uint16_t FPageTypeID;
  std::int32_t FFileSize = 0;
  std::vector<std::int32_t> FFilePages;
};

}  // namespace qdb
