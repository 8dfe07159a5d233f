#pragma once
// TQDBTableListFile: the catalogue of the tables of a database file and the start
// pages of each table's files, an array of 272-byte items in a transacted internal
// file of type ptTableList, changed through the system session. The operations work on
// the array in memory; the disk database saves after each change. Names are compared
// as stored (cut to 255 characters), with the ASCII letters a to z folded to upper
// case and every other character matched exactly.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/StringList.h"
#include "engine/storage/system/QDBInternalDBTransactedAccessFile.h"

namespace qdb {

struct TQDBTableListItem {
  std::string TableName;  // up to 255 characters
  std::int32_t TableID = -1;
  std::int32_t MetaDataFilePageNo = -1;
  std::int32_t MostUpdatedFilePageNo = -1;
  std::int32_t LocksFilePageNo = -1;
};

constexpr std::int32_t kTableListItemSize = 272;
constexpr std::size_t kMaxStoredTableNameLength = 255;

class TQDBTableListFile {
public:
  explicit TQDBTableListFile(TQDBDiskPageManager& PageManager);
  ~TQDBTableListFile();

  // -1 while closed.
  std::int32_t StartPageNo() const;
  const std::vector<TQDBTableListItem>& Items() const { return FTableList; }

  // Creates an empty list through the system session; answers its start page and
  // leaves it closed.
  std::int32_t CreateFile();
  // 30393 when a file is open.
  void OpenFile(std::int32_t aStartPageNo);
  void CloseFile();
  void Load();
  void Save();
  // Writes the list anew with Items, for a repair of a list that cannot be read.
  void Restore(std::vector<TQDBTableListItem> Items);

  // 30395 when a table of that stored name exists.
  void AddTable(std::int32_t TableID, const std::string& TableName, std::int32_t MetadataFilePageNo,
                std::int32_t MostUpdatedFilePageNo, std::int32_t LocksFilePageNo);
  // 30396 when the table does not exist.
  void OpenTable(const std::string& TableName, std::int32_t& TableID, std::int32_t& MetadataFilePageNo,
                 std::int32_t& MostUpdatedFilePageNo, std::int32_t& LocksFilePageNo) const;
  // 30405 when the table does not exist.
  void RemoveTable(const std::string& TableName);
  // 30397 when the table does not exist, 30395 when another table has the new name.
  void RenameTable(const std::string& TableName, const std::string& NewTableName);
  bool TableExists(const std::string& TableName) const;
  // 30397 when the table does not exist.
  void SetLocksFile(const std::string& TableName, std::int32_t LocksFilePageNo);
  // Loads the list first: the list on disk is the truth.
  void GetTablesList(plat::TStrings& List);

private:
  TQDBInternalDBTransactedAccessFile& Handle(const char* OperationName) const;
  std::int32_t IndexOfTable(const std::string& TableName) const;

  TQDBDiskPageManager& LPageManager;
  std::unique_ptr<TQDBInternalDBTransactedAccessFile> FHandle;
  std::vector<TQDBTableListItem> FTableList;
};

// An item as stored: the name's length byte and characters, then at byte 256 the table
// ID and the start pages of its metadata, most-updated and locks files.
TQDBTableListItem LoadTableListItem(const std::uint8_t* Bytes);

// Whether two table names are one as the table list compares them: as stored (cut to
// 255 characters), the ASCII letters folded to upper case, other characters exact.
bool SameStoredTableName(const std::string& A, const std::string& B);

}  // namespace qdb
