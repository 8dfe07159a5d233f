// A table's field manager: the two record buffer forms, record equality, BLOB fields,
// defaults, autoincrement values and their per-session last values.

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/foundation/containers/BufferBits.h"
#include "engine/foundation/streams/LittleEndian.h"
#include "engine/storage/records/QDBBaseFieldManager.h"
#include "engine/storage/records/QDBRecordFields.h"
#include "tests/engine/storage/expressions/TestExpressionService.h"
#include "tests/engine/storage/sessions/TestSession.h"
#include "tests/support/HexDump.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/StringStream.h"

namespace qdb {
namespace {

using TRecord = std::vector<std::uint8_t>;

// Tests how a table's field manager converts records between memory and disk form, compares them,
// applies defaults and generates autoincrement values. A test usually adds its fields, calls
// Ready, then works on raw byte vectors that the record functions address by zero-based field
// number. The counters live in the one Manager and move with the calls, so the order of calls
// within a test decides the numbers it expects.
class FieldManager : public ::testing::Test {
protected:
  // The name comes from the count after adding, so field number 0 is F1 and error texts name a
  // field one higher than its number. An ObjectID of -1 selects the default, 101 for the first
  // field.
  TQDBFieldDef& Add(TQDBAdvancedFieldType Type, std::int32_t Size = 0, std::int32_t ObjectID = -1) {
    TQDBFieldDef& def = Manager.FieldDefs().AddCreated();
    def.SetName("F" + std::to_string(Manager.FieldDefs().Count()));
    def.SetObjectID(ObjectID == -1 ? 100 + Manager.FieldDefs().Count() : ObjectID);
    def.SetFieldDefDataType(Type, Size);
    return def;
  }
  // Must run after the last Add: it lays out the record and gives every field a counter holding
  // its initial value. A field added later has no counter until this runs again.
  void Ready() {
    Manager.RecalcFieldOffsets();
    Manager.InitLastAutoIncValues();
  }
  // A new record: every field null, every other byte zero.
  TRecord NewRecord() const {
    TRecord record(Manager.FieldDefs().GetMemoryRecordBufferSize(), 0);
    std::memset(record.data(), 0xFF, Manager.FieldDefs().NullBitmapSize());
    return record;
  }
  // The value is passed through an untyped pointer, so T must have the width the field expects
  // from callers. That can differ from the stored width: a Shortint takes an int16 but stores one
  // byte.
  template <class T>
  void Set(TRecord& Record, std::int32_t FieldNo, T Value) {
    SetFieldDataToRecordBuffer(FieldNo, Manager.FieldDefs(), &Value, Record.data());
  }
  template <class T>
  T Get(const TRecord& Record, std::int32_t FieldNo) {
    T value{};
    EXPECT_TRUE(GetFieldDataFromRecordBuffer(FieldNo, Manager.FieldDefs(), &value, Record.data())) << FieldNo;
    return value;
  }
  std::int64_t Next(std::int32_t FieldNo = 0) { return Manager.GetNextAutoinc(Session, FieldNo); }

