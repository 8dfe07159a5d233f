#pragma once
// TQDBRecordSource: what an index needs of its table to read keys: the field layout
// and one stored record read by its identifier for a session.

#include <cstdint>

#include "engine/storage/file/QDBPageItemID.h"

namespace qdb {

class TQDBFieldDefs;

class TQDBRecordSource {
public:
  virtual ~TQDBRecordSource() = default;

  virtual const TQDBFieldDefs& FieldDefs() const = 0;
  // Reads the record into Buffer (a memory record buffer); false when it does not exist.
  virtual bool ReadRecord(std::int32_t SessionID, TQDBPageItemID RecordID, std::uint8_t* Buffer) = 0;
};

}  // namespace qdb
