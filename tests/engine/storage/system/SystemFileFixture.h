#pragma once
// A database file on disk for the tests of the internal and system files, with helpers
// that read and patch its pages without the engine.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/disk/QDBDatabaseFreeSpaceManager.h"
#include "engine/storage/disk/QDBDiskPageManager.h"
#include "engine/storage/file/QDBFileLayout.h"
#include "engine/storage/system/QDBInternalFileHeader.h"
#include "tests/engine/storage/disk/DiskFileHelpers.h"
#include "tests/support/TempDir.h"

namespace qdb::test {

class SystemFileFixture : public ::testing::Test {
protected:
  void Create(std::uint16_t PageSize = 512, const std::string& Password = "") {
    pageSize = PageSize;
    manager.CreateAndOpenDatabase(path, TQDBPassword{Password, craRijndael_128}, PageSize, 8);
  }
  void Reopen(const std::string& Password = "") {
    manager.CloseDatabase();
    OpenDisk(manager, path, Password);
  }
  void Commit() { manager.ApplyChanges(kSystemSessionID); }

  std::int64_t PageOffset(std::int32_t PageNo) const {
    return kDefaultOffsetToFirstPage + std::int64_t(PageNo) * pageSize;
  }
  std::string Page(std::int32_t PageNo) const { return StoredPage(path, PageNo, pageSize); }
  std::int32_t StoredNextPageNo(std::int32_t PageNo) const {
    return GetNextPageNo(reinterpret_cast<const std::uint8_t*>(Page(PageNo).data()));
  }
  // Patches a little-endian number into a page of the closed file.
  template <class T>
  void PatchNumber(std::int32_t PageNo, std::int32_t Offset, T Value) {
    std::uint8_t bytes[sizeof(T)];
    PutLittleEndian(bytes, Value);
    PatchFile(path, PageOffset(PageNo) + Offset, bytes, sizeof bytes);
  }
  bool PageUsed(std::int32_t PageNo) { return manager.FreeSpaceManager()->GetPageUsageFromPFS(PageNo); }

  struct TDamage {
    const char* Name;
    std::function<void()> Damage;
    std::int32_t Code;
  };
  // Closes the file, then for each damage made on a copy of its good bytes: opens it,
  // expects Read to raise the damage's code, closes it and expects its bytes unchanged.
  template <std::size_t N>
  void ExpectDamagesRaise(const TDamage (&Damages)[N], const std::function<void()>& Read) {
    manager.CloseDatabase();
    const std::string good = FileBytes(path);
    for (const TDamage& damage : Damages) {
      SCOPED_TRACE(damage.Name);
      WriteFileBytes(path, good);
      damage.Damage();
      const std::string damaged = FileBytes(path);
      OpenDisk(manager, path);
      try {
        Read();
        ADD_FAILURE() << "no error";
      } catch (const EQDBException& error) {
        EXPECT_EQ(error.NativeError, damage.Code) << error.Message();
      }
      manager.CloseDatabase();
      EXPECT_TRUE(FileBytes(path) == damaged);
    }
  }

  static std::vector<std::uint8_t> Counting(std::int32_t Count) {
    std::vector<std::uint8_t> bytes(std::size_t(Count), 0);
    for (std::int32_t i = 0; i < Count; ++i) bytes[std::size_t(i)] = std::uint8_t(i * 7 + i / 251);
    return bytes;
  }

  TempDir dir;
  std::string path = dir.File("book.qdb");
  std::int32_t pageSize = 512;
  TQDBDiskPageManager manager;
};

}  // namespace qdb::test
