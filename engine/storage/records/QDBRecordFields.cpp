/*
 * Reads and writes one field of a memory record buffer by way of the null bitmap and the field's
 * memory offset, and compares raw buffers. A read tests the null bit first and only then converts
 * the stored value to the caller's form; a write converts the value back and then clears the bit.
 * The two conversion functions mirror each other, so a type handled specially in one needs its
 * counterpart in the other. The offsets come from the definitions passed in, which must be those
 * the record was laid out with.
 */
#include "engine/storage/records/QDBRecordFields.h"

#include <cstring>
#include <limits>

#include "engine/foundation/containers/BufferBits.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "platform/rtl/Arithmetic.h"

namespace qdb {
namespace {

static_assert(std::numeric_limits<long double>::digits == 64, "bftExtended needs the x87 80-bit long double");
// The value itself fills 10 bytes, while sizeof(long double) also counts padding (commonly 12 or
// 16 in all); copying that many would run into the next field.
constexpr std::size_t kExtendedSize = 10;

void CheckFieldNo(std::int32_t FieldNo, const TQDBFieldDefs& FieldDefs, std::int32_t ErrorCode) {
  // Numbers start at 0: with 5 fields, 4 passes and 5 is refused.
  if (FieldNo < 0 || FieldNo >= FieldDefs.Count())
    throw EQDBException(ErrorCode, "Invalid field number - FieldNo = %d, FieldCount = %d", {FieldNo, FieldDefs.Count()});
}

void CheckRecordBuffer(const void* RecordBuffer) {
  if (RecordBuffer == nullptr) throw EQDBException(10003, "Nil pointer occured");
}

// Copied bytewise because Buffer need not be aligned for T.
template <class T>
void PutNative(void* Buffer, T Value) {
  std::memcpy(Buffer, &Value, sizeof Value);
}

template <class T>
T GetNative(const void* Buffer) {
  T value;
  std::memcpy(&value, Buffer, sizeof value);
  return value;
}

// Buffer needs room for the wider form: a Cardinal stored in 4 bytes writes 8.
void CopyToCallerForm(const TQDBFieldDef& Def, const std::uint8_t* Stored, void* Buffer) {
  switch (Def.AdvancedFieldType()) {
    case aftShortint: return PutNative<std::int16_t>(Buffer, GetLittleEndian<std::int8_t>(Stored));
    case aftCardinal: return PutNative<std::int64_t>(Buffer, GetLittleEndian<std::uint32_t>(Stored));
    case aftSingle: return PutNative<double>(Buffer, GetLittleEndian<float>(Stored));
    case aftExtended: {
      long double value = 0;
      std::memcpy(&value, Stored, kExtendedSize);
      return PutNative<double>(Buffer, plat::RealToDouble(value));
    }
    default: std::memcpy(Buffer, Stored, Def.MemoryDataSize());
  }
}

void CopyToStoredForm(const TQDBFieldDef& Def, const void* Buffer, std::uint8_t* Stored) {
  switch (Def.AdvancedFieldType()) {
    case aftShortint: return PutLittleEndian(Stored, std::int8_t(GetNative<std::int16_t>(Buffer)));
    case aftCardinal: return PutLittleEndian(Stored, std::uint32_t(GetNative<std::int64_t>(Buffer)));
    case aftSingle: return PutLittleEndian(Stored, plat::RealToSingle(GetNative<double>(Buffer)));
    case aftExtended: {
      const long double value = GetNative<double>(Buffer);
      std::memcpy(Stored, &value, kExtendedSize);
      return;
    }
    default: std::memcpy(Stored, Buffer, Def.MemoryDataSize());
  }
}

// An empty 8-bit or wide string is stored as NULL.
bool IsEmptyString(const TQDBFieldDef& Def, const void* Buffer) {
  switch (Def.AdvancedFieldType()) {
    case aftChar:
    case aftString:
    case aftGuid: return GetNative<char>(Buffer) == 0;
    case aftWideChar:
    // Tested as a whole 16-bit unit: U+0100 has a zero low byte and would look empty to an 8-bit
    // test.
    case aftWideString: return GetNative<char16_t>(Buffer) == 0;
    default: return false;
  }
}

}  // namespace

bool GetFieldDataFromRecordBuffer(std::int32_t FieldNo, const TQDBFieldDefs& FieldDefs, void* Buffer,
                                  const void* RecordBuffer) {
  CheckRecordBuffer(RecordBuffer);
  CheckFieldNo(FieldNo, FieldDefs, 10000);
  // The bytes of a NULL field may be left from an earlier value, because storing NULL only sets
  // the bit.
  if (GetBufferBit(FieldNo, RecordBuffer)) return false;
  if (Buffer == nullptr) return true;
  const TQDBFieldDef& def = FieldDefs.GetFieldDef(FieldNo);
  if (IsBlobAdvancedFieldType(def.AdvancedFieldType())) return true;
  try {
    CopyToCallerForm(def, static_cast<const std::uint8_t*>(RecordBuffer) + def.MemoryOffset(), Buffer);
  } catch (const plat::Exception&) {
    throw EQDBException(10002, "Error getting field data - FieldNo = %d, MemoryOffset = %d, MemoryDataSize = %d",
                        {FieldNo, def.MemoryOffset(), def.MemoryDataSize()});
  }
  return true;
}

void SetFieldDataToRecordBuffer(std::int32_t FieldNo, const TQDBFieldDefs& FieldDefs, const void* Buffer,
                                void* RecordBuffer) {
  CheckFieldNo(FieldNo, FieldDefs, 10004);
  CheckRecordBuffer(RecordBuffer);
  const TQDBFieldDef& def = FieldDefs.GetFieldDef(FieldNo);
  if (Buffer == nullptr || IsEmptyString(def, Buffer)) return SetBufferBit(true, FieldNo, RecordBuffer);
  CopyToStoredForm(def, Buffer, static_cast<std::uint8_t*>(RecordBuffer) + def.MemoryOffset());
  // Cleared last, so a conversion that raises leaves the field's null state as it was.
  SetBufferBit(false, FieldNo, RecordBuffer);
}

bool BuffersEqual(const void* Buffer1, const void* Buffer2, std::int32_t Count) {
  if (Buffer1 == nullptr) throw EQDBException(10122, "Nil pointer occured");
  if (Buffer2 == nullptr) throw EQDBException(10123, "Nil pointer occured");
  // The count is tested first because a negative one would become a huge unsigned length in
  // memcmp.
  return Count <= 0 || std::memcmp(Buffer1, Buffer2, Count) == 0;
}

}  // namespace qdb
