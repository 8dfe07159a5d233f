// Fields of every type: their native bytes, what each getter gives, range and
// conversion errors, text cut at the size, and BLOB fields through their streams.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>

#include "platform/data/BlobField.h"
#include "platform/data/BytesField.h"
#include "platform/data/IntegerField.h"
#include "platform/data/SQLTimeStampField.h"
#include "platform/rtl/DateTimeText.h"
#include "tests/platform/data/DataSetFixture.h"

namespace qdb::test {
namespace {

using namespace plat;

// A dataset of one column F with one row being inserted.
struct TOneField {
  TTestDataSet DataSet;
  // Looked up in DataSet by the constructor and not deleted here; use it only while this object
  // lives.
  TField* Field;

  // The order matters: the column must be described before Open, and Insert must come before a
  // test writes, since a field refuses values outside edit or insert mode. ExtraBytes is how far
  // the dataset writes past the field's native size.
  TOneField(TFieldType Type, int Size = 0, int ExtraBytes = 0) {
    DataSet.SetName("T1");
    DataSet.Columns = {{"F", Type, Size}};
    DataSet.ExtraBytes = ExtraBytes;
    DataSet.Open();
    DataSet.Insert();
    Field = DataSet.FieldByName("F");
  }

  // Gives the stored bytes in memory order, two hex digits each, or "null" when GetData reports no
  // value. The buffer is sized by DataSize alone, so use this only with ExtraBytes at 0.
  std::string NativeHex() {
    std::vector<std::uint8_t> bytes(static_cast<size_t>(Field->DataSize()));
    if (!Field->GetData(bytes.data())) return "null";
    std::string hex;
    for (std::uint8_t b : bytes) {
      // Two digits and the terminating zero that snprintf writes.
      char digits[3];
      std::snprintf(digits, sizeof digits, "%02x", b);
      hex += digits;
    }
    return hex;
  }
};

struct TNativeCase {
  TFieldType Type;
  int Size;
  std::function<void(TField&)> Write;
  // Numbers are stored low byte first. Text is cut to Size characters and has room for a
  // terminator: "abcdefg" at size 5 takes six bytes, and a wide string of size 3 takes eight.
  // ftBytes fills the rest with zeros, so {1, 2} at size 3 is 010200, while ftVarBytes puts a
  // two-byte length in front, so four bytes cut to three give 0300010203.
  const char* Hex;
  // Null skips the text check, as for the byte fields, which refuse access as a string.
  const char* AsString;
};

TEST(FieldTest, NativeBytesAndTextOfEveryType) {
  const TDateTime noon = EncodeDate(2024, 3, 5) + 0.5;
  // Dates count days with 1 January of year 1 as day 1: 0x0b4686 is 738950, 5 March 2024. Times
  // count milliseconds since midnight: 0x02932ff4 is 43200500, half a second past noon. A date
  // with time is a double of both, 738950 * 86400000 + 43200000 milliseconds. A timestamp holds
  // six 16-bit parts, year to second, and then a 32-bit fraction, here 250 as fa000000. The text
  // forms leave the milliseconds out.
  const std::vector<TNativeCase> cases = {
      {ftString, 5, [](TField& f) { f.SetAsString("abcdefg"); }, "616263646500", "abcde"},
      {ftFixedChar, 2, [](TField& f) { f.SetAsString("x"); }, "780000", "x"},
      {ftWideString, 3, [](TField& f) { f.SetAsWideString(u"\u0416ab"); }, "1604610062000000", "\xC6" "ab"},
      {ftWideString, 2, [](TField& f) { f.SetAsWideString(u"\u2713z"); }, "13277a000000", "?z"},
      {ftSmallint, 0, [](TField& f) { f.SetAsInteger(-2); }, "feff", "-2"},
      {ftInteger, 0, [](TField& f) { f.SetAsInteger(0x01020304); }, "04030201", "16909060"},
      {ftWord, 0, [](TField& f) { f.SetAsInteger(65535); }, "ffff", "65535"},
      {ftAutoInc, 0, [](TField& f) { f.SetAsString("7"); }, "07000000", "7"},
      {ftLargeint, 0, [](TField& f) { f.SetAsLargeInt(30000000000); }, "00ac23fc06000000", "30000000000"},
      {ftFloat, 0, [](TField& f) { f.SetAsFloat(1.5); }, "000000000000f83f", "1,5"},
      {ftCurrency, 0, [](TField& f) { f.SetAsString("1,5"); }, "000000000000f83f", "1,5"},
      {ftBoolean, 0, [](TField& f) { f.SetAsBoolean(true); }, "ffff", "True"},
      {ftBoolean, 0, [](TField& f) { f.SetAsString("fa"); }, "0000", "False"},
      {ftDate, 0, [&](TField& f) { f.SetAsDateTime(noon); }, "86460b00", "05.03.2024"},
      {ftTime, 0, [](TField& f) { f.SetAsDateTime(EncodeTime(12, 0, 0, 500)); }, "f42f9302", "12:00:00"},
      {ftDateTime, 0, [&](TField& f) { f.SetAsDateTime(noon); }, "0000abe79208cd42", "05.03.2024 12:00:00"},
      {ftTimeStamp, 0, [&](TField& f) { f.SetAsDateTime(noon + EncodeTime(0, 0, 0, 250)); },
       "e80703000500" "0c0000000000" "fa000000", "05.03.2024 12:00:00"},
      {ftGuid, 38, [](TField& f) { f.SetAsString("{8-4-4-4-12}"); },
       "7b382d342d342d342d31327d" "000000000000000000000000000000000000000000000000000000", "{8-4-4-4-12}"},
      {ftBytes, 3, [](TField& f) { f.SetAsVariant(TVariant::FromBytes({1, 2})); }, "010200", nullptr},
      {ftVarBytes, 3, [](TField& f) { f.SetAsVariant(TVariant::FromBytes({1, 2, 3, 4})); }, "0300010203", nullptr},
  };
  for (const TNativeCase& c : cases) {
    // Each case gets its own dataset, so the first IsNull check sees a field that nothing has
    // written.
    TOneField one(c.Type, c.Size);
    SCOPED_TRACE(std::string(FieldTypeName(c.Type)) + " " + c.Hex);
    EXPECT_TRUE(one.Field->IsNull());
    c.Write(*one.Field);
    EXPECT_FALSE(one.Field->IsNull());
    EXPECT_EQ(one.NativeHex(), c.Hex);
    if (c.AsString) {
      EXPECT_EQ(one.Field->AsString(), c.AsString);
    }
    one.Field->Clear();
    EXPECT_TRUE(one.Field->IsNull());
    EXPECT_TRUE(one.Field->AsVariant().IsNull());
  }
}

TEST(FieldTest, GettersConvertAsThePlatformDoes) {
  TOneField text(ftString, 10);
  text.Field->SetAsString("42");
  EXPECT_EQ(text.Field->AsInteger(), 42);
  EXPECT_EQ(text.Field->AsLargeInt(), 42);
  EXPECT_EQ(text.Field->AsFloat(), 42.0);
  EXPECT_TRUE(text.Field->AsVariant() == TVariant::FromString("42"));
  // A string field stores a boolean as the single letter T, unlike the "True" that a boolean field
  // gives as its text.
  text.Field->SetAsBoolean(true);
  EXPECT_EQ(text.Field->AsString(), "T");
  EXPECT_TRUE(text.Field->AsBoolean());
  text.Field->SetAsFloat(2.25);
  EXPECT_EQ(text.Field->AsString(), "2,25");

  TOneField longText(ftString, 100);  // past the 64 bytes a value buffer keeps on the stack
  longText.Field->SetAsString(std::string(150, 'x'));
  EXPECT_EQ(longText.Field->AsString(), std::string(100, 'x'));
  EXPECT_EQ(longText.Field->AsVariant(), TVariant::FromString(std::string(100, 'x')));

  TOneField number(ftInteger);
  number.Field->SetAsFloat(2.5);  // halves to even
  EXPECT_EQ(number.Field->AsInteger(), 2);
  EXPECT_EQ(number.Field->AsFloat(), 2.0);
  EXPECT_EQ(number.Field->AsWideString(), u"2");
  EXPECT_TRUE(number.Field->AsVariant() == TVariant::FromInteger(2));
  number.Field->SetAsVariant(TVariant::FromString("12"));
  EXPECT_EQ(number.Field->AsLargeInt(), 12);
  // Empty text makes a numeric field null instead of raising a conversion error; a null then reads
  // as 0 or as empty text.
  number.Field->SetAsString("");
  EXPECT_TRUE(number.Field->IsNull());
  EXPECT_EQ(number.Field->AsInteger(), 0);
  EXPECT_EQ(number.Field->AsString(), "");

  TOneField flag(ftBoolean);
  // A nonzero integer in a variant counts as true, although SetAsInteger on a boolean field is
  // refused.
  flag.Field->SetAsVariant(TVariant::FromInteger(5));
  EXPECT_TRUE(flag.Field->AsBoolean());
  EXPECT_TRUE(flag.Field->AsVariant() == TVariant::FromBoolean(true));

  TOneField date(ftDateTime);
  // A date in 1850 lies before day zero of TDateTime, so its day number is negative.
  // ComposeDateTime joins the time to it; the plain addition used for the 2024 dates does not suit
  // negative days, where the fraction counts by its magnitude.
  const TDateTime stamp = ComposeDateTime(EncodeDate(1850, 1, 2), EncodeTime(6, 30, 0, 123));
  date.Field->SetAsDateTime(stamp);
  EXPECT_DOUBLE_EQ(date.Field->AsDateTime(), stamp);
  // Compared with the value read back, not with stamp: the trip through a millisecond count may
  // change the last bits, which is also why the line above allows a rounding difference.
  EXPECT_TRUE(date.Field->AsVariant() == TVariant::FromDate(date.Field->AsDateTime()));

  TOneField time(ftTime);
  time.Field->SetAsString("06:30:15");
  EXPECT_DOUBLE_EQ(time.Field->AsDateTime(), EncodeTime(6, 30, 15, 0));

  TOneField stampField(ftTimeStamp);
  stampField.Field->SetAsDateTime(stamp);
  // The cast relies on ftTimeStamp making a TSQLTimeStampField.
  const TSQLTimeStamp sql = static_cast<TSQLTimeStampField*>(stampField.Field)->AsSQLTimeStamp();
  EXPECT_EQ(sql, (TSQLTimeStamp{1850, 1, 2, 6, 30, 0, 123}));
  EXPECT_DOUBLE_EQ(stampField.Field->AsDateTime(), stamp);

  TOneField bytes(ftVarBytes, 4);
  bytes.Field->SetAsVariant(TVariant::FromString("ab"));
  // The value has the two bytes that were written, not the four the field could hold.
  EXPECT_TRUE(bytes.Field->AsVariant() == TVariant::FromBytes({'a', 'b'}));
}

TEST(FieldTest, ValuesOutsideTheRangeAndUnreadableTextAreRefused) {
  struct TCase {
    TFieldType Type;
    std::function<void(TField&)> Write;
    const char* Message;
  };
  // Wide values must be checked before they are narrowed: the messages show 3000000000 whole,
  // where a cut to 32 bits would have given -1294967296.
  const std::vector<TCase> cases = {
      {ftSmallint, [](TField& f) { f.SetAsInteger(40000); },
       "40000 is not a valid value for field 'F'. The allowed range is -32768 to 32767"},
      {ftWord, [](TField& f) { f.SetAsInteger(-1); }, "-1 is not a valid value for field 'F'. The allowed range is 0 to 65535"},
      {ftInteger, [](TField& f) { f.SetAsLargeInt(3000000000); },
       "3000000000 is not a valid value for field 'F'. The allowed range is -2147483648 to 2147483647"},
      {ftInteger, [](TField& f) { f.SetAsFloat(3e9); },
       "3000000000 is not a valid value for field 'F'. The allowed range is -2147483648 to 2147483647"},
      {ftInteger,
       [](TField& f) {
         // Setting just the maximum also changes the lower bound that is reported, from
         // -2147483648 to 0.
         static_cast<TIntegerField&>(f).SetMaxValue(255);
         f.SetAsInteger(300);
       },
       "300 is not a valid value for field 'F'. The allowed range is 0 to 255"},
      {ftInteger, [](TField& f) { f.SetAsString("x1"); }, "'x1' is not a valid integer value for field 'F'"},
      {ftFloat, [](TField& f) { f.SetAsString("1.2.3"); }, "'1.2.3' is not a valid floating point value for field 'F'"},
      {ftBoolean, [](TField& f) { f.SetAsString("maybe"); }, "'maybe' is not a valid boolean value for field 'F'"},
      {ftBoolean, [](TField& f) { f.SetAsInteger(1); }, "Cannot access field 'F' as type Integer"},
      {ftBytes, [](TField& f) { f.SetAsString("a"); }, "Cannot access field 'F' as type String"},
      {ftDate, [](TField& f) { f.SetAsBoolean(true); }, "Cannot access field 'F' as type Boolean"},
  };
  for (const TCase& c : cases) {
    // The size of 4 is there for ftBytes; one value serves the whole table.
    TOneField one(c.Type, 4);
    EXPECT_EQ(DatabaseErrorOf([&] { c.Write(*one.Field); }), c.Message);
    // A refused write must leave nothing behind, not even a part of the value.
    EXPECT_TRUE(one.Field->IsNull()) << c.Message;
  }
}

TEST(FieldTest, ReadingBeyondThirtyTwoBitsRaisesInsteadOfWrapping) {
  TOneField large(ftLargeint);
  large.Field->SetAsLargeInt(30000000000);
  // The low 32 bits of 30000000000 would read as -64771072, a plausible but wrong number, hence
  // the exception.
  EXPECT_THROW(large.Field->AsInteger(), EIntOverflow);
  TOneField real(ftFloat);
  real.Field->SetAsFloat(3e10);
  EXPECT_EQ(real.Field->AsLargeInt(), 30000000000);
  EXPECT_THROW(real.Field->AsInteger(), EIntOverflow);
  // The lowest 64-bit value is ordinary data and must come back unchanged.
  large.Field->SetAsLargeInt(std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(large.Field->AsLargeInt(), std::numeric_limits<std::int64_t>::min());
}

TEST(FieldTest, DatesBeyondTheNativeFormsAreRefused) {
  // A day number past 32 bits would be stored cut to its low bits.
  TOneField date(ftDate);
  // The stored day number is the TDateTime plus 693594, so 3e9 passes the 32-bit limit of
  // 2147483647, while 2e9 becomes 2000693594 and still fits.
  EXPECT_THROW(date.Field->SetAsDateTime(3e9), EInvalidOp);
  EXPECT_TRUE(date.Field->IsNull());
  date.Field->SetAsDateTime(2e9);
  EXPECT_DOUBLE_EQ(date.Field->AsDateTime(), 2e9);
  // A damaged millisecond count is no date.
  TOneField dateTime(ftDateTime);
  // SetData puts the raw double in place without the setter's checks, so the getter has to refuse
  // it. NaN compares false with any bound, so a check that only looks for values too low or too
  // high would let it through.
  for (double msecs : {std::numeric_limits<double>::quiet_NaN(), 1e300, -std::numeric_limits<double>::infinity()}) {
    dateTime.Field->SetData(&msecs);
    EXPECT_THROW(dateTime.Field->AsDateTime(), EInvalidOp) << msecs;
  }
}

TEST(FieldTest, ADatasetThatWritesPastTheNativeSizeGetsBuffersLargeEnough) {
  // As an engine BYTES(n) column copies n + 1 bytes into the field's n: under the
  // address sanitizer any buffer sized by the field alone would overflow here.
  for (TFieldType type : {ftBytes, ftVarBytes, ftString, ftSmallint, ftDate, ftDateTime, ftTimeStamp}) {
    TOneField one(type, 4, 1);
    // Byte fields need bytes; the other types in the list can all convert the integer 3.
    one.Field->SetAsVariant(type == ftBytes || type == ftVarBytes ? TVariant::FromBytes({9, 8, 7, 6})
                                                                   : TVariant::FromInteger(3));
    one.DataSet.Post();
    EXPECT_FALSE(one.Field->AsVariant().IsNull()) << FieldTypeName(type);
  }
  TOneField bytes(ftBytes, 4, 1);
  bytes.Field->SetAsVariant(TVariant::FromBytes({9, 8, 7, 6}));
  // The dataset's extra byte must not show up in the value.
  EXPECT_TRUE(bytes.Field->AsVariant() == TVariant::FromBytes({9, 8, 7, 6}));
}

TEST(FieldTest, BlobFieldsGoThroughTheDatasetStreams) {
  TTestDataSet ds;
  ds.SetName("T1");
  ds.Columns = {{"B", ftBlob}, {"M", ftMemo}, {"W", ftWideMemo}};
  ds.Open();
  ds.Insert();
  auto* blob = static_cast<TBlobField*>(ds.FieldByName("B"));
  TField* memo = ds.FieldByName("M");
  TField* wide = ds.FieldByName("W");
  EXPECT_TRUE(blob->IsBlob());
  // BLOB contents are not part of the field's native data, so the size is 0 although the field can
  // hold bytes.
  EXPECT_EQ(blob->DataSize(), 0);
  EXPECT_TRUE(blob->IsNull());
  blob->SetAsVariant(TVariant::FromBytes({0, 1, 2}));
  EXPECT_TRUE(blob->Modified());
  // 0xC6 is the single-byte form of U+0416, the letter the wide reads below expect.
  memo->SetAsString("\xC6");
  wide->Assign(memo);  // the text, not the ANSI bytes
  EXPECT_EQ(memo->AsWideString(), u"\u0416");
  EXPECT_EQ(wide->AsWideString(), u"\u0416");
  ds.Post();
  // Modified marks a change that has not been posted, so Post resets it.
  EXPECT_FALSE(blob->Modified());
  // Row 0, column 2 is W: one UTF-16 unit, low byte first and with no terminator.
  EXPECT_EQ(ds.Value(0, 2), (std::vector<std::uint8_t>{0x16, 0x04}));
  EXPECT_TRUE(blob->AsVariant() == TVariant::FromBytes({0, 1, 2}));
  EXPECT_TRUE(memo->AsVariant() == TVariant::FromString("\xC6"));
  EXPECT_TRUE(wide->AsVariant() == TVariant::FromOleStr(u"\u0416"));
  // Post has ended the insert, so a write needs the Edit that follows.
  EXPECT_EQ(DatabaseErrorOf([&] { memo->SetAsString("x"); }), "T1: Dataset not in edit or insert mode");
  ds.Edit();
  memo->Clear();
  ds.Post();
  EXPECT_TRUE(memo->IsNull());
  // Counted after writes, reads and a Clear: a stream left open by one of them would show here.
  EXPECT_EQ(ds.LiveBlobStreams(), 0);
}

}  // namespace
}  // namespace qdb::test
