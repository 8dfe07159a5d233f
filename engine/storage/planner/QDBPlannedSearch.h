#pragma once
// TQDBPlannedSearch: one search of the planner over a prepared and simplified condition
// list: the choice of the start and end conditions, and the scans that serve them.
// Found records are shown in the bitmap when one is given; with BuildBitmap every match
// is shown and the scan runs to its end.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/QDBMemoryBlock.h"
#include "engine/storage/file/QDBPageItemID.h"

namespace qdb {

class TQDBCursor;
class TQDBIndex;
class TQDBIndexPosition;
class TQDBIndexSearchInfo;
class TQDBKeptScan;
class TQDBRecordBitmap;
class TQDBScanSearchCondition;
class TQDBScanSearchConditionArray;
class TQDBTableData;
class TQDBTableSearchPlanner;

class TQDBPlannedSearch {
public:
  TQDBPlannedSearch(TQDBTableSearchPlanner& Planner, TQDBTableData& Table, TQDBCursor& Cursor,
                    TQDBScanSearchConditionArray& List, bool Restart, bool GoForward, TQDBRecordBitmap* Bitmap,
                    bool BuildBitmap);

  // Start and End by rules, else by cost; with two conditions Start is the one the
  // scan begins at in its direction. -1: no index condition (a scan in the cursor's
  // order).
  void ChooseScanConditions(std::int32_t& Start, std::int32_t& End);
  // Scans under the chosen conditions; RecordID changes only when a record was found.
  // With Keep, a scan along the cursor's index that found a record leaves its state
  // there (Keep's SearchInfo).
  bool FindByChosenConditions(std::int32_t Start, std::int32_t End, TQDBPageItemID& RecordID,
                              TQDBKeptScan* Keep = nullptr);
  // Goes on with Scan, whose list this search was made over, from the entry its last
  // step found.
  bool ContinueKeptScan(TQDBKeptScan& Scan, TQDBPageItemID& RecordID);

private:
  struct TCandidate {
    std::int32_t First;
    std::int32_t Last;
  };

  std::int32_t SessionID() const;
  TQDBIndex& Index(std::int32_t IndexID, std::int32_t NilCode);
  bool ChooseIndexByRules(std::int32_t& Start, std::int32_t& End);
  bool IsIndexUniqueOrAutoinc(std::int32_t IndexID);
  void ChooseIndexByCost(std::int32_t& Start, std::int32_t& End);
  double EstimateIndexScanCost(TCandidate Candidate);
  double EstimateFullScanCost();
  bool IsRecordReadNeeded(std::int32_t Start, std::int32_t End);
  bool IsRecordMatchingScanCondition(const TQDBScanSearchCondition& Condition, const std::uint8_t* Record);
  bool IsRecordMatchingConditions(std::int32_t Start, std::int32_t End, const std::uint8_t* Record,
                                  TQDBPageItemID RecordID);
  bool CallRecordFilter(const std::uint8_t* Record, TQDBPageItemID RecordID);
  bool ReadRecord(TQDBPageItemID RecordID);
  // A hit of an index scan read (when needed) and tested.
  bool HitMatches(std::int32_t Start, std::int32_t End, TQDBPageItemID RecordID, bool& Read);
  // Shows a match in the bitmap, by record ID or by its position in the cursor's index.
  void ShowMatch(TQDBPageItemID RecordID, bool Read);

  bool FindByNavigation(TQDBPageItemID& RecordID);
  bool FindByCurrentIndex(std::int32_t Start, std::int32_t End, TQDBPageItemID& RecordID, TQDBKeptScan* Keep);
  // The steps of a scan along the cursor's index under SearchInfo to the first match.
  bool ScanCurrentIndex(std::int32_t Start, std::int32_t End, bool Restart, TQDBIndexSearchInfo& SearchInfo,
                        TQDBPageItemID& RecordID);
  // What every scan sets up first: the expressions read the search's record, and
  // whether a hit needs its record read.
  void PrepareScan(std::int32_t Start, std::int32_t End);
  bool FindByIndexInPhysicalOrder(std::int32_t Start, std::int32_t End, TQDBPageItemID& RecordID);
  std::unique_ptr<TQDBIndexPosition> CurrentPositionIn(TQDBIndex& CursorIndex, std::int32_t CursorIndexID);
  bool FindByOtherIndex(std::int32_t Start, std::int32_t End, TQDBPageItemID& RecordID);

  TQDBTableSearchPlanner& FPlanner;
  TQDBTableData& FTable;
  TQDBCursor& FCursor;
  TQDBScanSearchConditionArray& FList;
  bool FRestart;
  bool FGoForward;
  TQDBRecordBitmap* FBitmap;
  bool FBuildBitmap;
  TQDBMemoryBlock FRecord;
  bool FReadNeeded = true;
};

}  // namespace qdb
