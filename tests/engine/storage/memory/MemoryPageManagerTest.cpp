/*
 * Exercises a page manager that keeps its pages in memory, through the page calls and the stream
 * calls other code would make. Small helpers add, read, write and remove pages, marking each page
 * by its first byte, so a test can tell which content a number holds. Adding and removing through
 * the helpers applies the change at once, while writing leaves it pending, and several tests
 * depend on that difference. The later tests save a manager to a byte vector, patch or cut those
 * bytes at fixed offsets, and load them into another manager to see what is accepted, what is
 * refused and what survives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/streams/LittleEndian.h"
#include "engine/foundation/streams/QDBMemoryStream.h"
#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/cache/QDBPageGuard.h"
#include "engine/storage/file/QDBPageType.h"
#include "engine/storage/memory/QDBMemoryPageManager.h"
#include "tests/support/QDBAsserts.h"
#include "tests/engine/storage/SingleSession.h"

namespace qdb {
namespace {

using test::kSession;

// A second session that only reads here, so what it sees comes from the store and not from pending
// work of the session that made the change.
constexpr std::int32_t kOtherSession = 1;

// Adds a page whose first byte is Value and applies it; returns its number.
std::int32_t AddPage(TQDBMemoryPageManager& Manager, std::uint8_t Value) {
  TQDBPageGuard pages(Manager);
  TQDBPage* page = pages.AddPage(kSession, ptTableIndex);
  page->PageData()[0] = Value;
  // The number is taken while the page is still held; after PutPage the pointer is not used again.
  const std::int32_t pageNo = page->PageNo();
  pages.PutPage(page);
  Manager.ApplyChanges(kSession);
  return pageNo;
}

std::uint8_t ReadByte(TQDBMemoryPageManager& Manager, std::int32_t SessionID, std::int32_t PageNo) {
  TQDBPageGuard pages(Manager);
  return pages.GetPage(SessionID, PageNo, ptTableIndex, true)->PageData()[0];
}

// Leaves the change unapplied: a test that needs it applied calls ApplyChanges itself, and others
// look at the state before that.
void WriteByte(TQDBMemoryPageManager& Manager, std::int32_t PageNo, std::uint8_t Value) {
  TQDBPageGuard pages(Manager);
  TQDBPage* page = pages.GetPage(kSession, PageNo, ptTableIndex, true);
  page->PageData()[0] = Value;
  page->SetIsDirty(true);
}

// Applies at once, which also applies whatever else the session has pending. A test that needs a
// removal still pending calls the manager's own RemovePage.
void RemovePage(TQDBMemoryPageManager& Manager, std::int32_t PageNo) {
  Manager.RemovePage(kSession, PageNo);
  Manager.ApplyChanges(kSession);
}

TEST(MemoryPageManagerTest, StartsEmptyWithHeaderlessPagesOf4096Bytes) {
  TQDBMemoryPageManager manager;
  EXPECT_EQ(manager.PageSize(), 4096);
  EXPECT_EQ(manager.PageHeaderSize(), 0);
  EXPECT_EQ(manager.PageDataSize(), 4096);
  EXPECT_EQ(manager.GetPageCount(), 0);
  EXPECT_EQ(manager.AllocatedPageCount(), 0);
}

// Page numbers: the lowest free number first, the map growing by 50 numbers.
TEST(MemoryPageManagerTest, GivesTheLowestFreeNumberAndGrowsBy50) {
  struct Case {
    const char* Name;
    std::int32_t Added;                    // pages added first, numbered 0 up
    std::vector<std::int32_t> Released;    // then released
    // The number the next added page must get. With 3 and 7 released out of 0 to 9 it is 3; with 0
    // to 49 all in use it is 50, and the map grows to 100.
    std::int32_t ExpectedNext;
    std::int32_t ExpectedAllocated;        // map size after the next page
  };
  const Case cases[] = {
      {"first page", 0, {}, 0, 50},
      {"after one", 1, {}, 1, 50},
      {"last of the first 50", 49, {}, 49, 50},
      {"first past the map", 50, {}, 50, 100},
      {"a hole is filled first", 10, {3, 7}, 3, 50},
      {"the only page released", 1, {0}, 0, 50},
      {"a hole below a full map", 50, {20}, 20, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TQDBMemoryPageManager manager;
    // Stops the case if the numbers do not run 0, 1, 2 and so on, since the released numbers below
    // are written on that assumption.
    for (std::int32_t i = 0; i < c.Added; ++i) ASSERT_EQ(AddPage(manager, 1), i);
    for (std::int32_t pageNo : c.Released) RemovePage(manager, pageNo);
    // Holds because the released numbers of a case are distinct and all below Added.
    EXPECT_EQ(manager.GetPageCount(), c.Added - std::int32_t(c.Released.size()));
    EXPECT_EQ(AddPage(manager, 2), c.ExpectedNext);
    EXPECT_EQ(manager.GetPageCount(), c.Added - std::int32_t(c.Released.size()) + 1);
    // The size of the map, not the pages in use: after the first page it is already 50 while the
    // page count is 1.
    EXPECT_EQ(manager.AllocatedPageCount(), c.ExpectedAllocated);
  }
}

TEST(MemoryPageManagerTest, PagesWorkOnTheStoredBlock) {
  TQDBMemoryPageManager manager;
  const std::int32_t pageNo = AddPage(manager, 'a');
  TQDBPageGuard pages(manager);
  TQDBPage* first = pages.GetPage(kSession, pageNo, ptTableIndex, true);
  // The page has no buffer of its own but points at the stored bytes, which is why the write below
  // shows up without an apply.
  EXPECT_FALSE(first->OwnBuffer());
  pages.PutPage(first);
  // A change is in the store the moment it is made: another session sees it before
  // any apply.
  WriteByte(manager, pageNo, 'b');
  EXPECT_EQ(ReadByte(manager, kOtherSession, pageNo), 'b');
  manager.ApplyChanges(kSession);
  EXPECT_EQ(ReadByte(manager, kOtherSession, pageNo), 'b');
}

TEST(MemoryPageManagerTest, AReusedNumberStartsAsAZeroedPage) {
  TQDBMemoryPageManager manager;
  const std::int32_t pageNo = AddPage(manager, 'a');
  WriteByte(manager, pageNo, 'z');
  manager.ApplyChanges(kSession);
  RemovePage(manager, pageNo);
  TQDBPageGuard pages(manager);
  TQDBPage* page = pages.AddPage(kSession, ptTableIndex);
  // The page must be the same number again, or the zeros below would say nothing about reuse.
  ASSERT_EQ(page->PageNo(), pageNo);
  // Compares all 4096 bytes; the first one held 'z' before the release.
  EXPECT_EQ(std::vector<std::uint8_t>(page->PageData(), page->PageData() + 4096), std::vector<std::uint8_t>(4096, 0));
}

TEST(MemoryPageManagerTest, AReleasedNumberIsCountedOnce) {
  TQDBMemoryPageManager manager;
  const std::int32_t pageNo = AddPage(manager, 'a');
  AddPage(manager, 'b');
  RemovePage(manager, pageNo);
  // The second removal of page 0 must change nothing. If it were counted, the page count would
  // fall to 0 although page 1 is still in use.
  RemovePage(manager, pageNo);
  EXPECT_EQ(manager.GetPageCount(), 1);
}

TEST(MemoryPageManagerTest, PagesOutOfUseAreRefused) {
  TQDBMemoryPageManager manager;
  const std::int32_t released = AddPage(manager, 'a');
  RemovePage(manager, released);
  // Four ways to be out of use: 0 was released, 7 lies in the map of 50 but was never added, 50 is
  // the first number past the map, and -1 is below it.
  for (const std::int32_t pageNo : {released, 7, 50, -1}) {
    SCOPED_TRACE(pageNo);
    TQDBPageGuard pages(manager);
    EXPECT_QDB_ERROR(pages.GetPage(kSession, pageNo, ptTableIndex, true), 10392,
                     "Page allocation not released - Native error: 10392");
    // GetPage hands out no such page, so one is built by hand, with a number and a buffer, to
    // reach the check on the write side, which has its own code.
    TQDBPage page(&manager);
    page.SetPageNo(pageNo);
    page.AllocPageBuffer();
    EXPECT_QDB_ERROR(manager.InternalWritePage(page), 10393, "Page allocation not released - Native error: 10393");
  }
}

TEST(MemoryPageManagerTest, APageWithABufferOfItsOwnIsCopiedIntoTheStoreOnApply) {
  TQDBMemoryPageManager manager;
  const std::int32_t pageNo = AddPage(manager, 'a');
  {
    TQDBPageGuard pages(manager);
    TQDBPage* page = pages.GetPage(kSession, pageNo, ptTableIndex, true);
    // Asking for more than the 4096 stored bytes moves the page to a buffer of its own, so changes
    // no longer reach the store directly.
    page->EnlargePageBuffer(8192);
    ASSERT_TRUE(page->OwnBuffer());
    page->PageData()[0] = 'c';
    page->SetIsDirty(true);
  }
  // Still the old byte, unlike a page working on the stored block: the dirty page is copied only
  // by ApplyChanges.
  EXPECT_EQ(ReadByte(manager, kOtherSession, pageNo), 'a');
  manager.ApplyChanges(kSession);
  EXPECT_EQ(ReadByte(manager, kOtherSession, pageNo), 'c');
}

// What the pages hold is what the trees link: a cancel keeps the pages a session
// added, with their bytes, and releases those it removed.
TEST(MemoryPageManagerTest, ACancelKeepsWhatThePagesHold) {
  TQDBMemoryPageManager manager;
  const std::int32_t kept = AddPage(manager, 'a');
  const std::int32_t removed = AddPage(manager, 'b');
  std::int32_t added = -1;
  {
    // The AddPage helper would apply the page; here it has to be still pending when the cancel
    // comes.
    TQDBPageGuard pages(manager);
    TQDBPage* page = pages.AddPage(kSession, ptTableIndex);
    page->PageData()[0] = 'n';
    added = page->PageNo();
  }
  WriteByte(manager, kept, 'k');
  manager.RemovePage(kSession, removed);
  manager.CancelChanges(kSession);

  EXPECT_TRUE(manager.IsPageInUse(added));
  EXPECT_EQ(ReadByte(manager, kOtherSession, added), 'n');
  EXPECT_EQ(ReadByte(manager, kOtherSession, kept), 'k');
  EXPECT_FALSE(manager.IsPageInUse(removed));
  // Pages 0 and 2 remain: three were added and only the removed one, 1, is gone.
  EXPECT_EQ(manager.GetPageCount(), 2);
  EXPECT_EQ(manager.FindSession(kSession)->DirtyPages.Count(), 0);
}

// The saved form of a manager with pages 0 to 2 in use and page 1 released.
std::vector<std::uint8_t> SavedPages(TQDBMemoryPageManager& Manager) {
  AddPage(Manager, 'x');
  AddPage(Manager, 'y');
  AddPage(Manager, 'z');
  RemovePage(Manager, 1);
  TQDBMemoryStream stream;
  Manager.SaveToStream(stream);
  return {stream.Buffer(), stream.Buffer() + stream.Size()};
}

void Load(TQDBMemoryPageManager& Manager, const std::vector<std::uint8_t>& Bytes) {
  TQDBMemoryStream stream;
  stream.Write(Bytes.data(), std::int32_t(Bytes.size()));
  // Writing leaves the position at the end, so without the rewind the load would find no bytes to
  // read.
  stream.SetPosition(0);
  Manager.LoadFromStream(stream);
}

TEST(MemoryPageManagerTest, TheStreamFormRoundTrips) {
  TQDBMemoryPageManager saved;
  const std::vector<std::uint8_t> bytes = SavedPages(saved);
  // 20 bytes of numbers, the map of 50 bits (8 + 7 bytes), 50 page images.
  ASSERT_EQ(bytes.size(), 20u + 15u + 50u * 4096u);
  EXPECT_EQ(GetLittleEndian<std::int32_t>(bytes.data()), 50);       // allocated pages
  EXPECT_EQ(GetLittleEndian<std::int32_t>(bytes.data() + 4), 2);    // last allocated
  EXPECT_EQ(GetLittleEndian<std::int32_t>(bytes.data() + 8), 50);   // allocation step
  EXPECT_EQ(GetLittleEndian<std::uint16_t>(bytes.data() + 12), 4096);
  EXPECT_EQ(GetLittleEndian<std::uint16_t>(bytes.data() + 14), 0);
  EXPECT_EQ(GetLittleEndian<std::int32_t>(bytes.data() + 16), 2);   // pages in use
  // Images lie in page number order and a free page takes up its place too: page 2 starts at 35 +
  // 2 * 4096 = 8227.
  EXPECT_EQ(bytes[20 + 15 + 2 * 4096], 'z');

  TQDBMemoryPageManager loaded;
  // Gives the manager a page 0 of its own, so reading 'x' from it after the load proves that the
  // old pages were replaced.
  AddPage(loaded, 'q');
  Load(loaded, bytes);
  EXPECT_EQ(loaded.GetPageCount(), 2);
  EXPECT_EQ(ReadByte(loaded, kSession, 0), 'x');
  EXPECT_EQ(ReadByte(loaded, kSession, 2), 'z');
  EXPECT_FALSE(loaded.IsPageInUse(1));
  // The hole at 1 is filled first; then comes 3, the number after the stored last page 2.
  EXPECT_EQ(AddPage(loaded, 'w'), 1);
  EXPECT_EQ(AddPage(loaded, 'v'), 3);
}

// Damaged input is refused before anything is allocated from it, and the manager
// keeps its pages.
TEST(MemoryPageManagerTest, ADamagedStreamIsRefusedAndTheManagerKeptAsItWas) {
  TQDBMemoryPageManager source;
  const std::vector<std::uint8_t> good = SavedPages(source);
  // Returns a copy of the good bytes with one number overwritten. The type of Value sets how many
  // bytes change, so it must match the field: 16 bits at offsets 12 and 14, 32 bits at the others
  // used here.
  const auto with = [&](std::size_t Offset, auto Value) {
    std::vector<std::uint8_t> bytes = good;
    PutLittleEndian(bytes.data() + Offset, Value);
    return bytes;
  };
  struct Case {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    std::int32_t Code;
    std::string Message;
  };
  // Each case breaks one thing, so the code and message show which check caught it. The byte
  // counts follow from the 204835 bytes of the good stream: 204831 are left after the first
  // number, and the last page image starts at 35 + 49 * 4096 = 200739.
  const Case cases[] = {
      {"negative allocated count", with(0, std::int32_t{-1}), 10369, "Stored allocated page count out of range: -1"},
      {"allocated count beyond the stream", with(0, std::int32_t{1000000}), 10369,
       "Stored allocated page count 1000000 does not fit the 204831 bytes left in the stream"},
      {"last page past the map", with(4, std::int32_t{50}), 10370,
       "Stored last allocated page number out of range: 50"},
      {"no allocation step", with(8, std::int32_t{0}), 10371, "Stored allocation step out of range: 0"},
      {"page size 2048", with(12, std::uint16_t{2048}), 10372, "Stored page size out of range: 2048"},
      {"page size 8192", with(12, std::uint16_t{8192}), 10372, "Stored page size out of range: 8192"},
      {"a page header", with(14, std::uint16_t{16}), 10373, "Stored page header size out of range: 16"},
      {"negative page count", with(16, std::int32_t{-3}), 10374, "Stored page count out of range: -3"},
      {"page count beyond the map", with(16, std::int32_t{51}), 10374, "Stored page count out of range: 51"},
      {"page count disagrees with the map", with(16, std::int32_t{3}), 10374,
       "Stored count of pages in use out of range: 2"},
      {"map of another size", with(20, std::int32_t{40}), 10374, "Stored page map size out of range: 40"},
      {"cut in the first number", {good.begin(), good.begin() + 2}, 10369,
       "Cannot read from stream. Position = 0, Stream size = 2, Block size = 4, Bytes Read = 2"},
      {"cut in the numbers", {good.begin(), good.begin() + 10}, 10369,
       "Stored allocated page count 50 does not fit the 6 bytes left in the stream"},
      {"cut in the last page", {good.begin(), good.end() - 1}, 10375,
       "Cannot read from stream. Position = 200739, Stream size = 204834, Block size = 4096, Bytes Read = 4095"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TQDBMemoryPageManager manager;
    AddPage(manager, 'q');
    AddPage(manager, 'r');
    EXPECT_QDB_ERROR(Load(manager, c.Bytes), c.Code, c.Message + " - Native error: " + std::to_string(c.Code));
    // The good stream also has two pages in use, so the count alone would not reveal a load that
    // went through; the bytes 'q' and 'r' below do.
    EXPECT_EQ(manager.GetPageCount(), 2);
    EXPECT_EQ(ReadByte(manager, kSession, 0), 'q');
    EXPECT_EQ(ReadByte(manager, kSession, 1), 'r');
    // The next number is untouched as well: pages 0 and 1 are in use, so 2 follows.
    EXPECT_EQ(AddPage(manager, 's'), 2);
  }
}

// A stream that takes only its first Limit bytes, as a full disk would.
class FullStream : public TQDBMemoryStream {
public:
  explicit FullStream(std::int64_t Limit) : FLimit(Limit) {}
  std::int32_t Write(const void* Buffer, std::int32_t Count) override {
    // Clamped at 0, so a position beyond the limit never gives a negative count. With a limit of 4
    // the first four-byte number is written whole and the next write gets 0 bytes.
    const auto room = static_cast<std::int32_t>(std::max<std::int64_t>(FLimit - Position(), 0));
    return TQDBMemoryStream::Write(Buffer, std::min(Count, room));
  }

private:
  std::int64_t FLimit;
};

TEST(MemoryPageManagerTest, ASaveThatCannotWriteNamesWhatItWasWriting) {
  TQDBMemoryPageManager manager;
  AddPage(manager, 'a');
  struct Case {
    std::int64_t Limit;
    std::int32_t Code;
    std::int32_t Count;
  };
  // The six numbers, the map's bit count (the bit array's own code), a page image.
  for (const Case& c : {Case{0, 10362, 4}, Case{4, 10363, 4}, Case{8, 10364, 4}, Case{12, 10365, 2},
                        Case{14, 10366, 2}, Case{16, 10367, 4}, Case{20, 10398, 4}, Case{35, 10368, 4096}}) {
    SCOPED_TRACE(c.Code);
    FullStream stream(c.Limit);
    EXPECT_QDB_ERROR(manager.SaveToStream(stream), c.Code,
                     "Cannot write to stream. Position = " + std::to_string(c.Limit) + ", Stream size = " +
                         std::to_string(c.Limit) + ", Block size = " + std::to_string(c.Count) +
                         ", Bytes Write = 0 - Native error: " + std::to_string(c.Code));
  }
}

// A stream whose last page number lies below pages in use loads, but the page after it
// is never handed out twice.
TEST(MemoryPageManagerTest, ANumberInUseIsNeverAddedAgain) {
  TQDBMemoryPageManager full;
  // Fills the whole first map, so no number from 0 to 49 is free.
  for (std::int32_t i = 0; i < 50; ++i) AddPage(full, 'f');
  TQDBMemoryStream stream;
  full.SaveToStream(stream);
  std::vector<std::uint8_t> bytes(stream.Buffer(), stream.Buffer() + stream.Size());
  // Offset 4 holds the last allocated page number; 10 is within the map, so the load accepts it
  // although pages 11 to 49 are in use.
  PutLittleEndian(bytes.data() + 4, std::int32_t{10});
  TQDBMemoryPageManager loaded;
  Load(loaded, bytes);
  TQDBPageGuard pages(loaded);
  EXPECT_QDB_ERROR(pages.AddPage(kSession, ptTableIndex), 20037, "Page allocation not released - Native error: 20037");
  EXPECT_EQ(loaded.GetPageCount(), 50);
  // Page 11, the one after the patched last number, still holds its byte after the refused add.
  EXPECT_EQ(ReadByte(loaded, kOtherSession, 11), 'f');
}

}  // namespace
}  // namespace qdb
