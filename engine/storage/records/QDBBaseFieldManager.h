#pragma once
// TQDBBaseFieldManager: a table's field definitions and what follows from them at
// record level: the two record buffer forms and the conversion between them, record
// equality, defaults, and the autoincrement counters with each session's last values.
//
// Both buffer forms open with the null bitmap; the memory form holds each field at its
// memory offset, the disk form (what record pages store) at its disk offset. A field's
// stored value is the first DiskDataSize bytes of its memory area.

#include <cstdint>
#include <vector>

#include "engine/storage/catalog/QDBFieldDefs.h"
#include "engine/storage/sessions/QDBBaseSession.h"
#include "platform/rtl/Stream.h"

namespace qdb {

// The table that owns the field manager; only referred to.
class TQDBTableData;

class TQDBBaseFieldManager {
public:
  explicit TQDBBaseFieldManager(TQDBTableData* TableData) : FTableData(TableData) {}
  virtual ~TQDBBaseFieldManager() = default;
  TQDBBaseFieldManager(const TQDBBaseFieldManager&) = delete;
  TQDBBaseFieldManager& operator=(const TQDBBaseFieldManager&) = delete;

  TQDBFieldDefs& FieldDefs() { return FFieldDefs; }
  const TQDBFieldDefs& FieldDefs() const { return FFieldDefs; }
  TQDBTableData* TableData() const { return FTableData; }
  // One last value per field, by field number.
  const std::vector<std::int64_t>& LastAutoIncValues() const { return FLastAutoIncValues; }

  // The field's next value: the last value plus the increment (1 for an increment of
  // 0). A value above a nonzero maximum, or one that the field's type or 64 bits cannot
  // hold, becomes the minimum when the field cycles (and can hold the minimum) and
  // otherwise raises 20160 "Autoinc max value exceeded for field '%s'". A field number
  // outside the fields raises 30402, one outside the last values 30403 "Field #%d not
  // found".
  virtual std::int64_t InternalGetNextAutoinc(std::int32_t FieldNo);
  // Every non-BLOB field with a default gets it, converted to the field's type; a
  // default whose expression gives no value or NULL leaves the field NULL, and one
  // larger than the field raises 20056 "Buffer size exceeded" and writes nothing there.
  virtual void ApplyDefaultValuesToRecordBuffer(TQDBBaseSession* Session, std::uint8_t* RecordBuffer);
  // Every NULL autoincrement field gets its next value; a value the caller put in
  // moves the counter when it is above the last value.
  virtual void ApplyAutoincsToRecordBuffer(TQDBBaseSession& Session, std::uint8_t* RecordBuffer);
  // InternalGetNextAutoinc, recorded as the session's last value of the field.
  virtual std::int64_t GetNextAutoinc(TQDBBaseSession& Session, std::int32_t FieldNo);
  // The session's last value of the field; without one a multi-user session raises
  // 30012, any other gets the table's last value (0 for a field that is no
  // autoincrement field).
  virtual std::int64_t GetLastAutoinc(TQDBBaseSession& Session, std::int32_t FieldNo);

  // The definitions, then the offsets and the last values.
  void LoadMetadata(plat::TStream& Stream);
  void SaveMetadata(plat::TStream& Stream) const;
  // The last values in a table's most-updated data at Offset of Buf: a 32-bit count n,
  // then n 64-bit values; Offset moves past them. A count that is negative, above the
  // number of fields or larger than the BufSize bytes hold raises 30417 and changes
  // nothing.
  void LoadMostUpdated(const std::uint8_t* Buf, std::int32_t BufSize, std::int32_t& Offset);
  // Buf must hold 4 + 8 bytes per field from Offset on.
  void SaveMostUpdated(std::uint8_t* Buf, std::int32_t& Offset) const;
  void RecalcFieldOffsets() { FFieldDefs.RecalcFieldOffsets(); }
  // Autoincrement fields start at their initial value, the others at 0.
  void InitLastAutoIncValues();

  // Buffers of the full record sizes.
  void DiskRecordBufferToMemRecordBuffer(const std::uint8_t* DiskRecordBuffer, std::uint8_t* MemRecordBuffer) const;
  void MemRecordBufferToDiskRecordBuffer(const std::uint8_t* MemRecordBuffer, std::uint8_t* DiskRecordBuffer) const;
  // The null bitmaps and every field's stored bytes are equal.
  bool CompareRecordBuffers(const std::uint8_t* RecordBuffer1, const std::uint8_t* RecordBuffer2) const;
  // Whether a BLOB field exists; the first one's block size must be above 0, else
  // 10421 "BLOB block size should be > 0 for field %s".
  bool BlobFieldsPresent() const;
  // The table's last value of the field (0 for a field that is no autoincrement field).
  std::int64_t TableLastAutoinc(std::int32_t FieldNo) const;
  // A value above the field's last value becomes it, also as the session's last value.
  void UpdateLastAutoinc(TQDBBaseSession& Session, std::int32_t FieldNo, std::int64_t InsertedValue);

private:
  void CheckAutoincFieldNo(std::int32_t FieldNo) const;
  void RecordSessionValue(TQDBBaseSession& Session, std::int32_t FieldNo, std::int64_t Value) const;

  TQDBFieldDefs FFieldDefs;
  TQDBTableData* FTableData;
  std::vector<std::int64_t> FLastAutoIncValues;
};

}  // namespace qdb
