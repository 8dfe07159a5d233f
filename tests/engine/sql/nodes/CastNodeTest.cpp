// The cast node: the text width of every source type, the size expression and its
// range, the 4096-character cut, conversions and nulls.

#include "engine/sql/nodes/QDBExprNodeCast.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/types/SQLFieldType.h"
#include "tests/engine/sql/nodes/FunctionNodes.h"
#include "tests/engine/sql/nodes/TestNodes.h"
#include "tests/support/QDBAsserts.h"

namespace qdb {
namespace {

using namespace qdb::test;

// Without a Size the node has no size expression and works out its width from the source type.
NodePtr Cast(NodePtr Node, TQDBAdvancedFieldType Type, NodePtr Size = nullptr) {
  return std::make_unique<TQDBExprNodeCast>(std::move(Node), Type, std::move(Size));
}

TEST(CastNode, TextWidthOfEverySourceType) {
  // The source's own size is 77 where it counts.
  const std::vector<std::pair<TQDBAdvancedFieldType, std::int32_t>> widths = {
      {aftChar, 77},          {aftString, 77},          {aftWideChar, 77},       {aftWideString, 77},
      {aftShortint, 4},       {aftSmallint, 6},         {aftInteger, 11},        {aftLargeint, 20},
      {aftByte, 3},           {aftWord, 5},             {aftCardinal, 10},       {aftAutoInc, 11},
      {aftAutoIncShortint, 4}, {aftAutoIncSmallint, 6}, {aftAutoIncInteger, 11}, {aftAutoIncLargeint, 20},
      {aftAutoIncByte, 3},    {aftAutoIncWord, 5},      {aftAutoIncCardinal, 10}, {aftSingle, 26},
      {aftDouble, 26},        {aftExtended, 26},        {aftBoolean, 5},         {aftCurrency, 21},
      {aftDate, 26},          {aftTime, 26},            {aftDateTime, 26},       {aftTimeStamp, 26},
      {aftBytes, 77},         {aftVarBytes, 77},        {aftBlob, 77},           {aftGraphic, 77},
      {aftMemo, 4096},        {aftFormattedMemo, 4096}, {aftWideMemo, 4096},     {aftGuid, 38},
  };
  // The table needs a row for each field type but aftUnknown, which is checked on its own below. A
  // type added to the enumeration makes this fail until it gets a width.
  ASSERT_EQ(widths.size(), static_cast<std::size_t>(AdvancedFieldTypeCount - 1));
  for (const auto& [type, width] : widths) {
    SCOPED_TRACE(std::string(GetAdvancedFieldTypeName(type)));
    // The width depends on the source alone, so the five text targets agree. Integer sources take
    // their longest decimal form with its sign, such as 4 for -128 and 20 for the lowest 64-bit
    // value, and memos give 4096 whatever size they declare.
    for (TQDBAdvancedFieldType target : {aftChar, aftString, aftWideChar, aftWideString, aftGuid})
      EXPECT_EQ(Cast(std::make_unique<DeclaredNode>(type, 77), target)->GetDataSize(), width);
    // A target that is not text reports 0, whatever the source.
    EXPECT_EQ(Cast(std::make_unique<DeclaredNode>(type, 77), aftInteger)->GetDataSize(), 0);
  }
  EXPECT_QDB_ERROR(Cast(std::make_unique<DeclaredNode>(aftUnknown, 0), aftString)->GetDataSize(), 30466,
                   "Unsupported data type 'Unknown' - Native error: 30466");
}

TEST(CastNode, TheSizeExpressionGivesTheSizeAndTheCut) {
  // A size expression overrides the source's width, and it is reported even for a DOUBLE target,
  // which would otherwise give 0.
  EXPECT_EQ(Cast(TextConst("abcdef"), aftString, IntConst(7))->GetDataSize(), 7);
  EXPECT_EQ(Cast(IntConst(5), aftDouble, IntConst(7))->GetDataSize(), 7);
  // The size is an upper limit counted in characters: shorter text is not padded, and two wide
  // characters remain of three. A fraction is dropped, so 2.9 cuts at 2. The range is checked
  // before narrowing to 32 bits, where 4294967298 would turn into a valid 2. The substr(11)
  // removes the WIDESTRING prefix that Shown puts before the text.
  RunCases({
      {"STRING(3)", [] { return Cast(TextConst("abcdef"), aftString, IntConst(3)); }, "STRING", "STRING abc"},
      {"CHAR(3)", [] { return Cast(TextConst("abcdef"), aftChar, IntConst(3)); }, "CHAR", "CHAR abc"},
      {"WIDESTRING(2)", [] { return Cast(WideConst(u"щей"), aftWideString, IntConst(2)); }, "WIDESTRING",
       "WIDESTRING " + Shown(*WideConst(u"ще")->GetDataValue()).substr(11)},
      {"STRING(10) of a shorter text", [] { return Cast(TextConst("abc"), aftString, IntConst(10)); }, "STRING",
       "STRING abc"},
      {"STRING(2.9)", [] { return Cast(TextConst("abc"), aftString, DoubleConst(2.9)); }, "STRING", "STRING ab"},
      {"STRING(0)", [] { return Cast(TextConst("abc"), aftString, IntConst(0)); }, "STRING",
       Error(30143, "CAST size 0 lies outside 1 to 2147483647")},
      {"STRING(-1)", [] { return Cast(TextConst("abc"), aftString, IntConst(-1)); }, "STRING",
       Error(30143, "CAST size -1 lies outside 1 to 2147483647")},
      {"STRING(2^32 + 2)", [] { return Cast(TextConst("abc"), aftString, Int64Const(4294967298LL)); }, "STRING",
       Error(30143, "CAST size 4294967298 lies outside 1 to 2147483647")},
      {"STRING(null)", [] { return Cast(TextConst("abc"), aftString, NullConst(bftSignedInt32)); }, "STRING",
       IsNull},
  });
  // The range is also enforced when only the size is asked for, before any value has been
  // evaluated.
  EXPECT_QDB_ERROR(Cast(TextConst("abc"), aftString, IntConst(0))->GetDataSize(), 30143,
                   "CAST size 0 lies outside 1 to 2147483647 - Native error: 30143");
}

TEST(CastNode, ConvertsToTheTargetAndCutsLongTextAt4096) {
  const std::string long5000(5000, 'x');
  // With no size expression, text beyond 4096 characters is cut without an error.
  NodePtr cut = Cast(TextConst(long5000), aftString);
  EXPECT_EQ(cut->GetDataValue()->AsAnsiString(), std::string(4096, 'x'));
  // The limit counts UTF-16 units, not bytes, so the wide result keeps 4096 of them, which is 8192
  // bytes.
  NodePtr wideCut = Cast(WideConst(std::u16string(5000, u'щ')), aftWideString);
  EXPECT_EQ(wideCut->GetDataValue()->AsWideString(), std::u16string(4096, u'щ'));
  // Text that is no number raises an error instead of giving null. The BYTE row shows that 2.5
  // does not round up, but it would pass for truncation and for rounding half to even alike.
  RunCases({
      {"123 AS STRING", [] { return Cast(IntConst(123), aftString); }, "STRING", "STRING 123"},
      {"'42' AS INTEGER", [] { return Cast(TextConst("42"), aftInteger); }, "INTEGER", "INTEGER 42"},
      {"'x' AS INTEGER", [] { return Cast(TextConst("x"), aftInteger); }, "INTEGER",
       Error(30051, "Cannot cast from 'STRING' to 'INTEGER'")},
      {"2.5 AS BYTE", [] { return Cast(DoubleConst(2.5), aftByte); }, "BYTE", "BYTE 2"},
      {"'abc' AS WIDESTRING", [] { return Cast(TextConst("abc"), aftWideString); }, "WIDESTRING",
       "WIDESTRING abc"},
  });
  // A null passes through the cast but takes on the target's type, so even an untyped null comes
  // out as INTEGER.
  NodePtr none = Cast(NullConst(), aftInteger);
  EXPECT_TRUE(none->GetDataValue()->IsNull());
  EXPECT_EQ(none->GetDataValue()->DataType(), bftSignedInt32);
  // The same holds with a size expression: the null is typed as text and the cut of 3 has nothing
  // to act on.
  NodePtr noText = Cast(NullConst(bftSignedInt32), aftString, IntConst(3));
  EXPECT_TRUE(noText->GetDataValue()->IsNull());
  EXPECT_EQ(noText->GetDataValue()->DataType(), bftVarchar);
}

}  // namespace
}  // namespace qdb
