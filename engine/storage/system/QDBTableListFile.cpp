/*
 * Holds the table catalogue as an array in memory and converts it to and from fixed-size items in
 * one internal file. OpenFile only attaches the file; Load must follow before lookups see what is
 * stored. The operations by name go through IndexOfTable, which compares names in their stored
 * form, and those that change the array leave writing to Save, except Restore, which saves itself.
 * Reads and writes reach the file through Handle, which raises 30389 while it is closed.
 */
#include "engine/storage/system/QDBTableListFile.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/file/QDBPageType.h"

namespace qdb {

namespace {

// The length byte and up to 255 characters take bytes 0 to 255, so the numbers start at 256; four
// of 4 bytes each end at 272, which is kTableListItemSize.
constexpr std::size_t kTableIDOffset = 256;

std::string StoredName(const std::string& Name) { return Name.substr(0, kMaxStoredTableNameLength); }

// Folds without a locale, so two names compare the same on every machine; bytes outside a to z
// come back unchanged.
char AsciiUpper(char C) { return C >= 'a' && C <= 'z' ? char(C - 'a' + 'A') : C; }

void SaveItem(const TQDBTableListItem& Item, std::uint8_t* Bytes) {
  // One byte holds the length, so a name must be cut by StoredName before it enters the list; a
  // longer one would also run into the table ID at byte 256.
  Bytes[0] = std::uint8_t(Item.TableName.size());
  std::memcpy(Bytes + 1, Item.TableName.data(), Item.TableName.size());
  // The order of these four numbers is the file format: LoadTableListItem reads them in the same
  // order.
  TLittleEndianWriter writer(Bytes + kTableIDOffset);
  writer(Item.TableID);
  writer(Item.MetaDataFilePageNo);
  writer(Item.MostUpdatedFilePageNo);
  writer(Item.LocksFilePageNo);
}

}  // namespace

TQDBTableListItem LoadTableListItem(const std::uint8_t* Bytes) {
  TQDBTableListItem item;
  // A length byte is at most 255, so the characters end before the table ID whatever the byte
  // holds.
  item.TableName.assign(reinterpret_cast<const char*>(Bytes + 1), Bytes[0]);
  TLittleEndianReader reader(Bytes + kTableIDOffset);
  reader(item.TableID);
  reader(item.MetaDataFilePageNo);
  reader(item.MostUpdatedFilePageNo);
  reader(item.LocksFilePageNo);
  return item;
}

bool SameStoredTableName(const std::string& A, const std::string& B) {
  const std::string a = StoredName(A);
  const std::string b = StoredName(B);
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char X, char Y) { return AsciiUpper(X) == AsciiUpper(Y); });
}

TQDBTableListFile::TQDBTableListFile(TQDBDiskPageManager& PageManager) : LPageManager(PageManager) {}

TQDBTableListFile::~TQDBTableListFile() = default;

std::int32_t TQDBTableListFile::StartPageNo() const { return FHandle ? FHandle->StartPageNo() : -1; }

std::int32_t TQDBTableListFile::CreateFile() {
  // A local handle is used, so FHandle and the loaded list stay as they were; the caller passes
  // the answered page to OpenFile.
  TQDBInternalDBTransactedAccessFile file(LPageManager, ptTableList);
  file.CreateFile(kSystemSessionID);
  return file.StartPageNo();
}

void TQDBTableListFile::OpenFile(std::int32_t aStartPageNo) {
  if (FHandle) throw EQDBException(30393, "Table list file already opened.");
  // FHandle is set only once the open has succeeded, so after a failed open the object still
  // counts as closed and OpenFile may be called again.
  auto file = std::make_unique<TQDBInternalDBTransactedAccessFile>(LPageManager, ptTableList);
  file->OpenFile(aStartPageNo);
  FHandle = std::move(file);
}

void TQDBTableListFile::CloseFile() {
  FHandle.reset();
  FTableList.clear();
}

TQDBInternalDBTransactedAccessFile& TQDBTableListFile::Handle(const char* OperationName) const {
  if (!FHandle)
    throw EQDBException(30389, "Cannot perform this operation (%s) on closed internal file", {OperationName});
  return *FHandle;
}

