#pragma once
// A table of the temporary database for the tests: Results (ID autoincrement, Name
// VARCHAR(40), Code INTEGER, Picture BLOB) with indexes on Code and on Name, driven
// by the tests' cursor, with the component layer's doubles registered (and TMPDIR in a
// private folder for the fixture). The tables' budgets come from a memory manager
// whose limit the test chooses.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/memory/QDBMemoryManager.h"
#include "engine/storage/cache/QDBPageGuard.h"
#include "engine/storage/file/QDBPageType.h"
#include "engine/storage/temporary/QDBTemporaryDatabaseData.h"
#include "engine/storage/temporary/QDBTemporaryTableData.h"
#include "tests/engine/storage/tables/TableFixture.h"
#include "tests/support/TempDir.h"

namespace qdb::test {

enum ResultField { rID, rName, rCode, rPicture };

inline void AddResultFields(TQDBFieldDefs& Fields) {
  const struct {
    const char* Name;
    TQDBAdvancedFieldType Type;
    std::int32_t Size;
  } fields[] = {
      {"ID", aftAutoIncInteger, 0}, {"Name", aftString, 40}, {"Code", aftInteger, 0}, {"Picture", aftBlob, 0}};
  for (const auto& f : fields) {
    TQDBFieldDef& def = Fields.AddCreated();
    def.SetName(f.Name);
    def.SetFieldDefDataType(f.Type, f.Size);
  }
}

inline std::vector<std::uint8_t> Bytes(std::size_t Size, std::uint32_t Seed) {
  std::vector<std::uint8_t> bytes(Size);
  std::uint32_t x = Seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return bytes;
}

// The temporary database with its session, in the process's temporary folder.
struct TemporaryTables {
  // Budgets are a tenth of FreeMemory: by default nothing spills.
  explicit TemporaryTables(std::int64_t FreeMemory = std::int64_t{1} << 30) : Budget(FreeMemory), Database(Budget) {
    Session.Connect(Database);
  }

  std::unique_ptr<TestCursor> CreateResults(bool WithIndexes = true, bool WithBLOB = true) {
    auto cursor = std::make_unique<TestCursor>(Session, "Results");
    AddResultFields(cursor->FFieldDefs);
    if (!WithBLOB) cursor->FFieldDefs.Delete(rPicture);
    if (WithIndexes) {
      AddIndexDef(cursor->FIndexDefs, "idxCode", {"Code"});
      AddIndexDef(cursor->FIndexDefs, "idxName", {"Name"});
    }
    cursor->Open();
    return cursor;
  }
  std::unique_ptr<TestCursor> OpenCursor() {
    auto cursor = std::make_unique<TestCursor>(Session, "Results");
    cursor->Open();
    return cursor;
  }
  TQDBTemporaryTableData& Table() {
    TestCursor probe(Session, "Results");
    return static_cast<TQDBTemporaryTableData&>(*Database.FindTableData(probe));
  }

  // Posts a row, its picture written through a BLOB stream when given.
  static bool Insert(TestCursor& Cursor, const std::string& Name, std::int32_t Code,
                     const std::vector<std::uint8_t>* Picture = nullptr) {
    Cursor.Insert([&] {
      SetText(Cursor, rName, Name);
      SetInt(Cursor, rCode, Code);
      if (Picture != nullptr) WritePicture(Cursor, *Picture);
    });
    return Cursor.FErrorCode == 0;
  }
  static void WritePicture(TestCursor& Cursor, const std::vector<std::uint8_t>& Picture, bool ToInsert = true) {
    std::unique_ptr<TQDBStream> stream = Cursor.Table().InternalCreateBlobStream(Cursor, ToInsert, rPicture, bomWrite);
    if (!Picture.empty()) stream->WriteBuffer(Picture.data(), static_cast<std::int32_t>(Picture.size()));
    stream->SetModified(true);
    Cursor.Table().WriteBLOBFieldToRecordBuffer(Cursor, rPicture, *stream);
  }
  // The picture of the cursor's current record; empty when null.
  static std::vector<std::uint8_t> ReadPicture(TestCursor& Cursor, bool ToInsert = false) {
    std::unique_ptr<TQDBStream> stream = Cursor.Table().InternalCreateBlobStream(Cursor, ToInsert, rPicture, bomRead);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream->Size()));
    if (!bytes.empty()) stream->ReadBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return bytes;
  }
  // Names and codes of the rows in the order of the cursor's index ("" physical).
  static std::vector<std::string> Rows(TestCursor& Cursor, const std::string& IndexName = "") {
    Cursor.SetIndexName(IndexName);
    std::vector<std::string> rows;
    Cursor.InternalFirst();
    while (Cursor.GetRecordBuffer(grmNext) == grrOK)
      rows.push_back(GetText(Cursor, rName) + "/" + std::to_string(GetInt(Cursor, rCode)));
    return rows;
  }

  // The pages every index's tree reaches from its root that are not in use.
  std::vector<std::int32_t> ReachablePagesNotInUse() {
    TQDBTemporaryPageManager& pages = *Table().TemporaryPageManager();
    std::vector<std::int32_t> missing;
    const TQDBIndexDefs& defs = Table().IndexManager()->IndexDefs();
    for (std::int32_t i = 0; i < defs.Count(); ++i) {
      std::vector<std::int32_t> pending{defs.GetIndexDef(i).RootPageNo()};
      while (!pending.empty()) {
        const std::int32_t pageNo = pending.back();
        pending.pop_back();
        if (!pages.IsPageInUse(pageNo)) {
          missing.push_back(pageNo);
          continue;
        }
        for (const std::int32_t child : ChildPages(pages, pageNo)) pending.push_back(child);
      }
    }
    return missing;
  }

  RegisteredServices Services;
  TQDBMemoryManager Budget;
  TQDBTemporaryDatabaseData Database;
  TestSession Session;

private:
  // The children of a node page, read from the page layout of the B-tree: IsLeaf at
  // 1, KeyPrefixSize at 12, EntryCount at 14, PagePrefixSize at 16, entries from 18,
  // each a key and a 4-byte child page number.
  static std::vector<std::int32_t> ChildPages(TQDBPageManager& Pages, std::int32_t PageNo) {
    TQDBPageGuard guard(Pages);
    const std::uint8_t* data = guard.GetPage(0, PageNo, AnyPageType, true)->PageData();
    if (data[1] != 0) return {};
    const std::int32_t keySize = GetLittleEndian<std::uint16_t>(data + 12);
    const std::int32_t count = GetLittleEndian<std::uint16_t>(data + 14);
    const std::uint8_t* entry = data + 18 + GetLittleEndian<std::uint16_t>(data + 16);
    std::vector<std::int32_t> children;
    for (std::int32_t e = 0; e < count; ++e, entry += keySize + 4)
      children.push_back(GetLittleEndian<std::int32_t>(entry + keySize));
    return children;
  }
};

// The same with TMPDIR in a private folder of the test.
struct TemporaryTableFixture : TemporaryTables {
  explicit TemporaryTableFixture(std::int64_t FreeMemory = std::int64_t{1} << 30) : TemporaryTables(FreeMemory) {
    Folder.UseAsTemporaryFolder();
  }

  TempDir Folder;
};

}  // namespace qdb::test
