// The disk page manager: creating and opening database files, the layout of a new
// file, encrypted pages, object IDs, direct regions and byte locks.

#include "engine/storage/disk/QDBDiskPageManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/protection/CryptBuffer.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/foundation/streams/QDBCRC32.h"
#include "engine/storage/disk/QDBDatabaseFreeSpaceManager.h"
#include "tests/engine/storage/disk/DiskFileHelpers.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ManualClock.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/TempDir.h"

namespace qdb::test {
namespace {

using Call = FileFaults::Call;

// Keeps a database open in another process until told to close it.
QDB_CHILD_SCENARIO(HoldDatabase) {
  TQDBDiskPageManager manager;
  // The last argument opens the file multi-user. The manager is a local, so the file stays open
  // until this scenario returns.
  OpenDisk(manager, args.at(0), "", true);
  // The parent waits for this word before it touches the file; std::endl flushes it, as text left
  // in a buffer would leave the parent waiting.
  std::cout << "open" << std::endl;
  std::string line;
  // Blocks until the parent writes a line or its end of the pipe closes, so the child also ends if
  // the parent goes away early.
  std::getline(std::cin, line);
  return 0;
}

// Gives each test a folder, a file path and one manager of its own. The order of the members
// matters: path is built from dir, and since members are destroyed in reverse, the manager goes
// before the folder that holds its file.
class DiskPageManagerTest : public ::testing::Test {
protected:
  // Makes the file with extents of 8 pages, a figure the page counts expected below depend on. The
  // manager must be closed: on an open one this raises 10461.
  void Create(std::uint16_t PageSize = 4096, const std::string& Password = "",
              TQDBCryptoAlgorithm Cipher = craRijndael_128) {
    manager.CreateAndOpenDatabase(path, TQDBPassword{Password, Cipher}, PageSize, 8);
  }
  // Closing first means that later reads come from the file and not from pages cached while it was
  // written. The password must be the one the file was created with.
  void Reopen(const std::string& Password = "", bool MultiUser = false) {
    manager.CloseDatabase();
    OpenDisk(manager, path, Password, MultiUser);
  }

