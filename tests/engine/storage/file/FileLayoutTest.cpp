// The stored records of a database file against golden hex dumps, the repair rule
// and the page type names.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/file/QDBCryptoHeader.h"
#include "engine/storage/file/QDBDBHeader.h"
#include "engine/storage/file/QDBDiskPageHeader.h"
#include "engine/storage/file/QDBLockedBytes.h"
#include "engine/storage/file/QDBPageType.h"
#include "tests/support/HexDump.h"
#include "tests/support/QDBAsserts.h"

namespace qdb {
namespace {

std::string Golden(const std::string& Name) { return test::ReadGolden(std::string(QDB_TESTS_DIR "/engine/storage/file/data/") + Name); }

using test::HexDump;

// The first 380 bytes of a new plain file of page size 4096 and 8 pages per extent.
TEST(FileLayout, TheFrameOfANewFileMatchesItsGoldenDump) {
  std::uint8_t frame[kDefaultOffsetToFirstPage];
  // The fill makes any byte that no SaveTo writes stand out in the dump as EE.
  std::memset(frame, 0xEE, sizeof frame);
  TQDBDBHeader header;
  header.PageSize = 4096;
  header.PageCountInExtent = 8;
  header.SaveTo(frame);
  TQDBCryptoHeader().SaveTo(frame + kDefaultOffsetToCryptoHeader);
  TQDBLockedBytes().SaveTo(frame + kDefaultOffsetToLockedBytes);
  PutLittleEndian<std::int32_t>(frame + kDefaultOffsetToLastObjectID, 0);
  EXPECT_EQ(HexDump(frame, sizeof frame), Golden("NewFileFrame.hex"));

  TQDBDBHeader loaded;
  // A wrong value is set first, so that 4096 below can only have come from LoadFrom.
  loaded.PageSize = 1;
  loaded.LoadFrom(frame);
  std::uint8_t again[kDBHeaderSize];
  loaded.SaveTo(again);
  EXPECT_EQ(std::memcmp(again, frame, kDBHeaderSize), 0);
  EXPECT_EQ(loaded.PageSize, 4096);
  // Exact equality holds only if the version is kept as a full double: 6.2 has no exact binary
  // form, and a float would come back as a slightly different number.
  EXPECT_EQ(loaded.Version, 6.2);
  EXPECT_TRUE(IsDBHeaderStart(frame, kDBHeaderSize));
  // One byte past the signature is too short for the check, so the answer is false even though the
  // bytes are those of a true header.
  EXPECT_FALSE(IsDBHeaderStart(frame, kSignatureSize + 1));
}

TEST(FileLayout, PageHeadersMatchTheirGoldenDump) {
  std::uint8_t headers[2 * kDiskPageHeaderSize];
  std::memset(headers, 0xEE, sizeof headers);
  // A freshly formatted header keeps the reserved bytes it found.
  InitPageHeader(headers);

  TQDBDiskPageHeader used;
  // State and CRC32 consist of four different bytes each, so a wrong byte order shows in the dump.
  used.State = 0x12345678;
  used.PageType = ptTableRecord;
  used.NextPageNo = 7;
  used.CRC32 = 0xDEADBEEF;
  used.Cipherype = craBlowfish;
  used.ObjectID = 12;
  used.RecordID = {3, 0xFFFF};
  used.Reserved[7] = 0x5A;
  used.SaveTo(headers + kDiskPageHeaderSize);
  EXPECT_EQ(HexDump(headers, sizeof headers), Golden("PageHeaders.hex"));

  TQDBDiskPageHeader loaded;
  loaded.LoadFrom(headers + kDiskPageHeaderSize);
  EXPECT_EQ(loaded.RecordID, used.RecordID);
  EXPECT_EQ(loaded.CRC32, used.CRC32);
  EXPECT_EQ(GetPageState(headers + kDiskPageHeaderSize), 0x12345678);
  EXPECT_EQ(GetPageType(headers + kDiskPageHeaderSize), ptTableRecord);
  // The setters write into the raw bytes of the first header, and a full load then has to agree
  // with them.
  SetPageState(headers, kRemovedPageState);
  SetPageType(headers, ptTableIndex);
  loaded.LoadFrom(headers);
  EXPECT_EQ(loaded.State, kRemovedPageState);
  EXPECT_EQ(loaded.PageType, ptTableIndex);
}

TEST(FileLayout, RepairIsNeededAfterACutCommitOrForOldFormats) {
  const double versions[] = {2.5, 2.99, 6.2};
  for (std::uint8_t state = 0; state <= 3; ++state) {
    for (double version : versions) {
      TQDBDBHeader header;
      header.WriteChangesState = state;
      header.Version = version;
      // Of the twelve pairs two need no repair: state 2 with 2.99 and state 2 with 6.2. Version
      // 2.5 needs it in every state, and states 0, 1 and 3 need it with every version.
      EXPECT_EQ(IsRepairNeeded(header), state != 2 || version == 2.5) << int(state) << " " << version;
    }
  }
}

TEST(PageTypes, HaveDisplayNamesAndAreChecked) {
  EXPECT_EQ(GetPageTypeName(ptUnknown), "Unknown Page");
  EXPECT_EQ(GetPageTypeName(ptPFS), "PFS Page");
  EXPECT_EQ(GetPageTypeName(ptTableIndex), "TableIndex Page");
  EXPECT_QDB_ERROR(GetPageTypeName(13), 30382, "Unknown Page Type: (13) - Native error: 30382");

  CheckPageType(ptEAM, ptEAM, 30423);
  EXPECT_QDB_ERROR(CheckPageType(ptTableRecord, ptTableIndex, 30423), 30423,
                   "Wrong page type. Found 'TableRecord Page', but expecting: 'TableIndex Page' - Native error: 30423");
  // An unknown found type gives 30382, the error of the name lookup, in place of the caller's
  // 30423.
  EXPECT_QDB_ERROR(CheckPageType(40, ptTableIndex, 30423), 30382, "Unknown Page Type: (40) - Native error: 30382");
}

}  // namespace
}  // namespace qdb
