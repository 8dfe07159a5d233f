// Field values in memory record buffers, in the form callers use, over every declared
// type.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/storage/records/QDBRecordFields.h"
#include "tests/support/QDBAsserts.h"

namespace qdb {
namespace {

// One field of the type between two integer fields, offsets set.
struct TFieldBetweenNeighbours {
  TQDBFieldDefs Defs;
  std::vector<std::uint8_t> Record;

  // The record is one bitmap byte, a four-byte integer, the field, and another integer. All null
  // bits start set, and the 0xA5 filling makes a stray write into a neighbour visible.
  explicit TFieldBetweenNeighbours(TQDBAdvancedFieldType Type) {
    Defs.AddCreated().SetFieldDefDataType(aftInteger, 0);
    Defs.AddCreated().SetFieldDefDataType(Type, IsSizedAdvancedFieldType(Type) ? 6 : 0);
    Defs.AddCreated().SetFieldDefDataType(aftInteger, 0);
    Defs.RecalcFieldOffsets();
    Record.assign(Defs.GetMemoryRecordBufferSize(), 0xA5);
    Record[0] = 0xFF;
  }
  const TQDBFieldDef& Field() const { return Defs.GetFieldDef(1); }
  // The bytes of the neighbouring fields.
  std::vector<std::uint8_t> Neighbours() const {
    std::vector<std::uint8_t> bytes(Record.begin() + 1, Record.begin() + 1 + 4);
    bytes.insert(bytes.end(), Record.end() - 4, Record.end());
    return bytes;
  }
};

// Each type goes through one round: write, read back, ask for presence alone, set to null, read
// again. The loop runs over the enumeration's numbers, so a type added before
// AdvancedFieldTypeCount is covered too.
TEST(RecordFields, EveryDeclaredTypeWritesAndReadsBackItsValue) {
  for (int type = aftChar; type < AdvancedFieldTypeCount; ++type) {
    const auto advanced = TQDBAdvancedFieldType(type);
    TFieldBetweenNeighbours fixture(advanced);
    const std::vector<std::uint8_t> neighbours = fixture.Neighbours();
    std::uint8_t in[32], out[32];
    // The pattern holds no zero byte, so string types do not see an empty string, which would be
    // stored as null.
    for (std::size_t i = 0; i < sizeof in; ++i) in[i] = std::uint8_t(i + 1);
    std::size_t compared = fixture.Field().MemoryDataSize();
    // These four types have a caller's form of another width than the stored one: 2 bytes for 1
    // with a Shortint, 8 for 4 with a Cardinal or Single, 8 for 10 with an Extended.
    // MemoryDataSize would be the wrong length to compare for them.
    switch (advanced) {
      case aftShortint: { const std::int16_t v = -5; std::memcpy(in, &v, 2); compared = 2; break; }
      // This lies above the signed 32-bit range, so widening it with a sign would return
      // -294967296.
      case aftCardinal: { const std::int64_t v = 4000000000; std::memcpy(in, &v, 8); compared = 8; break; }
      case aftSingle: { const double v = 1.5; std::memcpy(in, &v, 8); compared = 8; break; }
      case aftExtended: { const double v = -2.25e300; std::memcpy(in, &v, 8); compared = 8; break; }
      default: break;
    }
    SCOPED_TRACE(type);
    SetFieldDataToRecordBuffer(1, fixture.Defs, in, fixture.Record.data());
    EXPECT_EQ(fixture.Record[0], 0xFD) << "only the field's null bit is cleared";
    EXPECT_EQ(fixture.Neighbours(), neighbours);
    std::memset(out, 0xEE, sizeof out);
    EXPECT_TRUE(GetFieldDataFromRecordBuffer(1, fixture.Defs, out, fixture.Record.data()));
    if (IsBlobAdvancedFieldType(advanced)) {
      EXPECT_EQ(out[0], 0xEE) << "a BLOB field copies nothing";
    } else {
      EXPECT_EQ(std::memcmp(in, out, compared), 0);
      // The byte after the value must keep its filling, so a read writes no more than the caller's
      // form of the type.
      EXPECT_EQ(out[compared], 0xEE);
    }
    EXPECT_TRUE(GetFieldDataFromRecordBuffer(1, fixture.Defs, nullptr, fixture.Record.data()));

    // A null source sets the field to null. Reading it then returns false and leaves the
    // destination alone.
    SetFieldDataToRecordBuffer(1, fixture.Defs, nullptr, fixture.Record.data());
    EXPECT_EQ(fixture.Record[0], 0xFF);
    std::memset(out, 0xEE, sizeof out);
    EXPECT_FALSE(GetFieldDataFromRecordBuffer(1, fixture.Defs, out, fixture.Record.data()));
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_FALSE(GetFieldDataFromRecordBuffer(1, fixture.Defs, nullptr, fixture.Record.data()));
  }
}

TEST(RecordFields, TheFourWidenedTypesAreStoredInTheirOwnWidth) {
  TQDBFieldDefs defs;
  for (TQDBAdvancedFieldType type : {aftShortint, aftCardinal, aftSingle, aftExtended})
    defs.AddCreated().SetFieldDefDataType(type, 0);
  defs.RecalcFieldOffsets();
  std::vector<std::uint8_t> record(defs.GetMemoryRecordBufferSize(), 0);
  const std::int16_t shortint = -2;
  const std::int64_t cardinal = 0xFFFFFFFF;
  const double single = 0.5, extended = 1.0;
  SetFieldDataToRecordBuffer(0, defs, &shortint, record.data());
  SetFieldDataToRecordBuffer(1, defs, &cardinal, record.data());
  SetFieldDataToRecordBuffer(2, defs, &single, record.data());
  SetFieldDataToRecordBuffer(3, defs, &extended, record.data());
  // Byte 0 is the null bitmap, all clear. Then come FE for -2, four FF for the Cardinal, 0.5 as a
  // four-byte float, and 1.0 as a ten-byte extended with its explicit leading mantissa bit (0x80)
  // and exponent 0x3FFF.
  const std::vector<std::uint8_t> expected = {0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x3F,
                                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0x3F};
  EXPECT_EQ(record, expected);

  // An extended beyond a double's range cannot be handed over.
  const long double huge = 1e4000L;
  // Callers pass this type as a double, so a value this large can only get in by copying its
  // bytes. That relies on long double being the 80-bit x87 format, whose value is in the first ten
  // bytes.
  std::memcpy(record.data() + defs.GetFieldDef(3).MemoryOffset(), &huge, 10);
  double out = 0;
  EXPECT_QDB_ERROR(GetFieldDataFromRecordBuffer(3, defs, &out, record.data()), 10002,
                   "Error getting field data - FieldNo = 3, MemoryOffset = 10, MemoryDataSize = 10 - Native error: 10002");
}

TEST(RecordFields, EmptyStringsAreStoredAsNull) {
  TQDBFieldDefs defs;
  for (TQDBAdvancedFieldType type : {aftChar, aftString, aftGuid, aftWideChar, aftWideString, aftBytes})
    defs.AddCreated().SetFieldDefDataType(type, IsSizedAdvancedFieldType(type) ? 4 : 0);
  defs.RecalcFieldOffsets();
  // All null bits start clear, so a set bit can only come from a write. 0x1F below has bits 0 to 4
  // on for the five string types and bit 5 off for aftBytes.
  std::vector<std::uint8_t> record(defs.GetMemoryRecordBufferSize(), 0);
  const std::uint8_t empty[40] = {};
  for (int i = 0; i < defs.Count(); ++i) SetFieldDataToRecordBuffer(i, defs, empty, record.data());
  EXPECT_EQ(record[0], 0x1F) << "every string field is null; the byte string is not";
}

TEST(RecordFields, FieldNumbersOutsideTheFieldsRaiseBeforeAnyByteIsTouched) {
  TQDBFieldDefs defs;
  defs.AddCreated().SetFieldDefDataType(aftInteger, 0);
  defs.RecalcFieldOffsets();
  // Exactly the record: a null bit of field -1 or 8 would lie outside it.
  std::vector<std::uint8_t> record(defs.GetMemoryRecordBufferSize(), 0);
  const std::vector<std::uint8_t> before = record;
  std::int32_t value = 1;
  // -1 and 1 are the nearest numbers outside the single field, while the null bit of 8 would fall
  // in the byte after the bitmap. Reads raise 10000 and writes 10004, with or without a value
  // buffer.
  for (std::int32_t fieldNo : {-1, 1, 8, -9}) {
    const std::string count = "FieldNo = " + std::to_string(fieldNo) + ", FieldCount = 1";
    EXPECT_QDB_ERROR(GetFieldDataFromRecordBuffer(fieldNo, defs, &value, record.data()), 10000,
                     "Invalid field number - " + count + " - Native error: 10000");
    EXPECT_QDB_ERROR(GetFieldDataFromRecordBuffer(fieldNo, defs, nullptr, record.data()), 10000,
                     "Invalid field number - " + count + " - Native error: 10000");
    EXPECT_QDB_ERROR(SetFieldDataToRecordBuffer(fieldNo, defs, &value, record.data()), 10004,
                     "Invalid field number - " + count + " - Native error: 10004");
    EXPECT_QDB_ERROR(SetFieldDataToRecordBuffer(fieldNo, defs, nullptr, record.data()), 10004,
                     "Invalid field number - " + count + " - Native error: 10004");
  }
  EXPECT_EQ(record, before);
  EXPECT_QDB_ERROR(GetFieldDataFromRecordBuffer(0, defs, &value, nullptr), 10003,
                   "Nil pointer occured - Native error: 10003");
}

TEST(RecordFields, BuffersEqualComparesTheFirstBytes) {
  const char a[] = "abcd", b[] = "abXd";
  EXPECT_TRUE(BuffersEqual(a, b, 2));
  EXPECT_FALSE(BuffersEqual(a, b, 3));
  EXPECT_TRUE(BuffersEqual(a, b, 0));
  // Null pointers are refused even for a length of 0, where two real buffers count as equal, and
  // each argument has its own code.
  EXPECT_QDB_ERROR(BuffersEqual(nullptr, b, 0), 10122, "Nil pointer occured - Native error: 10122");
  EXPECT_QDB_ERROR(BuffersEqual(a, nullptr, 0), 10123, "Nil pointer occured - Native error: 10123");
}

}  // namespace
}  // namespace qdb