  TempDir dir;
  std::string path = dir.File("book.qdb");
  TQDBDiskPageManager manager;
};

TEST_F(DiskPageManagerTest, NewFileAfterItsFirstPageHoldsTheMapsAndPageTwo) {
  for (const std::uint16_t pageSize : {4096, 512}) {
    SCOPED_TRACE(pageSize);
    // In the second round this frees the manager, and Create then goes over the file of the first
    // round at the same path.
    manager.CloseDatabase();
    Create(pageSize);
    // A database without pages is just its 380 bytes of headers; the map pages come with the first
    // allocation.
    EXPECT_EQ(std::filesystem::file_size(path), 380u);
    EXPECT_EQ(CommitNewPages(manager, 1, 'd', ptFileSystemDirectory), std::vector<std::int32_t>{2});

    // That first allocation grows the file by 6 pages: PFS page 0, EAM page 1, the new page 2 and
    // three free ones. With 4096-byte pages this makes 380 + 24576 = 24956 bytes.
    EXPECT_EQ(std::filesystem::file_size(path), 380u + 6u * pageSize);
    const TQDBDBHeader header = StoredHeader(path);
    EXPECT_EQ(header.PageSize, pageSize);
    EXPECT_EQ(header.PageCountInExtent, 8);
    EXPECT_EQ(header.TotalPageCount, 6);
    EXPECT_EQ(header.LastUsedPageNo, 2);
    EXPECT_EQ(header.State, 1);
    EXPECT_EQ(header.WriteChangesState, kWriteChangesDone);
    EXPECT_EQ(header.Encrypted, 0);

    const std::string bytes = FileBytes(path);
    // Page n starts at 380 + n * pageSize. The PFS page keeps one bit a page, lowest first, so
    // pages 0 to 2 give 1 + 2 + 4 = 0x07; the EAM page keeps two bits an extent.
    struct {
      std::int64_t Offset;
      std::uint16_t Type;
      std::uint8_t FirstDataByte;
    } const pages[] = {
        {380, ptPFS, 0x07},                                  // pages 0, 1 and 2 used
        {380 + pageSize, ptEAM, 0x01},                       // extent 0 has free pages
        {380 + 2 * pageSize, ptFileSystemDirectory, 'd'},
    };
    for (const auto& page : pages) {
      const auto* at = reinterpret_cast<const std::uint8_t*>(bytes.data()) + page.Offset;
      EXPECT_EQ(std::string(bytes, std::size_t(page.Offset), 4), "QDBP");
      EXPECT_EQ(GetPageType(at), page.Type);
      EXPECT_EQ(at[kDiskPageHeaderSize], page.FirstDataByte);
    }
  }
}

TEST_F(DiskPageManagerTest, ReopenedFileKeepsItsSettingsAndPages) {
  Create(512, "secret", craBlowfish);
  const auto pages = CommitNewPages(manager, 3, 'r');
  Reopen("secret");
  EXPECT_EQ(manager.PageSize(), 512);
  // A page spends 40 bytes on its header: 512 - 40 = 472.
  EXPECT_EQ(manager.PageDataSize(), 472);
  EXPECT_TRUE(manager.Encrypted());
  EXPECT_EQ(manager.Password().CryptoAlgorithm, craBlowfish);  // the file's cipher
  // Three pages were added, yet the count is 6: maps 0 and 1, pages 2 to 4, and page 5, which the
  // first growth left free.
  EXPECT_EQ(manager.GetPageCount(), 6);
  for (std::int32_t pageNo : pages) EXPECT_EQ(FirstDataByte(manager, pageNo), 'r');
}

TEST_F(DiskPageManagerTest, DatabaseInsideALargerFileWorksAtItsSignature) {
  Create(512);
  const std::int32_t pageNo = CommitNewPages(manager, 1, 'z')[0];
  manager.CloseDatabase();
  // Puts 5000 foreign bytes before the signature, so each offset in the database moves by 5000:
  // the lock bytes from 356 to 5356, the first page from 380 to 5380.
  WriteFileBytes(path, std::string(5000, '#') + FileBytes(path));

  EXPECT_FALSE(OpenDisk(manager, path, "", true));
  EXPECT_EQ(manager.OffsetToLockedBytes(), 5356);
  EXPECT_EQ(manager.OffsetToFirstPage(), 5380);
  EXPECT_EQ(FirstDataByte(manager, pageNo), 'z');
  ChangePages(manager, {pageNo}, 'y');
  manager.ApplyChanges(0);
  // Writes have to be shifted as reads are. Page 2 starts at 5380 + 1024 = 6404, and its first
  // data byte follows the 40-byte header at 6444.
  EXPECT_EQ(FileBytes(path).substr(std::size_t(5380 + pageNo * 512 + 40), 1), "y");
  TQDBDatabaseFile other;
  other.OpenFile(path, amReadWrite, smShareDenyNone);
  // Both places are checked once the commit is over: 360 counted from the start of the file, and
  // 5360, the same byte counted from the signature. A lock left at either would show through this
  // second handle.
  EXPECT_FALSE(other.IsByteLocked(360));  // the lock byte of the search
  EXPECT_FALSE(other.IsByteLocked(5360));
}

TEST_F(DiskPageManagerTest, OpenRefusesWhatIsNoSoundDatabase) {
  Create();
  CommitNewPages(manager, 1, 'x');
  manager.CloseDatabase();
  // The intact file has 380 + 6 * 4096 = 24956 bytes, the size that the messages below compare
  // with.
  const std::string sound = FileBytes(path);
  // Overwrites bytes in a copy and keeps its length, so a patched case fails for the changed field
  // and not for its size. Numbers are little-endian: {0x00, 0x04} is 1024.
  const auto patched = [&](std::int64_t Offset, std::vector<std::uint8_t> Bytes) {
    std::string bytes = sound;
    bytes.replace(std::size_t(Offset), Bytes.size(), reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
    return bytes;
  };
  // The page size is at offset 26, the pages per extent at 28 and the last used page at 34. A page
  // size of 40 is all header. One of 8192 asks for 380 + 6 * 8192 = 49532 bytes, more than there
  // are; one of 1024 asks for just 6524, so the length raises no objection and the pages
  // themselves have to show the mismatch.
  struct {
    const char* Name;
    std::string Bytes;
    std::int32_t Code;
    std::string Message;
  } const cases[] = {
      {"another file", "Tarte Tatin", 10470,
       "Invalid file format. Found signature: 'Tarte Tatin', expected: 'QUILLSTOREDBFILE' - Native error: 10470"},
      {"an empty file", "", 10470,
       "Invalid file format. Found signature: '', expected: 'QUILLSTOREDBFILE' - Native error: 10470"},
      {"page size without a data part", patched(26, {40, 0}), 20237, "Invalid database format - Native error: 20237"},
      {"no pages in an extent", patched(28, {0, 0}), 20237, "Invalid database format - Native error: 20237"},
      {"last used page past the end", patched(34, {9, 0, 0, 0}), 20237,
       "Invalid database format - Native error: 20237"},
      {"crypto header of another size", patched(76, {20, 1}), 20237, "Invalid database format - Native error: 20237"},
      {"cut inside its last page", sound.substr(0, sound.size() - 100), 20237,
       "Invalid database format: the file holds 24856 bytes, but its 6 pages of 4096 bytes need 24956"
       " - Native error: 20237"},
      {"cut by whole pages", sound.substr(0, sound.size() - 2 * 4096), 20237,
       "Invalid database format: the file holds 16764 bytes, but its 6 pages of 4096 bytes need 24956"
       " - Native error: 20237"},
      {"cut before its pages", sound.substr(0, 378), 20237,
       "Invalid database format: the file holds 378 bytes, but its 6 pages of 4096 bytes need 24956"
       " - Native error: 20237"},
      {"page size 1024 on pages of 4096", patched(26, {0x00, 0x04}), 20237,
       "Invalid database format: the page size of 1024 bytes does not fit the pages in the file - Native error: 20237"},
      {"page size 8192 on pages of 4096", patched(26, {0x00, 0x20}), 20237,
       "Invalid database format: the file holds 24956 bytes, but its 6 pages of 8192 bytes need 49532"
       " - Native error: 20237"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFileBytes(path, c.Bytes);
    // A fresh manager for each case, so that nothing a refused open leaves behind can influence
    // the next one.
    TQDBDiskPageManager opener;
    EXPECT_QDB_ERROR(OpenDisk(opener, path), c.Code, c.Message);
  }
}

// A file cut behind the back of the manager that opened it: the pages it no longer
// holds, wholly or in part, fail to read rather than read as zeros.
TEST_F(DiskPageManagerTest, PagesTheFileNoLongerHoldsFailToRead) {
  Create(512);
  const auto pages = CommitNewPages(manager, 4, 'x');  // pages 2 to 5, the last of the file
  // Without this the pages just committed could be served from the cache, and the cut would go
  // unnoticed.
  Reopen();
  // Leaves 2528 bytes: pages 0 to 3 whole, 100 bytes of page 4 and nothing of page 5. So pages[2]
  // is held in part, pages[3] not at all, and pages[1], page 3, is still whole.
  std::filesystem::resize_file(path, 380 + 4 * 512 + 100);
  for (std::int32_t pageNo : {pages[2], pages[3]}) {
    SCOPED_TRACE(pageNo);
    EXPECT_QDB_ERROR(FirstDataByte(manager, pageNo), 20299,
                     "Error reading database file page. Page No: " + std::to_string(pageNo) +
                         ", type 255 - Native error: 20299");
  }
  // Reading just the state of a missing page does not raise: it reports the page as removed.
  EXPECT_EQ(manager.InternalReadPageState(pages[3]), kRemovedPageState);
  EXPECT_EQ(FirstDataByte(manager, pages[1]), 'x');
}

// A page is read into a frame that is not cleared first, as the read fills it whole. A
// read the file cannot fill leaves the frame cleared with a fresh header and the
// removed state: no byte of the page the frame held before, whether the page read
// again into its own buffer or took a frame another page gave back.
TEST_F(DiskPageManagerTest, AReadThatFallsShortLeavesNoByteOfTheFramesFormerPage) {
  // The using-declaration makes InternalReadPage callable from the test, which can then choose the
  // page object that a read fills.
  struct ReadingManager : TQDBDiskPageManager {
    using TQDBDiskPageManager::InternalReadPage;
  };
  for (const bool ownBuffer : {true, false}) {
    SCOPED_TRACE(ownBuffer);
    TempDir folder;
    const std::string file = folder.File("cut.qdb");
    ReadingManager reader;
    reader.CreateAndOpenDatabase(file, {}, 512, 8);
    const auto pages = CommitNewPages(reader, 4, 'x');
    reader.CloseDatabase();
    OpenDisk(reader, file);
    std::filesystem::resize_file(file, 380 + 4 * 512 + 100);  // pages[3] held in part
    auto page = std::make_unique<TQDBPage>(&reader);
    page->SetPageNo(pages[1]);
    // Fills the frame with 'x' first. Without a successful read before the short one, the zeros
    // expected below could simply be those of a frame that was never used.
    ASSERT_TRUE(reader.InternalReadPage(*page));
    ASSERT_EQ(PageText(*page), std::string(std::size_t(page->PageDataSize()), 'x'));
    // In the first round the same page object reads again into its own buffer; in the second it is
    // replaced by a new one.
    if (!ownBuffer) page = std::make_unique<TQDBPage>(&reader);
    page->SetPageNo(pages[3]);
    EXPECT_FALSE(reader.InternalReadPage(*page));
    // The comparison covers the whole data part, so it also catches the 100 bytes that the file
    // could still deliver if they stayed in the frame.
    EXPECT_EQ(PageText(*page), std::string(std::size_t(page->PageDataSize()), '\0'));
    EXPECT_EQ(GetPageState(page->PageHeader()), kRemovedPageState);
    EXPECT_EQ(GetPageType(page->PageHeader()), 0);
  }
}

TEST_F(DiskPageManagerTest, WrongPasswordFailsBeforeAnyPageIsRead) {
  Create(4096, "secret");
  CommitNewPages(manager, 1, 'x');
  manager.CloseDatabase();
  for (const char* wrong : {"Secret", ""}) {
    SCOPED_TRACE(wrong);
    // Records the file calls of the open below as text such as "read@380", the number being the
    // offset.
    CallLog log;
    TQDBDiskPageManager opener;
    EXPECT_QDB_ERROR(OpenDisk(opener, path, wrong), 30445,
                     "Cannot open database - incorrect password - Native error: 30445");
    for (const std::string& call : log.Log)
      if (call.rfind("read@", 0) == 0) {
        // Skips the 5 characters of "read@" and compares the offset with the start of page 0.
        // Reads below it touch just the file's headers, so the password is judged from those.
        EXPECT_LT(std::stoll(call.substr(5)), kDefaultOffsetToFirstPage) << call;
      }
  }
}

TEST_F(DiskPageManagerTest, EncryptedFileStoresHeadersAndMapsPlainAndDataEncrypted) {
  Create(512, "secret");
  std::int32_t directPageNo = 0;
  {
    // The guard's scope ends before the commit, so the pages are no longer held by it when
    // ApplyChanges runs.
    TQDBPageGuard guard(manager);
    FillPage(*guard.AddPage(0, ptTableRecord), 'e');
    TQDBPage* direct = guard.AddPage(0, ptTableRecord);
    direct->SetEncryptionEnabled(false);  // a page of a direct-access internal file
    FillPage(*direct, 'p');
    directPageNo = direct->PageNo();
  }
  manager.ApplyChanges(0);

  const std::string plain(472, 'e');
  const std::string page = StoredPage(path, 2, 512);
  const auto* header = reinterpret_cast<const std::uint8_t*>(page.data());
  EXPECT_EQ(page.substr(0, 4), "QDBP");
  EXPECT_EQ(GetPageType(header), ptTableRecord);
  EXPECT_EQ(GetPageCipher(header), craRijndael_128);
  // The checksum in the header is that of the plain data, not of the stored bytes. A reader can
  // therefore check it only after decrypting, which is how damage to the encrypted bytes comes to
  // light.
  EXPECT_EQ(GetPageCRC32(header), CalcCRC32(0, plain.data(), 472));
  std::string data = page.substr(kDiskPageHeaderSize);
  EXPECT_NE(data, plain);
  // Decrypts in place with the length unchanged: the 472 data bytes take 472 bytes in the file, so
  // encryption does not alter the page layout.
  ASSERT_TRUE(DecryptBuffer(craRijndael_128, data.data(), 472, "secret"));
  EXPECT_EQ(data, plain);

  // The page whose encryption was switched off is stored as it is, although the file has a
  // password.
  EXPECT_EQ(StoredPage(path, directPageNo, 512).substr(kDiskPageHeaderSize), std::string(472, 'p'));
  EXPECT_EQ(std::uint8_t(StoredPage(path, 0, 512)[kDiskPageHeaderSize]), 0x0F);  // PFS: pages 0 to 3
  EXPECT_EQ(std::uint8_t(StoredPage(path, 1, 512)[kDiskPageHeaderSize]), 0x01);  // EAM
}

TEST_F(DiskPageManagerTest, DamagedEncryptedPageFailsUnlessCRCErrorsAreIgnored) {
  Create(512, "secret");
  CommitNewPages(manager, 1, 'e');
  manager.CloseDatabase();
  const std::uint8_t damage = 0x5A;
  // Changes byte 300 of page 2, which is byte 260 of its data part; the 40-byte header with the
  // checksum stays intact. The manager was closed before, so the next open reads the damaged
  // bytes.
  PatchFile(path, kDefaultOffsetToFirstPage + 2 * 512 + 300, &damage, 1);

  OpenDisk(manager, path, "secret");
  EXPECT_QDB_ERROR(FirstDataByte(manager, 2), 30446, "Decrypt page error. Check CRC failed. PageNo: 2 - Native error: 30446");
  // The same page is asked for again after its failed read, and is now handed out in spite of the
  // checksum.
  manager.SetIgnoreCRCErrors(true);
  EXPECT_EQ(FirstDataByte(manager, 2), 'e');  // the damage lies further on
}

// Pages read ahead that follow one another in the file come in one read, each then
// checked as a read of its own checks it: a damaged page or one of another type is
// left out, and its own read fails as it would without the read ahead; the others are
// served from the cache with no further read.
TEST_F(DiskPageManagerTest, PagesReadAheadInARowComeInOneReadAndAreEachChecked) {
  // The last field counts the pages that need no read of their own afterwards. Asking for another
  // type than the stored one makes it 0: the read ahead still happens, but none of its pages is
  // kept.
  const struct {
    const char* Name;
    int DamagedIndex;  // -1: none
    std::uint16_t AskedType;
    int PagesServedFromTheCache;
  } cases[] = {
      {"all sound", -1, ptTableRecord, 6},
      {"one damaged", 3, ptTableRecord, 5},
      {"of another type", -1, ptTableBlob, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from a new file, so its six pages are again 2 to 7, in a row.
    std::filesystem::remove(path);
    Create(512, "secret");
    const std::vector<std::int32_t> pages = CommitNewPages(manager, 6, 'r');
    manager.CloseDatabase();
    if (c.DamagedIndex >= 0) {
      const std::uint8_t damage = 0x5A;
      PatchFile(path, kDefaultOffsetToFirstPage + std::int64_t(pages[std::size_t(c.DamagedIndex)]) * 512 + 300,
                &damage, 1);
    }
    OpenDisk(manager, path, "secret");
    {
      CallLog log;
      manager.ReadAhead(0, pages, c.AskedType);
      // One read at 380 + 2 * 512 = 1404 brings all six pages, 3072 bytes, whatever the checks
      // then make of them.
      EXPECT_EQ(log.Log, (std::vector<std::string>{"read@" + std::to_string(kDefaultOffsetToFirstPage + pages[0] * 512)}));
      EXPECT_EQ(log.Sizes, (std::vector<std::size_t>{6 * 512}));
    }
    CallLog log;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (int(i) == c.DamagedIndex) {
        EXPECT_QDB_ERROR(FirstDataByte(manager, pages[i]), 30446,
                         "Decrypt page error. Check CRC failed. PageNo: " + std::to_string(pages[i]) +
                             " - Native error: 30446");
      } else {
        EXPECT_EQ(FirstDataByte(manager, pages[i]), 'r') << pages[i];
      }
    }
    // A page missing from the cache costs one logged read, failed or not. With one damaged page
    // that is 6 - 1 = 5 served from the cache.
    EXPECT_EQ(int(pages.size()) - int(log.Log.size()), c.PagesServedFromTheCache);
    manager.CloseDatabase();
  }
}

// Pages the session holds already among those read ahead: up to four of them in a row
// are read along and left out, so that the pages around them come in one read; more
// split the run, and a page left alone on one side is not read ahead. Either way a
// held page keeps the session's copy, and every page read ahead is served from the
// cache with no further read.
TEST_F(DiskPageManagerTest, PagesHeldAmongThoseReadAheadAreReadAlongAndKeepTheirCopies) {
  // Held lists the pages the session has changed before the read ahead; Reads lists the reads
  // expected. With indexes 1 to 5 held the run splits: index 0 is left alone and not read, and
  // indexes 6 and 7 come in one read of 1024 bytes at 380 + 8 * 512 = 4476.
  const struct {
    const char* Name;
    std::vector<std::size_t> Held;  // indexes into the eight pages
    std::vector<std::pair<std::size_t, std::size_t>> Reads;  // first index, pages
  } cases[] = {
      {"one held", {3}, {{0, 8}}},
      {"four held in a row", {2, 3, 4, 5}, {{0, 8}}},
      {"five held in a row", {1, 2, 3, 4, 5}, {{6, 2}}},
      {"held at the end", {6, 7}, {{0, 6}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(path);
    Create(512);
    const std::vector<std::int32_t> pages = CommitNewPages(manager, 8, 'r');
    manager.CloseDatabase();
    OpenDisk(manager, path);
    std::vector<std::int32_t> held;
    for (std::size_t index : c.Held) held.push_back(pages[index]);
    // The changes stay uncommitted, so the session's copies hold 'x' while the file holds 'r'.
    // That difference shows below which of the two a page was served from.
    ChangePages(manager, held, 'x');
    {
      CallLog log;
      manager.ReadAhead(0, pages, ptTableRecord);
      std::vector<std::string> reads;
      std::vector<std::size_t> sizes;
      for (const auto& [first, count] : c.Reads) {
        reads.push_back("read@" + std::to_string(kDefaultOffsetToFirstPage + pages[first] * 512));
        sizes.push_back(count * 512);
      }
      EXPECT_EQ(log.Log, reads);
      EXPECT_EQ(log.Sizes, sizes);
    }
    CallLog log;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const bool isHeld = std::find(c.Held.begin(), c.Held.end(), i) != c.Held.end();
      EXPECT_EQ(FirstDataByte(manager, pages[i]), isHeld ? 'x' : 'r') << pages[i];
    }
    // When the first read does not begin at index 0, that page was left out, and the loop above
    // had to fetch it with a read of its own.
    const bool firstReadAlone = c.Reads.front().first != 0;
    EXPECT_EQ(log.Log.size(), firstReadAlone ? 1u : 0u);
    // Drops the uncommitted 'x' pages before the file is closed and removed for the next case.
    manager.CancelChanges(0);
    manager.CloseDatabase();
  }
}

// Each case changes a data byte too: a page that holds what the file holds is not
// written (DiskCommitTest).
TEST_F(DiskPageManagerTest, EveryWriteAdvancesThePageState) {
  Create(512);
  const std::int32_t pageNo = CommitNewPages(manager, 1, 's')[0];
  // A write stores the state after the one in the page header: 5 becomes 6. The count stops at
  // 0x7FFFFFFC and starts again at 0, and a page in the removed state also starts at 0.
  struct {
    std::int32_t Before;
    std::int32_t Written;
  } const cases[] = {{5, 6}, {0x7FFFFFFB, 0x7FFFFFFC}, {0x7FFFFFFC, 0}, {kRemovedPageState, 0}};
  for (const auto& c : cases) {
    {
      TQDBPageGuard guard(manager);
      TQDBPage* page = guard.GetPage(0, pageNo, ptTableRecord, true);
      // Plants the starting state in the cached page; the commit below derives from it the state
      // it writes.
      SetPageState(page->PageHeader(), c.Before);
      ++page->PageData()[0];
      page->SetIsDirty(true);
    }
    manager.ApplyChanges(0);
    EXPECT_EQ(manager.InternalReadPageState(pageNo), c.Written) << c.Before;
  }
}

TEST_F(DiskPageManagerTest, ObjectIDsCountUpAndAReadOnlyFileStaysUntouched) {
  Create();
  EXPECT_EQ(manager.GetNextObjectID(), 1);
  EXPECT_EQ(manager.GetNextObjectID(), 2);
  manager.CloseDatabase();
  EXPECT_QDB_ERROR(manager.GetNextObjectID(), 30399, "Error - database file is not opened. - Native error: 30399");

  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  const std::string before = FileBytes(path);
  // Each flag starts as the opposite of what is expected, so the checks pass only if OpenDatabase
  // sets all three.
  bool readOnly = false, repairNeeded = true, multiUser = true;
  manager.OpenDatabase(path, {}, readOnly, repairNeeded, false, multiUser);
  EXPECT_TRUE(readOnly);
  EXPECT_FALSE(multiUser);
  EXPECT_FALSE(manager.MultiUser());
  EXPECT_FALSE(repairNeeded);
  // The file's counter stands at 2 and cannot be advanced here, so the IDs come from a range that
  // begins at the next one: 3 to 10002.
  for (int i = 0; i < 3; ++i) {
    const std::int32_t id = manager.GetNextObjectID();
    EXPECT_GE(id, 3);
    EXPECT_LT(id, 3 + 10000);
  }
  EXPECT_EQ(FileBytes(path), before);
}

// A counter at the largest ID, there after two billion objects, or a damaged negative
// one hands out no more, read-write or read-only: the next would overflow or be -1, the
// ID of no object. The counter's lock is released all the same.
TEST_F(DiskPageManagerTest, AnExhaustedOrDamagedObjectIDCounterRaisesAndReleasesItsLock) {
  for (std::int32_t stored : {INT32_MAX, -2}) {
    // The file must be closed before it is removed and made anew. Removing works even after the
    // read-only round, since on POSIX systems that depends on the folder's permissions and not on
    // the file's.
    manager.CloseDatabase();
    std::filesystem::remove(path);
    Create();
    manager.CloseDatabase();
    std::uint8_t last[kLastObjectIDSize];
    PutLittleEndian<std::int32_t>(last, stored);
    PatchFile(path, kDefaultOffsetToLastObjectID, last, sizeof last);
    const std::string before = FileBytes(path);
    // Read-write comes first, as the chmod for the read-only pass stays in force for the rest of
    // the round.
    for (bool readOnly : {false, true}) {
      SCOPED_TRACE(std::to_string(stored) + (readOnly ? ", read-only" : ", read-write"));
      if (readOnly) {
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
      }
      Reopen();
      // The second call has to meet the very same error, so the first must not leave the counter
      // in another condition.
      for (int call = 0; call < 2; ++call)
        EXPECT_QDB_ERROR(manager.GetNextObjectID(), 30611,
                         "The object ID counter holds " + std::to_string(stored) +
                             ": no further ID can be handed out - Native error: 30611");
      EXPECT_EQ(FileBytes(path), before);
    }
  }
}

TEST_F(DiskPageManagerTest, OpenSharingDecidesTheModes) {
  Create();
  manager.CloseDatabase();
  {
    FileFaults faults;
    bool readOnly = false, repairNeeded = false, multiUser = true;
    // The fifth argument asks for exclusive use, which overrides the multiUser flag passed in as
    // true.
    manager.OpenDatabase(path, {}, readOnly, repairNeeded, true, multiUser);
    EXPECT_EQ(faults.Calls(Call::PWrite), 0);  // the writability probe writes nothing
    EXPECT_FALSE(readOnly);
    EXPECT_FALSE(multiUser);  // exclusive
    EXPECT_TRUE(manager.Exclusive());
    EXPECT_EQ(manager.DatabaseFile().ShareMode(), smExclusive);
  }
  manager.CloseDatabase();
  OpenDisk(manager, path);  // single-user
  TQDBDiskPageManager second;
  bool readOnly = false, repairNeeded = false, multiUser = false;
  // Asked for neither read-only nor multi-user, the open changes both flags because the first
  // manager holds the file.
  second.OpenDatabase(path, {}, readOnly, repairNeeded, false, multiUser);
  // A second single-user opener reads beside the first as a multi-user session, on a
  // handle that can take lock bytes.
  EXPECT_TRUE(readOnly);
  EXPECT_TRUE(multiUser);
  EXPECT_EQ(second.DatabaseFile().AccessMode(), amReadWrite);
  second.CloseDatabase();
  manager.CloseDatabase();
  // Both managers are closed by now. Permissions are checked when a file is opened, so a handle
  // opened earlier would still be able to write.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  readOnly = false;
  multiUser = false;
  second.OpenDatabase(path, {}, readOnly, repairNeeded, false, multiUser);
  EXPECT_TRUE(readOnly);  // a file that cannot be written is only read
  EXPECT_FALSE(multiUser);
  EXPECT_EQ(second.DatabaseFile().AccessMode(), amReadOnly);
}

TEST_F(DiskPageManagerTest, OpenAndCreateRefuseABusyManagerOrBadSizes) {
  Create();
  // Creating and opening on a busy manager give the same text but different codes, 10461 and
  // 10462, which tell the two calls apart.
  EXPECT_QDB_ERROR(Create(), 10461, "Error - database file " + path + " is in use. - Native error: 10461");
  EXPECT_QDB_ERROR(OpenDisk(manager, path), 10462, "Error - database file " + path + " is in use. - Native error: 10462");
  TQDBDiskPageManager other;
  // A page of 40 bytes would be all header and hold no data.
  EXPECT_QDB_ERROR(other.CreateAndOpenDatabase(dir.File("b"), {}, 40, 8), 20302,
                   "Invalid page size: 40 or page count in extent: 8 - Native error: 20302");
  EXPECT_QDB_ERROR(other.CreateAndOpenDatabase(dir.File("b"), {}, 512, 0), 20302,
                   "Invalid page size: 512 or page count in extent: 0 - Native error: 20302");
}

TEST_F(DiskPageManagerTest, CreatingOverAFileAnotherProcessHasOpenIsRefused) {
  Create();
  CommitNewPages(manager, 1, 'k');
  manager.CloseDatabase();
  const std::string before = FileBytes(path);
  ChildProcess holder = ChildProcess::Start("HoldDatabase", {path});
  // Waits until the child really has the file open; otherwise Create could come first and succeed.
  ASSERT_EQ(holder.ReadLine(), "open");

  const EQDBException error = Raised([&] { Create(); });
  EXPECT_EQ(error.NativeError, 30361);
  EXPECT_NE(error.Message().find("Cannot create file: '" + path + "'"), std::string::npos) << error.Message();
  // The refusal has to come before the file is emptied: creating over it must not cost the other
  // process its data.
  EXPECT_EQ(FileBytes(path), before);
  holder.WriteLine("close");
  EXPECT_EQ(holder.Wait(), 0);
}

TEST_F(DiskPageManagerTest, MapPagesAreRefusedToTheCache) {
  Create(512);
  CommitNewPages(manager, 1, 'x');
  // Page 0 is the PFS page and page 1 the EAM page. Both calls raise the same error, so a map page
  // cannot be fetched through the cache either.
  for (std::int32_t pageNo : {0, 1}) {
    const std::string message = "Cannot delete PFS or EAM page. PageNo=" + std::to_string(pageNo) + " - Native error: 30434";
    EXPECT_QDB_ERROR(manager.GetPage(0, pageNo, AnyPageType, true), 30434, message);
    EXPECT_QDB_ERROR(manager.RemovePage(0, pageNo), 30434, message);
  }
}

TEST_F(DiskPageManagerTest, RegionsAndPageStatesGoDirectlyToTheFile) {
  Create(512);
  const std::int32_t pageNo = CommitNewPages(manager, 1, '.')[0];
  // Region offsets count from the start of the page, header included, so offset 100 is byte 60 of
  // the data part.
  manager.WritePageRegion("region", pageNo, 100, 6);
  char read[6] = {};
  manager.ReadPageRegion(read, pageNo, 100, 6);
  EXPECT_EQ(std::string(read, 6), "region");
  EXPECT_EQ(StoredPage(path, pageNo, 512).substr(100, 6), "region");
  // A region may end exactly at the page's end: 511 + 1 = 512. The two refused below end at 511 +
  // 2 and 500 + 13, both 513, the figure their messages give.
  manager.WritePageRegion("!", pageNo, 511, 1);  // the last byte of the page

  EXPECT_QDB_ERROR(manager.WritePageRegion("xy", pageNo, 511, 2), 10477,
                   "Error - invalid page offset = 513, page size = 512 - Native error: 10477");
  EXPECT_QDB_ERROR(manager.ReadPageRegion(read, pageNo, 500, 13), 10476,
                   "Error - invalid page offset = 513, page size = 512 - Native error: 10476");
  EXPECT_QDB_ERROR(manager.ReadPageRegion(read, -1, 0, 1), 10471, "Invalid PageNo = -1 - Native error: 10471");

  manager.InternalWritePageState(pageNo, 1234);
  EXPECT_EQ(manager.InternalReadPageState(pageNo), 1234);
  // An empty page is marked by another signature, "QDB1" in place of "QDBP", as well as by its
  // type.
  manager.WriteEmptyPage(pageNo);
  const std::string empty = StoredPage(path, pageNo, 512);
  EXPECT_EQ(empty.substr(0, 4), "QDB1");
  EXPECT_EQ(GetPageType(reinterpret_cast<const std::uint8_t*>(empty.data())), ptEmpty);
}

TEST_F(DiskPageManagerTest, NamedLocksTakeTheirBytes) {
  Create();
  CommitNewPages(manager, 1, 'x');
  // The locks are tried in a multi-user session, where other openers of the file have to see them.
  Reopen("", true);
  struct {
    const char* Name;
    std::int64_t Offset;
    std::function<bool()> Lock, Unlock;
  } const locks[] = {
      {"free space", 358, [&] { return manager.LockFreeSpaceManager(); }, [&] { return manager.UnlockFreeSpaceManager(); }},
      {"tables", 359, [&] { return manager.LockTables(); }, [&] { return manager.UnlockTables(); }},
      {"header", 360, [&] { return manager.LockDBHeader(); }, [&] { return manager.UnlockDBHeader(); }},
      {"object ID", 376, [&] { return manager.LockLastObjectID(); }, [&] { return manager.UnlockLastObjectID(); }},
      {"page byte", 380 + 2 * 4096 + 7, [&] { return manager.LockPageByte(2, 7); },
       [&] { return manager.UnlockPageByte(2, 7); }},
  };
  // A second handle on the same file looks at the bytes from outside, so the test does not rely on
  // what the manager says of its own locks.
  TQDBDatabaseFile other;
  other.OpenFile(path, amReadWrite, smShareDenyNone);
  for (const auto& lock : locks) {
    SCOPED_TRACE(lock.Name);
    ASSERT_TRUE(lock.Lock());
    EXPECT_TRUE(other.IsByteLocked(lock.Offset));
    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(other.IsByteLocked(lock.Offset));
  }
  EXPECT_TRUE(manager.LockPageByte(2, 7));
  EXPECT_TRUE(manager.IsPageByteLocked(2, 7));
  // The arguments are page, first byte and count: bytes 0 to 7 include the locked byte 7, bytes 8
  // to 15 do not.
  EXPECT_TRUE(manager.IsPageRegionLocked(2, 0, 8));
  EXPECT_FALSE(manager.IsPageRegionLocked(2, 8, 8));
}

TEST_F(DiskPageManagerTest, HeaderLockNestsWithinOneManager) {
  Create();
  Reopen("", true);
  TQDBDatabaseFile other;
  other.OpenFile(path, amReadWrite, smShareDenyNone);
  // Locks are counted. After two locks the first unlock leaves byte 360 taken, the second frees
  // it, and a third finds nothing to release and returns false.
  EXPECT_TRUE(manager.LockDBHeader());
  EXPECT_TRUE(manager.LockDBHeader());
  EXPECT_TRUE(manager.UnlockDBHeader());
  EXPECT_TRUE(other.IsByteLocked(360));
  EXPECT_TRUE(manager.UnlockDBHeader());
  EXPECT_FALSE(other.IsByteLocked(360));
  EXPECT_FALSE(manager.UnlockDBHeader());
}

TEST_F(DiskPageManagerTest, WorkUnderTheHeaderLockWaitsForAnotherHolder) {
  Create(512);
  const std::int32_t pageNo = CommitNewPages(manager, 1, 'x')[0];
  Reopen("", true);
  TQDBPageGuard(manager).AddPage(0, ptTableRecord);  // an added page to give back
  ChangePages(manager, {pageNo}, 'y');
  TQDBDatabaseFile holder;
  holder.OpenFile(path, amReadWrite, smShareDenyNone);
  // Takes the header's lock byte through another handle, so the manager finds it held by someone
  // else in each case below.
  ASSERT_TRUE(holder.LockByte(360, 1));

  // Counts the sleeps without really waiting, so that 4500 tries take no time.
  ManualClock clock;
  // The page count gives up at once; the others try again 4500 times before they raise. The cancel
  // stands last because it would throw away the change that the commit needs; it still has the
  // added page to give back, as the failed commit leaves the session's work in place.
  struct {
    const char* Name;
    std::function<void()> Work;
    std::int32_t Code;
    int Sleeps;
  } const cases[] = {
      {"page count", [&] { (void)manager.GetPageCount(); }, 20236, 0},
      {"allocation", [&] { TQDBPageGuard(manager).AddPage(1, ptTableRecord); }, 20231, 4500},
      {"commit", [&] { manager.ApplyChanges(0); }, 20213, 4500},
      {"truncation", [&] { manager.TruncateDatabase(); }, 20213, 4500},
      {"release", [&] { manager.CancelChanges(0); }, 20232, 4500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    clock.Sleeps = 0;
    EXPECT_QDB_ERROR(c.Work(), c.Code, "Database is locked - Native error: " + std::to_string(c.Code));
    EXPECT_EQ(clock.Sleeps, c.Sleeps);
  }
  holder.UnlockByte(360, 1);
}

TEST_F(DiskPageManagerTest, SharedPagesAreComparedWithTheFileUnlessStampedUnderTheWorkTableState) {
  Create(512);
  const std::int32_t pageNo = CommitNewPages(manager, 1, 'a')[0];
  (void)FirstDataByte(manager, pageNo);
  {
    FileFaults faults;
    EXPECT_EQ(FirstDataByte(manager, pageNo), 'a');
    EXPECT_EQ(faults.Calls(Call::PRead), 0);  // single-user: every cached page is current
  }
  Reopen("", true);
  TQDBDiskTablePagesCacheManager& validity = manager.TablePagesCacheManager();
  // Session 0 reads table 7 under ltS, its state loaded at 3; table 8 is loaded at 4.
  const auto work = [&](bool Working, std::int32_t Table, std::int32_t State) {
    validity.TableIsSLocked(0, Table);
    validity.SetIsMostUpdatedLoaded(0, Table, State);
    if (Working) validity.BeginWorkWithTable(0, Table);
  };
  // Undoes the steps in reverse: the work with the table ends before its lock goes.
  const auto endWork = [&](bool Working, std::int32_t Table) {
    if (Working) validity.EndWorkWithTable(0, Table);
    validity.TableIsSUnlocked(0, Table);
  };
  work(true, 7, 3);
  EXPECT_EQ(FirstDataByte(manager, pageNo), 'a');  // read, and stamped with table 7 at 3
  endWork(true, 7);

  // Commits 'b' through another manager, so the first one's cached 'a' is now older than the file.
  TQDBDiskPageManager writer;
  OpenDisk(writer, path, "", true);
  ChangePages(writer, {pageNo}, 'b');
  writer.ApplyChanges(0);

  // The steps build on one another. A stamp of table 7 at 3 matches the first step, so the old 'a'
  // is served without a read. At state 4 it no longer matches, and the page is read again and
  // stamped anew. Table 8 does not match that stamp, but the state word in the file equals the
  // cached one, so a single read suffices; the same holds with no work table.
  struct {
    const char* Name;
    bool Working;
    std::int32_t Table, State;
    char Seen;
    int Reads;
  } const steps[] = {
      {"stamped under the work table's state", true, 7, 3, 'a', 0},
      {"the table's state moved on", true, 7, 4, 'b', 2},  // the state word, then the page
      {"another table at the same state", true, 8, 4, 'b', 1},
      {"no work table", false, 7, 4, 'b', 1},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Name);
    work(step.Working, step.Table, step.State);
    FileFaults faults;
    EXPECT_EQ(FirstDataByte(manager, pageNo), step.Seen);
    EXPECT_EQ(faults.Calls(Call::PRead), step.Reads);
    endWork(step.Working, step.Table);
  }
}

TEST_F(DiskPageManagerTest, TruncateDatabaseCutsOnlyFreePagesAtTheEnd) {
  Create(512);
  CommitNewPages(manager, 4, 'x');  // pages 2 to 5: the file's 6 pages are used
  const std::uintmax_t size = std::filesystem::file_size(path);
  {
    FileFaults faults;
    // Page 5, the last one, is used, so there is nothing to cut, and neither the header nor the
    // file size is touched.
    manager.TruncateDatabase();
    EXPECT_EQ(faults.Calls(Call::PWrite), 0);
    EXPECT_EQ(faults.Calls(Call::FTruncate), 0);
  }
  EXPECT_EQ(std::filesystem::file_size(path), size);

  const auto pages = CommitNewPages(manager, 2, 'y');  // pages 6 and 7: the file grows to 14
  ASSERT_EQ(StoredHeader(path).TotalPageCount, 14);
  // Leaves page 6 as the last used one and 14 - 6 - 1 = 7 free pages behind it.
  manager.RemovePage(0, pages[1]);
  manager.ApplyChanges(0);  // 7 free pages at the end are less than a step of 8
  ASSERT_EQ(StoredHeader(path).TotalPageCount, 14);
  // Unlike a commit, this cuts the free tail even when it is shorter than a step: 14 - 7 = 7 pages
  // remain, 0 to 6.
  manager.TruncateDatabase();
  EXPECT_EQ(StoredHeader(path).TotalPageCount, 7);
  EXPECT_EQ(std::filesystem::file_size(path), 380u + 7u * 512u);
}

}  // namespace
}  // namespace qdb::test
