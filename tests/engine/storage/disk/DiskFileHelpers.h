#pragma once
// Helpers of the tests of database files on disk: opening with the usual settings,
// committing pages of known content, and reading what the file holds, byte by byte,
// without the engine.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "engine/storage/file/QDBDBHeader.h"
#include "engine/storage/file/QDBDiskPageHeader.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "engine/storage/file/QDBFileLayout.h"
#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/cache/QDBPageGuard.h"
#include "tests/support/FileFaults.h"
#include "tests/support/JournalCalls.h"

namespace qdb::test {

// The page size of the files these tests make: small, so that few rows fill many pages.
inline constexpr std::int32_t kPageSize = 512;

inline std::string FileBytes(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary | std::ios::ate);
  std::string bytes(std::size_t(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  in.read(bytes.data(), std::streamsize(bytes.size()));
  return bytes;
}

inline void WriteFileBytes(const std::string& Path, const std::string& Bytes) {
  std::ofstream(Path, std::ios::binary) << Bytes;
}

// Overwrites Count bytes of the file at Offset.
inline void PatchFile(const std::string& Path, std::int64_t Offset, const void* Bytes, std::size_t Count) {
  std::fstream file(Path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(Offset);
  file.write(static_cast<const char*>(Bytes), std::streamsize(Count));
}

// The header of a database file that starts at byte 0, as stored.
inline TQDBDBHeader StoredHeader(const std::string& Path) {
  const std::string bytes = FileBytes(Path);
  std::uint8_t record[kDBHeaderSize] = {};
  std::memcpy(record, bytes.data(), std::min<std::size_t>(bytes.size(), sizeof record));
  TQDBDBHeader header;
  header.LoadFrom(record);
  return header;
}

// Page PageNo of a file that starts at byte 0, as stored.
inline std::string StoredPage(const std::string& Path, std::int32_t PageNo, std::int32_t PageSize) {
  return FileBytes(Path).substr(std::size_t(kDefaultOffsetToFirstPage + std::int64_t(PageNo) * PageSize),
                                std::size_t(PageSize));
}

// Opens read-write; answers whether the file needs repair.
inline bool OpenDisk(TQDBDiskPageManager& Manager, const std::string& Path, const std::string& Password = "",
                     bool MultiUser = false) {
  bool readOnly = false;
  bool repairNeeded = false;
  Manager.OpenDatabase(Path, TQDBPassword{Password, craRijndael_128}, readOnly, repairNeeded, false, MultiUser);
  return repairNeeded;
}

// Creates a new database file and opens it again shared between processes.
inline void CreateShared(TQDBDiskPageManager& Manager, const std::string& Path, std::uint16_t PageSize,
                         std::uint16_t ExtentPageCount) {
  Manager.CreateAndOpenDatabase(Path, {}, PageSize, ExtentPageCount);
  Manager.CloseDatabase();
  OpenDisk(Manager, Path, "", true);
}

// The data part of a page as text.
inline std::string PageText(const TQDBPage& Page) {
  return std::string(reinterpret_cast<const char*>(Page.PageData()), std::size_t(Page.PageDataSize()));
}

inline void FillPage(TQDBPage& Page, char Fill) {
  std::memset(Page.PageData(), Fill, std::size_t(Page.PageDataSize()));
}

// Adds Count pages of PageType filled with Fill in one commit of the session;
// returns their numbers.
inline std::vector<std::int32_t> CommitNewPages(TQDBDiskPageManager& Manager, int Count, char Fill,
                                                std::uint16_t PageType = ptTableRecord, std::int32_t SessionID = 0) {
  std::vector<std::int32_t> pages;
  {
    TQDBPageGuard guard(Manager);
    for (int i = 0; i < Count; ++i) {
      TQDBPage* page = guard.AddPage(SessionID, PageType);
      FillPage(*page, Fill);
      pages.push_back(page->PageNo());
    }
  }
  Manager.ApplyChanges(SessionID);
  return pages;
}

// Rewrites the given pages with Fill, leaving the commit to the caller.
inline void ChangePages(TQDBDiskPageManager& Manager, const std::vector<std::int32_t>& Pages, char Fill,
                        std::int32_t SessionID = 0) {
  TQDBPageGuard guard(Manager);
  for (std::int32_t pageNo : Pages) {
    TQDBPage* page = guard.GetPage(SessionID, pageNo, AnyPageType, true);
    FillPage(*page, Fill);
    page->SetIsDirty(true);
  }
}

// The first data byte of a page as the engine reads it.
inline char FirstDataByte(TQDBDiskPageManager& Manager, std::int32_t PageNo, std::int32_t SessionID = 0) {
  TQDBPageGuard guard(Manager);
  return char(guard.GetPage(SessionID, PageNo, AnyPageType, true)->PageData()[0]);
}

// Stops the process for good before its write number Writes + 1, telling the parent
// "paused", so that the parent can kill it there.
class PauseBeforeWrite : public FileFaults {
public:
  explicit PauseBeforeWrite(int Writes) : FWritesLeft(Writes) {}
  ssize_t PWrite(int Descriptor, const void* Buffer, size_t Count, off_t Offset) override {
    if (FWritesLeft-- == 0) {
      std::cout << "paused" << std::endl;
      for (;;) pause();
    }
    return FileFaults::PWrite(Descriptor, Buffer, Count, Offset);
  }

private:
  int FWritesLeft;
};

// Records the file transfers and syncs in order: "write@OFFSET", "read@OFFSET",
// "sync" (a file's data), "folder-sync".
class CallLog : public JournalCalls {
public:
  ssize_t PRead(int Descriptor, void* Buffer, size_t Count, off_t Offset) override {
    Log.push_back(Prefix(Descriptor) + "read@" + std::to_string(Offset));
    Sizes.push_back(Count);
    return FileFaults::PRead(Descriptor, Buffer, Count, Offset);
  }
  ssize_t PWrite(int Descriptor, const void* Buffer, size_t Count, off_t Offset) override {
    Log.push_back(Prefix(Descriptor) + "write@" + std::to_string(Offset));
    Sizes.push_back(Count);
    return FileFaults::PWrite(Descriptor, Buffer, Count, Offset);
  }
  int FDataSync(int Descriptor) override {
    Log.push_back(Prefix(Descriptor) + "sync");
    Sizes.push_back(0);
    return JournalCalls::FDataSync(Descriptor);
  }
  int FSync(int Descriptor) override {
    Log.push_back("folder-sync");
    Sizes.push_back(0);
    return FileFaults::FSync(Descriptor);
  }

  // The calls on the database file as "read@N", "write@N", "sync"; on the rollback
  // journal the same with "journal-" before them.
  std::vector<std::string> Log;
  // The bytes each call of Log asked to move (0 for a sync).
  std::vector<std::size_t> Sizes;

private:
  std::string Prefix(int Descriptor) const { return IsJournal(Descriptor) ? "journal-" : ""; }
};

}  // namespace qdb::test
