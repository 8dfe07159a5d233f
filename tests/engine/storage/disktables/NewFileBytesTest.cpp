// The bytes of a new database file of 4096-byte pages with one table (ID
// autoincrement, Title VARCHAR(40) indexed, Photo BLOB) and two rows, one with a small
// photo and one with a large one: the file headers, the system directory at page 2,
// the table list with its item, the table's definition and counters, a record page, a
// page of small BLOB values and the head of a large one, against a golden dump
// (QDB_UPDATE_GOLDEN=1 rewrites it). Page states start at random and are masked.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/diskrecords/QDBDiskBlobManager.h"
#include "engine/storage/diskrecords/QDBSmallBlobPage.h"
#include "engine/storage/system/QDBInternalFileHeader.h"
#include "tests/engine/storage/disktables/DiskFixture.h"
#include "tests/support/HexDump.h"

namespace qdb::test {
namespace {

// A photo no compression shrinks much: the same bytes on every run.
std::string NoisyPhoto(std::size_t Size) {
  std::string photo(Size, '\0');
  std::uint32_t state = 12345;
  for (char& byte : photo) {
    state = state * 1103515245u + 12345u;
    byte = char(state >> 24);
  }
  return photo;
}

class NewFileBytesTest : public ::testing::Test, public DiskFixture {
protected:
  // The page's header with its state masked, and its data part up to its last byte
  // that is not zero.
  std::string PageDump(const std::string& Title, std::int32_t PageNo) {
    std::string page = StoredPage(Path, PageNo, PageSize);
    page.replace(kPageStateOffset, 4, 4, '\0');
    std::size_t used = page.find_last_not_of('\0') + 1;
    return "== " + Title + ", page " + std::to_string(PageNo) + "\n" + HexDump(page.substr(0, used));
  }
};

TEST_F(NewFileBytesTest, ANewFileWithOneTableHoldsTheseBytes) {
  Connect(Session);
  CreateDishes(Session);
  TQDBPageItemID records[2];
  TQDBPageItemID photos[2];
  {
    TestCursor& dishes = Open(Session);
    ASSERT_TRUE(AddDish(dishes, "Borscht", "beet photo"));
    records[0] = dishes.CurrentRecordID;
    ASSERT_TRUE(AddDish(dishes, "Pelmeni", NoisyPhoto(9000)));
    records[1] = dishes.CurrentRecordID;
    dishes.InternalFirst();
    for (TQDBPageItemID& photo : photos) {
      ASSERT_EQ(dishes.GetRecordBuffer(grmNext), grrOK);
      photo = Table(dishes).BlobManager()->GetBlobAddress(dishes.FCurrentRecordBuffer, dPhoto);
    }
  }
  std::int32_t id = 0, metadata = 0, mostUpdated = 0, locks = 0;
  Database->FindTableInList("Dishes", id, metadata, mostUpdated, locks);
  DisconnectAll();

  EXPECT_EQ(records[0].PageNo, records[1].PageNo);
  EXPECT_EQ(photos[1].ItemNo, kLargeBlobItemNo);
  EXPECT_NE(photos[0].ItemNo, kLargeBlobItemNo);
  const std::string stored = FileBytes(Path);
  const std::string directory = StoredPage(Path, 2, PageSize);
  EXPECT_EQ(GetLittleEndian<std::uint16_t>(reinterpret_cast<const std::uint8_t*>(directory.data()) + kPageTypeOffset),
            ptFileSystemDirectory);
  const std::int32_t tableListPage = GetLittleEndian<std::int32_t>(
      reinterpret_cast<const std::uint8_t*>(directory.data()) + kDiskPageHeaderSize + kInternalFileHeaderSize + 5 + 1);

  std::string dump = "== file headers\n" + HexDump(stored.substr(0, std::size_t(kDefaultOffsetToFirstPage)));
  dump += PageDump("system directory", 2);
  dump += PageDump("table list", tableListPage);
  dump += PageDump("table definition", metadata);
  dump += PageDump("table counters", mostUpdated);
  dump += PageDump("record page", records[0].PageNo);
  dump += PageDump("small BLOB values", photos[0].PageNo);
  dump += PageDump("large BLOB head", photos[1].PageNo);
  const std::string golden = std::string(QDB_TESTS_DIR "/engine/storage/disktables/data/new-file-4096.hex");
  if (std::getenv("QDB_UPDATE_GOLDEN")) std::ofstream(golden) << dump;
  EXPECT_EQ(dump, ReadGolden(golden));
}

}  // namespace
}  // namespace qdb::test
