// Damaged database files, each made from one small good file: the engine reports a
// clear error of its own while the file is opened, read or given a new table, does
// not hang, and leaves the file's bytes as they were.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/diskrecords/QDBDiskBlobManager.h"
#include "engine/storage/diskrecords/QDBSmallBlobPage.h"
#include "engine/storage/system/QDBInternalDBTransactedAccessFile.h"
#include "engine/storage/system/QDBInternalFileHeader.h"
#include "tests/engine/storage/disktables/DiskFixture.h"

namespace qdb::test {
namespace {

// Where the parts of the good file lie.
struct Layout {
  // These are page numbers, not byte offsets. SetUp fills them while the file is open, and
  // PageOffset and DataOffset turn them into places to patch.
  std::int32_t Metadata = 0, MostUpdated = 0, RecordPage = 0, SmallBlobPage = 0, LargeBlobHead = 0;
};

class DamagedFileTest : public ::testing::Test, public DiskFixture {
protected:
  // DiskFixture's constructor has already created an empty database here, so this only adds the
  // table and its two rows and notes where their pages lie.
  void SetUp() override {
    Connect(Session);
    CreateDishes(Session);
    TestCursor& dishes = Open(Session);
    ASSERT_TRUE(AddDish(dishes, "Borscht", "beet photo"));
    // At 9005 bytes this photo cannot fit in one 4096-byte page, so it is stored as a large value,
    // while the short one above goes to a small BLOB page.
    ASSERT_TRUE(AddDish(dishes, "Pelmeni", std::string(9000, '\0') + "dough"));
    dishes.InternalFirst();
    ASSERT_EQ(dishes.GetRecordBuffer(grmNext), grrOK);
    Parts.RecordPage = dishes.CurrentRecordID.PageNo;
    Parts.SmallBlobPage = Table(dishes).BlobManager()->GetBlobAddress(dishes.FCurrentRecordBuffer, dPhoto).PageNo;
    ASSERT_EQ(dishes.GetRecordBuffer(grmNext), grrOK);
    Parts.LargeBlobHead = Table(dishes).BlobManager()->GetBlobAddress(dishes.FCurrentRecordBuffer, dPhoto).PageNo;
    std::int32_t id = 0, locks = 0;
    // This has to come before DisconnectAll, which destroys Database.
    Database->FindTableInList("Dishes", id, Parts.Metadata, Parts.MostUpdated, locks);
    DisconnectAll();
    // The copy is taken once the file is closed, so it holds what the sessions left on disk.
    Good = FileBytes(Path);
  }

  std::int64_t PageOffset(std::int32_t PageNo) const {
    // Widening before the multiplication keeps large page numbers from overflowing 32 bits. Page 3
    // starts 3 * 4096 = 12288 bytes after the first page.
    return kDefaultOffsetToFirstPage + std::int64_t(PageNo) * PageSize;
  }
  std::int64_t DataOffset(std::int32_t PageNo) const { return PageOffset(PageNo) + kDiskPageHeaderSize; }
  template <class T>
  void Patch(std::int64_t Offset, T Value) {
    // The type of Value sets how many bytes are overwritten, which is why callers cast to the
    // exact width of the stored field.
    PatchFile(Path, Offset, &Value, sizeof Value);
  }
  // Rewrites the table's definition through the engine with Edit applied to it.
  void RewriteMetadata(const std::function<void(std::vector<std::uint8_t>&)>& Edit) {
    // A page manager of its own opens the file, with no session connected through the fixture.
    TQDBDiskPageManager pages;
    OpenDisk(pages, Path);
    TQDBInternalDBTransactedAccessFile file(pages, ptTableMetaData);
    file.OpenFile(Parts.Metadata);
    std::vector<std::uint8_t> content = file.ReadContent(kSystemSessionID, true);
    Edit(content);
    file.WriteFile(kSystemSessionID, content.data(), std::int32_t(content.size()), acaZLIB, 1);
    pages.ApplyChanges(kSystemSessionID);
    pages.CloseDatabase();
  }
  // Opens the file, reads every row with its photo and adds a table: the code of the
  // first engine error on the way, kReadError when a record read answers grrError, 0
  // when all went well.
  std::int32_t Use() {
    std::int32_t outcome = 0;
    try {
      Connect(Session);
      TestCursor& dishes = Open(Session);
      dishes.InternalFirst();
      TQDBGetRecordResult read = grrOK;
      while ((read = dishes.GetRecordBuffer(grmNext)) == grrOK) ReadPhoto(dishes);
      // The loop stops at the end of the rows as well as on an error. Only the former goes on to
      // create a table, the step that needs a new object ID.
      if (read == grrError)
        outcome = kReadError;
      else
        CreateDishes(Session, "Menus");
    } catch (const EQDBException& e) {
      outcome = e.NativeError;
    }
    // Runs after an error too, so the file is closed before the caller compares its bytes.
    DisconnectAll();
    return outcome;
  }

