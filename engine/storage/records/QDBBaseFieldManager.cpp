/*
 * Handles the records of one table as byte buffers: it converts them between memory and disk form,
 * compares them, and fills in defaults and autoincrement values. FLastAutoIncValues holds the last
 * value by field number; LoadMetadata sets it up from the field definitions, and LoadMostUpdated
 * then replaces it with saved values. For a new record, ApplyAutoincsToRecordBuffer draws a value
 * for a null field or raises the counter to a value already given. Values drawn this way are also
 * noted in the session, where GetLastAutoinc looks first. In both record forms a null bitmap comes
 * first, and a set bit means null.
 */
#include "engine/storage/records/QDBBaseFieldManager.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "engine/foundation/containers/BufferBits.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/foundation/streams/LittleEndian.h"

namespace qdb {
namespace {

// Both ends are inclusive.
struct TIntegerRange {
  std::int64_t Low;
  std::int64_t High;
};

template <class T>
constexpr TIntegerRange RangeOf() {
  // Suits types whose limits fit a signed 64-bit value; the largest one used here, the unsigned
  // 32-bit maximum of 4294967295, does.
  return {std::numeric_limits<T>::min(), std::numeric_limits<T>::max()};
}

// The values a field of the storage type can hold.
TIntegerRange StorableRange(TQDBBaseFieldType Type) {
  switch (Type) {
    case bftSignedInt8: return RangeOf<std::int8_t>();
    case bftSignedInt16: return RangeOf<std::int16_t>();
    case bftSignedInt32: return RangeOf<std::int32_t>();
    case bftUnsignedInt8: return RangeOf<std::uint8_t>();
    case bftUnsignedInt16: return RangeOf<std::uint16_t>();
    case bftUnsignedInt32: return RangeOf<std::uint32_t>();
    // Other types get the full 64-bit range, so FieldHolds refuses nothing for them.
    default: return RangeOf<std::int64_t>();
  }
}

// For example, 128 is refused for bftSignedInt8 but accepted for bftUnsignedInt8.
bool FieldHolds(const TQDBFieldDef& Def, std::int64_t Value) {
  const TIntegerRange range = StorableRange(Def.BaseFieldType());
  return range.Low <= Value && Value <= range.High;
}

// A stored integer by its storage type, the signed ones sign-extended; other types as
// the low-order bytes of a 64-bit value.
std::int64_t ReadStoredInteger(const TQDBFieldDef& Def, const std::uint8_t* Stored) {
  switch (Def.BaseFieldType()) {
    case bftSignedInt8: return GetLittleEndian<std::int8_t>(Stored);
    case bftSignedInt16: return GetLittleEndian<std::int16_t>(Stored);
    case bftSignedInt32: return GetLittleEndian<std::int32_t>(Stored);
    case bftUnsignedInt8: return GetLittleEndian<std::uint8_t>(Stored);
    case bftUnsignedInt16: return GetLittleEndian<std::uint16_t>(Stored);
    case bftUnsignedInt32: return GetLittleEndian<std::uint32_t>(Stored);
    default: {
      std::uint64_t value = 0;
      // Goes from the highest byte down: the two bytes 34 12 (hex) give 0x12 and then 0x1234.
      // There is no sign extension, so FF FF reads as 65535. The limit of 8 keeps the loop within
      // the 64-bit result.
      for (std::int32_t i = std::min(Def.MemoryDataSize(), 8) - 1; i >= 0; --i) value = value << 8 | Stored[i];
      return std::int64_t(value);
    }
  }
}

// The low-order MemoryDataSize bytes of Value, little-endian.
void WriteStoredInteger(const TQDBFieldDef& Def, std::int64_t Value, std::uint8_t* Stored) {
  // Shifting the unsigned form gives the two's complement bytes of a negative value: -2 in a
  // two-byte field is stored as FE FF (hex). In a field wider than 8 bytes the rest is left
  // untouched.
  const auto bits = std::uint64_t(Value);
  for (std::int32_t i = 0; i < std::min(Def.MemoryDataSize(), 8); ++i) Stored[i] = std::uint8_t(bits >> (8 * i));
}

// The last value plus the increment (1 for an increment of 0), or nothing when 64 bits
// or the field's type cannot hold it.
std::optional<std::int64_t> AdvanceWithinType(const TQDBFieldDef& Def, std::int64_t Last) {
  const std::int64_t increment = Def.AutoincIncrement() == 0 ? 1 : Def.AutoincIncrement();
  std::int64_t next = 0;
  // The overflow test comes first, so FieldHolds only sees a correct sum. An unsigned 8-bit field
  // at 255 with an increment of 1 gives 256, which does not fit, and the result is empty.
  if (__builtin_add_overflow(Last, increment, &next) || !FieldHolds(Def, next)) return std::nullopt;
  return next;
}

// The saved form is a 4-byte count followed by 8 bytes per value, so three values take 28 bytes.
constexpr std::int32_t kMostUpdatedCountSize = 4;
constexpr std::int32_t kMostUpdatedValueSize = 8;

}  // namespace

// The two codes tell apart a number outside the field definitions and a defined field without a
// counter. The second can occur because LoadMostUpdated accepts fewer values than there are
// fields.
void TQDBBaseFieldManager::CheckAutoincFieldNo(std::int32_t FieldNo) const {
  if (FieldNo < 0 || FieldNo >= FFieldDefs.Count()) throw EQDBException(30402, "Field #%d not found", {FieldNo});
  if (std::size_t(FieldNo) >= FLastAutoIncValues.size()) throw EQDBException(30403, "Field #%d not found", {FieldNo});
}

// Advances the field's counter and returns the new value. With a maximum of 10, an increment of 3
// and a last value of 9, the sum 12 is too high: a cycled field goes back to its minimum, another
// one throws 20160.
std::int64_t TQDBBaseFieldManager::InternalGetNextAutoinc(std::int32_t FieldNo) {
  CheckAutoincFieldNo(FieldNo);
  const TQDBFieldDef& def = FFieldDefs.GetFieldDef(FieldNo);
  // A reference, so each assignment below changes the stored counter itself.
  std::int64_t& last = FLastAutoIncValues[FieldNo];
  const std::optional<std::int64_t> advanced = AdvanceWithinType(def, last);
  // A maximum of 0 means no maximum. An advance that failed on the type is not counted here, but
  // it takes the same way to the cycle or the error.
  const bool beyondMaximum = def.AutoincMaxValue() != 0 && advanced && *advanced > def.AutoincMaxValue();
  if (advanced && !beyondMaximum) {
    last = *advanced;
  } else if (def.AutoincCycled() && FieldHolds(def, def.AutoincMinValue())) {
    last = def.AutoincMinValue();
  } else {
    // Beyond only the maximum, the advanced value stays stored. A cycle that the field
    // cannot start again is refused too.
    if (advanced) last = *advanced;
    throw EQDBException(20160, "Autoinc max value exceeded for field '%s'", {def.Name()});
  }
  return last;
}

void TQDBBaseFieldManager::RecordSessionValue(TQDBBaseSession& Session, std::int32_t FieldNo,
                                              std::int64_t Value) const {
  // Session values are kept under the field's object ID, not its number.
  const std::int32_t id = FFieldDefs.GetFieldDef(FieldNo).ObjectID();
  // Every insert records a value: the session's object for the field takes it in place.
  if (auto* kept = dynamic_cast<TQDBSessionNamedObjectSequenceValue*>(Session.GetObjectByID(id)))
    return kept->SetValue(Value);
  // Reached when the session has no object under this ID, or one of another type.
  Session.SetObject(std::make_unique<TQDBSessionNamedObjectSequenceValue>(id, Value));
}

std::int64_t TQDBBaseFieldManager::GetNextAutoinc(TQDBBaseSession& Session, std::int32_t FieldNo) {
  // The counter moves first; if that throws, the session keeps the value it had.
  const std::int64_t value = InternalGetNextAutoinc(FieldNo);
  RecordSessionValue(Session, FieldNo, value);
  return value;
}

// The session's own value comes first. Without one, a multi-user session gets an error, since the
// table's counter may hold a value another session drew; a single-user session falls back to that
// counter, or to 0 for a field that is not an autoincrement one.
std::int64_t TQDBBaseFieldManager::GetLastAutoinc(TQDBBaseSession& Session, std::int32_t FieldNo) {
  CheckAutoincFieldNo(FieldNo);
  const TQDBFieldDef& def = FFieldDefs.GetFieldDef(FieldNo);
  if (const auto* sequence = dynamic_cast<const TQDBSessionNamedObjectSequenceValue*>(Session.GetObjectByID(def.ObjectID())))
    return sequence->Value();
  if (Session.MultiUser)
    throw EQDBException(30012, "No SequenceLastValue in session for sequence '%s'. Call GetNextVal first",
                        {def.Name()});
  return IsAutoincAdvancedFieldType(def.AdvancedFieldType()) ? FLastAutoIncValues[FieldNo] : 0;
}

// Reads the counter without asking any session, so the value may stem from another session's
// insert.
std::int64_t TQDBBaseFieldManager::TableLastAutoinc(std::int32_t FieldNo) const {
  CheckAutoincFieldNo(FieldNo);
  return IsAutoincAdvancedFieldType(FFieldDefs.GetFieldDef(FieldNo).AdvancedFieldType()) ? FLastAutoIncValues[FieldNo]
                                                                                           : 0;
}

void TQDBBaseFieldManager::UpdateLastAutoinc(TQDBBaseSession& Session, std::int32_t FieldNo,
                                             std::int64_t InsertedValue) {
  CheckAutoincFieldNo(FieldNo);
  // The counter is only ever raised here. With a last value of 8, an inserted 5 changes neither
  // the counter nor the session, while an inserted 20 makes the next value 21 at an increment of
  // 1.
  if (InsertedValue <= FLastAutoIncValues[FieldNo]) return;
  FLastAutoIncValues[FieldNo] = InsertedValue;
  RecordSessionValue(Session, FieldNo, InsertedValue);
}

// Overwrites fields without looking at their null bits, so it must run before values that are
// meant to stay are put into the buffer.
void TQDBBaseFieldManager::ApplyDefaultValuesToRecordBuffer(TQDBBaseSession*, std::uint8_t* RecordBuffer) {
  for (std::int32_t i = 0; i < FFieldDefs.Count(); ++i) {
    const TQDBFieldDef& def = FFieldDefs.GetFieldDef(i);
    // A null DefaultValue skips the field even if it has a default expression.
    if (IsBlobBaseFieldType(def.BaseFieldType()) || def.DefaultValue().IsNull()) continue;
    TQDBVariant value;
    if (def.DefaultValueExpr() != nullptr) {
      // The expression is evaluated anew for each record; without a result the field stays as it
      // was.
      const TQDBVariant* result = def.DefaultValueExpr()->GetValue(true);
      if (result == nullptr) continue;
      value.Assign(*result, false);
    } else {
      value.Assign(def.DefaultValue(), false);
    }
    // The cast works on the local variant, so the definition keeps its default in the original
    // type.
    value.Cast(def.BaseFieldType());
    // The field stops being null only when its bytes were really written.
    if (value.CopyDataToAddress(RecordBuffer + def.MemoryOffset(), def.MemoryDataSize()))
      SetBufferBit(false, i, RecordBuffer);
  }
}

void TQDBBaseFieldManager::ApplyAutoincsToRecordBuffer(TQDBBaseSession& Session, std::uint8_t* RecordBuffer) {
  for (std::int32_t i = 0; i < FFieldDefs.Count(); ++i) {
    const TQDBFieldDef& def = FFieldDefs.GetFieldDef(i);
    if (!IsAutoincAdvancedFieldType(def.AdvancedFieldType())) continue;
    std::uint8_t* stored = RecordBuffer + def.MemoryOffset();
    // The null bit decides. A field already filled, be it by the caller or by a default, keeps its
    // value and only informs the counter.
    if (GetBufferBit(i, RecordBuffer)) {
      // The value is drawn and written before the null bit is cleared, so if drawing it throws,
      // this field remains null; fields handled earlier keep their new values.
      WriteStoredInteger(def, GetNextAutoinc(Session, i), stored);
      SetBufferBit(false, i, RecordBuffer);
    } else {
      UpdateLastAutoinc(Session, i, ReadStoredInteger(def, stored));
    }
  }
}

void TQDBBaseFieldManager::LoadMetadata(plat::TStream& Stream) {
  FFieldDefs.LoadFromStream(Stream);
  // Offsets and counters both follow from the definitions just loaded, so neither call may come
  // before the load.
  RecalcFieldOffsets();
  InitLastAutoIncValues();
}

// The counters are not part of the metadata; SaveMostUpdated writes them separately.
void TQDBBaseFieldManager::SaveMetadata(plat::TStream& Stream) const { FFieldDefs.SaveToStream(Stream); }

void TQDBBaseFieldManager::LoadMostUpdated(const std::uint8_t* Buf, std::int32_t BufSize, std::int32_t& Offset) {
  // Computed in 64 bits so that the subtraction cannot overflow for odd offsets.
  const std::int64_t left = std::int64_t(BufSize) - Offset;
  // A negative offset, or too few bytes for the count, gives -1 and so ends in the same error as a
  // bad count.
  const std::int64_t count = Offset >= 0 && left >= kMostUpdatedCountSize ? GetLittleEndian<std::int32_t>(Buf + Offset) : -1;
  // One value per field at most: a save sizes its buffer by the fields.
  if (count < 0 || count > FFieldDefs.Count() || count > (left - kMostUpdatedCountSize) / kMostUpdatedValueSize)
    throw EQDBException(OwnErrorCode::DamagedAutoincValues, "Damaged autoincrement values at offset %d of %d bytes",
                        {Offset, BufSize});
  // Values are gathered in a local vector, and the member and Offset change only at the end, so a
  // refused buffer leaves both as they were.
  std::vector<std::int64_t> values(count);
  const std::uint8_t* value = Buf + Offset + kMostUpdatedCountSize;
  for (std::int64_t& v : values) {
    v = GetLittleEndian<std::int64_t>(value);
    value += kMostUpdatedValueSize;
  }
  FLastAutoIncValues = std::move(values);
  Offset += std::int32_t(kMostUpdatedCountSize + kMostUpdatedValueSize * count);
}

void TQDBBaseFieldManager::SaveMostUpdated(std::uint8_t* Buf, std::int32_t& Offset) const {
  // There is no size parameter, so the caller must provide 4 bytes plus 8 per counter from Offset
  // on.
  PutLittleEndian<std::int32_t>(Buf + Offset, std::int32_t(FLastAutoIncValues.size()));
  Offset += kMostUpdatedCountSize;
  for (std::int64_t v : FLastAutoIncValues) {
    PutLittleEndian(Buf + Offset, v);
    Offset += kMostUpdatedValueSize;
  }
}

void TQDBBaseFieldManager::InitLastAutoIncValues() {
  // Every field gets a slot, autoincrement or not, so a field number serves directly as the index.
  // The initial value counts as already used: starting from 0 with an increment of 1, the first
  // value drawn is 1.
  FLastAutoIncValues.assign(FFieldDefs.Count(), 0);
  for (std::int32_t i = 0; i < FFieldDefs.Count(); ++i) {
    const TQDBFieldDef& def = FFieldDefs.GetFieldDef(i);
    if (IsAutoincAdvancedFieldType(def.AdvancedFieldType())) FLastAutoIncValues[i] = def.AutoincInitialValue();
  }
}

void TQDBBaseFieldManager::DiskRecordBufferToMemRecordBuffer(const std::uint8_t* DiskRecordBuffer,
                                                             std::uint8_t* MemRecordBuffer) const {
  // The null bitmap has the same layout in both forms and is copied as it is.
  std::memcpy(MemRecordBuffer, DiskRecordBuffer, FFieldDefs.NullBitmapSize());
  // The fields cover the memory form after the bitmap; what a field's memory area has
  // beyond its stored bytes is zeroed.
  for (std::int32_t i = 0; i < FFieldDefs.Count(); ++i) {
    const TQDBFieldDef& def = FFieldDefs.GetFieldDef(i);
    std::uint8_t* target = MemRecordBuffer + def.MemoryOffset();
    std::memcpy(target, DiskRecordBuffer + def.DiskOffset(), def.DiskDataSize());
    // The guard keeps the difference positive, since memset would take a negative one as a huge
    // unsigned size.
    if (def.MemoryDataSize() > def.DiskDataSize())
      std::memset(target + def.DiskDataSize(), 0, def.MemoryDataSize() - def.DiskDataSize());
  }
}

void TQDBBaseFieldManager::MemRecordBufferToDiskRecordBuffer(const std::uint8_t* MemRecordBuffer,
                                                             std::uint8_t* DiskRecordBuffer) const {
  std::memcpy(DiskRecordBuffer, MemRecordBuffer, FFieldDefs.NullBitmapSize());
  for (std::int32_t i = 0; i < FFieldDefs.Count(); ++i) {
    const TQDBFieldDef& def = FFieldDefs.GetFieldDef(i);
    // Only the stored bytes go to disk; whatever else a field's memory area holds is dropped, and
    // the way back fills it with zeros.
    std::memcpy(DiskRecordBuffer + def.DiskOffset(), MemRecordBuffer + def.MemoryOffset(), def.DiskDataSize());
  }
}

// Two records are equal when their null bitmaps and the stored bytes of each field match. Bytes
// beyond DiskDataSize do not count, as they would not survive a save.
bool TQDBBaseFieldManager::CompareRecordBuffers(const std::uint8_t* RecordBuffer1,
                                                const std::uint8_t* RecordBuffer2) const {
  if (std::memcmp(RecordBuffer1, RecordBuffer2, FFieldDefs.NullBitmapSize()) != 0) return false;
  for (std::int32_t i = 0; i < FFieldDefs.Count(); ++i) {
    const TQDBFieldDef& def = FFieldDefs.GetFieldDef(i);
    if (std::memcmp(RecordBuffer1 + def.MemoryOffset(), RecordBuffer2 + def.MemoryOffset(), def.DiskDataSize()) != 0)
      return false;
  }
  return true;
}

// Stops at the first BLOB field, whose block size must be above 0; a table without such fields
// never meets that check.
bool TQDBBaseFieldManager::BlobFieldsPresent() const {
  for (std::int32_t i = 0; i < FFieldDefs.Count(); ++i) {
    const TQDBFieldDef& def = FFieldDefs.GetFieldDef(i);
    if (!IsBlobBaseFieldType(def.BaseFieldType())) continue;
    if (def.BLOBBlockSize() <= 0)
      throw EQDBException(10421, "BLOB block size should be > 0 for field %s", {def.Name()});
    return true;
  }
  return false;
}

}  // namespace qdb
