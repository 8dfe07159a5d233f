// The internal page-chain files: transacted files through a session's pages, direct
// files on the database file, and what each does with a damaged chain.

#include "engine/storage/system/QDBInternalDBDirectAccessFile.h"
#include "engine/storage/system/QDBInternalDBTransactedAccessFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/cache/QDBPageGuard.h"
#include "tests/engine/storage/system/SystemFileFixture.h"
#include "tests/support/QDBAsserts.h"

namespace qdb::test {
namespace {

// Helpers for files written through the system session. Content becomes part of the stored file at
// Commit, and the helpers that look at stored pages expect that to have happened.
class TransactedFileTest : public SystemFileFixture {
protected:
  void SetUp() override { Create(); }
  // A committed file of Count counting bytes; answers its start page.
  std::int32_t CommitFile(std::int32_t Count, TQDBCompressionAlgorithm Algorithm = acaNone) {
    TQDBInternalDBTransactedAccessFile file(manager, ptTableMetaData);
    file.CreateFile(kSystemSessionID);
    const std::vector<std::uint8_t> content = Counting(Count);
    file.WriteFile(kSystemSessionID, content.data(), Count, Algorithm, 1);
    Commit();
    return file.StartPageNo();
  }
  // The pages of a stored chain, from its start page on.
  std::vector<std::int32_t> StoredChain(std::int32_t StartPageNo) const {
    // Follows the links as stored on disk until -1. A looped chain would never end, so this is for
    // intact files only.
    std::vector<std::int32_t> chain{StartPageNo};
    while (StoredNextPageNo(chain.back()) != -1) chain.push_back(StoredNextPageNo(chain.back()));
    return chain;
  }
  // Reads through a new file object that knows nothing but the start page, so no state of the
  // writer can hide a badly stored file.
  std::vector<std::uint8_t> ReadBack(std::int32_t StartPageNo) {
    TQDBInternalDBTransactedAccessFile file(manager, ptTableMetaData);
    file.OpenFile(StartPageNo);
    return file.ReadContent(kSystemSessionID, true);
  }
};

TEST_F(TransactedFileTest, ContentFillsWholePagesBehindTheTenByteHeader) {
  // Page size 512 leaves 472 data bytes: 462 content bytes fit one page, 463 need two.
  for (const std::int32_t size : {0, 462, 463, 2000}) {
    SCOPED_TRACE(size);
    const std::int32_t start = CommitFile(size);
    Reopen();
    EXPECT_EQ(ReadBack(start), Counting(size));
    const std::string first = Page(start);
    // The page's data part starts at byte 40. Its first byte is the size of the file header, 10,
    // and the four bytes after it hold the stored size.
    EXPECT_EQ(std::uint8_t(first[40]), 10);
    EXPECT_EQ(GetLittleEndian<std::int32_t>(reinterpret_cast<const std::uint8_t*>(first.data()) + 41), size);
    std::int32_t pages = 1;
    std::int32_t last = start;
    while (StoredNextPageNo(last) != -1) {
      last = StoredNextPageNo(last);
      ++pages;
    }
    // The header counts towards the first page: 2000 bytes make 2010 with it, which need five
    // pages of 472. An empty file still has its one page.
    EXPECT_EQ(pages, GetInternalFilePageCount(size, 472));
    // The byte that no longer fits, content index 462, must open the second page directly, since
    // only the start page carries a file header.
    if (size == 463) {
      EXPECT_EQ(std::uint8_t(Page(last)[40]), Counting(463)[462]);
    }
  }
}

// The 2000 bytes take five pages; 500 bytes and the header make 510, so two pages stay and three
// are given back.
TEST_F(TransactedFileTest, ShrinkingReleasesThePagesItNoLongerNeeds) {
  const std::int32_t start = CommitFile(2000);
  std::vector<std::int32_t> chain{start};
  while (StoredNextPageNo(chain.back()) != -1) chain.push_back(StoredNextPageNo(chain.back()));
  ASSERT_EQ(chain.size(), 5u);

  TQDBInternalDBTransactedAccessFile file(manager, ptTableMetaData);
  file.OpenFile(start);
  const std::vector<std::uint8_t> small = Counting(500);
  file.WriteFile(kSystemSessionID, small.data(), 500, acaNone, 0);
  Commit();
  // The last page kept has to end the chain, or a reader would run on into released pages.
  EXPECT_EQ(StoredNextPageNo(chain[1]), -1);
  for (std::size_t i = 0; i < chain.size(); ++i) EXPECT_EQ(PageUsed(chain[i]), i < 2) << i;

  // Growing again links new pages behind the last one kept.
  const std::vector<std::uint8_t> large = Counting(1500);
  // The same file object goes on after the commit. It now needs four pages, two more than the
  // chain still has.
  file.WriteFile(kSystemSessionID, large.data(), 1500, acaNone, 0);
  Commit();
  Reopen();
  EXPECT_EQ(ReadBack(start), large);
}

// A rewrite leaves the chain exactly as long as its content needs, whether the content
// stays on the start page alone, leaves it or comes back to it; a page left behind is
// released.
TEST_F(TransactedFileTest, RewritesKeepTheChainAsLongAsTheContentNeeds) {
  // In pages, these pairs go from one to one, one to one, one to two, five to one and two to one.
  const std::pair<std::int32_t, std::int32_t> sizes[] = {{100, 462}, {0, 0}, {462, 463}, {2000, 100}, {600, 0}};
  for (const auto& [before, after] : sizes) {
    SCOPED_TRACE(std::to_string(before) + " to " + std::to_string(after) + " bytes");
    const std::int32_t start = CommitFile(before);
    const std::vector<std::int32_t> old = StoredChain(start);
    std::vector<std::uint8_t> content = Counting(after);
    // Reversed, so that old bytes left in place cannot pass for the new content; counting bytes
    // would begin the same way at any length.
    std::reverse(content.begin(), content.end());
    TQDBInternalDBTransactedAccessFile file(manager, ptTableMetaData);
    file.OpenFile(start);
    file.WriteFile(kSystemSessionID, content.data(), after, acaNone, 0);
    Commit();
    Reopen();
    EXPECT_EQ(ReadBack(start), content);
    const std::vector<std::int32_t> chain = StoredChain(start);
    EXPECT_EQ(std::int32_t(chain.size()), GetInternalFilePageCount(after, 472));
    // An old page must be in use exactly when the new chain still contains it, which catches both
    // leaked pages and pages released too early.
    for (const std::int32_t pageNo : old)
      EXPECT_EQ(PageUsed(pageNo), std::find(chain.begin(), chain.end(), pageNo) != chain.end()) << pageNo;
  }
}

TEST_F(TransactedFileTest, CompressedContentReadsBackAndDamageIsReported) {
  const std::int32_t start = CommitFile(5000, acaZLIB);
  TQDBInternalDBTransactedAccessFile file(manager, ptTableMetaData);
  file.OpenFile(start);
  bool changed = false;
  // The header reports both sizes, whereas GetSize answers the uncompressed one that callers read
  // by.
  const TQDBInternalFileHeader header = file.GetFileSize(kSystemSessionID, changed, true);
  EXPECT_EQ(header.UncompressedSize, 5000);
  EXPECT_EQ(header.CompressionAlgorithm, acaZLIB);
  EXPECT_LT(header.StoredSize, 5000);
  EXPECT_EQ(file.GetSize(kSystemSessionID), 5000);
  // A read may ask for less than the whole: the first 100 of the 5000 uncompressed bytes come
  // back. One byte more than the file holds is refused.
  std::vector<std::uint8_t> part(100);
  file.ReadFile(kSystemSessionID, part.data(), 100, true);
  EXPECT_EQ(part, Counting(100));
  EXPECT_QDB_ERROR(file.ReadFile(kSystemSessionID, part.data(), 5001, true), 30387,
                   "Cannot Read internal file. FileSize=5000. ReadSize=5001 - Native error: 30387");

  manager.CloseDatabase();
  // Skips the 40 bytes of page header and the 10 of file header, then 20 more, so the damage falls
  // inside the compressed data. The header stays valid, and it is the decompression that has to
  // report the error.
  PatchNumber<std::uint32_t>(start, 40 + 10 + 20, 0xDEADBEEF);
  OpenDisk(manager, path);
  EXPECT_QDB_ERROR(ReadBack(start), 20189,
                   "Table file decompression error. Possible table corruption - Native error: 20189");
}

// Read, write and size calls name the refused operation in their message, while InitFileHeader
// fails on the missing page number instead.
TEST_F(TransactedFileTest, OperationsOnAClosedOrExistingFileAreRefused) {
  TQDBInternalDBTransactedAccessFile file(manager, ptTableMetaData);
  std::uint8_t byte = 0;
  EXPECT_QDB_ERROR(file.ReadFile(kSystemSessionID, &byte, 1, true), 30389,
                   "Cannot perform this operation (ReadFile) on closed internal file - Native error: 30389");
  EXPECT_QDB_ERROR(file.WriteFile(kSystemSessionID, &byte, 1, acaNone, 0), 30389,
                   "Cannot perform this operation (WriteFile) on closed internal file - Native error: 30389");
  EXPECT_QDB_ERROR(file.GetSize(kSystemSessionID), 30389,
                   "Cannot perform this operation (GetSize) on closed internal file - Native error: 30389");
  EXPECT_QDB_ERROR(file.InitFileHeader(kSystemSessionID), 20301, "Invalid page number - Native error: 20301");
  file.CreateFile(kSystemSessionID);
  EXPECT_QDB_ERROR(file.CreateFile(kSystemSessionID), 30383,
                   "Cannot create Internal file. File already exists. StartPageNo=" +
                       std::to_string(file.StartPageNo()) + " - Native error: 30383");
  // Drops the page allocated by CreateFile, which was never committed.
  manager.CancelChanges(kSystemSessionID);
}

// DeleteFile forgets the start page at once, but the pages stay in use until the commit, so a
// cancelled deletion can still leave the file whole.
TEST_F(TransactedFileTest, DeletingReleasesTheWholeChainAtCommit) {
  const std::int32_t start = CommitFile(1000);
  const std::int32_t second = StoredNextPageNo(start);
  TQDBInternalDBTransactedAccessFile file(manager, ptTableMetaData);
  file.DeleteFile(kSystemSessionID, start);
  EXPECT_EQ(file.StartPageNo(), -1);
  EXPECT_TRUE(PageUsed(start));
  Commit();
  EXPECT_FALSE(PageUsed(start));
  EXPECT_FALSE(PageUsed(second));
}

// Each damage of a committed three-page file, made on the closed file, raises a clear
// error on reading and leaves the file's bytes as they were.
TEST_F(TransactedFileTest, DamagedChainsAndHeadersRaiseClearErrors) {
  const std::int32_t start = CommitFile(1000);
  const std::int32_t second = StoredNextPageNo(start);
  const std::int32_t third = StoredNextPageNo(second);
  // Each case has a name, a patch and the error code expected. Within the start page, byte 40 is
  // the header size, 41 the stored size and 49, the last header byte, the algorithm. Three pages
  // hold 3 * 472 - 10 = 1406 content bytes, so a stored size of 1500 cannot be met; cut after the
  // second page, the chain holds 934, too few for 1000. A next page of -1 is a regular end, which
  // is why -7 counts as a bad link.
  const TDamage cases[] = {
      {"loop back to the start", [&] { PatchNumber(second, kPageNextPageNoOffset, start); }, 20300},
      {"link to itself", [&] { PatchNumber(second, kPageNextPageNoOffset, second); }, 20300},
      {"link to no page", [&] { PatchNumber(second, kPageNextPageNoOffset, std::int32_t(-7)); }, 20300},
      {"link past the end", [&] { PatchNumber(second, kPageNextPageNoOffset, std::int32_t(1000000)); }, 20299},
      {"page of another type", [&] { PatchNumber(third, kPageTypeOffset, std::uint16_t(ptTableRecord)); }, 20153},
      {"chain ends early", [&] { PatchNumber(second, kPageNextPageNoOffset, std::int32_t(-1)); }, 30388},
      {"stored size past the chain", [&] { PatchNumber(start, 41, std::int32_t(1500)); }, 30388},
      {"negative stored size", [&] { PatchNumber(start, 41, std::int32_t(-5)); }, 30388},
      {"wrong header size", [&] { PatchNumber(start, 40, std::uint8_t(11)); }, 30388},
      {"unknown algorithm", [&] { PatchNumber(start, 49, std::uint8_t(9)); }, 30388},
  };
  ExpectDamagesRaise(cases, [&] { ReadBack(start); });
}

// The start page gets a foreign page type, which a normal read refuses. InitFileHeader has to get
// past that and write an empty header, after which the file can be used like a new one.
TEST_F(TransactedFileTest, InitFileHeaderMakesADamagedStartPageAnEmptyFileAgain) {
  const std::int32_t start = CommitFile(1000);
  manager.CloseDatabase();
  PatchNumber(start, kPageTypeOffset, std::uint16_t(ptTableBlob));
  OpenDisk(manager, path);
  TQDBInternalDBTransactedAccessFile file(manager, ptTableMetaData);
  file.OpenFile(start);
  file.InitFileHeader(kSystemSessionID);
  // Any tolerance towards damaged pages must end with the call; left on, it would hide later
  // damage from every reader of this manager.
  EXPECT_FALSE(manager.IgnoreCRCErrors());
  EXPECT_EQ(file.GetSize(kSystemSessionID), 0);
  const std::vector<std::uint8_t> content = Counting(600);
  file.WriteFile(kSystemSessionID, content.data(), 600, acaNone, 0);
  Commit();
  Reopen();
  EXPECT_EQ(ReadBack(start), content);
}

// Has no common SetUp, because the tests need different page sizes and one of them a password.
class DirectFileTest : public SystemFileFixture {};

// The creating object reports the requested 500 bytes. After opening, FileSize is the room on the
// page, 4096 - 40 - 10 = 4046, while GetSize still answers the 500 stored in the header.
TEST_F(DirectFileTest, AOnePageFileUsesItsWholeDataPartAfterOpening) {
  Create(4096);
  TQDBInternalDBDirectAccessFile file(manager, ptActiveSessionList);
  file.CreateFile(500);
  EXPECT_EQ(file.FileSize(), 500);
  const std::int32_t start = file.StartPageNo();
  Commit();
  TQDBInternalDBDirectAccessFile opened(manager, ptActiveSessionList);
  opened.OpenFile(start);
  EXPECT_EQ(opened.GetSize(), 500);
  EXPECT_EQ(opened.FileSize(), 4046);
}

TEST_F(DirectFileTest, BytesAreWrittenReadAndLockedAcrossPages) {
  Create(512);
  TQDBInternalDBDirectAccessFile file(manager, ptTableLocks);
  file.CreateFile(1000);
  const std::int32_t start = file.StartPageNo();
  Commit();
  manager.CloseDatabase();
  OpenDisk(manager, path, "", true);
  file.OpenFile(start);
  const std::vector<std::uint8_t> bytes = Counting(600);
  // Positions 300 to 899 do not fit on one page with 472 data bytes, so the write has to be split,
  // and so does the read below.
  file.WriteBuffer(bytes.data(), 600, 300);
  // Two bytes from position 999 would end at 1001, one past the size.
  EXPECT_QDB_ERROR(file.WriteBuffer(bytes.data(), 2, 999), 20158,
                   "Cannot write after end of file. FileSize=1000. Position=999, Count=2 - Native error: 20158");

  // A second manager on the same file sees the bytes although no commit followed the write: direct
  // files bypass the session's pages.
  TQDBDiskPageManager other;
  OpenDisk(other, path, "", true);
  TQDBInternalDBDirectAccessFile reader(other, ptTableLocks);
  reader.OpenFile(start);
  EXPECT_EQ(reader.FileSize(), 1000);
  std::vector<std::uint8_t> back(600);
  reader.ReadBuffer(back.data(), 600, 300);
  EXPECT_EQ(back, bytes);

  // Byte 470 is the first of the second page's data part.
  ASSERT_TRUE(file.LockByte(470));
  EXPECT_TRUE(file.IsByteLocked(470));
  // A region is a start and a count: 400 with 71 ends at byte 470 and meets the lock, with 70 it
  // ends at 469 and misses it. A count of 0 covers nothing.
  EXPECT_TRUE(file.IsRegionLocked(400, 71));
  EXPECT_FALSE(file.IsRegionLocked(400, 70));
  EXPECT_TRUE(file.IsRegionLocked(470, 1));
  EXPECT_FALSE(file.IsRegionLocked(470, 0));
  EXPECT_TRUE(file.UnlockByte(470));
  EXPECT_FALSE(file.IsRegionLocked(0, 1000));

  // Valid positions run from 0 to 999, so the size itself is already refused.
  for (const std::int32_t position : {1000, 1001, -1}) {
    SCOPED_TRACE(position);
    EXPECT_QDB_ERROR(file.LockByte(position), 20159,
                     "Seek position bigger then file size. FileSize=1000. Position=" + std::to_string(position) +
                         " - Native error: 20159");
  }
  // The message names the last byte of the region, 990 + 20 - 1 = 1009, rather than its start.
  EXPECT_QDB_ERROR(file.IsRegionLocked(990, 20), 20159,
                   "Seek position bigger then file size. FileSize=1000. Position=1009 - Native error: 20159");
}

TEST_F(DirectFileTest, PagesStayPlainInAnEncryptedFileOnEveryRoad) {
  Create(512, "secret");
  TQDBInternalDBDirectAccessFile file(manager, ptActiveSessionList);
  file.CreateFile(100);
  const std::int32_t start = file.StartPageNo();
  Commit();
  const std::uint8_t slot[] = {1, 2, 3};
  file.WriteBuffer(slot, 3, 50);
  // Looks at the raw bytes on disk. Position 50 of the file lies 10 header bytes further into the
  // data part, hence 40 + 60 in the page.
  const std::string stored = Page(start);
  EXPECT_EQ(std::uint8_t(stored[40]), 10);
  EXPECT_EQ(stored.substr(40 + 60, 3), "\x01\x02\x03");

  Reopen("secret");
  // The other road is the page manager: after reopening with the password, it too must hand out
  // the bytes unchanged, since decrypting a plain page would garble it.
  TQDBPageGuard pages(manager);
  const std::uint8_t* data = pages.GetPage(0, start, ptActiveSessionList, true)->PageData();
  EXPECT_EQ(data[0], 10);
  EXPECT_EQ(data[60], 1);
}

TEST_F(DirectFileTest, DamagedChainsAndClosedFilesRaiseClearErrors) {
  Create(512);
  TQDBInternalDBDirectAccessFile file(manager, ptTableLocks);
  EXPECT_QDB_ERROR(file.LockByte(0), 20156,
                   "Cannot perform this operation (LockByte) on closed internal file - Native error: 20156");
  file.CreateFile(1000);
  const std::int32_t start = file.StartPageNo();
  EXPECT_QDB_ERROR(file.CreateFile(10), 20157,
                   "Cannot create Internal file. File already exists. StartPageNo=" + std::to_string(start) +
                       " - Native error: 20157");
  Commit();
  const std::int32_t second = StoredNextPageNo(start);
  // Damage shows already in OpenFile, before any content is read. A chain that is too short gives
  // the same code as a loop, unlike in the transacted file.
  const TDamage cases[] = {
      {"loop", [&] { PatchNumber(second, kPageNextPageNoOffset, start); }, 20300},
      {"chain ends early", [&] { PatchNumber(second, kPageNextPageNoOffset, std::int32_t(-1)); }, 20300},
      {"link to no page", [&] { PatchNumber(second, kPageNextPageNoOffset, std::int32_t(-3)); }, 20300},
      {"page of another type", [&] { PatchNumber(second, kPageTypeOffset, std::uint16_t(ptTableList)); }, 20155},
      {"negative size", [&] { PatchNumber(start, 41, std::int32_t(-1)); }, 20300},
  };
  ExpectDamagesRaise(cases, [&] {
    TQDBInternalDBDirectAccessFile damaged(manager, ptTableLocks);
    // A failed opening must leave the object closed, so that no later call works on half a chain.
    // The error is thrown on for ExpectDamagesRaise to check its code.
    try {
      damaged.OpenFile(start);
    } catch (...) {
      EXPECT_EQ(damaged.StartPageNo(), -1);
      throw;
    }
  });
}

TEST_F(DirectFileTest, DeletingReleasesEveryPageWithTheSystemSession) {
  Create(512);
  TQDBInternalDBDirectAccessFile file(manager, ptTableLocks);
  file.CreateFile(1000);
  const std::int32_t start = file.StartPageNo();
  Commit();
  const std::int32_t second = StoredNextPageNo(start);
  // The object is closed at once, but the pages are checked only after the commit that carries the
  // release into the file.
  file.DeleteFile(-1);
  EXPECT_EQ(file.StartPageNo(), -1);
  Commit();
  EXPECT_FALSE(PageUsed(start));
  EXPECT_FALSE(PageUsed(second));
}

}  // namespace
}  // namespace qdb::test
