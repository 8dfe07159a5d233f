/*
 * Keeps a map from system file type to start page in memory and moves it whole between FFileList
 * and the content of one internal file. LoadDirectory fills the array and SaveDirectory writes it
 * back; CreateFile and SetFileFirstPageNo touch only the array, so their changes reach the file at
 * the next SaveDirectory. A save needs the handle created or opened first, which CreateDirectory,
 * LoadDirectory and Rebuild do.
 */
#include "engine/storage/system/QDBSystemDirectory.h"

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/file/QDBPageType.h"

namespace qdb {

TQDBSystemDirectory::TQDBSystemDirectory(TQDBDiskPageManager& PageManager)
    : LPageManager(PageManager), FHandle(PageManager, ptFileSystemDirectory) {}

void TQDBSystemDirectory::CreateDirectory() {
  FHandle.CreateFile(kSystemSessionID);
  if (FHandle.StartPageNo() != kSystemDirectoryPageNo)
    throw EQDBException(30392, "Error Creating SystemDirectory. SystemDirectoryPageNo=%d. Real PageNo=%d.",
                        {FHandle.StartPageNo(), kSystemDirectoryPageNo});
}

void TQDBSystemDirectory::LoadDirectory() {
  FHandle.OpenFile(kSystemDirectoryPageNo);
  const std::vector<std::uint8_t> content = FHandle.ReadContent(kSystemSessionID, true);
  // The division drops a trailing partial item: 12 bytes of content give 2 items, and the last 2
  // bytes are ignored.
  FFileList.assign(content.size() / kSystemDirectoryItemSize, {});
  for (std::size_t i = 0; i < FFileList.size(); ++i) {
    const std::uint8_t* item = content.data() + i * kSystemDirectoryItemSize;
    FFileList[i].FileID = TQDBDBFileType(item[0]);
    FFileList[i].FirstPageNo = GetLittleEndian<std::int32_t>(item + 1);
  }
}

void TQDBSystemDirectory::SaveDirectory() {
  std::vector<std::uint8_t> content(FFileList.size() * kSystemDirectoryItemSize);
  for (std::size_t i = 0; i < FFileList.size(); ++i) {
    std::uint8_t* item = content.data() + i * kSystemDirectoryItemSize;
    item[0] = FFileList[i].FileID;
    PutLittleEndian(item + 1, FFileList[i].FirstPageNo);
  }
  FHandle.WriteFile(kSystemSessionID, content.data(), std::int32_t(content.size()), acaNone, 0);
}

void TQDBSystemDirectory::CreateFile(TQDBDBFileType FileType, std::int32_t FirstPageNo) {
  FFileList.push_back({FileType, FirstPageNo});
}

void TQDBSystemDirectory::Rebuild(const std::vector<TQDBSystemDirectoryListItem>& Items) {
  FHandle.OpenFile(kSystemDirectoryPageNo);
  // Comes before the save because the old header may not be readable; the array is then taken from
  // Items alone, with no load.
  FHandle.InitFileHeader(kSystemSessionID);
  FFileList = Items;
  SaveDirectory();
}

// Changes the first item of the type, the same one GetFileFirstPageNo finds, and appends an item
// when there is none. The caller saves.
void TQDBSystemDirectory::SetFileFirstPageNo(TQDBDBFileType FileType, std::int32_t FirstPageNo) {
  for (TQDBSystemDirectoryListItem& item : FFileList)
    if (item.FileID == FileType) {
      item.FirstPageNo = FirstPageNo;
      return;
    }
  CreateFile(FileType, FirstPageNo);
}

std::int32_t TQDBSystemDirectory::GetFileFirstPageNo(TQDBDBFileType FileType) const {
  for (const TQDBSystemDirectoryListItem& item : FFileList)
    if (item.FileID == FileType) return item.FirstPageNo;
  return -1;
}

}  // namespace qdb
