// Copying a field's value into another field: every path of the copy, picture headers
// in front of BLOB bytes, and the BLOB streams freed when a write fails.

#include "engine/foundation/values/CopyTFieldValue.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/data/BlobField.h"
#include "platform/data/DatabaseError.h"
#include "tests/support/ErrorMessage.h"
#include "tests/support/dataset/TestDataSet.h"

namespace qdb {
namespace {

using namespace plat;
using test::Native;
using test::TTestDataSet;
using test::TTestValue;

// A one-row source of one column S and a destination of one column D being inserted.
struct TCopy {
  TTestDataSet From;
  TTestDataSet To;

  // The source columns and row are set before Open. The destination is left in insert state, since
  // a field can only be written while its record is being inserted or edited.
  TCopy(TFieldType SourceType, int SourceSize, TTestValue Value, TFieldType DestType, int DestSize) {
    From.Columns = {{"S", SourceType, SourceSize}};
    From.AddRow({std::move(Value)});
    From.Open();
    To.Columns = {{"D", DestType, DestSize}};
    To.Open();
    To.Insert();
  }
  TField& Source() { return *From.FieldByName("S"); }
  TField& Dest() { return *To.FieldByName("D"); }
  // Does not post, so the tests read the copied value from the record still being edited.
  void Run() { CopyTFieldValue(Source(), Dest()); }
};

TTestValue BlobValue(std::vector<std::uint8_t> Value) { return Value; }
// Gives the UTF-16 code units as raw bytes in memory order, with no terminator; u"ab" becomes a,
// 0, b, 0 on a little-endian machine.
TTestValue WideValue(const std::u16string& Text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(Text.data());
  return std::vector<std::uint8_t>(bytes, bytes + Text.size() * 2);
}

TEST(CopyTFieldValueTest, EveryPairTakesItsPath) {
  struct TCase {
    const char* Name;
    TFieldType SourceType;
    int SourceSize;
    TTestValue Value;
    TFieldType DestType;
    int DestSize;
    TVariant Expected;
  };
  // Var-bytes values start with a two-byte length, low byte first: {2, 0, 7, 8} holds 7 and 8.
  // Copied into a longer bytes field, {1, 0, 7} is padded with a zero to {7, 0}. The value
  // 30000000000 does not fit in 32 bits, so a path through a plain integer would show. The byte C6
  // is U+0416 in the Cyrillic code page.
  const std::vector<TCase> cases = {
      {"var-bytes", ftVarBytes, 4, BlobValue({2, 0, 7, 8}), ftVarBytes, 4, TVariant::FromBytes({7, 8})},
      {"var-bytes into bytes", ftVarBytes, 4, BlobValue({1, 0, 7}), ftBytes, 2, TVariant::FromBytes({7, 0})},
      {"large integer", ftLargeint, 0, Native<std::int64_t>(30000000000), ftLargeint, 0,
       TVariant::FromInt64(30000000000)},
      {"null large integer", ftLargeint, 0, std::nullopt, ftInteger, 0, TVariant::Null()},
      {"large integer into text", ftLargeint, 0, Native<std::int64_t>(-5), ftString, 10, TVariant::FromString("-5")},
      {"wide memo into wide text", ftWideMemo, 0, WideValue(u"\u0416x"), ftWideString, 5, TVariant::FromOleStr(u"\u0416x")},
      {"memo into wide memo", ftMemo, 0, test::Text("\xC6"), ftWideMemo, 0, TVariant::FromOleStr(u"\u0416")},
      {"blob into blob", ftBlob, 0, BlobValue({1, 2, 3}), ftGraphic, 0, TVariant::FromBytes({1, 2, 3})},
      {"wide text into memo", ftWideString, 4, WideValue(u"ab"), ftBlob, 0, TVariant::FromBytes({'a', 0, 'b', 0})},
      {"blob into wide text", ftBlob, 0, WideValue(u"\u0416z"), ftWideString, 4, TVariant::FromOleStr(u"\u0416z")},
      {"real into large integer", ftFloat, 0, Native<double>(3e10), ftLargeint, 0, TVariant::FromInt64(30000000000)},
      {"integer into large integer", ftInteger, 0, Native<std::int32_t>(-7), ftLargeint, 0, TVariant::FromInt64(-7)},
      // A null stays null in a large integer as in any other field.
      {"null integer into large integer", ftInteger, 0, std::nullopt, ftLargeint, 0, TVariant::Null()},
      {"null real into large integer", ftFloat, 0, std::nullopt, ftLargeint, 0, TVariant::Null()},
      {"null text into large integer", ftString, 4, std::nullopt, ftLargeint, 0, TVariant::Null()},
      {"integer into text", ftInteger, 0, Native<std::int32_t>(12), ftString, 4, TVariant::FromString("12")},
      {"text into real", ftString, 4, test::Text("1,5"), ftFloat, 0, TVariant::FromDouble(1.5)},
      {"null text", ftString, 4, std::nullopt, ftString, 4, TVariant::Null()},
  };
  for (const TCase& c : cases) {
    // Each case gets its own pair of datasets, so no value or state carries over from the case
    // before.
    TCopy copy(c.SourceType, c.SourceSize, c.Value, c.DestType, c.DestSize);
    copy.Run();
    EXPECT_EQ(copy.Dest().AsVariant(), c.Expected) << c.Name;
  }
}

TEST(CopyTFieldValueTest, EqualVarBytesAreNotWritten) {
  TCopy copy(ftVarBytes, 4, BlobValue({1, 0, 9}), ftVarBytes, 4);
  // The destination already holds the single byte 9 that the source's {1, 0, 9} stands for.
  copy.Dest().SetAsVariant(TVariant::FromBytes({9}));
  copy.To.Post();
  // Post and Edit begin a fresh edit with no changes, so a write during the copy would be the only
  // thing to set Modified.
  copy.To.Edit();
  copy.Run();
  EXPECT_FALSE(copy.To.Modified());
}

TEST(CopyTFieldValueTest, APictureHeaderIsDroppedOnlyWhenItDescribesTheRest) {
  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> Source;
    std::vector<std::uint8_t> Copied;
  };
  // Eight bytes, low byte first: a count of 1, a kind of 0x0100 and a 32-bit size of 3. The header
  // is dropped only if exactly that many bytes follow it.
  const std::vector<std::uint8_t> header = {1, 0, 0x00, 0x01, 3, 0, 0, 0};
  // Takes front by value, so the shared header is not lengthened from one case to the next.
  auto with = [&](std::vector<std::uint8_t> front, std::vector<std::uint8_t> rest) {
    front.insert(front.end(), rest.begin(), rest.end());
    return front;
  };
  // In all but the first case the value must arrive whole, since cutting eight bytes would lose
  // real data. A header alone is kept even though its size of 0 matches the nothing that follows.
  const std::vector<TCase> cases = {
      {"matching header", with(header, {7, 8, 9}), {7, 8, 9}},
      {"size does not match", with(header, {7, 8}), with(header, {7, 8})},
      {"count is not 1", with({2, 0, 0, 1, 3, 0, 0, 0}, {7, 8, 9}), with({2, 0, 0, 1, 3, 0, 0, 0}, {7, 8, 9})},
      {"other kind", with({1, 0, 1, 0, 3, 0, 0, 0}, {7, 8, 9}), with({1, 0, 1, 0, 3, 0, 0, 0}, {7, 8, 9})},
      {"header alone", {1, 0, 0, 1, 0, 0, 0, 0}, {1, 0, 0, 1, 0, 0, 0, 0}},
      {"short", {1, 0, 0, 1, 3, 0, 0}, {1, 0, 0, 1, 3, 0, 0}},
  };
  for (const TCase& c : cases) {
    TCopy copy(ftGraphic, 0, c.Source, ftBlob, 0);
    copy.Run();
    EXPECT_EQ(static_cast<TBlobField&>(copy.Dest()).AsBytes(), c.Copied) << c.Name;
  }
  // The source is an empty value, not a null one, yet the destination ends up null.
  TCopy empty(ftBlob, 0, BlobValue({}), ftBlob, 0);
  empty.Run();
  EXPECT_TRUE(empty.Dest().IsNull());
}

TEST(CopyTFieldValueTest, StreamsAreFreedWhenAWriteFails) {
  // Tries both a BLOB and a text source, as either can fail while writing the destination's
  // stream.
  for (TFieldType sourceType : {ftBlob, ftWideString}) {
    TCopy copy(sourceType, 4, WideValue(u"ab"), ftBlob, 0);
    copy.To.FailOn = {"BlobWrite"};
    EXPECT_EQ(test::MessageOf<EWriteError>([&] { copy.Run(); }), "Stream write error");
    // Checked while both datasets still exist, so a stream left open by the error shows up in the
    // count.
    EXPECT_EQ(copy.From.LiveBlobStreams(), 0);
    EXPECT_EQ(copy.To.LiveBlobStreams(), 0);
  }
}

TEST(CopyTFieldValueTest, ErrorsOfTheFieldsPassThrough) {
  // 70000 fits the source but not a 16-bit field. The copy must neither cut the value down nor
  // replace the destination field's own error, which names D.
  TCopy copy(ftLargeint, 0, Native<std::int64_t>(70000), ftSmallint, 0);
  EXPECT_EQ(test::MessageOf<EDatabaseError>([&] { copy.Run(); }),
            "70000 is not a valid value for field 'D'. The allowed range is -32768 to 32767");
}

}  // namespace
}  // namespace qdb
