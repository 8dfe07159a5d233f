#pragma once
// TQDBRecordNumbering: how a table numbers its records for a record bitmap: by record
// ID (page number and slot, or an in-memory record's number) or by position in one of
// its indexes, and the table state (with its generation) a bitmap is stamped with. The table object
// implements it.

#include <cstdint>

#include "engine/storage/file/QDBPageItemID.h"

namespace qdb {

class TQDBIndexPosition;

class TQDBRecordNumbering {
public:
  virtual ~TQDBRecordNumbering() = default;

  virtual std::int64_t RecordIDToBitNo(TQDBPageItemID RecordID) = 0;
  virtual TQDBPageItemID BitNoToRecordID(std::int64_t BitNo) = 0;
  virtual std::int64_t IndexPositionToBitNo(std::int32_t IndexID, const TQDBIndexPosition& IndexPos) = 0;
  virtual void BitNoToIndexPosition(std::int32_t IndexID, TQDBIndexPosition& IndexPos, std::int64_t BitNo) = 0;
  // The record manager's change counter.
  virtual std::int32_t CurrentTableState() const = 0;
  // The generation of that counter: one value stands for the same contents only
  // within one generation (a rollback can bring a value back over other contents).
  virtual std::uint64_t TableStateGeneration() const = 0;
};

}  // namespace qdb
