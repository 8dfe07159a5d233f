/*
 * Stores each row on a cache page of its own and finds it through a sorted list of page numbers on
 * a header page. A change reads the header under the caller's session number, alters the record
 * pages and the list as needed, and ends in Store, which writes the header back and refreshes the
 * counters in the object. Those counters are shared by all sessions, so ReloadCounters has to run
 * after a session's pages are discarded.
 */
#pragma once
// PagedRecordManager: records on pages of a page cache, one record a page, and a
// header page that holds the record count, the table state and the record pages in
// physical order. A session sees its own uncommitted changes; the counters are read
// back from the header page after its pages were thrown away. Every change counts as a
// call of the fault plan.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/cache/QDBPage.h"
#include "engine/storage/cache/QDBPageGuard.h"
#include "engine/storage/cache/QDBPageManager.h"
#include "engine/storage/file/QDBPageType.h"
#include "engine/storage/tables/QDBBaseRecordManager.h"
#include "tests/engine/storage/tables/doubles/FaultPlan.h"

namespace qdb::test {

// The page list stays in ascending order without duplicates; the membership test and both step
// directions use binary search and depend on it. The page manager and the fault plan are held by
// reference and must outlive this object.
class PagedRecordManager : public TQDBBaseRecordManager {
public:
  // Makes the header page in session -2, committed at once.
  PagedRecordManager(TQDBPageManager& Pages, std::int32_t RecordSize, FaultPlan& Faults)
      : FPages(Pages), FFaults(Faults) {
    FRecordBufferSize = RecordSize;
    TQDBPageGuard guard(FPages);
    TQDBPage* header = guard.AddPage(-2, ptTableMostUpdated);
    FHeaderPageNo = header->PageNo();
    // An empty header with zero counters has to be in place before the first ReadHeader, which
    // takes the page count from this page.
    WriteHeader(*header, {});
    guard.PutPage(header);
    FPages.ApplyChanges(-2);
  }

  // The header page stays and the table state goes on growing instead of restarting. This is not
  // counted as a call of the fault plan.
  void Empty(std::int32_t SessionID) override {
    THeader header = ReadHeader(SessionID);
    for (std::int32_t pageNo : header.Pages) FPages.RemovePage(SessionID, pageNo);
    header.Pages.clear();
    Store(SessionID, header);
  }
  bool AddRecord(std::int32_t SessionID, const std::uint8_t* RecordBuffer, TQDBPageItemID& RecordID) override {
    // Asked before a page is touched, so a refusal or a raised fault leaves records and header
    // unchanged.
    if (!FFaults.Allow()) return false;
    THeader header = ReadHeader(SessionID);
    TQDBPageGuard guard(FPages);
    TQDBPage* page = guard.AddPage(SessionID, ptTableRecord);
    std::memcpy(page->PageData(), RecordBuffer, FRecordBufferSize);
    RecordID = {page->PageNo(), 0};
    // Keeps the list sorted even if the new page number is not the highest: 4 added to 2, 5 gives
    // 2, 4, 5.
    header.Pages.insert(std::upper_bound(header.Pages.begin(), header.Pages.end(), page->PageNo()), page->PageNo());
    Store(SessionID, header);
    return true;
  }
  bool UpdateRecord(std::int32_t SessionID, const std::uint8_t* RecordBuffer, TQDBPageItemID RecordID) override {
    if (!FFaults.Allow()) return false;
    THeader header = ReadHeader(SessionID);
    // Turns away an ID that the session's header does not list, before the cache is asked for the
    // page.
    if (!Contains(header, RecordID.PageNo)) return false;
    TQDBPageGuard guard(FPages);
    TQDBPage* page = guard.GetPage(SessionID, RecordID.PageNo, ptTableRecord, true);
    std::memcpy(page->PageData(), RecordBuffer, FRecordBufferSize);
    page->SetIsDirty(true);
    // The list is unchanged here, so the record count stays and only the table state moves on.
    Store(SessionID, header);
    return true;
  }
  bool DeleteRecord(std::int32_t SessionID, TQDBPageItemID& RecordID) override {
    if (!FFaults.Allow()) return false;
    THeader header = ReadHeader(SessionID);
    if (!Contains(header, RecordID.PageNo)) return false;
    FPages.RemovePage(SessionID, RecordID.PageNo);
    std::erase(header.Pages, RecordID.PageNo);
    Store(SessionID, header);
    return true;
  }
  void GetRecordBuffer(std::int32_t SessionID, TQDBNavigationInfo& Info) override {
    const THeader header = ReadHeader(SessionID);
    const std::vector<std::int32_t>& pages = header.Pages;
    std::int32_t pageNo = -1;
    if (Info.GetRecordMode == grmCurrent) {
      if (!Contains(header, Info.RecordID.PageNo)) {
        Info.GetRecordResult = grrError;
        return;
      }
      pageNo = Info.RecordID.PageNo;
    } else if (Info.GetRecordMode == grmNext) {
      // Needs no exact match, so stepping works from a deleted record too: with pages 3, 8 left, a
      // next from the removed 5 still reaches 8.
      const auto it = Info.FirstPosition ? pages.begin()
                      : Info.LastPosition ? pages.end()
                                          : std::upper_bound(pages.begin(), pages.end(), Info.RecordID.PageNo);
      if (it == pages.end()) {
        Info.GetRecordResult = grrEOF;
        return;
      }
      pageNo = *it;
    } else {
      // Finds the first page not below the current one; its predecessor is the answer. With 3, 5,
      // 8 a prior from 5 gives 3. Reaching begin means nothing lies before, which also covers an
      // empty list.
      const auto it = Info.LastPosition ? pages.end()
                      : Info.FirstPosition ? pages.begin()
                                           : std::lower_bound(pages.begin(), pages.end(), Info.RecordID.PageNo);
      if (it == pages.begin()) {
        Info.GetRecordResult = grrBOF;
        return;
      }
      pageNo = *std::prev(it);
    }
    TQDBPageGuard guard(FPages);
    std::memcpy(Info.RecordBuffer, guard.GetPage(SessionID, pageNo, ptTableRecord, true)->PageData(),
                FRecordBufferSize);
    Info.RecordID = {pageNo, 0};
    Info.FirstPosition = false;
    Info.LastPosition = false;
    Info.GetRecordResult = grrOK;
  }
  int CompareRecordID(TQDBPageItemID RecordID1, TQDBPageItemID RecordID2) override {
    return RecordID1.PageNo < RecordID2.PageNo ? -1 : RecordID1.PageNo > RecordID2.PageNo ? 1 : 0;
  }
  // Rises in physical order but may have gaps, since page numbers are not consecutive positions.
  std::int64_t GetApproximateRecNo(std::int32_t, TQDBPageItemID RecordID) override { return RecordID.PageNo; }

