#pragma once
// TQDBRecordNumbering: how a table numbers its records for a record bitmap: by record
// ID (page number and slot, or an in-memory record's number) or by position in one of
// its indexes, and the table state a bitmap is stamped with. The table object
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
};

}  // namespace qdb