  // Negative, so it cannot be mistaken for success (0) or for one of the positive native codes
  // expected below.
  static constexpr std::int32_t kReadError = -1;

  Layout Parts;
  std::string Good;
};

TEST_F(DamagedFileTest, EachDamageGivesAClearErrorAndChangesNoByte) {
  struct Case {
    const char* Name;
    std::function<void()> Damage;
    std::int32_t Code;
  };
  // 2147483640: still a positive 32-bit number, but far beyond any page of this small file.
  const std::int32_t far = std::numeric_limits<std::int32_t>::max() - 7;
  const std::int64_t metadataHeader = DataOffset(Parts.Metadata);
  const Case cases[] = {
      {"wrong page type in a chain",
       [&] { Patch(PageOffset(Parts.Metadata) + kPageTypeOffset, std::uint16_t(ptTableRecord)); }, 20153},
      {"a chain loop",
       [&] {
         // A stored size of 12288 bytes makes the reader want more than the chain holds, so it
         // follows the page's next link. By itself this size gives 30388, as a later case shows;
         // the link patched next turns that into a different error.
         Patch(metadataHeader + 1, std::int32_t(3 * PageSize));
         // The page names itself as its successor.
         Patch(PageOffset(Parts.Metadata) + kPageNextPageNoOffset, Parts.Metadata);
       },
       20300},
      {"a link past the end",
       [&] {
         Patch(metadataHeader + 1, std::int32_t(3 * PageSize));
         Patch(PageOffset(Parts.Metadata) + kPageNextPageNoOffset, far);
       },
       20299},
      {"a stored size past the chain", [&] { Patch(metadataHeader + 1, std::int32_t(3 * PageSize)); }, 30388},
      {"damaged compressed metadata",
       [&] { Patch(metadataHeader + kInternalFileHeaderSize + 6, std::uint32_t(0xA5A5A5A5)); }, 20189},
      {"a short metadata stream",
       [&] { RewriteMetadata([](std::vector<std::uint8_t>& c) { c.resize(c.size() / 2); }); }, 10167},
      {"a wrong field count in the counters",
       [&] { Patch(DataOffset(Parts.MostUpdated) + kInternalFileHeaderSize, std::int32_t(2)); }, 30417},
      {"an index root on a foreign page",
       [&] {
         // Going through RewriteMetadata compresses the edited definition again, so it unpacks
         // cleanly and the wrong root is what gets noticed. The number written is the metadata's
         // own page.
         RewriteMetadata(
             [&](std::vector<std::uint8_t>& c) { PutLittleEndian(c.data() + c.size() - 8, Parts.Metadata); });
       },
       20026},
      {"a record page of another table",
       [&] { Patch(PageOffset(Parts.RecordPage) + kPageObjectIDOffset, std::int32_t(999)); }, kReadError},
      {"a missing small BLOB entry", [&] { Patch(DataOffset(Parts.SmallBlobPage), std::uint16_t(0)); }, 20162},
      {"a large value's data page of another type",
       [&] { Patch(PageOffset(Parts.LargeBlobHead + 1) + kPageTypeOffset, std::uint16_t(ptTableRecord)); }, 20153},
      {"a large head whose list leaves the file",
       [&] { Patch(DataOffset(Parts.LargeBlobHead) + kBlobEntryHeadSize, far); }, 20299},
      {"an object-ID counter at 2^31 - 1",
       [&] { Patch(kDefaultOffsetToLastObjectID, std::numeric_limits<std::int32_t>::max()); }, 30611},
      {"a page count near 2^31",
       [&] {
         // Loading the stored header and saving it back whole leaves its other fields as they
         // were.
         TQDBDBHeader header = StoredHeader(Path);
         header.TotalPageCount = far;
         std::uint8_t record[kDBHeaderSize] = {};
         header.SaveTo(record);
         PatchFile(Path, 0, record, sizeof record);
       },
       20237},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from the good bytes, so damages never add up.
    WriteFileBytes(Path, Good);
    c.Damage();
    const std::string damaged = FileBytes(Path);
    // A patch that happened to write the bytes already there would test nothing.
    ASSERT_NE(damaged, Good);
    EXPECT_EQ(Use(), c.Code);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole binary files.
    EXPECT_TRUE(FileBytes(Path) == damaged);
  }
}

}  // namespace
}  // namespace qdb::test
