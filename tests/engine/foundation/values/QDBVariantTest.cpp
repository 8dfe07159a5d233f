/*
 * Exercises a TQDBVariant in memory: how it takes on a type, owns or links its data, converts,
 * computes, compares and trades values with the platform's own variant. Small helpers build a
 * value by calling a setter through a member pointer, and many tests run a table of such values
 * through one operation and check the resulting type and text. Operations such as Add, Cast and
 * InvertValue change the value they are called on, so those tests work on values they may alter.
 * Engine errors are checked by code and full message, while faults raised by the platform are
 * caught by their exception type.
 */
#include "engine/foundation/values/QDBVariant.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/text/CodePage.h"
#include "tests/support/ErrorMessage.h"
#include "tests/support/QDBAsserts.h"
#include "tests/support/QDBPrinters.h"

namespace qdb {
namespace {

// A value set through one of the typed setters.
template <class T>
TQDBVariant Of(void (TQDBVariant::*Setter)(T), std::type_identity_t<T> Value, TQDBBaseFieldType DataType = bftUnknown) {
  // The type given here comes first and decides the outcome: the setter converts into it. With
  // bftUnknown the value takes the setter's own type instead.
  TQDBVariant value(DataType);
  (value.*Setter)(Value);
  return value;
}

TQDBVariant Integer(std::int32_t v) { return Of(&TQDBVariant::SetAsInteger, v); }
TQDBVariant Text(std::string_view v) { return Of(&TQDBVariant::SetAsAnsiString, v); }
TQDBVariant Wide(std::u16string_view v) { return Of(&TQDBVariant::SetAsWideString, v); }
TQDBVariant Real(double v) { return Of(&TQDBVariant::SetAsDouble, v); }
// A pair of a day number and the milliseconds since midnight.
TQDBVariant DateTime(std::int32_t date, std::int32_t time) {
  return Of(&TQDBVariant::SetAsQDBDateTime, TQDBDateTime{date, time});
}
// A null still carries a type, and that type matters in casts, arithmetic and setters.
TQDBVariant Null(TQDBBaseFieldType DataType) { return TQDBVariant(DataType); }

// Reading a null as a number or a date raises an error, while reading it as text gives an empty
// string. StrLen answers -1 rather than 0, so a caller can tell that there is no text at all.
TEST(TQDBVariant, NewValueIsNull) {
  const TQDBVariant value(bftSignedInt32);
  EXPECT_TRUE(value.IsNull());
  EXPECT_EQ(value.DataType(), bftSignedInt32);
  EXPECT_EQ(value.DataSize(), 0);
  EXPECT_EQ(value.pData(), nullptr);
  EXPECT_QDB_ERROR(value.AsInteger(), 30016, "Value is Null - Native error: 30016");
  EXPECT_QDB_ERROR(value.AsTDateTime(), 30016, "Value is Null - Native error: 30016");
  EXPECT_EQ(value.AsAnsiString(), "");
  EXPECT_EQ(value.AsWideString(), u"");
  EXPECT_EQ(value.StrLen(), -1);
}

// A value without a type adopts that of the setter. One that has a type keeps it, and the setter's
// argument is converted.
TEST(TQDBVariant, SettersKeepTheHeldType) {
  TQDBVariant unknown;
  unknown.SetAsInteger(7);
  EXPECT_EQ(unknown.DataType(), bftSignedInt32);
  EXPECT_EQ(unknown.DataSize(), 4);
  EXPECT_EQ(unknown.AsInteger(), 7);

  TQDBVariant real(bftDouble);
  real.SetAsInteger(7);
  EXPECT_EQ(real.DataType(), bftDouble);
  EXPECT_EQ(real.AsDouble(), 7.0);

  TQDBVariant text(bftVarchar);
  text.SetAsInteger(42);
  EXPECT_EQ(text.DataType(), bftVarchar);
  EXPECT_EQ(text.AsAnsiString(), "42");
  // Two digits and the closing zero. DataSize counts bytes with the zero, StrLen counts characters
  // without it.
  EXPECT_EQ(text.DataSize(), 3);
  EXPECT_EQ(text.StrLen(), 2);

  TQDBVariant wide(bftWideChar);
  wide.SetAsAnsiString("abc");
  // Three characters and a closing zero, two bytes each.
  EXPECT_EQ(wide.DataSize(), 8);
  EXPECT_EQ(wide.StrLen(), 3);
  EXPECT_EQ(wide.AsWideString(), u"abc");

  // A setter whose value does not convert leaves the value null, its type kept.
  TQDBVariant number = Integer(5);
  EXPECT_QDB_ERROR(number.SetAsAnsiString("abc"), 30051,
                   "Cannot cast from 'STRING' to 'INTEGER' - Native error: 30051");
  EXPECT_TRUE(number.IsNull());
  EXPECT_EQ(number.DataType(), bftSignedInt32);
}

// Empty text counts as null whichever type the value holds, even a number, where other text
// without digits would be a cast error.
TEST(TQDBVariant, EmptyTextLeavesTheValueNull) {
  for (TQDBBaseFieldType type : {bftUnknown, bftSignedInt32, bftVarchar, bftWideChar}) {
    // The value starts out as 5, so the null seen below must come from the empty text.
    TQDBVariant value = Of(&TQDBVariant::SetAsInteger, 5, type);
    value.SetAsAnsiString("");
    EXPECT_TRUE(value.IsNull()) << static_cast<int>(type);
    // Makes the value non-null again, so that the wide setter is tested on its own.
    value.SetAsInteger(5);
    value.SetAsWideString(std::u16string_view(u"\0x", 2));  // text ends at its first zero
    EXPECT_TRUE(value.IsNull()) << static_cast<int>(type);
  }
  // Though null, the value has taken the type of the text setter.
  EXPECT_EQ(Text("").DataType(), bftVarchar);
  EXPECT_EQ(Text(std::string_view("ab\0c", 4)).AsAnsiString(), "ab");
}

// Setting null leaves the memory in place, so a later value of the same type needs no new buffer.
// A non-null pData therefore does not mean that the value is non-null.
TEST(TQDBVariant, SetNullKeepsTypeAndBuffer) {
  TQDBVariant value = Integer(42);
  void* buffer = value.pData();
  value.SetNull();
  EXPECT_TRUE(value.IsNull());
  EXPECT_EQ(value.DataType(), bftSignedInt32);
  EXPECT_EQ(value.pData(), buffer);
  value.SetAsInteger(5);  // written into the kept buffer
  EXPECT_EQ(value.pData(), buffer);
  EXPECT_EQ(value.AsInteger(), 5);
  value.SetAsSmallint(6);  // another type converts into the held one, in a new buffer
  EXPECT_EQ(value.DataType(), bftSignedInt32);
  EXPECT_EQ(value.AsInteger(), 6);
}

// The last argument of SetData and Assign chooses between a copy (true) and a link (false). A link
// reads foreign memory and must not outlive it, while a copy owns its buffer. The steps below
// build on each other, so their order matters.
TEST(TQDBVariant, LinkedAndCopiedData) {
  std::int32_t record = 17;
  TQDBVariant linked;
  linked.SetData(&record, 4, bftSignedInt32, false);
  EXPECT_TRUE(linked.IsDataLinked());
  EXPECT_EQ(linked.pData(), &record);
  // The link sees the change at once, since it holds no data of its own.
  record = 18;
  EXPECT_EQ(linked.AsInteger(), 18);
  std::int32_t next = 30;
  // Marking a link null and then linking anew is how one value can be moved from row to row
  // without copying.
  linked.SetNull();
  linked.SetData(&next, 4, bftSignedInt32, false);  // the next row's link in place of a link
  EXPECT_FALSE(linked.IsNull());
  EXPECT_TRUE(linked.IsDataLinked());
  EXPECT_EQ(linked.pData(), &next);
  EXPECT_EQ(linked.AsInteger(), 30);
  linked.SetData(&record, 4, bftSignedInt32, false);
  EXPECT_EQ(linked.AsInteger(), 18);
  linked.SetAsInteger(19);  // a setter detaches the value; the record stays
  EXPECT_FALSE(linked.IsDataLinked());
  EXPECT_NE(linked.pData(), &record);
  EXPECT_EQ(record, 18);

  TQDBVariant copied;
  copied.SetData(&record, 4, bftSignedInt32, true);
  void* buffer = copied.pData();
  // The copy keeps 18. The value 20 enters it with the next SetData, this time as a date.
  record = 20;
  EXPECT_EQ(copied.AsInteger(), 18);
  copied.SetData(&record, 4, bftDate, true);  // same size: the owned buffer is reused
  EXPECT_EQ(copied.pData(), buffer);
  EXPECT_EQ(copied.DataType(), bftDate);

  TQDBVariant assigned;
  // Links to the buffer that copied owns, so copied has to stay alive and unchanged while this
  // link is used.
  assigned.Assign(copied, false);
  EXPECT_TRUE(assigned.IsDataLinked());
  EXPECT_EQ(assigned.pData(), buffer);
  // The target still points into the very buffer it now copies from, and must end up with one of
  // its own.
  assigned.Assign(copied, true);
  EXPECT_FALSE(assigned.IsDataLinked());
  EXPECT_NE(assigned.pData(), buffer);
  EXPECT_EQ(assigned.AsQDBDate(), 20);
  // A null source passes on its type as well, so the former date becomes a null time.
  assigned.Assign(Null(bftTime), true);
  EXPECT_TRUE(assigned.IsNull());
  EXPECT_EQ(assigned.DataType(), bftTime);

  // Data handed back to the value whose buffer they lie in survive the exchange.
  TQDBVariant owner = Text("abc"), link;
  link.Assign(owner, false);
  // The source is a link into the target's own buffer. Releasing that buffer before copying would
  // destroy the text being assigned.
  owner.Assign(link, true);
  EXPECT_EQ(owner.AsAnsiString(), "abc");
  link.Assign(owner, false);
  // Linking a value to its own buffer would leave the buffer without an owner, so it stays owned.
  owner.Assign(link, false);
  EXPECT_FALSE(owner.IsDataLinked());
  EXPECT_EQ(owner.AsAnsiString(), "abc");
  // The same holds for SetData when it is handed the value's own pointer.
  owner.SetData(owner.pData(), 2, bftVarchar, false);
  EXPECT_FALSE(owner.IsDataLinked());
  owner.SetData(static_cast<const char*>(owner.pData()) + 1, 3, bftVarchar, true);
  EXPECT_EQ(owner.AsAnsiString(), "bc");
  // A link to a part of the value's own buffer becomes a copy: the buffer it pointed
  // into is released.
  owner.SetAsAnsiString("abc");
  // Offset 1 and three bytes cover "bc" and its zero.
  owner.SetData(static_cast<const char*>(owner.pData()) + 1, 3, bftVarchar, false);
  EXPECT_FALSE(owner.IsDataLinked());
  EXPECT_EQ(owner.AsAnsiString(), "bc");
  TQDBVariant whole = Text("hello"), part;
  // From offset 2 of "hello", four bytes are "llo" and the closing zero.
  part.SetData(static_cast<const char*>(whole.pData()) + 2, 4, bftVarchar, false);
  whole.Assign(part, false);
  EXPECT_FALSE(whole.IsDataLinked());
  EXPECT_EQ(whole.AsAnsiString(), "llo");
  // A setter may be given text that lies in the value itself, to copy or to convert.
  whole.SetAsAnsiString(std::string_view(static_cast<const char*>(whole.pData()) + 1));
  EXPECT_EQ(whole.AsAnsiString(), "lo");
  TQDBVariant wide = Of(&TQDBVariant::SetAsWideString, u"ёжик", bftWideChar);
  // Skips two characters, not bytes, as the pointer is to char16_t, and takes the two that follow.
  wide.SetAsWideString(std::u16string_view(static_cast<const char16_t*>(wide.pData()) + 2, 2));
  EXPECT_EQ(wide.AsWideString(), u"ик");

  // A fixed-size value in fewer bytes than its type reads no further than its size.
  const std::uint8_t two[2] = {1, 1};
  // The two bytes 1 and 1 read as 1 + 256 = 257. Reading four bytes would run past the end of the
  // array.
  TQDBVariant narrow;
  narrow.SetData(two, 2, bftSignedInt32, false);
  EXPECT_EQ(narrow.AsInteger(), 257);
  narrow.SetData(two, 2, bftSignedInt32, true);
  // The type already matches, but the buffer is two bytes long. Reusing a buffer therefore depends
  // on its size as well as on the type.
  narrow.SetAsInteger(1 << 20);  // not written into the 2-byte buffer
  EXPECT_EQ(narrow.DataSize(), 4);
  EXPECT_EQ(narrow.AsInteger(), 1 << 20);
}

// A move hands over the buffer itself, so the address stays the same and the source is left null.
TEST(TQDBVariant, MovedValuesTakeTheirData) {
  TQDBVariant source = Text("abc");
  void* buffer = source.pData();
  TQDBVariant target(std::move(source));
  EXPECT_EQ(target.pData(), buffer);
  EXPECT_TRUE(source.IsNull());  // NOLINT(bugprone-use-after-move): moved-from values are null
  target = Integer(5);
  EXPECT_EQ(target.AsInteger(), 5);
}

// Copies the raw data, closing zero included, and tells by its result whether anything was copied.
TEST(TQDBVariant, CopyDataToAddress) {
  char buffer[8] = {};
  // The size is that of the target: "abc" needs 4 bytes, so 4 just fits and 3 below is refused.
  EXPECT_TRUE(Text("abc").CopyDataToAddress(buffer, 4));
  EXPECT_STREQ(buffer, "abc");
  // A size of -1 switches the limit off, and the caller then answers for the room.
  EXPECT_TRUE(Text("abc").CopyDataToAddress(buffer, -1));
  EXPECT_QDB_ERROR(Text("abc").CopyDataToAddress(buffer, 3), 20056, "Buffer size exceeded - Native error: 20056");
  EXPECT_FALSE(Null(bftVarchar).CopyDataToAddress(buffer, 8));
  TQDBVariant empty;
  // SetData stores a lone zero byte as it is, without the text setters' rule that empty text is
  // null. The copy still reports false for it.
  empty.SetData("", 1, bftVarchar, true);
  // A marker: if the lone zero were copied after all, it would overwrite this letter.
  buffer[0] = 'x';
  EXPECT_FALSE(empty.CopyDataToAddress(buffer, 8));
  EXPECT_EQ(buffer[0], 'x');
}

// Cast changes the type in place and converts the data with it.
TEST(TQDBVariant, Cast) {
  TQDBVariant value = Integer(42);
  value.Cast(bftVarchar);
  EXPECT_EQ(value.DataType(), bftVarchar);
  EXPECT_EQ(value.AsAnsiString(), "42");

  TQDBVariant text = Text("abc");
  // A failed Cast leaves type and data as they were, unlike a failed setter, which leaves null.
  // Code 30051 means that this particular text does not convert, 30052 below that there is no cast
  // between the two types.
  EXPECT_QDB_ERROR(text.Cast(bftSignedInt32), 30051, "Cannot cast from 'STRING' to 'INTEGER' - Native error: 30051");
  EXPECT_EQ(text.DataType(), bftVarchar);
  EXPECT_EQ(text.AsAnsiString(), "abc");
  EXPECT_QDB_ERROR(text.Cast(bftClob), 30052, "Cannot cast from 'STRING' to 'MEMO' - Native error: 30052");

  TQDBVariant null = Null(bftSignedInt32);
  // There is nothing to convert in a null, so just the type changes.
  null.Cast(bftDate);
  EXPECT_TRUE(null.IsNull());
  EXPECT_EQ(null.DataType(), bftDate);

  // A CLOB becomes a string with a zero byte more, linked or not.
  const char memo[] = {'m', 'e', 'm', 'o'};
  TQDBVariant clob;
  // The four bytes have no closing zero. The cast has to add one, which makes 5 bytes and forces a
  // buffer of its own in place of the link.
  clob.SetData(memo, 4, bftClob, false);
  clob.Cast(bftVarchar);
  EXPECT_FALSE(clob.IsDataLinked());
  EXPECT_EQ(clob.DataSize(), 5);
  EXPECT_EQ(clob.AsAnsiString(), "memo");
  clob.SetData(memo, 4, bftClob, true);
  // Reading converts as well, without a Cast beforehand, and must stop after the fourth byte.
  EXPECT_EQ(clob.AsAnsiString(), "memo");
  EXPECT_EQ(clob.AsWideString(), u"memo");

  // Writing the type casts, and clears to the new type when the cast fails.
  TQDBVariant typed = Text("12");
  // SetDataType differs from Cast in how it fails: it raises no error but gives a null of the new
  // type.
  typed.SetDataType(bftSignedInt16);
  EXPECT_EQ(typed.AsSmallint(), 12);
  TQDBVariant word = Text("x");
  word.SetDataType(bftDate);
  EXPECT_TRUE(word.IsNull());
  EXPECT_EQ(word.DataType(), bftDate);
}

// The platform counts days from 1899-12-30, which is day 693594 here. So 1.75 becomes day 693595
// and 0.75 * 86400000 = 64800000 milliseconds.
TEST(TQDBVariant, DateAndTimeAccessors) {
  TQDBVariant value;
  value.SetAsTDateTime(1.75);  // 1899-12-31 18:00
  EXPECT_EQ(value.DataType(), bftDateTime);
  EXPECT_EQ(value.AsQDBDateTime().Date, 693595);
  EXPECT_EQ(value.AsQDBDateTime().Time, 64800000);
  EXPECT_EQ(value.AsTDateTime(), 1.75);
  EXPECT_EQ(value.AsTDate(), 1.0);
  EXPECT_EQ(value.AsTTime(), 0.75);
  EXPECT_EQ(value.AsAnsiString(), "31.12.1899 18:00:00");

  TQDBVariant date;
  // The fraction is cut off towards zero, giving platform day 0 and so 693594. Rounding down would
  // give 693593.
  date.SetAsTDate(-0.25);
  EXPECT_EQ(date.AsQDBDate(), 693594);
  TQDBVariant time;
  time.SetAsTTime(0.5);
  EXPECT_EQ(time.AsQDBTime(), 43200000);
  EXPECT_EQ(time.AsAnsiString(), "12:00:00");
  // A boolean is stored in two bytes, with true as 1.
  EXPECT_EQ(Of(&TQDBVariant::SetAsBoolean, true).DataSize(), 2);
  EXPECT_EQ(Of(&TQDBVariant::SetAsBoolean, true).AsWord(), 1);
  EXPECT_EQ(Of(&TQDBVariant::SetAsCurrency, 2.5).AsInteger(), 2);
  EXPECT_EQ(Of(&TQDBVariant::SetAsExtended, 0.5L).AsExtended(), 0.5L);
}

// A value to invert in place and what it should read as afterwards.
struct InvertCase {
  TQDBVariant Value;
  std::string Expected;  // the result as text
};

// Inverting keeps the type. Unsigned numbers wrap within their width, so a byte 5 becomes 256 - 5
// = 251 and a word 65536 - 5 = 65531. A boolean turns into its opposite. Fractions are printed
// with a comma.
TEST(TQDBVariant, InvertValue) {
  std::vector<InvertCase> cases;
  cases.push_back({Of(&TQDBVariant::SetAsShortint, -128), "-128"});  // wraps
  cases.push_back({Of(&TQDBVariant::SetAsShortint, 5), "-5"});
  cases.push_back({Of(&TQDBVariant::SetAsSmallint, -32768), "-32768"});
  cases.push_back({Integer(5), "-5"});
  cases.push_back({Of(&TQDBVariant::SetAsInt64, INT64_MAX), "-9223372036854775807"});
  cases.push_back({Of(&TQDBVariant::SetAsByte, 5), "251"});  // in its own unsigned type
  cases.push_back({Of(&TQDBVariant::SetAsWord, 5), "65531"});
  cases.push_back({Of(&TQDBVariant::SetAsCardinal, 5), "4294967291"});
  cases.push_back({Of(&TQDBVariant::SetAsSingle, 0.5f), "-0,5"});
  cases.push_back({Real(1.5), "-1,5"});
  cases.push_back({Of(&TQDBVariant::SetAsExtended, 2.5L), "-2,5"});
  cases.push_back({Of(&TQDBVariant::SetAsCurrency, 3.5), "-3,5"});
  cases.push_back({Of(&TQDBVariant::SetAsQDBDate, 693600), "-693600"});
  cases.push_back({Of(&TQDBVariant::SetAsBoolean, true), "False"});
  for (InvertCase& c : cases) {
    // Noted before the call, as InvertValue overwrites the value.
    const TQDBBaseFieldType type = c.Value.DataType();
    c.Value.InvertValue();
    EXPECT_EQ(c.Value.DataType(), type);
    // The expected text for a date is its bare day number, so it is read as a number and not in
    // the date format.
    if (type == bftDate)
      EXPECT_EQ(std::to_string(c.Value.AsQDBDate()), c.Expected);
    else
      EXPECT_EQ(c.Value.AsAnsiString(), c.Expected) << static_cast<int>(type);
  }

  // The lowest 32-bit and 64-bit values have no positive counterpart and raise an overflow, while
  // the 8-bit and 16-bit ones above wrap back to themselves. A date follows the 32-bit rule.
  TQDBVariant lowest[] = {Integer(INT32_MIN), Of(&TQDBVariant::SetAsInt64, INT64_MIN),
                          Of(&TQDBVariant::SetAsQDBDate, EmptyDate)};
  for (TQDBVariant& value : lowest)
    EXPECT_EQ(test::MessageOf<plat::EIntOverflow>([&] { value.InvertValue(); }), "Integer overflow");

  // Although a time is kept as a number of milliseconds, it does not count as numeric here.
  TQDBVariant time = Of(&TQDBVariant::SetAsQDBTime, 5);
  EXPECT_QDB_ERROR(time.InvertValue(), 30123, "Cannot invert value with not numeric type 'TIME' - Native error: 30123");
  TQDBVariant text = Text("a");
  EXPECT_QDB_ERROR(text.InvertValue(), 30123,
                   "Cannot invert value with not numeric type 'STRING' - Native error: 30123");
  TQDBVariant null = Null(bftVarchar);
  // Nulls are let through before the type is looked at, so a null string raises no error.
  null.InvertValue();
  EXPECT_TRUE(null.IsNull());
}

// The trace text of a failing case shows these as numbers, from 0 for Add to 3 for Div.
enum class Op { Add, Sub, Mul, Div };

// Calls the method for the operator. The result replaces Left, while Right stays unchanged.
void Apply(TQDBVariant& Left, const TQDBVariant& Right, Op Operator) {
  switch (Operator) {
    case Op::Add: return Left.Add(Right);
    case Op::Sub: return Left.Sub(Right);
    case Op::Mul: return Left.Mul(Right);
    case Op::Div: return Left.Division(Right);
  }
}

// Left is both the first operand and, after the call, the result. Its type is checked apart from
// its text, since "12" looks the same in several types.
struct ArithmeticCase {
  TQDBVariant Left;
  TQDBVariant Right;
  Op Operator;
  TQDBBaseFieldType ResultType;
  std::string Result;  // as text
};

// Integer results wrap within the result type instead of raising an error, and mixed operands are
// brought to one type first. That type can depend on which operand stands on the left.
TEST(TQDBVariant, ArithmeticWrapsIntegersAndPromotes) {
  std::vector<ArithmeticCase> cases;
  // Moves its arguments into the table, which keeps the rows below short.
  const auto add = [&](TQDBVariant l, TQDBVariant r, Op op, TQDBBaseFieldType type, std::string result) {
    cases.push_back({std::move(l), std::move(r), op, type, std::move(result)});
  };
  add(Integer(2147483647), Integer(1), Op::Add, bftSignedInt32, "-2147483648");
  add(Integer(INT32_MIN), Integer(1), Op::Sub, bftSignedInt32, "2147483647");
  add(Integer(65536), Integer(65536), Op::Mul, bftSignedInt32, "0");
  // 200 does not fit into a signed byte and wraps to 200 - 256 = -56.
  add(Of(&TQDBVariant::SetAsShortint, 100), Of(&TQDBVariant::SetAsShortint, 100), Op::Add, bftSignedInt8, "-56");
  // 90000 - 65536 = 24464, the low 16 bits of the product.
  add(Of(&TQDBVariant::SetAsSmallint, 300), Of(&TQDBVariant::SetAsSmallint, 300), Op::Mul, bftSignedInt16, "24464");
  add(Of(&TQDBVariant::SetAsByte, 5), Of(&TQDBVariant::SetAsByte, 10), Op::Sub, bftUnsignedInt8, "251");
  // A signed byte on the left and a word on the right give a word. In the next case the operands
  // are swapped and the result is a signed 32-bit integer, which can hold the -1.
  add(Of(&TQDBVariant::SetAsShortint, 5), Of(&TQDBVariant::SetAsWord, 7), Op::Add, bftUnsignedInt16, "12");
  add(Of(&TQDBVariant::SetAsWord, 7), Of(&TQDBVariant::SetAsShortint, -8), Op::Add, bftSignedInt32, "-1");
  add(Of(&TQDBVariant::SetAsCardinal, 4294967295u), Of(&TQDBVariant::SetAsCardinal, 1), Op::Add, bftUnsignedInt32, "0");
  // The division has to be unsigned: taken as signed, the left side would be -1 and the result 0.
  add(Of(&TQDBVariant::SetAsCardinal, 4294967295u), Of(&TQDBVariant::SetAsCardinal, 2), Op::Div, bftUnsignedInt32,
      "2147483647");
  add(Of(&TQDBVariant::SetAsInt64, INT64_MAX), Integer(1), Op::Add, bftSignedInt64, "-9223372036854775808");
  // Integer division cuts towards zero, so -3.5 becomes -3, not -4.
  add(Integer(-7), Integer(2), Op::Div, bftSignedInt32, "-3");
  // The true result, 128, wraps to -128 in a signed byte. The same division of the lowest 32-bit
  // integer is an error, tested under ArithmeticErrors.
  add(Of(&TQDBVariant::SetAsShortint, -128), Of(&TQDBVariant::SetAsShortint, -1), Op::Div, bftSignedInt8, "-128");
  add(Real(1.5), Integer(2), Op::Add, bftDouble, "3,5");
  add(Real(7), Integer(2), Op::Div, bftDouble, "3,5");
  // Between currency and double the right operand sets the type, as this case and its mirror image
  // below show.
  add(Of(&TQDBVariant::SetAsCurrency, 1.5), Real(0.25), Op::Add, bftDouble, "1,75");
  add(Real(0.25), Of(&TQDBVariant::SetAsCurrency, 1.5), Op::Add, bftCurrency, "1,75");
  add(Of(&TQDBVariant::SetAsSingle, 0.5f), Of(&TQDBVariant::SetAsSingle, 0.25f), Op::Mul, bftSingle, "0,125");
  // The product is past the range of a double, so the arithmetic itself must run in extended
  // precision.
  add(Of(&TQDBVariant::SetAsExtended, 1e4000L), Of(&TQDBVariant::SetAsExtended, 1e10L), Op::Mul, bftExtended, "1E4010");
  // Add on text joins it, and a number on the right is turned into text first.
  add(Text("ab"), Integer(5), Op::Add, bftVarchar, "ab5");
  // One wide operand on either side is enough to make the result wide.
  add(Of(&TQDBVariant::SetAsAnsiString, "ab", bftChar), Wide(u"c"), Op::Add, bftWideVarchar, "abc");
  add(Wide(u"ab"), Text("c"), Op::Add, bftWideVarchar, "abc");
  add(Of(&TQDBVariant::SetAsBoolean, false), Of(&TQDBVariant::SetAsBoolean, true), Op::Mul, bftLogical, "True");
  add(Of(&TQDBVariant::SetAsBoolean, false), Of(&TQDBVariant::SetAsBoolean, false), Op::Sub, bftLogical, "False");
  // The sum passes the 86400000 milliseconds of a day. The text stays empty because this case is
  // checked as a number below.
  add(Of(&TQDBVariant::SetAsQDBTime, 86000000), Of(&TQDBVariant::SetAsQDBTime, 1000000), Op::Add, bftTime, "");
  for (ArithmeticCase& c : cases) {
    // Built before the operation, while Left still holds its operand.
    SCOPED_TRACE(c.Left.AsAnsiString() + " op " + std::to_string(static_cast<int>(c.Operator)) + " " +
                 c.Right.AsAnsiString());
    Apply(c.Left, c.Right, c.Operator);
    EXPECT_EQ(c.Left.DataType(), c.ResultType);
    if (c.ResultType == bftTime)
      EXPECT_EQ(c.Left.AsQDBTime(), 87000000);  // not wrapped into a day
    else
      EXPECT_EQ(c.Left.AsAnsiString(), c.Result);
  }
}

// Dates and times are computed separately, then the time is brought back into one day. 86000000 +
// 1000000 leaves 600000 and carries a day: 700000 + 1 + 1 = 700002. 1000 - 86402000 needs two days
// borrowed, giving 699998 and 86399000. In the product, 2 * 3 = 6 and 100000000 milliseconds make
// 7 and 13600000. Division drops the remainder of the days: 10 / 3 is 3, with 86000000 / 2 beside
// it.
TEST(TQDBVariant, DateTimeArithmeticCarriesIntoDays) {
  struct Case {
    TQDBDateTime Left, Right;
    Op Operator;
    TQDBDateTime Expected;
  };
  const Case cases[] = {
      {{700000, 86000000}, {1, 1000000}, Op::Add, {700002, 600000}},
      {{700000, 1000}, {0, 2000}, Op::Sub, {699999, 86399000}},
      {{700000, 1000}, {0, 86402000}, Op::Sub, {699998, 86399000}},
      {{2, 50000000}, {3, 2}, Op::Mul, {7, 13600000}},
      {{10, 86000000}, {3, 2}, Op::Div, {3, 43000000}},
  };
  for (const Case& c : cases) {
    TQDBVariant value = DateTime(c.Left.Date, c.Left.Time);
    Apply(value, DateTime(c.Right.Date, c.Right.Time), c.Operator);
    EXPECT_EQ(value.AsQDBDateTime().Date, c.Expected.Date);
    EXPECT_EQ(value.AsQDBDateTime().Time, c.Expected.Time);
  }
  // Plain dates are added as day numbers.
  TQDBVariant days = Of(&TQDBVariant::SetAsQDBDate, 10);
  days.Add(Of(&TQDBVariant::SetAsQDBDate, 5));
  EXPECT_EQ(days.AsQDBDate(), 15);
}

// A null on either side makes the result null, keeping the left type. The exception is Add on
// text, where a null counts as nothing to append.
TEST(TQDBVariant, ArithmeticWithNulls) {
  TQDBVariant number = Integer(5);
  number.Add(Null(bftSignedInt32));
  EXPECT_TRUE(number.IsNull());
  EXPECT_EQ(number.DataType(), bftSignedInt32);

  TQDBVariant text = Text("ab");
  text.Add(Null(bftVarchar));
  EXPECT_EQ(text.AsAnsiString(), "ab");
  // Subtracting text is an error otherwise, but the null on the right is dealt with first.
  text.Sub(Null(bftVarchar));
  EXPECT_TRUE(text.IsNull());

  TQDBVariant nullText = Null(bftVarchar);
  nullText.Add(Integer(5));  // takes a copy, type and all
  EXPECT_EQ(nullText.DataType(), bftSignedInt32);
  EXPECT_EQ(nullText.AsInteger(), 5);

  // The null is tried on each side, with each of the four operators.
  for (Op op : {Op::Add, Op::Sub, Op::Mul, Op::Div}) {
    TQDBVariant null = Null(bftSignedInt32);
    Apply(null, Integer(5), op);
    EXPECT_TRUE(null.IsNull());
    TQDBVariant value = Real(1);
    Apply(value, Null(bftDouble), op);
    EXPECT_TRUE(value.IsNull());
  }
}

// Covers operands that do not suit the operator, divisions that fault, and results outside the
// range of a floating point type.
TEST(TQDBVariant, ArithmeticErrors) {
  const struct {
    Op Operator;
    int Code;
    char Sign;
  } notNumeric[] = {{Op::Sub, 30125, '-'}, {Op::Mul, 30126, '*'}, {Op::Div, 30127, '/'}};
  // Each operator has its own code. Add is absent from this table because it joins text.
  for (const auto& c : notNumeric) {
    TQDBVariant text = Text("a");
    EXPECT_QDB_ERROR(Apply(text, Text("b"), c.Operator), c.Code,
                     std::string("Not numeric argument in numeric operator '") + c.Sign + "' - Native error: " +
                         std::to_string(c.Code));
  }
  // A date and a boolean have no common type, so the target of the failed cast is named 'Unknown'.
  TQDBVariant date = Of(&TQDBVariant::SetAsQDBDate, 5);
  EXPECT_QDB_ERROR(date.Add(Of(&TQDBVariant::SetAsBoolean, true)), 30052,
                   "Cannot cast from 'DATE' to 'Unknown' - Native error: 30052");
  TQDBVariant unknown;
  const char bytes[] = "xy";
  // A non-null value without a type has to be made through SetData, because a typed setter would
  // give it one.
  unknown.SetData(bytes, 2, bftUnknown, true);
  EXPECT_QDB_ERROR(unknown.Add(Integer(1)), 30124,
                   "Not numeric argument in numeric operator '+' - Native error: 30124");

  // Faults of a division become 30128 with the platform's text.
  const struct {
    // A date with time faults when one part of the divisor is zero: in 5, 5 by 1, 0 the days would
    // divide, but the time does not.
    TQDBVariant Left, Right;
    std::string Fault;
  } divisions[] = {
      {Integer(7), Integer(0), "Division by zero"},
      {Integer(INT32_MIN), Integer(-1), "Integer overflow"},
      {Of(&TQDBVariant::SetAsInt64, INT64_MIN), Of(&TQDBVariant::SetAsInt64, -1), "Integer overflow"},
      {Of(&TQDBVariant::SetAsQDBDate, 5), Of(&TQDBVariant::SetAsQDBDate, 0), "Division by zero"},
      {DateTime(5, 5), DateTime(1, 0), "Division by zero"},
      {Real(1), Real(0), "Floating point division by zero"},
      {Real(0), Real(0), "Invalid floating point operation"},
  };
  for (const auto& c : divisions) {
    // Division writes into its left side and the table is const, so each case works on a copy.
    TQDBVariant left;
    left.Assign(c.Left, true);
    EXPECT_QDB_ERROR(left.Division(c.Right), 30128, "Division error: " + c.Fault + " - Native error: 30128");
  }

  // Other operations let the platform's real faults pass.
  TQDBVariant big = Real(1e308);
  EXPECT_EQ(test::MessageOf<plat::EOverflow>([&] { big.Mul(Real(10)); }), "Floating point overflow");
  // The sum 6e38 would fit into a double but not into a single, so the fault shows that the result
  // is held to single range.
  TQDBVariant single = Of(&TQDBVariant::SetAsSingle, 3e38f);
  EXPECT_EQ(test::MessageOf<plat::EOverflow>([&] { single.Add(Of(&TQDBVariant::SetAsSingle, 3e38f)); }),
            "Floating point overflow");
}

// The flags after the other value are, in order: report nulls with results of their own, ignore
// case, and compare just the beginning. Without the first flag a null ranks below any number and
// equals another null, whatever their types.
TEST(TQDBVariant, Compare) {
  const TQDBVariant null = Null(bftSignedInt32), five = Integer(5);
  EXPECT_EQ(null.Compare(five, true, false, false), cmprLeftNull);
  EXPECT_EQ(null.Compare(five, false, false, false), cmprLower);
  EXPECT_EQ(five.Compare(null, true, false, false), cmprRightNull);
  EXPECT_EQ(five.Compare(null, false, false, false), cmprGreater);
  EXPECT_EQ(null.Compare(Null(bftVarchar), true, false, false), cmprBothNull);
  EXPECT_EQ(null.Compare(Null(bftVarchar), false, false, false), cmprEqual);
  // Different numeric types are compared by value.
  EXPECT_EQ(five.Compare(Real(5.0), false, false, false), cmprEqual);

  const TQDBVariant abcdef = Text("abcdef"), abc = Text("ABC");
  // The last flag limits the comparison to the length of the right text, so "abcdef" matches
  // "ABC". Without it, the longer text is greater.
  EXPECT_EQ(abcdef.Compare(abc, false, true, true), cmprEqual);
  EXPECT_EQ(abcdef.Compare(abc, false, true, false), cmprGreater);
  // The left text is shorter than the right one, so matching as far as it goes is not enough.
  EXPECT_EQ(Text("ab").Compare(abc, false, true, true), cmprLower);
  EXPECT_EQ(Wide(u"abcdef").Compare(Wide(u"abc"), false, false, true), cmprEqual);
}

// Integers keep their width and sign, but single, extended and currency values come out as double.
// Dates, times and both together become a platform date, with the time as a fraction: 43200000 is
// half a day, 0.5. A null loses its type on the way.
TEST(TQDBVariant, ReadsAsPlatformVariant) {
  using plat::TVariant;
  const struct {
    TQDBVariant Value;
    TVariant Expected;
  } cases[] = {
      {Text("abc"), TVariant::FromString("abc")},
      {Wide(u"ёж"), TVariant::FromOleStr(u"ёж")},
      {Of(&TQDBVariant::SetAsShortint, -5), TVariant::FromShortInt(-5)},
      {Of(&TQDBVariant::SetAsSmallint, -5), TVariant::FromSmallint(-5)},
      {Integer(-5), TVariant::FromInteger(-5)},
      {Of(&TQDBVariant::SetAsInt64, -5), TVariant::FromInt64(-5)},
      {Of(&TQDBVariant::SetAsByte, 5), TVariant::FromByte(5)},
      {Of(&TQDBVariant::SetAsWord, 5), TVariant::FromWord(5)},
      {Of(&TQDBVariant::SetAsCardinal, 4000000000u), TVariant::FromLongWord(4000000000u)},
      {Of(&TQDBVariant::SetAsSingle, 0.5f), TVariant::FromDouble(0.5)},
      {Real(0.1), TVariant::FromDouble(0.1)},
      {Of(&TQDBVariant::SetAsExtended, 0.25L), TVariant::FromDouble(0.25)},
      {Of(&TQDBVariant::SetAsCurrency, 1.5), TVariant::FromDouble(1.5)},
      {Of(&TQDBVariant::SetAsQDBDate, 693595), TVariant::FromDate(1.0)},
      {Of(&TQDBVariant::SetAsQDBTime, 43200000), TVariant::FromDate(0.5)},
      {DateTime(693595, 43200000), TVariant::FromDate(1.5)},
      {Of(&TQDBVariant::SetAsBoolean, true), TVariant::FromBoolean(true)},
      {Null(bftDate), TVariant::Null()},
  };
  // The number shown on failure is the type of the value.
  for (const auto& c : cases) EXPECT_TRUE(c.Value.AsVariant() == c.Expected) << static_cast<int>(c.Value.DataType());

  const char data[] = "xy";
  // Types without a counterpart are refused by name. A BLOB fails earlier, in the attempt to turn
  // it into text, and so reports a cast error with another code.
  const struct {
    TQDBBaseFieldType Type;
    int Code;
    std::string Message;
  } unsupported[] = {
      {bftClob, 30114, "Unsupported Variant Type MEMO - Native error: 30114"},
      {bftWideClob, 30114, "Unsupported Variant Type WIDEMEMO - Native error: 30114"},
      {bftBytes, 30114, "Unsupported Variant Type BYTES - Native error: 30114"},
      {bftVarBytes, 30114, "Unsupported Variant Type VARBYTES - Native error: 30114"},
      {bftUnknown, 30114, "Unsupported Variant Type Unknown - Native error: 30114"},
      {bftBlob, 30052, "Cannot cast from 'BLOB' to 'STRING' - Native error: 30052"},  // a BLOB has no text
  };
  for (const auto& c : unsupported) {
    TQDBVariant value;
    value.SetData(data, 3, c.Type, false);
    EXPECT_QDB_ERROR(value.AsVariant(), c.Code, c.Message);
  }
}

// A value without a type takes the one that matches the variant's type code. Platform currency
// counts in ten-thousandths, so 15000 reads as 1,5.
TEST(TQDBVariant, WritesPlatformVariantsByTheirTypeCode) {
  using plat::TVariant;
  const struct {
    TVariant Variant;
    TQDBBaseFieldType Type;
    std::string Text;
  } cases[] = {
      {TVariant::FromSmallint(-5), bftSignedInt16, "-5"},
      {TVariant::FromInteger(-5), bftSignedInt32, "-5"},
      {TVariant::FromSingle(0.5f), bftSingle, "0,5"},
      {TVariant::FromDouble(0.25), bftDouble, "0,25"},
      {TVariant::FromCurrency(plat::Currency{15000}), bftCurrency, "1,5"},
      {TVariant::FromDate(1.5), bftDateTime, "31.12.1899 12:00:00"},
      {TVariant::FromOleStr(u"ёж"), bftWideVarchar, plat::WideToAnsi(u"ёж")},
      {TVariant::FromUString(u"ab"), bftWideVarchar, "ab"},
      {TVariant::FromBoolean(true), bftLogical, "True"},
      {TVariant::FromShortInt(-5), bftSignedInt8, "-5"},
      {TVariant::FromByte(5), bftUnsignedInt8, "5"},
      {TVariant::FromWord(5), bftUnsignedInt16, "5"},
      {TVariant::FromLongWord(4000000000u), bftUnsignedInt32, "4000000000"},
      {TVariant::FromInt64(-5), bftSignedInt64, "-5"},
      {TVariant::FromString("abc"), bftVarchar, "abc"},
  };
  for (const auto& c : cases) {
    TQDBVariant value;
    value.SetAsVariant(c.Variant);
    EXPECT_EQ(value.DataType(), c.Type) << c.Variant.VarType();
    EXPECT_EQ(value.AsAnsiString(), c.Text) << c.Variant.VarType();
  }

  // An empty variant and a null one have the same effect: the value turns null and keeps the type
  // it had.
  for (const TVariant& empty : {TVariant(), TVariant::Null()}) {
    TQDBVariant value = Integer(5);
    value.SetAsVariant(empty);
    EXPECT_TRUE(value.IsNull());
    EXPECT_EQ(value.DataType(), bftSignedInt32);
  }
  TQDBVariant value;
  // The message names the variant by its numeric type code, 21 for an unsigned 64-bit integer, not
  // by its content 5.
  EXPECT_QDB_ERROR(value.SetAsVariant(TVariant::FromUInt64(5)), 30113,
                   "Unsupported Variant Type 21 - Native error: 30113");
}

// Wide text becomes plain text if the engine's code page can hold it without loss.
TEST(TQDBVariant, TryToReduceWideStringToAnsiString) {
  TQDBVariant russian = Wide(u"Щи");
  russian.TryToReduceWideStringToAnsiString();
  EXPECT_EQ(russian.DataType(), bftVarchar);
  EXPECT_EQ(russian.AsWideString(), u"Щи");

  // The second character has no place in the code page, so the whole text stays wide, its plain
  // "a" included.
  TQDBVariant chinese = Wide(u"a\u4E2D");
  chinese.TryToReduceWideStringToAnsiString();
  EXPECT_EQ(chinese.DataType(), bftWideVarchar);
  EXPECT_EQ(chinese.AsWideString(), u"a\u4E2D");

  // A null has no characters to lose, so its type changes from bftWideChar to bftVarchar.
  TQDBVariant null = Null(bftWideChar);
  null.TryToReduceWideStringToAnsiString();
  EXPECT_EQ(null.DataType(), bftVarchar);
  EXPECT_TRUE(null.IsNull());

  // Types other than wide text are left as they are.
  TQDBVariant number = Integer(5);
  number.TryToReduceWideStringToAnsiString();
  EXPECT_EQ(number.DataType(), bftSignedInt32);
}

}  // namespace
}  // namespace qdb
