#pragma once
// TQDBCurrentRecordBufferScope: points a cursor's current record buffer at a buffer of
// the dataset for one call and puts the previous one back however the scope ends.

#include <cstdint>

#include "engine/storage/tables/QDBCursor.h"

namespace qdb {

class TQDBCurrentRecordBufferScope {
public:
  TQDBCurrentRecordBufferScope(TQDBCursor& Cursor, std::uint8_t* Buffer)
      : FCursor(Cursor), FPrevious(Cursor.FCurrentRecordBuffer) {
    FCursor.FCurrentRecordBuffer = Buffer;
  }
  ~TQDBCurrentRecordBufferScope() { FCursor.FCurrentRecordBuffer = FPrevious; }
  TQDBCurrentRecordBufferScope(const TQDBCurrentRecordBufferScope&) = delete;
  TQDBCurrentRecordBufferScope& operator=(const TQDBCurrentRecordBufferScope&) = delete;

private:
  TQDBCursor& FCursor;
  std::uint8_t* FPrevious;
};

}  // namespace qdb
