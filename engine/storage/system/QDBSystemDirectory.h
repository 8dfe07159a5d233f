#pragma once
// TQDBSystemDirectory: where the system files of a database file start. An array of
// 5-byte items (file type, start page) in a transacted internal file of type
// ptFileSystemDirectory whose start page is always page 2, changed through the system
// session and committed with it.

#include <cstdint>
#include <vector>

#include "engine/foundation/types/QDBEnums.h"
#include "engine/storage/file/QDBFileLayout.h"
#include "engine/storage/system/QDBInternalDBTransactedAccessFile.h"

namespace qdb {

struct TQDBSystemDirectoryListItem {
  TQDBDBFileType FileID = dbftUnknown;
  std::int32_t FirstPageNo = -1;
};

constexpr std::int32_t kSystemDirectoryItemSize = 5;

class TQDBSystemDirectory {
public:
  explicit TQDBSystemDirectory(TQDBDiskPageManager& PageManager);

  TQDBDiskPageManager& PageManager() const { return LPageManager; }
  const std::vector<TQDBSystemDirectoryListItem>& Items() const { return FFileList; }

  // Creates the directory's file in a new database: 30392 when its page is not 2.
  void CreateDirectory();
  void LoadDirectory();
  void SaveDirectory();
  // Appends an item; the caller saves.
  void CreateFile(TQDBDBFileType FileType, std::int32_t FirstPageNo);
  // The start page of the first file of that type; -1 when there is none.
  std::int32_t GetFileFirstPageNo(TQDBDBFileType FileType) const;
  void SetFileFirstPageNo(TQDBDBFileType FileType, std::int32_t FirstPageNo);
  // Writes the directory anew with Items, over a page 2 that may not be readable.
  void Rebuild(const std::vector<TQDBSystemDirectoryListItem>& Items);

private:
  TQDBDiskPageManager& LPageManager;
  TQDBInternalDBTransactedAccessFile FHandle;
  std::vector<TQDBSystemDirectoryListItem> FFileList;
};

}  // namespace qdb
