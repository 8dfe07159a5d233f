#pragma once
// TQDBBaseRecordManager: the record store of one table, supplied by each table
// variant. It keeps the record count and the table state, a counter that grows with
// every record added, changed or deleted, against which record bitmaps, temporary
// indexes and cached index positions tell whether they are out of date.

#include <atomic>
#include <cstdint>

#include "engine/storage/file/QDBPageItemID.h"
#include "engine/storage/tables/QDBNavigationInfo.h"

namespace qdb {

class TQDBBaseRecordManager {
public:
  virtual ~TQDBBaseRecordManager() = default;

  // Removes all records.
  virtual void Empty(std::int32_t SessionID) = 0;
  // Stores a memory record buffer; RecordID receives its address. False: refused.
  virtual bool AddRecord(std::int32_t SessionID, const std::uint8_t* RecordBuffer, TQDBPageItemID& RecordID) = 0;
  virtual bool UpdateRecord(std::int32_t SessionID, const std::uint8_t* RecordBuffer, TQDBPageItemID RecordID) = 0;
  virtual bool DeleteRecord(std::int32_t SessionID, TQDBPageItemID& RecordID) = 0;
  // Takes back the record that AddRecord just stored, when the change it began
  // failed; stores that refuse DeleteRecord (records only appended) take it back here.
  virtual void TakeBackAddedRecord(std::int32_t SessionID, TQDBPageItemID RecordID) {
    DeleteRecord(SessionID, RecordID);
  }
  // Reads into NavigationInfo.RecordBuffer in physical order: grmCurrent the record at
  // RecordID (grrError when it no longer exists); grmNext and grmPrior step from
  // RecordID or from an end (grrEOF, grrBOF past the ends). On success RecordID and the
  // end flags follow the record read.
  virtual void GetRecordBuffer(std::int32_t SessionID, TQDBNavigationInfo& NavigationInfo) = 0;
  // A hint that the record at RecordID is read soon (a cursor stepping along an index
  // reads records in key order, scattered over the store): a store that holds its
  // records in memory starts loading it into the processor's cache. Changes nothing.
  virtual void PrefetchRecord(TQDBPageItemID /*RecordID*/) const {}
  // Negative, zero or positive by physical order.
  virtual int CompareRecordID(TQDBPageItemID RecordID1, TQDBPageItemID RecordID2) = 0;
  // An estimate of the record's position in physical order.
  virtual std::int64_t GetApproximateRecNo(std::int32_t SessionID, TQDBPageItemID RecordID) = 0;

  // Reloading a stored table state over changes thrown away (a rollback) can bring a
  // value back with other contents behind it: what is stamped with the state is
  // trusted only within the generation it was taken in. Generations come from one
  // sequence of the process, so that none repeats, not even across table objects.
  std::uint64_t TableStateGeneration() const { return FTableStateGeneration; }
  void BeginTableStateGeneration() { FTableStateGeneration = NextTableStateGeneration(); }

  std::int64_t FRecordCount = 0;
  std::int32_t FTableState = 0;
  std::int32_t FRecordBufferSize = 0;

private:
  static std::uint64_t NextTableStateGeneration() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
  }

  std::uint64_t FTableStateGeneration = NextTableStateGeneration();
};

}  // namespace qdb