void TQDBTableListFile::Load() {
  const std::vector<std::uint8_t> content = Handle("ReadFile").ReadContent(kSystemSessionID, true);
  // Items are built aside and moved in at the end, so a failed read leaves the former list in
  // place. A partial item at the end is dropped: 600 bytes give 2 items, and 56 bytes are ignored.
  std::vector<TQDBTableListItem> items(content.size() / kTableListItemSize);
  for (std::size_t i = 0; i < items.size(); ++i) items[i] = LoadTableListItem(content.data() + i * kTableListItemSize);
  FTableList = std::move(items);
}

void TQDBTableListFile::Restore(std::vector<TQDBTableListItem> Items) {
  FTableList = std::move(Items);
  Save();
}

void TQDBTableListFile::Save() {
  // Zero filling gives the bytes between the end of a name and byte 256 a fixed value.
  std::vector<std::uint8_t> content(FTableList.size() * kTableListItemSize, 0);
  for (std::size_t i = 0; i < FTableList.size(); ++i) SaveItem(FTableList[i], content.data() + i * kTableListItemSize);
  Handle("WriteFile").WriteFile(kSystemSessionID, content.data(), std::int32_t(content.size()), acaNone, 0);
}

std::int32_t TQDBTableListFile::IndexOfTable(const std::string& TableName) const {
  for (std::size_t i = 0; i < FTableList.size(); ++i)
    if (SameStoredTableName(FTableList[i].TableName, TableName)) return std::int32_t(i);
  return -1;
}

void TQDBTableListFile::AddTable(std::int32_t TableID, const std::string& TableName, std::int32_t MetadataFilePageNo,
                                 std::int32_t MostUpdatedFilePageNo, std::int32_t LocksFilePageNo) {
  if (IndexOfTable(TableName) >= 0)
    throw EQDBException(30395, "Cannot create table. Table '%s' already exists", {TableName});
  FTableList.push_back({StoredName(TableName), TableID, MetadataFilePageNo, MostUpdatedFilePageNo, LocksFilePageNo});
}

void TQDBTableListFile::OpenTable(const std::string& TableName, std::int32_t& TableID,
                                  std::int32_t& MetadataFilePageNo, std::int32_t& MostUpdatedFilePageNo,
                                  std::int32_t& LocksFilePageNo) const {
  const std::int32_t index = IndexOfTable(TableName);
  if (index < 0) throw EQDBException(30396, "Table '%s' not exists.", {TableName});
  // Reached only when the table was found, so the caller's variables keep their values when 30396
  // is raised.
  const TQDBTableListItem& item = FTableList[std::size_t(index)];
  TableID = item.TableID;
  MetadataFilePageNo = item.MetaDataFilePageNo;
  MostUpdatedFilePageNo = item.MostUpdatedFilePageNo;
  LocksFilePageNo = item.LocksFilePageNo;
}

void TQDBTableListFile::RemoveTable(const std::string& TableName) {
  const std::int32_t index = IndexOfTable(TableName);
  if (index < 0) throw EQDBException(30405, "Table '%s' not exists.", {TableName});
  FTableList.erase(FTableList.begin() + index);
}

void TQDBTableListFile::RenameTable(const std::string& TableName, const std::string& NewTableName) {
  const std::int32_t index = IndexOfTable(TableName);
  if (index < 0) throw EQDBException(30397, "Table '%s' not exists.", {TableName});
  const std::int32_t taken = IndexOfTable(NewTableName);
  // A match on the table itself is allowed, so a change of case works: renaming 'orders' to
  // 'Orders' finds the same index twice and goes on.
  if (taken >= 0 && taken != index)
    throw EQDBException(30395, "Cannot create table. Table '%s' already exists", {NewTableName});
  FTableList[std::size_t(index)].TableName = StoredName(NewTableName);
}

void TQDBTableListFile::SetLocksFile(const std::string& TableName, std::int32_t LocksFilePageNo) {
  const std::int32_t index = IndexOfTable(TableName);
  if (index < 0) throw EQDBException(30397, "Table '%s' not exists.", {TableName});
  FTableList[std::size_t(index)].LocksFilePageNo = LocksFilePageNo;
}

bool TQDBTableListFile::TableExists(const std::string& TableName) const { return IndexOfTable(TableName) >= 0; }

void TQDBTableListFile::GetTablesList(plat::TStrings& List) {
  // Loading comes before List is touched, so a failed read leaves the caller's list as it was. It
  // also replaces the array, dropping changes not yet saved.
  Load();
  List.BeginUpdate();
  List.Clear();
  for (const TQDBTableListItem& item : FTableList) List.Add(item.TableName);
  List.EndUpdate();
}

}  // namespace qdb
