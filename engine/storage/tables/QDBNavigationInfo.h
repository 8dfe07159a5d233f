#pragma once
// TQDBNavigationInfo: the in/out argument of every record read: which record to read
// (the current one, or the next or prior from RecordID or from an end), in which
// order (an index, or -1 for physical order), into which buffer, and how it ended.

#include <cstdint>

#include "engine/foundation/types/QDBEnums.h"
#include "engine/storage/file/QDBPageItemID.h"

namespace qdb {

struct TQDBNavigationInfo {
  TQDBGetRecordMode GetRecordMode = grmCurrent;
  std::int32_t IndexID = -1;
  TQDBPageItemID RecordID;
  std::uint8_t* RecordBuffer = nullptr;
  bool FirstPosition = false;  // before the first record
  bool LastPosition = false;   // after the last record
  TQDBGetRecordResult GetRecordResult = grrOK;
};

}  // namespace qdb