  TQDBBaseFieldManager Manager{nullptr};
  test::TTestSession Session;
};

TEST_F(FieldManager, TheDiskFormOfASampleRecordMatchesItsGoldenBytes) {
  Add(aftSmallint);
  Add(aftChar, 5);
  Add(aftBlob);
  Add(aftDouble);
  Add(aftInteger);
  Ready();
  TRecord memory = NewRecord();
  Set<std::int16_t>(memory, 0, -2);
  const char text[6] = "ab";
  SetFieldDataToRecordBuffer(1, Manager.FieldDefs(), text, memory.data());
  const std::uint8_t blobAddress[10] = {3, 0, 0, 0, 2, 0};
  SetFieldDataToRecordBuffer(2, Manager.FieldDefs(), blobAddress, memory.data());
  Set(memory, 3, 1.5);
  TRecord disk(Manager.FieldDefs().GetDiskRecordBufferSize(), 0xEE);
  Manager.MemRecordBufferToDiskRecordBuffer(memory.data(), disk.data());
  EXPECT_EQ(test::HexDump(disk.data(), disk.size()),
            test::ReadGolden(std::string(QDB_TESTS_DIR "/engine/storage/records/data/SampleRecord.hex")));

  // Comparing whole vectors requires the way back to write every byte, including those of the null
  // integer and the BLOB's cached-value reference, which must come out as zero.
  TRecord back(memory.size(), 0xEE);
  Manager.DiskRecordBufferToMemRecordBuffer(disk.data(), back.data());
  EXPECT_EQ(back, memory);
  EXPECT_TRUE(Manager.CompareRecordBuffers(back.data(), memory.data()));
}

TEST_F(FieldManager, RecordsDifferingInOneStoredByteCompareAsDifferent) {
  Add(aftInteger);
  Add(aftBlob);
  Ready();
  TRecord first = NewRecord();
  Set<std::int32_t>(first, 0, 7);
  TRecord second = first;
  EXPECT_TRUE(Manager.CompareRecordBuffers(first.data(), second.data()));
  // The integer is little-endian, so this flips the lowest bit of its top byte: 7 becomes
  // 16777223.
  second[Manager.FieldDefs().GetFieldDef(0).MemoryOffset() + 3] ^= 1;
  EXPECT_FALSE(Manager.CompareRecordBuffers(first.data(), second.data()));
  second = first;
  // Byte 5 is the last of the BLOB's stored bytes. The field is still null here, so value bytes
  // count in the comparison even under a set null bit.
  second[Manager.FieldDefs().GetFieldDef(1).MemoryOffset() + 5] ^= 1;
  EXPECT_FALSE(Manager.CompareRecordBuffers(first.data(), second.data()));
  second = first;
  // The BLOB's cached-value reference is no part of the stored record.
  second[Manager.FieldDefs().GetFieldDef(1).MemoryOffset() + 6] ^= 1;
  EXPECT_TRUE(Manager.CompareRecordBuffers(first.data(), second.data()));
  SetBufferBit(true, 0, second.data());
  EXPECT_FALSE(Manager.CompareRecordBuffers(first.data(), second.data()));
}

TEST_F(FieldManager, OnlyTheFirstBLOBFieldsBlockSizeIsChecked) {
  Add(aftInteger);
  Ready();
  EXPECT_FALSE(Manager.BlobFieldsPresent());
  Add(aftMemo);
  Add(aftGraphic).SetBLOBBlockSize(0);
  EXPECT_TRUE(Manager.BlobFieldsPresent());
  // F2 is the first BLOB field. With its size at 0 the query raises, while the same size on F3
  // passed just before.
  Manager.FieldDefs().GetFieldDef(1).SetBLOBBlockSize(0);
  EXPECT_QDB_ERROR(Manager.BlobFieldsPresent(), 10421, "BLOB block size should be > 0 for field F2 - Native error: 10421");
}

TQDBVariant VarcharValue(const char* S) {
  TQDBVariant value(bftVarchar);
  value.SetAsAnsiString(S);
  return value;
}

// The rebuild works from the text just assigned, so the order matters. Tests that call this
// register the test expressions first and keep them alive until the defaults are applied.
void SetDefault(TQDBFieldDef& Def, const char* Text) {
  Def.DefaultValue().Assign(qdb::VarcharValue(Text), true);
  Def.RebuildDefaultValueExpr();
}

// Fields 0, 1 and 4 receive values. Of the rest, 2 and 3 have expressions that give no value, 5
// has an empty string, 6 has no default, and 7 is a BLOB, whose default is ignored.
TEST_F(FieldManager, DefaultsAreConvertedToTheFieldsTypeAndNullOnesKeepTheFieldNull) {
  test::TRegisteredTestExpressions expressions;
  SetDefault(Add(aftInteger), "7");
  SetDefault(Add(aftInteger), "40+2");
  SetDefault(Add(aftInteger), "NULLIF(1,1)");
  SetDefault(Add(aftInteger), "NOTHING()");
  SetDefault(Add(aftString, 10), "'ab'||'cdefgh'");
  SetDefault(Add(aftString, 10), "");
  Add(aftInteger);
  SetDefault(Add(aftMemo), "ignored");
  Ready();
  ASSERT_NE(Manager.FieldDefs().GetFieldDef(1).DefaultValueExpr(), nullptr);
  TRecord record = NewRecord();
  Manager.ApplyDefaultValuesToRecordBuffer(&Session, record.data());
  EXPECT_EQ(Get<std::int32_t>(record, 0), 7);
  EXPECT_EQ(Get<std::int32_t>(record, 1), 42);
  char text[11] = {};
  EXPECT_TRUE(GetFieldDataFromRecordBuffer(4, Manager.FieldDefs(), text, record.data()));
  EXPECT_STREQ(text, "abcdefgh");
  for (std::int32_t fieldNo : {2, 3, 5, 6, 7})
    EXPECT_FALSE(GetFieldDataFromRecordBuffer(fieldNo, Manager.FieldDefs(), nullptr, record.data())) << fieldNo;
  TRecord zeros = NewRecord();
  // The range from field 2 to field 4 covers the eight bytes of fields 2 and 3. They must still be
  // zero, so a null default leaves no value bytes behind.
  EXPECT_TRUE(std::equal(record.begin() + Manager.FieldDefs().GetFieldDef(2).MemoryOffset(),
                         record.begin() + Manager.FieldDefs().GetFieldDef(4).MemoryOffset(),
                         zeros.begin() + Manager.FieldDefs().GetFieldDef(2).MemoryOffset()));
}

TEST_F(FieldManager, ADefaultLongerThanItsFieldWritesNothing) {
  test::TRegisteredTestExpressions expressions;
  Add(aftInteger);
  SetDefault(Add(aftString, 3), "four");
  Add(aftInteger);
  Ready();
  TRecord record = NewRecord();
  Set<std::int32_t>(record, 0, -1);
  Set<std::int32_t>(record, 2, -1);
  const TRecord before = record;
  EXPECT_QDB_ERROR(Manager.ApplyDefaultValuesToRecordBuffer(&Session, record.data()), 20056,
                   "Buffer size exceeded - Native error: 20056");
  EXPECT_EQ(record, before);

  // An expression's value that does not fit is refused as well.
  SetDefault(Manager.FieldDefs().GetFieldDef(1), "'ab'||'cdefgh'");
  EXPECT_QDB_ERROR(Manager.ApplyDefaultValuesToRecordBuffer(&Session, record.data()), 20056,
                   "Buffer size exceeded - Native error: 20056");
  EXPECT_EQ(record, before);
}

// A counter holds the last value handed out, so the first result is the initial value plus the
// increment: 10 with a step of 5 gives 15. An increment of 0 acts as 1. Past the maximum a plain
// field raises, while a cycled one restarts at its minimum.
TEST_F(FieldManager, GeneratedValuesFollowIncrementMaximumAndCycle) {
  TQDBFieldDef& zeroStep = Add(aftAutoIncInteger);
  zeroStep.SetAutoincIncrement(0);
  TQDBFieldDef& byFive = Add(aftAutoIncInteger);
  byFive.SetAutoincInitialValue(10);
  byFive.SetAutoincIncrement(5);
  Add(aftAutoIncInteger).SetAutoincMaxValue(3);
  TQDBFieldDef& cycled = Add(aftAutoIncInteger);
  cycled.SetAutoincMaxValue(3);
  cycled.SetAutoincMinValue(1);
  cycled.SetAutoincCycled(true);
  Ready();
  EXPECT_EQ(Next(0), 1);
  EXPECT_EQ(Next(0), 2);
  EXPECT_EQ(Next(1), 15);
  EXPECT_EQ(Next(2), 1);
  EXPECT_EQ(Next(2), 2);
  EXPECT_EQ(Next(2), 3);
  // This failing call still moves the counter from 3 to 4. A value outside the field's type, by
  // contrast, leaves the counter where it was.
  EXPECT_QDB_ERROR(Next(2), 20160, "Autoinc max value exceeded for field 'F3' - Native error: 20160");
  EXPECT_EQ(Manager.LastAutoIncValues()[2], 4) << "the advanced value stays stored";
  std::vector<std::int64_t> cycle;
  for (int i = 0; i < 5; ++i) cycle.push_back(Next(3));
  EXPECT_EQ(cycle, (std::vector<std::int64_t>{1, 2, 3, 1, 2}));
  EXPECT_QDB_ERROR(Next(4), 30402, "Field #4 not found - Native error: 30402");
  EXPECT_QDB_ERROR(Next(-1), 30402, "Field #-1 not found - Native error: 30402");
  // Without another Ready the field exists but has no counter, which gives 30403. A number outside
  // the fields gives 30402 with the same wording.
  Add(aftAutoIncInteger);
  EXPECT_QDB_ERROR(Next(4), 30403, "Field #4 not found - Native error: 30403");
}

// No maximum is set here, so the types set the limits: 255 for a byte, INT64_MAX for a Largeint,
// and -128 for a Shortint counting down. From -28 a step of -100 just reaches -128, and the next
// one raises.
TEST_F(FieldManager, ValuesTheFieldsTypeCannotHoldCountAsBeyondTheMaximum) {
  Add(aftAutoIncByte).SetAutoincInitialValue(254);
  TQDBFieldDef& cycledByte = Add(aftAutoIncByte);
  cycledByte.SetAutoincInitialValue(255);
  cycledByte.SetAutoincMinValue(1);
  cycledByte.SetAutoincCycled(true);
  Add(aftAutoIncLargeint).SetAutoincInitialValue(INT64_MAX);
  TQDBFieldDef& down = Add(aftAutoIncShortint);
  down.SetAutoincIncrement(-100);
  down.SetAutoincInitialValue(-28);
  Ready();
  EXPECT_EQ(Next(0), 255);
  EXPECT_QDB_ERROR(Next(0), 20160, "Autoinc max value exceeded for field 'F1' - Native error: 20160");
  EXPECT_EQ(Manager.LastAutoIncValues()[0], 255);
  EXPECT_EQ(Next(1), 1);
  EXPECT_QDB_ERROR(Next(2), 20160, "Autoinc max value exceeded for field 'F3' - Native error: 20160");
  EXPECT_EQ(Manager.LastAutoIncValues()[2], INT64_MAX);
  EXPECT_EQ(Next(3), -128);
  EXPECT_QDB_ERROR(Next(3), 20160, "Autoinc max value exceeded for field 'F4' - Native error: 20160");

  // A cycle cannot start again at a minimum that the field cannot hold: the record
  // would store other bytes than the value handed out.
  TQDBFieldDef& cycledBelowType = Add(aftAutoIncShortint);
  // 127 + 1 leaves the type and -1000 does not fit it either, so the call raises and the counter
  // stays at 127.
  cycledBelowType.SetAutoincInitialValue(127);
  cycledBelowType.SetAutoincMinValue(-1000);
  cycledBelowType.SetAutoincCycled(true);
  Ready();
  EXPECT_QDB_ERROR(Next(4), 20160, "Autoinc max value exceeded for field 'F5' - Native error: 20160");
  EXPECT_EQ(Manager.LastAutoIncValues()[4], 127);
}

// Inserting 100 lifts the counter to 100, so the next null field receives 101. Inserting 50 leaves
// the counter at 101, and the next generated value is 102.
TEST_F(FieldManager, InsertedValuesMoveTheCounterOnlyUpwards) {
  Add(aftAutoIncInteger);
  Ready();
  TRecord record = NewRecord();
  Set<std::int32_t>(record, 0, 100);
  Manager.ApplyAutoincsToRecordBuffer(Session, record.data());
  record = NewRecord();
  Manager.ApplyAutoincsToRecordBuffer(Session, record.data());
  EXPECT_EQ(Get<std::int32_t>(record, 0), 101);
  Set<std::int32_t>(record, 0, 50);
  Manager.ApplyAutoincsToRecordBuffer(Session, record.data());
  EXPECT_EQ(Next(), 102);
}

// Read without their sign, these -1 values would become 255, 65535 or 4294967295 and push the
// counters up. As -1 they stay below the 0 already there. The Word field is unsigned, so its
// 0xFFFF does count as 65535.
TEST_F(FieldManager, NegativeInsertedValuesAreSignExtended) {
  Add(aftAutoIncShortint);
  Add(aftAutoIncSmallint);
  Add(aftAutoIncInteger);
  Add(aftAutoIncWord);
  Ready();
  TRecord record = NewRecord();
  Set<std::int16_t>(record, 0, -1);
  Set<std::int16_t>(record, 1, -1);
  Set<std::int32_t>(record, 2, -1);
  Set<std::uint16_t>(record, 3, 0xFFFF);
  Manager.ApplyAutoincsToRecordBuffer(Session, record.data());
  EXPECT_EQ(Manager.LastAutoIncValues(), (std::vector<std::int64_t>{0, 0, 0, 0xFFFF}));
  record = NewRecord();
  // The Word counter stands at 65535, the top of its type, so a null here would ask for a value
  // that does not fit. The explicit 7 avoids that.
  Set<std::uint16_t>(record, 3, 7);
  Manager.ApplyAutoincsToRecordBuffer(Session, record.data());
  EXPECT_EQ(Get<std::int16_t>(record, 0), 1);
  EXPECT_EQ(Get<std::int16_t>(record, 1), 1);
  EXPECT_EQ(Get<std::int32_t>(record, 2), 1);
}

// Sessions share the counter but each remembers its own last value: after Session draws 1 and the
// other draws 2, each still reads back its own number.
TEST_F(FieldManager, LastValuesArePerSessionAndMultiUserSessionsMustHaveOne) {
  Add(aftAutoIncInteger, 0, 12);
  Add(aftInteger, 0, 13);
  Ready();
  test::TTestSession other;
  EXPECT_EQ(Manager.GetLastAutoinc(Session, 0), 0);
  EXPECT_EQ(Manager.GetLastAutoinc(Session, 1), 0);
  EXPECT_EQ(Next(), 1);
  EXPECT_EQ(Manager.GetNextAutoinc(other, 0), 2);
  EXPECT_EQ(Manager.GetLastAutoinc(Session, 0), 1);
  EXPECT_EQ(Manager.GetLastAutoinc(other, 0), 2);

  test::TTestSession multiUser;
  multiUser.MultiUser = true;
  EXPECT_QDB_ERROR(Manager.GetLastAutoinc(multiUser, 0), 30012,
                   "No SequenceLastValue in session for sequence 'F1'. Call GetNextVal first - Native error: 30012");
  // The shared counter stands at 2, so 1 is ignored and this session still has no value to report,
  // whereas 9 is recorded.
  Manager.UpdateLastAutoinc(multiUser, 0, 1);
  EXPECT_THROW(Manager.GetLastAutoinc(multiUser, 0), EQDBException) << "a value below the last one is not recorded";
  Manager.UpdateLastAutoinc(multiUser, 0, 9);
  EXPECT_EQ(Manager.GetLastAutoinc(multiUser, 0), 9);
}

// The saved form is a four-byte count followed by eight bytes for each field, autoincrement or
// not. Here that is 2, then -6 (one step up from -7), then 0.
TEST_F(FieldManager, MostUpdatedValuesRoundTripAndADamagedCountIsRefused) {
  Add(aftAutoIncInteger).SetAutoincInitialValue(-7);
  Add(aftInteger);
  Ready();
  Next();
  std::uint8_t buffer[40] = {0xAA, 0xAA};
  std::int32_t offset = 2;
  Manager.SaveMostUpdated(buffer, offset);
  EXPECT_EQ(offset, 2 + 4 + 16);
  EXPECT_EQ(test::HexDump(buffer, offset), "0000: aa aa 02 00 00 00 fa ff ff ff ff ff ff ff 00 00\n0010: 00 00 00 00 00 00\n");

  TQDBBaseFieldManager loaded(nullptr);
  loaded.FieldDefs().Assign(Manager.FieldDefs());
  std::int32_t loadOffset = 2;
  loaded.LoadMostUpdated(buffer, offset, loadOffset);
  EXPECT_EQ(loadOffset, offset);
  EXPECT_EQ(loaded.LastAutoIncValues(), Manager.LastAutoIncValues());

  // Only 16 bytes follow the count: 3 values would need 24, and 0x7FFFFFFF times 8 does not even
  // fit 32 bits. A refused load changes neither the offset nor the values already loaded.
  for (std::int32_t count : {-1, 3, 0x7FFFFFFF}) {
    PutLittleEndian<std::int32_t>(buffer + 2, count);
    loadOffset = 2;
    EXPECT_QDB_ERROR(loaded.LoadMostUpdated(buffer, offset, loadOffset), 30417,
                     "Damaged autoincrement values at offset 2 of 22 bytes - Native error: 30417");
    EXPECT_EQ(loadOffset, 2);
    EXPECT_EQ(loaded.LastAutoIncValues(), Manager.LastAutoIncValues());
  }
  loadOffset = 20;
  EXPECT_THROW(loaded.LoadMostUpdated(buffer, offset, loadOffset), EQDBException) << "no room for the count";

  // More values than the table has fields is damage too, even with the bytes to back
  // it: the next save, into a buffer sized by the fields, would write past its end.
  PutLittleEndian<std::int32_t>(buffer + 2, 3);
  // Three values would end at 2 + 4 + 24 = 30, inside the 40 bytes, so only the comparison with
  // the two fields can refuse them.
  loadOffset = 2;
  EXPECT_QDB_ERROR(loaded.LoadMostUpdated(buffer, sizeof buffer, loadOffset), 30417,
                   "Damaged autoincrement values at offset 2 of 40 bytes - Native error: 30417");
  EXPECT_EQ(loadOffset, 2);
  EXPECT_EQ(loaded.LastAutoIncValues(), Manager.LastAutoIncValues());
  std::vector<std::uint8_t> sized(4 + 8 * loaded.FieldDefs().Count());
  std::int32_t saveOffset = 0;
  loaded.SaveMostUpdated(sized.data(), saveOffset);
  EXPECT_EQ(saveOffset, std::int32_t(sized.size()));
}

// Ready is not called: loading computes the offsets and sets the counters itself. Field 1 starts
// at byte 5, after one bitmap byte and the four of the integer, and its counter takes the initial
// value, also 5.
TEST_F(FieldManager, MetadataLoadsWithOffsetsAndLastValues) {
  Add(aftInteger);
  Add(aftAutoIncLargeint).SetAutoincInitialValue(5);
  test::StringStream stream;
  Manager.SaveMetadata(stream);
  stream.Pos = 0;
  TQDBBaseFieldManager loaded(nullptr);
  loaded.LoadMetadata(stream);
  EXPECT_EQ(loaded.FieldDefs().GetFieldDef(1).MemoryOffset(), 5);
  EXPECT_EQ(loaded.LastAutoIncValues(), (std::vector<std::int64_t>{0, 5}));
}

}  // namespace
}  // namespace qdb
