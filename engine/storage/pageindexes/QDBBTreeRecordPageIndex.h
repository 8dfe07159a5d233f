#pragma once
// TQDBBTreeRecordPageIndex: the record pages of a table with the number of records on
// each: where a new record fits, the record pages in page-number order, and record
// numbers in physical order (counted from 0) to (page, record on page) and back.

#include "engine/storage/pageindexes/QDBBTreePageIndex.h"

namespace qdb {

class TQDBBTreeRecordPageIndex : public TQDBBTreePageIndex {
public:
  using TQDBBTreePageIndex::TQDBBTreePageIndex;

  std::int32_t MaxRecordsOnPage() const { return FMaxRecordsOnPage; }
  void SetMaxRecordsOnPage(std::int32_t Value) { FMaxRecordsOnPage = Value; }

  bool HasFreeSpace(std::int32_t Value, std::int32_t Amount) override;

  bool FindPageForNewRecord(std::int32_t SessionID, std::int32_t& PageNo);
  // The same, with the position of the page's entry for AddRecordAt.
  bool FindPageForNewRecord(std::int32_t SessionID, std::int32_t& PageNo, TQDBKeyPath& Position);
  void AddRecord(std::int32_t SessionID, std::int32_t PageNo, std::int32_t AddCount);
  // One more record on the page whose entry FindPageForNewRecord found at Position.
  void AddRecordAt(std::int32_t SessionID, const TQDBKeyPath& Position);
  // NewItemCount: the page's record count after the deletion; 0 takes the page out.
  void DeleteRecord(std::int32_t SessionID, std::int32_t PageNo, std::int32_t NewItemCount);

  bool GetFirstRecordPage(std::int32_t SessionID, std::int32_t& PageNo);
  bool GetLastRecordPage(std::int32_t SessionID, std::int32_t& PageNo);
  bool GetNextRecordPage(std::int32_t SessionID, std::int32_t CurrentPageNo, std::int32_t& NextPageNo);
  bool GetPriorRecordPage(std::int32_t SessionID, std::int32_t CurrentPageNo, std::int32_t& PriorPageNo);
  // The first indexed page after PageNo (Next) or the last before it, found by one
  // search whether PageNo itself is indexed or not.
  bool GetRecordPageBeside(std::int32_t SessionID, std::int32_t PageNo, bool Next, std::int32_t& Neighbour);

  // RecNo from 0: a negative one is refused (20041), one past the records raises 20113.
  void GetRecordByRecNo(std::int32_t SessionID, std::int64_t RecNo, std::int32_t& PageNo,
                        std::int32_t& RecNoOnPage);
  void GetRecNoByRecord(std::int32_t SessionID, std::int32_t PageNo, std::int32_t RecNoOnPage, std::int64_t& RecNo);
  // 20292 when the records of the index and StoredRecordCount differ.
  void Validate(std::int32_t SessionID, std::int32_t StoredRecordCount);

private:
  bool GetNeighbourRecordPage(std::int32_t SessionID, std::int32_t CurrentPageNo, bool Next, std::int32_t& PageNo);

  std::int32_t FMaxRecordsOnPage = 0;
};

}  // namespace qdb
