/*
 * Checks how TQDBRecordKeyRef turns a table record into an index key and orders such keys. Each
 * test describes a table, calls Assign with an index definition to fix the key layout, then checks
 * the sizes, the key bytes, the errors raised or the result of CompareShortKeys. Key buffers are
 * sized by ShortKeySize, so Assign has to come first. KeyComparison bundles these steps for one
 * column and also stores both records, because a comparison of cut keys may go back to the table
 * for the full values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/btree/QDBRecordKeyRef.h"
#include "tests/engine/storage/btree/KeyTable.h"
#include "tests/engine/storage/btree/TreeStore.h"
#include "tests/support/QDBAsserts.h"

namespace qdb {
namespace {

using test::KeyColumn;
using test::IndexKeyColumn;
using test::MakeIndexDef;
using test::RecordReference;
using test::KeyTable;
using test::TestValue;
using TBytes = std::vector<std::uint8_t>;

// Fixed-size types ignore the indexed size, while text and byte fields are cut to it. An indexed
// size of zero or below means no cut, and a field shorter than the limit is not padded up to it.
TEST(RecordKeyRefTest, ShortKeySizesByTypeAndIndexedSize) {
  struct Case {
    TQDBAdvancedFieldType Type;
    std::int32_t Size, MaxIndexedSize, ShortKeySize, FullKeySize;
  };
  // An integer takes one leading byte and 4 bytes of value, 5 in all. A string of 30 cut at 20
  // takes 20 + 3 = 23 bytes against a full key of 32, and a wide string of 30 cut at 21 takes 24
  // against 1 + 2 * 30 + 2 = 63.
  const Case cases[] = {
      {aftInteger, 0, 20, 5, 5},        {aftLargeint, 0, 20, 9, 9},       {aftDateTime, 0, 20, 9, 9},
      {aftBoolean, 0, 20, 3, 3},        {aftString, 10, 20, 12, 12},      {aftString, 30, 20, 23, 32},
      {aftWideString, 30, 20, 23, 63},  {aftWideString, 30, 21, 24, 63},  {aftExtended, 0, 4, 11, 11},
      {aftInteger, 0, 2, 5, 5},         {aftString, 30, 0, 32, 32},       {aftString, 30, -5, 32, 32},
      {aftBytes, 30, 10, 13, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Type) + "/" + std::to_string(c.Size) + "/" + std::to_string(c.MaxIndexedSize));
    KeyTable table({{"F", c.Type, c.Size}});
    TQDBRecordKeyRef keys;
    keys.Assign(*MakeIndexDef("I", {{"F", false, false, c.MaxIndexedSize}}), &table);
    EXPECT_EQ(keys.ShortKeySize(), c.ShortKeySize);
    EXPECT_EQ(keys.FullKeySize(), c.FullKeySize);
  }
}

TEST(RecordKeyRefTest, WideValueCutAtAnOddSizeKeepsWholeUnits) {
  KeyTable table({{"F", aftWideString, 30}});
  TQDBRecordKeyRef keys;
  keys.Assign(*MakeIndexDef("I", {{"F", false, false, 21}}), &table);
  // Fourteen letters need 28 bytes, more than the 21 that are indexed, so the value is cut.
  const TBytes record = table.Record({std::u16string(u"ABCDEFGHIJKLMN")});
  // The 0xEE filler shows up in the final comparison if any byte of the key is left unwritten.
  TBytes key(keys.ShortKeySize(), 0xEE);
  keys.MakeShortKeyFromRecordBuffer(record.data(), key.data());
  // After the leading 0 byte, ten letters fill 20 of the 21 indexed bytes. An eleventh would be
  // split in half, so it is dropped and zeros fill the remaining 24 - 21 = 3 bytes.
  TBytes expected = {0};
  for (char16_t c : std::u16string(u"ABCDEFGHIJ")) expected.insert(expected.end(), {std::uint8_t(c), 0});
  expected.insert(expected.end(), {0, 0, 0});
  EXPECT_EQ(key, expected);
}

// Assign itself has to refuse a bad definition, before any key is made. One key ref serves all the
// calls, so a refused Assign must not get in the way of the next one.
TEST(RecordKeyRefTest, DefinitionsThatDoNotFitTheTable) {
  KeyTable table({{"Name", aftString, 10}, {"Photo", aftBlob, 0}});
  TQDBRecordKeyRef keys;
  EXPECT_QDB_ERROR(keys.Assign(*MakeIndexDef("I", {{"Title"}}), &table), 20043,
                   "Cannot find index field 'Title' - Native error: 20043");
  EXPECT_QDB_ERROR(keys.Assign(*MakeIndexDef("I", {{"Photo"}}), &table), 20295,
                   "Cannot index BLOB field 'Photo'. Direct indexing of BLOB fields is not supported yet, please use "
                   "CAST(blob_field, string) function to convert BLOB field to a string expression before indexing. "
                   "- Native error: 20295");
  EXPECT_QDB_ERROR(keys.Assign(*MakeIndexDef("I", {{"Name"}}), nullptr), 20044, "Pointer is nil - Native error: 20044");
}

// Compares the keys of two records of one column; the records are stored as (3, 1) and
// (3, 2) so that full keys can be read.
class KeyComparison {
public:
  // The key ref reads records through the table whose address it gets here, so the table must stay
  // in place. The keys of a copied KeyComparison would still refer to the table of the first.
  KeyComparison(KeyColumn Column, IndexKeyColumn IndexColumn) : table({Column}) {
    keys.Assign(*MakeIndexDef("I", {IndexColumn}), &table);
  }
  // Each call overwrites both records, so calls do not depend on each other, except that the
  // table's count of reads adds up over them.
  int Compare(const TestValue& Left, const TestValue& Right, bool MayUseFullKeys) {
    table.Records[{3, 1}] = table.Record({Left});
    table.Records[{3, 2}] = table.Record({Right});
    TBytes key1(keys.ShortKeySize()), key2(keys.ShortKeySize());
    keys.MakeShortKeyFromRecordBuffer(table.Records[{3, 2}].data(), key2.data());
    keys.MakeShortKeyFromRecordBuffer(table.Records[{3, 1}].data(), key1.data());
    // The references let a tie of cut keys be settled from the stored records; with MayUseFullKeys
    // false the short keys alone decide.
    return keys.CompareShortKeys(key1.data(), key2.data(), MayUseFullKeys, 0, RecordReference(3, 1).data(),
                                 RecordReference(3, 2).data());
  }
  // Declared ahead of the key ref, so it exists before Assign needs it and is destroyed after the
  // object that uses it.
  KeyTable table;
  TQDBRecordKeyRef keys;
};

TEST(RecordKeyRefTest, ComparisonOfShortKeys) {
  const TestValue null;
  struct Case {
    const char* Name;
    KeyColumn Column;
    // In the initialisers below, the name is followed by the descending flag, the flag to ignore
    // case and the indexed size; trailing ones are left out where the default will do.
    IndexKeyColumn IndexColumn;
    TestValue Left, Right;
    bool MayUseFullKeys;
    int Expected;
  };
  // With 4 indexed bytes, ABCDx and ABCDy share the short key ABCD: the result is 0 without full
  // keys and -1 with them. ABC against ABCD already differs inside the width. Eight indexed bytes
  // hold four UTF-16 units, so the wide values differ only past the cut. Lower case abc sorts
  // before ABC, the reverse of their byte values, unless the index ignores case.
  const Case cases[] = {
      {"null first", {"F", aftInteger, 0}, {"F"}, null, std::int64_t(-5), false, -1},
      {"two nulls equal", {"F", aftInteger, 0}, {"F"}, null, null, false, 0},
      {"descending null last", {"F", aftInteger, 0}, {"F", true}, null, std::int64_t(-5), false, 1},
      {"descending", {"F", aftLargeint, 0}, {"F", true}, std::int64_t(1), std::int64_t(2), false, 1},
      {"text", {"F", aftString, 10}, {"F"}, std::string("abc"), std::string("abd"), false, -1},
      {"case", {"F", aftString, 10}, {"F"}, std::string("abc"), std::string("ABC"), false, -1},
      {"no case", {"F", aftString, 10}, {"F", false, true}, std::string("abc"), std::string("ABC"), false, 0},
      {"truncated tie", {"F", aftString, 10}, {"F", false, false, 4}, std::string("ABCDx"), std::string("ABCDy"),
       false, 0},
      {"truncated by full keys", {"F", aftString, 10}, {"F", false, false, 4}, std::string("ABCDx"),
       std::string("ABCDy"), true, -1},
      {"truncated, ABCDy first", {"F", aftString, 10}, {"F", false, false, 4}, std::string("ABCDy"),
       std::string("ABCDx"), true, 1},
      {"short value inside the width", {"F", aftString, 10}, {"F", false, false, 4}, std::string("ABC"),
       std::string("ABCD"), false, -1},
      {"equal short values need no record", {"F", aftString, 10}, {"F", false, false, 4}, std::string("AB"),
       std::string("AB"), true, 0},
      {"wide truncated", {"F", aftWideString, 10}, {"F", false, false, 8}, std::u16string(u"ёжикx"),
       std::u16string(u"ёжикy"), true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    KeyComparison comparison(c.Column, c.IndexColumn);
    EXPECT_EQ(comparison.Compare(c.Left, c.Right, c.MayUseFullKeys), c.Expected);
  }
}

// Integer keys compare in their stored form: every pair of a type's values, NULL and
// both ends of its range among them, in both directions, orders as the numbers do.
TEST(RecordKeyRefTest, IntegerKeysOrderAsTheirNumbers) {
  struct Case {
    const char* Name;
    TQDBAdvancedFieldType Type;
    // Must be listed in strictly ascending order, because a value's position serves as its
    // expected rank.
    std::vector<std::int64_t> Values;
  };
  // The values include those where a wrong reading of the bytes changes the order: 127 and 128
  // swap if a byte is taken as signed, 255 and 256 if a word is compared from its lowest byte.
  const Case cases[] = {
      {"shortint", aftShortint, {-128, -1, 0, 1, 127}},
      {"smallint", aftSmallint, {-32768, -256, -1, 0, 255, 256, 32767}},
      {"integer", aftInteger, {-2147483648LL, -65536, -1, 0, 1, 256, 65536, 2147483647}},
      {"largeint", aftLargeint, {INT64_MIN, -4294967296LL, -1, 0, 1, 4294967296LL, INT64_MAX}},
      {"byte", aftByte, {0, 1, 127, 128, 255}},
      {"word", aftWord, {0, 255, 256, 32768, 65535}},
      {"cardinal", aftCardinal, {0, 1, 2147483648LL, 4294967295LL}},
      {"date", aftDate, {-1, 0, 693594, 800000}},
      {"time", aftTime, {0, 1, 86399999}},
  };
  for (const Case& c : cases) {
    for (const bool descending : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (descending ? " descending" : ""));
      KeyComparison comparison({"F", c.Type, 0}, {"F", descending});
      // NULL takes index 0, so it has to sort before the lowest value, and after every value when
      // descending.
      std::vector<TestValue> values{TestValue()};
      for (const std::int64_t value : c.Values) values.emplace_back(value);
      for (std::size_t i = 0; i < values.size(); ++i)
        for (std::size_t j = 0; j < values.size(); ++j) {
          // For shortint the list is NULL, -128, -1, 0, 1, 127: i = 1 and j = 2 give -1 ascending
          // and 1 descending, while i = j gives 0 both ways.
          const int expected = i < j ? -1 : (i > j ? 1 : 0);
          EXPECT_EQ(comparison.Compare(values[i], values[j], true), descending ? -expected : expected)
              << "values " << i << " and " << j;
        }
    }
  }
}

TEST(RecordKeyRefTest, IntegerKeysOfTwoColumnsCompareTheCountedColumns) {
  KeyTable table({{"A", aftInteger, 0}, {"B", aftLargeint, 0}});
  TQDBRecordKeyRef keys;
  keys.Assign(*MakeIndexDef("I", {{"A"}, {"B", true}}), &table);
  // The key is returned by value, so one made inside the arguments of a call lives until that call
  // ends.
  const auto key = [&](const TestValue& A, const TestValue& B) {
    const TBytes record = table.Record({A, B});
    TBytes bytes(keys.ShortKeySize());
    keys.MakeShortKeyFromRecordBuffer(record.data(), bytes.data());
    return bytes;
  };
  // Both keys hold 7 in A, so only B tells them apart. B is descending, which puts -1 after 1 and
  // makes the result 1.
  const TBytes low = key(std::int64_t(7), std::int64_t(-1)), high = key(std::int64_t(7), std::int64_t(1));
  EXPECT_EQ(keys.CompareShortKeys(low.data(), high.data(), true, 0, nullptr, nullptr), 1);
  // A decides first: 6 is below 7, whatever B holds. The references can be null because integer
  // keys are not cut and no record has to be read.
  EXPECT_EQ(keys.CompareShortKeys(key(std::int64_t(6), TestValue()).data(), low.data(), true, 0, nullptr, nullptr), -1);
  // From here only A counts, so the two keys that differ in B alone become equal.
  keys.SetCompareFieldCount(1);
  EXPECT_EQ(keys.CompareShortKeys(low.data(), high.data(), true, 0, nullptr, nullptr), 0);
}

TEST(RecordKeyRefTest, OnlyATruncatedTieReadsTheRecords) {
  KeyComparison comparison({"F", aftString, 10}, {"F", false, false, 4});
  // Two characters do not fill the width of 4, so equal short keys already prove that the values
  // are equal.
  comparison.Compare(std::string("AB"), std::string("AB"), true);
  // D against E is the fourth character, still inside the cut key.
  comparison.Compare(std::string("ABCDx"), std::string("ABCEx"), true);
  EXPECT_EQ(comparison.table.Reads, 0);
  // Both values fill the width and agree in it, so each record is read once for its full value.
  // The earlier calls read nothing, so the count is exactly 2.
  comparison.Compare(std::string("ABCDx"), std::string("ABCDx"), true);
  EXPECT_EQ(comparison.table.Reads, 2);
  // The right-hand reference now names a record that is gone; a tie that needs it has to raise
  // rather than count as equal.
  comparison.table.Records.erase({3, 2});
  TBytes key(comparison.keys.ShortKeySize());
  const TBytes record = comparison.table.Record({std::string("ABCDx")});
  comparison.keys.MakeShortKeyFromRecordBuffer(record.data(), key.data());
  EXPECT_QDB_ERROR(comparison.keys.CompareShortKeys(key.data(), key.data(), true, 0, nullptr,
                                                    RecordReference(3, 2).data()),
                   20170, "Cannot retrieve record for index - Native error: 20170");
}

TEST(RecordKeyRefTest, PartialCompareMatchesPrefixes) {
  KeyTable table({{"F", aftString, 10}});
  TQDBRecordKeyRef keys;
  keys.Assign(*MakeIndexDef("I", {{"F"}}), &table);
  const TBytes search = table.Record({std::string("Ab")});
  TBytes searchKey(keys.ShortKeySize()), key(keys.ShortKeySize());
  keys.MakeShortKeyFromRecordBuffer(search.data(), searchKey.data());
  // The left key now acts as the prefix Ab: values that begin with it give 0, while Aa sorts below
  // it (1) and Ac above it (-1).
  keys.SetPartialCompare(search.data(), true);
  for (const auto& [value, expected] :
       {std::pair{"Ab", 0}, std::pair{"Abc", 0}, std::pair{"Abz", 0}, std::pair{"Aa", 1}, std::pair{"Ac", -1}}) {
    const TBytes record = table.Record({std::string(value)});
    // The compared keys come from a second key ref with the same definition, so they fit the same
    // buffer, and partial compare is set only on the one that compares.
    TQDBRecordKeyRef other;
    other.Assign(*MakeIndexDef("I", {{"F"}}), &table);
    other.MakeShortKeyFromRecordBuffer(record.data(), key.data());
    EXPECT_EQ(keys.CompareShortKeys(searchKey.data(), key.data(), false, 0, nullptr, nullptr), expected) << value;
  }
  keys.SetPartialCompare(search.data(), false);
  EXPECT_FALSE(keys.IsPartialCompare());
}

}  // namespace
}  // namespace qdb
