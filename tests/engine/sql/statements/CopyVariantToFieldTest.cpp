// Engine values written into the fields of a table's record, as the data-change
// statements write them.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/values/QDBVariant.h"
#include "engine/sql/statements/CopyVariantToField.h"
#include "platform/data/BlobField.h"
#include "tests/engine/sql/statements/StatementFixture.h"
#include "tests/support/ErrorMessage.h"

namespace qdb::test {
namespace {

// Writes engine values into table fields through CopyVariantToField and reads the fields back.
// Small builders make a variant of each kind, and the fixture opens a fresh in-memory table with
// integer, text and BLOB fields for each test. A write needs the table in insert or edit state, so
// Insert or Edit comes first, and Post or Cancel ends it. Refused values are checked twice, by the
// exception and by the field still being null.
TQDBVariant Integer(std::int32_t Value) {
  TQDBVariant v(bftSignedInt32);
  v.SetAsInteger(Value);
  return v;
}
TQDBVariant Large(std::int64_t Value) {
  TQDBVariant v(bftSignedInt64);
  v.SetAsInt64(Value);
  return v;
}
TQDBVariant Real(double Value) {
  TQDBVariant v(bftDouble);
  v.SetAsDouble(Value);
  return v;
}
TQDBVariant Ansi(const std::string& Value) {
  TQDBVariant v(bftVarchar);
  v.SetAsAnsiString(Value);
  return v;
}
TQDBVariant Wide(const std::u16string& Value) {
  TQDBVariant v(bftWideVarchar);
  v.SetAsWideString(Value);
  return v;
}
// The length is passed explicitly, so zero bytes inside Value are kept. Type is given both to the
// variant and to its data, and the two must agree.
TQDBVariant Bytes(const std::string& Value, TQDBBaseFieldType Type) {
  TQDBVariant v(Type);
  v.SetData(Value.data(), static_cast<std::int32_t>(Value.size()), Type, true);
  return v;
}

struct CopyCase {
  std::string Name;
  // A function rather than a variant, so each case builds its value only when its turn comes.
  std::function<TQDBVariant()> Value;
  std::string Field;
  // The field read back: bytes for BLOB fields, else its text.
  std::string Stored;
};

// The table has one field for each form a value may have to take: 32-bit and 64-bit integers,
// short text, and three BLOB kinds.
class CopyVariantToFieldTest : public StatementTest {
protected:
  void SetUp() override {
    StatementTest::SetUp();
    UseQueryAlias("MEMORY");
    Table = NewTable("values");
    Table->FieldDefs().Add("i", plat::ftInteger);
    Table->FieldDefs().Add("l", plat::ftLargeint);
    Table->FieldDefs().Add("s", plat::ftString, 20);
    Table->FieldDefs().Add("memo", plat::ftMemo);
    Table->FieldDefs().Add("wmemo", plat::ftWideMemo);
    Table->FieldDefs().Add("blob", plat::ftBlob);
    Table->CreateTable();
    Table->Open();
  }
  void TearDown() override {
    // The table is released before the base fixture takes down what it was created from.
    Table.reset();
    StatementTest::TearDown();
  }
  static std::string Read(const plat::TField& Field) {
    // BLOB fields are read as raw bytes, so that zero bytes and the two-byte characters of a wide
    // memo can be compared exactly.
    if (const auto* blob = dynamic_cast<const plat::TBlobField*>(&Field)) {
      const std::vector<std::uint8_t> bytes = blob->AsBytes();
      return std::string(bytes.begin(), bytes.end());
    }
    return Field.AsString();
  }

