/*
 * Checks the mapping between declared, storage and platform field types, which rests on the table
 * SQLFieldTypes. The first test compares each lookup with a plain scan of that table, so it
 * follows the table when rows change. The second pins chosen results as literals, because a
 * reordered table would still satisfy the scan. The rest cover storage names and sizes, and the
 * type predicates over their whole enumerations.
 */
#include "engine/foundation/types/SQLFieldType.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "platform/rtl/Exception.h"
#include "tests/support/QDBAsserts.h"

namespace qdb {
namespace {

using namespace plat;  // the ft... field types

// The first row whose column holds the value, by a plain scan; null when none does.
template <class Value>
const TSQLFieldType* FirstRowWith(Value TSQLFieldType::*column, Value value) {
  // Row order matters: where several rows share a key, the earliest one is the expected answer.
  for (const TSQLFieldType& row : SQLFieldTypes)
    if (row.*column == value) return &row;
  return nullptr;
}

// Every lookup gives what the first row with the key holds.
TEST(SQLFieldType, LookupsTakeTheFirstMatchingRow) {
  for (int t = 0; t < AdvancedFieldTypeCount; ++t) {
    const auto type = static_cast<TQDBAdvancedFieldType>(t);
    const TSQLFieldType* first = FirstRowWith(&TSQLFieldType::AdvancedFieldType, type);
    SCOPED_TRACE(t);
    // Fatal on purpose: a declared type without a row stops the test here, before the fallback
    // values below could hide the gap.
    ASSERT_EQ(first == nullptr, type == aftUnknown);  // every declared type but aftUnknown has a row
    EXPECT_EQ(AdvancedToBaseFieldType(type), first ? first->BaseFieldType : bftUnknown);
    EXPECT_EQ(AdvancedToFieldType(type), first ? first->FieldType : ftUnknown);
    EXPECT_EQ(GetAdvancedFieldTypeName(type), first ? first->SqlName : "Unknown");
  }
  for (int t = 0; t < BaseFieldTypeCount; ++t) {
    const auto type = static_cast<TQDBBaseFieldType>(t);
    const TSQLFieldType* first = FirstRowWith(&TSQLFieldType::BaseFieldType, type);
    SCOPED_TRACE(t);
    EXPECT_EQ(BaseToAdvancedFieldType(type), first ? first->AdvancedFieldType : aftUnknown);
    EXPECT_EQ(GetBaseFieldTypeName(type), first ? first->SqlName : "Unknown");
  }
  // ftSingle is the last platform type tried, so the loop covers 0 to 51.
  for (int t = 0; t <= ftSingle; ++t) {
    const auto type = static_cast<TFieldType>(t);
    const TSQLFieldType* first = FirstRowWith(&TSQLFieldType::FieldType, type);
    SCOPED_TRACE(t);
    if (first) {
      EXPECT_EQ(FieldTypeToAdvancedFieldType(type), first->AdvancedFieldType);
    } else {
      // Unlike the lookups above, which fall back to an unknown value, this one raises for a type
      // without a row and puts its number in the message.
      EXPECT_QDB_ERROR(FieldTypeToAdvancedFieldType(type), 30289,
                       "Unknown DataType: '" + std::to_string(t) + "' - Native error: 30289");
    }
  }
}

TEST(SQLFieldType, FirstMatchDecidesWhereRowsShareAType) {
  // The mapping loses information: aftGuid is stored as bftChar, but bftChar leads back to
  // aftChar. Moving the GUID row ahead of the CHAR row would break this.
  EXPECT_EQ(BaseToAdvancedFieldType(bftChar), aftChar);  // never aftGuid
  EXPECT_EQ(AdvancedToBaseFieldType(aftGuid), bftChar);
  EXPECT_EQ(BaseToAdvancedFieldType(bftSignedInt8), aftShortint);
  EXPECT_EQ(BaseToAdvancedFieldType(bftDateTime), aftDateTime);
  EXPECT_EQ(BaseToAdvancedFieldType(bftClob), aftMemo);
  EXPECT_EQ(FieldTypeToAdvancedFieldType(ftWideString), aftWideChar);
  EXPECT_EQ(FieldTypeToAdvancedFieldType(ftBCD), aftDouble);
  EXPECT_EQ(FieldTypeToAdvancedFieldType(ftAutoInc), aftAutoInc);
  EXPECT_EQ(FieldTypeToAdvancedFieldType(ftOraClob), aftBlob);
  // Platform types can be wider or narrower than the declared one: the unsigned 32-bit type goes
  // to a 64-bit integer, while extended goes to ftFloat.
  EXPECT_EQ(AdvancedToFieldType(aftCardinal), ftLargeint);
  EXPECT_EQ(AdvancedToFieldType(aftExtended), ftFloat);
  EXPECT_EQ(GetBaseFieldTypeName(bftDouble), "FLOAT");
  EXPECT_EQ(GetBaseFieldTypeName(bftBFile), "Unknown");
  EXPECT_EQ(static_cast<int>(ftSingle), 51);
  EXPECT_QDB_ERROR(FieldTypeToAdvancedFieldType(ftSingle), 30289, "Unknown DataType: '51' - Native error: 30289");
}

// The storage types with their names and their sizes for a declared length of 10.
TEST(SQLFieldType, StorageTypeNamesAndSizes) {
  struct Row {
    TQDBBaseFieldType Type;
    const char* Name;
    int Size;  // 0: raises
  };
  // For a length of 10, CHAR takes 10 + 1 = 11 bytes and WIDECHAR (10 + 1) * 2 = 22. Byte strings
  // also get one extra byte. Numbers, dates and BLOBs ignore the length.
  const Row rows[] = {
      {bftUnknown, "Unknown", 0},       {bftChar, "CHAR", 11},          {bftWideChar, "WIDECHAR", 22},
      {bftVarchar, "STRING", 11},       {bftWideVarchar, "WIDESTRING", 22}, {bftSignedInt8, "SHORTINT", 1},
      {bftSignedInt16, "SMALLINT", 2},  {bftSignedInt32, "INTEGER", 4}, {bftSignedInt64, "LARGEINT", 8},
      {bftUnsignedInt8, "BYTE", 1},     {bftUnsignedInt16, "WORD", 2},  {bftUnsignedInt32, "CARDINAL", 4},
      {bftSingle, "SINGLE", 4},         {bftDouble, "FLOAT", 8},        {bftExtended, "EXTENDED", 10},
      {bftDate, "DATE", 4},             {bftTime, "TIME", 4},           {bftDateTime, "DATETIME", 8},
      {bftBlob, "BLOB", 10},            {bftClob, "MEMO", 10},          {bftWideClob, "WIDEMEMO", 10},
      {bftLogical, "LOGICAL", 2},       {bftCurrency, "CURRENCY", 8},   {bftBytes, "BYTES", 11},
      {bftVarBytes, "VARBYTES", 11},    {bftBFile, "Unknown", 0},
  };
  // A new storage type without a row here fails at this line, so its name and size cannot go
  // untested.
  ASSERT_EQ(std::size(rows), static_cast<size_t>(BaseFieldTypeCount));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(GetBaseFieldTypeName(row.Type), row.Name);
    if (row.Size) {
      EXPECT_EQ(GetDataTypeSize(row.Type, 10), row.Size);
    } else {
      EXPECT_QDB_ERROR(GetDataTypeSize(row.Type, 0), 30050, "Unknown DataType: 'Unknown' - Native error: 30050");
    }
  }
  // The size of a BLOB stays 10 whatever length is declared; the 10 in the table above is not the
  // length passed in.
  EXPECT_EQ(GetDataTypeSize(bftBlob, 123456), 10);
  EXPECT_QDB_ERROR(GetDataTypeSize(static_cast<TQDBBaseFieldType>(99), 1), 30050,
                   "Unknown DataType: 'Unknown' - Native error: 30050");
  // Adding the terminator to INT_MAX overflows. For wide text the doubling does: (2^30 + 1) * 2 is
  // above INT_MAX.
  EXPECT_THROW(GetDataTypeSize(bftChar, INT_MAX), EIntOverflow);
  EXPECT_THROW(GetDataTypeSize(bftWideChar, 1 << 30), EIntOverflow);
  // The largest wide length that fits: (2^30 - 2 + 1) * 2 = 2^31 - 2, which is INT_MAX - 1. One
  // character more would give 2^31.
  EXPECT_EQ(GetDataTypeSize(bftWideChar, (1 << 30) - 2), INT_MAX - 1);
}

// Each test is true exactly for the types listed.
TEST(SQLFieldType, TypeTests) {
  // Collects the types a predicate accepts, trying the whole enumeration. Comparing sets catches a
  // type wrongly accepted as well as one missed.
  const auto base = [](bool (*test)(TQDBBaseFieldType)) {
    std::set<int> types;
    for (int t = 0; t < BaseFieldTypeCount; ++t)
      if (test(static_cast<TQDBBaseFieldType>(t))) types.insert(t);
    return types;
  };
  const auto declared = [](bool (*test)(TQDBAdvancedFieldType)) {
    std::set<int> types;
    for (int t = 0; t < AdvancedFieldTypeCount; ++t)
      if (test(static_cast<TQDBAdvancedFieldType>(t))) types.insert(t);
    return types;
  };
  using S = std::set<int>;
  EXPECT_EQ(base(IsStringBaseFieldType), (S{bftChar, bftWideChar, bftVarchar, bftWideVarchar}));
  EXPECT_EQ(base(IsWideStringBaseFieldType), (S{bftWideChar, bftWideVarchar}));
  EXPECT_EQ(base(IsNumericBaseFieldType),
            (S{bftSignedInt8, bftSignedInt16, bftSignedInt32, bftSignedInt64, bftUnsignedInt8, bftUnsignedInt16,
               bftUnsignedInt32, bftSingle, bftDouble, bftExtended, bftCurrency}));
  EXPECT_EQ(base(IsDateTimeBaseFieldType), (S{bftDate, bftTime, bftDateTime}));
  EXPECT_EQ(base(IsBlobBaseFieldType), (S{bftBlob, bftClob, bftWideClob}));

  // aftGuid counts as a string here but is absent from the sized types below, as it takes no
  // declared length.
  EXPECT_EQ(declared(IsStringAdvancedFieldType), (S{aftChar, aftString, aftWideChar, aftWideString, aftGuid}));
  EXPECT_EQ(declared(IsWideStringAdvancedFieldType), (S{aftWideChar, aftWideString}));
  EXPECT_EQ(declared(IsBytesAdvancedFieldType), (S{aftBytes, aftVarBytes}));
  EXPECT_EQ(declared(IsAutoincAdvancedFieldType),
            (S{aftAutoInc, aftAutoIncShortint, aftAutoIncSmallint, aftAutoIncInteger, aftAutoIncLargeint,
               aftAutoIncByte, aftAutoIncWord, aftAutoIncCardinal}));
  EXPECT_EQ(declared(IsBlobAdvancedFieldType), (S{aftBlob, aftGraphic, aftMemo, aftFormattedMemo, aftWideMemo}));
  // The auto-increment types are numeric too, so the two predicates overlap and the order in which
  // a caller asks them matters.
  EXPECT_EQ(declared(IsNumericAdvancedFieldType),
            (S{aftShortint, aftSmallint, aftInteger, aftLargeint, aftByte, aftWord, aftCardinal, aftAutoInc,
               aftAutoIncShortint, aftAutoIncSmallint, aftAutoIncInteger, aftAutoIncLargeint, aftAutoIncByte,
               aftAutoIncWord, aftAutoIncCardinal, aftSingle, aftDouble, aftExtended, aftCurrency}));
  EXPECT_EQ(declared(IsDateTimeAdvancedFieldType), (S{aftDate, aftTime, aftDateTime, aftTimeStamp}));
  EXPECT_EQ(declared(IsSizedAdvancedFieldType),
            (S{aftChar, aftString, aftWideChar, aftWideString, aftBytes, aftVarBytes}));
  S scalar;
  // Relies on the enumeration order: a type inserted between aftChar and aftTimeStamp is expected
  // to be scalar. The memo types lie outside this range and are added by hand, while aftBlob and
  // aftGraphic stay out.
  for (int t = aftChar; t <= aftTimeStamp; ++t) scalar.insert(t);
  scalar.insert({aftMemo, aftFormattedMemo, aftWideMemo});
  EXPECT_EQ(declared(IsScalarAdvancedFieldType), scalar);
}

}  // namespace
}  // namespace qdb