  // The counters as the session's header page holds them.
  void ReloadCounters(std::int32_t SessionID) {
    // Store sets the members before any commit. With 3 committed records and a fourth added,
    // FRecordCount is 4; once that session's pages are thrown away, the header gives 3 again.
    const THeader header = ReadHeader(SessionID);
    FRecordCount = header.RecordCount;
    FTableState = header.TableState;
  }

private:
  struct THeader {
    std::int64_t RecordCount = 0;
    std::int32_t TableState = 0;
    std::vector<std::int32_t> Pages;
  };

  static bool Contains(const THeader& Header, std::int32_t PageNo) {
    return std::binary_search(Header.Pages.begin(), Header.Pages.end(), PageNo);
  }

  THeader ReadHeader(std::int32_t SessionID) {
    TQDBPageGuard guard(FPages);
    const std::uint8_t* data = guard.GetPage(SessionID, FHeaderPageNo, ptTableMostUpdated, true)->PageData();
    THeader header;
    header.RecordCount = GetLittleEndian<std::int64_t>(data);
    header.TableState = GetLittleEndian<std::int32_t>(data + 8);
    // Layout: record count at 0, table state at 8, number of pages at 12, then 4 bytes for each
    // page from 16, so the third page number lies at 24. WriteHeader must match it.
    header.Pages.resize(GetLittleEndian<std::int32_t>(data + 12));
    for (std::size_t i = 0; i < header.Pages.size(); ++i)
      header.Pages[i] = GetLittleEndian<std::int32_t>(data + 16 + 4 * i);
    return header;
  }
  // Counts the change: the record count follows the pages, the table state grows.
  void Store(std::int32_t SessionID, THeader& Header) {
    Header.RecordCount = static_cast<std::int64_t>(Header.Pages.size());
    // Continues from the object's own counter and not from the header just read, so the state also
    // moves past changes counted for other sessions.
    Header.TableState = FTableState + 1;
    TQDBPageGuard guard(FPages);
    TQDBPage* page = guard.GetPage(SessionID, FHeaderPageNo, ptTableMostUpdated, true);
    WriteHeader(*page, Header);
    FRecordCount = Header.RecordCount;
    FTableState = Header.TableState;
  }
  static void WriteHeader(TQDBPage& Page, const THeader& Header) {
    std::uint8_t* data = Page.PageData();
    PutLittleEndian(data, Header.RecordCount);
    PutLittleEndian(data + 8, Header.TableState);
    PutLittleEndian(data + 12, static_cast<std::int32_t>(Header.Pages.size()));
    for (std::size_t i = 0; i < Header.Pages.size(); ++i) PutLittleEndian(data + 16 + 4 * i, Header.Pages[i]);
    Page.SetIsDirty(true);
  }

  TQDBPageManager& FPages;
  FaultPlan& FFaults;
  std::int32_t FHeaderPageNo = -1;
};

}  // namespace qdb::test