  std::unique_ptr<TQDBTable> Table;
};

TEST_F(CopyVariantToFieldTest, WritesEachValueInTheFormItsFieldTakes) {
  // The length 3 is needed because the second byte is zero; without it the string would end after
  // the first byte.
  const std::string raw("\x01\x00\x7B", 3);
  // Numbers go into BLOB fields as text: 123 is stored as the characters "123", not as a binary
  // integer. In a wide memo that text takes two bytes a character, six in all, while BLOB data
  // goes in unconverted, so "ab" stays two bytes. In the last literal \000 is a complete octal
  // escape and the digit after it is a character. The expected text for 2.5 comes from the
  // variant's own conversion.
  const std::vector<CopyCase> cases = {
      {"integer", [] { return Integer(123); }, "i", "123"},
      {"text into integer", [] { return Ansi("42"); }, "i", "42"},
      {"64-bit", [] { return Large(5000000000LL); }, "l", "5000000000"},
      {"integer into text", [] { return Integer(7); }, "s", "7"},
      {"integer into memo as text", [] { return Integer(123); }, "memo", "123"},
      {"real into memo as text", [] { return Real(2.5); }, "memo", Real(2.5).AsAnsiString()},
      {"integer into BLOB as text", [] { return Integer(123); }, "blob", "123"},
      {"text into memo", [] { return Ansi("abc"); }, "memo", "abc"},
      {"bytes into BLOB", [&] { return Bytes(raw, bftBytes); }, "blob", raw},
      {"BLOB into BLOB", [&] { return Bytes(raw, bftBlob); }, "blob", raw},
      {"bytes into memo", [&] { return Bytes(raw, bftVarBytes); }, "memo", raw},
      {"BLOB into wide memo", [&] { return Bytes("ab", bftBlob); }, "wmemo", "ab"},
      {"integer into wide memo", [] { return Integer(123); }, "wmemo", std::string("1\0002\0003\0", 6)},
  };
  for (const CopyCase& c : cases) {
    // Each case gets its own record, so nothing written by an earlier case can be read back by
    // mistake.
    Table->Insert();
    const TQDBVariant value = c.Value();
    CopyVariantToField(&value, *Table->FieldByName(c.Field));
    Table->Post();
    EXPECT_EQ(Read(*Table->FieldByName(c.Field)), c.Stored) << c.Name;
  }
}

// Cyrillic text is compared as wide text, so a lost character or a cut at the end would show.
TEST_F(CopyVariantToFieldTest, WideTextReachesAWideMemoWhole) {
  Table->Insert();
  const TQDBVariant value = Wide(u"Щи да каша");
  CopyVariantToField(&value, *Table->FieldByName("wmemo"));
  Table->Post();
  EXPECT_EQ(Table->FieldByName("wmemo")->AsWideString(), u"Щи да каша");
}

TEST_F(CopyVariantToFieldTest, ANumberBeyondAnIntegerFieldIsRefusedNotWrapped) {
  Table->Insert();
  // These lie one step outside the 32-bit range. Wrapped, 2147483648 would become -2147483648, and
  // -2147483649 would become 2147483647.
  for (const std::int64_t number : {std::int64_t(2147483648LL), std::int64_t(-2147483649LL)}) {
    const TQDBVariant value = Large(number);
    EXPECT_THROW(CopyVariantToField(&value, *Table->FieldByName("i")), plat::Exception) << number;
    EXPECT_TRUE(Table->FieldByName("i")->IsNull()) << number;
  }
  // The record is still being inserted after both refusals, and the largest value that fits is
  // accepted into the same field.
  const TQDBVariant largest = Large(2147483647LL);
  CopyVariantToField(&largest, *Table->FieldByName("i"));
  Table->Post();
  EXPECT_EQ(Table->FieldByName("i")->AsString(), "2147483647");
}

TEST_F(CopyVariantToFieldTest, NullClearsEveryKindOfFieldAndNoValueIsRefused) {
  Table->Insert();
  // The fields are filled and posted first, since a null found later proves nothing if they were
  // empty from the start.
  for (const char* name : {"i", "s", "memo", "blob"}) {
    const TQDBVariant seed = Integer(1);
    CopyVariantToField(&seed, *Table->FieldByName(name));
  }
  Table->Post();
  Table->Edit();
  for (const char* name : {"i", "s", "memo", "blob"}) {
    // A variant that has a type but was never given a value is null. That clears a field, unlike
    // the null pointer below, which is an error.
    TQDBVariant null(bftSignedInt32);
    CopyVariantToField(&null, *Table->FieldByName(name));
  }
  Table->Post();
  for (const char* name : {"i", "s", "memo", "blob"}) EXPECT_TRUE(Table->FieldByName(name)->IsNull()) << name;
  Table->Edit();
  EXPECT_EQ(MessageOf<EQDBException>([&] { CopyVariantToField(nullptr, *Table->FieldByName("i")); }),
            "Value is Null - Native error: 30359");
  Table->Cancel();
}

// The accepted integers sit on the limits, -32768 for the small field and 65535 for the word
// field. The real 2.75 goes to the nearest whole number, 3; no tie is tested here.
TEST_F(CopyVariantToFieldTest, NarrowIntegerFieldsTakeWholeNumbersInRangeAndRoundOtherNumbers) {
  std::unique_ptr<TQDBTable> narrow = NewTable("narrow");
  narrow->FieldDefs().Add("small", plat::ftSmallint);
  narrow->FieldDefs().Add("word", plat::ftWord);
  narrow->CreateTable();
  narrow->Open();
  const std::vector<CopyCase> cases = {
      {"integer", [] { return Integer(-32768); }, "small", "-32768"},
      {"64-bit", [] { return Large(65535); }, "word", "65535"},
      {"real", [] { return Real(2.75); }, "small", "3"},
      {"text", [] { return Ansi("17"); }, "word", "17"},
  };
  for (const CopyCase& c : cases) {
    narrow->Insert();
    const TQDBVariant value = c.Value();
    CopyVariantToField(&value, *narrow->FieldByName(c.Field));
    narrow->Post();
    EXPECT_EQ(narrow->FieldByName(c.Field)->AsString(), c.Stored) << c.Name;
  }
  struct Refused {
    TQDBVariant Value;
    const char* Field;
    const char* Message;
  };
  // Each value is one step outside its field's range, and the message must name the value, the
  // field and both limits.
  Refused refused[] = {
      {Integer(32768), "small", "32768 is not a valid value for field 'small'. The allowed range is -32768 to 32767"},
      {Integer(-1), "word", "-1 is not a valid value for field 'word'. The allowed range is 0 to 65535"},
  };
  // One record serves both refusals, because each leaves its field null. Cancel then drops the
  // record without storing it.
  narrow->Insert();
  for (const Refused& r : refused) {
    EXPECT_EQ(MessageOf<plat::Exception>([&] { CopyVariantToField(&r.Value, *narrow->FieldByName(r.Field)); }),
              r.Message);
    EXPECT_TRUE(narrow->FieldByName(r.Field)->IsNull()) << r.Field;
  }
  narrow->Cancel();
}

}  // namespace
}  // namespace qdb::test
