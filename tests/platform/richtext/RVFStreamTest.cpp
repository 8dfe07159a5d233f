// The document stream: golden bytes, reading back, style tables on load, insert and
// append, and refusal of cut, changed, foreign and newer streams.

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/richtext/ByteArrayStream.h"
#include "platform/richtext/RVFBytes.h"
#include "platform/richtext/RVFStyleMapper.h"
#include "tests/platform/richtext/GoldenDocument.h"
#include "tests/platform/richtext/RVFTestHelpers.h"

namespace plat {
namespace {

using test::GoldenDocument;
using test::GoldenStyle;

// Both style tables are written with the document; passing 0 in its place writes the body alone.
constexpr TRVFOptions WithTables = rvfoSaveTextStyles | rvfoSaveParaStyles;

// Reads strictly, refusing unknown picture formats. The check is an EXPECT because a function that
// returns a value cannot use ASSERT, so after a mismatch the caller still gets a content, possibly
// an empty one.
TRVFContent Read(const std::vector<std::uint8_t>& Bytes, TRVFError Expected = TRVFError::None) {
  TRVFContent content;
  EXPECT_EQ(ReadRVF(Bytes, false, content), Expected);
  return content;
}

TEST(RVFStream, GoldenBytesWithAndWithoutTables) {
  test::ExpectGolden("golden-body.rvf", WriteRVF(GoldenDocument(), GoldenStyle(), 0));
  test::ExpectGolden("golden-with-styles.rvf", WriteRVF(GoldenDocument(), GoldenStyle(), WithTables));
}

// The writer copies each field into memory taken up front for the bytes it expects; a
// wrong expectation still gives exactly the bytes written, which counting measures.
TEST(RVFStream, WriterGivesTheSameBytesWhateverSizeItExpects) {
  // One recipe of writes is run against each writer, so any difference in the bytes can come only
  // from how the writer was set up. BeginRecord's result has to be handed to EndRecord, which
  // closes that same record.
  const auto write = [](TRVFByteWriter& Out) {
    const std::size_t record = Out.BeginRecord();
    Out.Signature(RVFSignature);
    Out.U8(7), Out.Bool(true), Out.U16(0xBEEF), Out.I32(-2);
    Out.String(u"строка");
    Out.Blob({});
    // This string alone is far longer than the expectations of 0 and 5 bytes below, so those
    // writers have to grow their memory in mid-stream.
    Out.String(std::u16string(300, u'x'));
    Out.EndRecord(record);
  };
  TRVFByteWriter counter(TRVFByteWriter::Counting);
  write(counter);
  // A counting writer only adds up sizes and stores nothing; its Size() is what the exact writer
  // then takes up front.
  EXPECT_TRUE(counter.Bytes.empty());
  TRVFByteWriter exact(TRVFByteWriter::Writing, counter.Size());
  write(exact);
  ASSERT_EQ(counter.Size(), exact.Bytes.size());
  std::uint32_t length = 0;
  std::memcpy(&length, exact.Bytes.data(), 4);
  // A record opens with a four-byte length that does not count itself. The whole stream here is
  // one record, so the length must be the total less 4.
  EXPECT_EQ(counter.Size() - 4, length);
  // The expectations are nothing at all, an end in the middle of an early field, and one byte too
  // few, where only the very last byte does not fit.
  for (std::size_t expected : {std::size_t(0), std::size_t(5), counter.Size() - 1}) {
    TRVFByteWriter out(TRVFByteWriter::Writing, expected);
    write(out);
    EXPECT_EQ(exact.Bytes, out.Bytes) << "expecting " << expected;
  }
}

TEST(RVFStream, GoldenResetSheet) {
  TRVDocument placeholder;
  // The document is a single space in style 0 and paragraph style 0, so nearly all of this golden
  // file is the tables of a default-made TRVStyle.
  placeholder.Add(TRVItem::MakeText(0, u" ", 0), 0);
  test::ExpectGolden("reset-sheet.rvf", WriteRVF(placeholder, TRVStyle(), WithTables));
}

TEST(RVFStream, GoldenStreamReadsBackToTheGoldenDump) {
  TRVFContent content = Read(test::ReadDataFile("golden-with-styles.rvf"));
  EXPECT_TRUE(content.HasTextStyles && content.HasParaStyles);
  test::ExpectGoldenText("golden-dump.txt", test::DumpDocument(content.Document));
  test::ExpectGoldenText("golden-style-dump.txt", test::DumpStyle(test::StoredStyle(content)));
  // The dumps show a person what differs; this comparison also covers what a dump might not print.
  EXPECT_TRUE(content.Document == GoldenDocument());

  TRVFContent body = Read(test::ReadDataFile("golden-body.rvf"));
  EXPECT_FALSE(body.HasTextStyles || body.HasParaStyles);
  EXPECT_TRUE(body.Document == GoldenDocument());
}

TEST(RVFStream, EmptyStreamIsAnEmptyDocument) {
  // No bytes at all count as a valid empty document, not as a damaged one. That is why the test of
  // cuts below starts at length 1.
  TRVFContent content = Read({});
  EXPECT_TRUE(content.Document.Items.empty());
  EXPECT_FALSE(content.HasTextStyles);
}

TEST(RVFStream, HeaderFieldsRefuseWithTheirReason) {
  const std::vector<std::uint8_t> golden = test::ReadDataFile("golden-with-styles.rvf");
  struct Case {
    const char* What;
    std::size_t Offset;
    std::uint8_t Value;
    TRVFError Error;
  };
  // The offsets give the header's layout: signature in bytes 0 to 3, version in 4 and 5 with the
  // low byte first, flags in 6 and 7. Version 2 is already newer and 0 is damaged, which leaves 1
  // as the version read. Setting the high byte to 1 makes it 0x0101, or 257, and so newer too.
  const Case cases[] = {
      {"signature", 0, 'X', TRVFError::Foreign}, {"signature end", 3, 'G', TRVFError::Foreign},
      {"version 2", 4, 2, TRVFError::Newer},     {"version 0", 4, 0, TRVFError::Damaged},
      {"version high byte", 5, 1, TRVFError::Newer}, {"unknown flag", 6, 7, TRVFError::Damaged},
      {"flags high byte", 7, 1, TRVFError::Damaged},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> changed = golden;
    changed[c.Offset] = c.Value;
    TRVFContent content;
    EXPECT_EQ(ReadRVF(changed, false, content), c.Error) << c.What;
  }
  EXPECT_STREQ(RVFErrorText(TRVFError::Damaged), "Документ повреждён");
  EXPECT_STREQ(RVFErrorText(TRVFError::Foreign), "Документ не в формате этой программы");
  EXPECT_STREQ(RVFErrorText(TRVFError::Newer), "Документ записан более новой версией программы");
  TRVFContent content;
  // The start of an RTF text. Six bytes are too few for the eight-byte header, yet the answer is
  // Foreign and not Damaged: a wrong signature decides before the missing bytes do. A cut golden
  // stream, whose bytes match as far as they go, is Damaged.
  const std::vector<std::uint8_t> text = {'{', '\\', 'r', 't', 'f', '1'};
  EXPECT_EQ(ReadRVF(text, false, content), TRVFError::Foreign);
}

TEST(RVFStream, EveryCutIsRefusedAsDamaged) {
  for (const char* name : {"golden-with-styles.rvf", "golden-body.rvf"}) {
    const std::vector<std::uint8_t> golden = test::ReadDataFile(name);
    for (std::size_t length = 1; length < golden.size(); ++length) {
      TRVFContent content;
      // The content is filled beforehand so that a reader which cleared or half filled it before
      // refusing would be caught by the count below.
      content.Document.Add(TRVItem::MakeText(0, u"kept", 0), 0);
      std::span<const std::uint8_t> cut(golden.data(), length);
      ASSERT_EQ(ReadRVF(cut, false, content), TRVFError::Damaged) << name << " cut at " << length;
      EXPECT_EQ(content.Document.ItemCount(), 1);  // nothing changed on refusal
    }
    std::vector<std::uint8_t> longer = golden;
    // The reader must end exactly at the last byte; one left over is refused just as one missing
    // is.
    longer.push_back(0);
    TRVFContent content;
    EXPECT_EQ(ReadRVF(longer, false, content), TRVFError::Damaged) << name << " with a byte more";
  }
}

// The stream form is canonical: a changed stream is either refused or read as
// something that writes back to exactly the changed bytes.
TEST(RVFStream, ChangedWordsAreRefusedOrReadCanonically) {
  const std::vector<std::uint8_t> golden = test::ReadDataFile("golden-with-styles.rvf");
  // Added to a 32-bit word with wraparound these are plus one, minus one, a flip of the top bit,
  // and plus 65536. A count of 5 thus becomes 6, 4, a huge or negative number, and 65541.
  const std::uint32_t deltas[] = {1, 0xFFFFFFFF, 0x80000000, 0x00010000};
  int refused = 0;
  // The offset moves by one byte, not four, so each field is hit whatever its alignment; memcpy is
  // used because the word may lie at an odd address.
  for (std::size_t offset = 0; offset + 4 <= golden.size(); ++offset)
    for (std::uint32_t delta : deltas) {
      std::vector<std::uint8_t> changed = golden;
      std::uint32_t word;
      std::memcpy(&word, &changed[offset], 4);
      word += delta;
      std::memcpy(&changed[offset], &word, 4);
      TRVFContent content;
      TRVFError error = ReadRVF(changed, false, content);
      if (error != TRVFError::None) {
        ++refused;
        continue;
      }
      // An accepted change must come back byte for byte, so the reader may not quietly correct,
      // clamp or skip a value it does not like.
      ASSERT_TRUE(test::Rewrite(content) == changed) << "offset " << offset << " delta " << delta;
    }
  // Guards the loop itself: if nothing was ever refused, the changes did not reach anything the
  // reader checks.
  EXPECT_GT(refused, 0);
}

TEST(RVFStream, UnknownPictureFormatIsDroppedOnlyWhenAsked) {
  TRVDocument doc;
  TRVItem picture;
  picture.Kind = TRVItemKind::Picture;
  picture.Picture.Graphic = test::LoadTestPicture("picture.gif");
  // Paragraph 0 is a picture followed by text, and paragraph 1 is a picture alone, so dropping the
  // pictures tests both a paragraph that loses its first item and one that loses its only item.
  doc.Add(picture, 0);
  doc.Add(TRVItem::MakeText(0, u"after", 0), -1);
  doc.Add(picture, 1);
  std::vector<std::uint8_t> bytes = WriteRVF(doc, TRVStyle(), 0);
  // Each picture's format byte comes before its own width, height and byte count.
  const std::span<const std::uint8_t> gif = picture.Picture.Graphic->Bytes();
  auto at = bytes.begin();
  // One value far outside the known formats and one right at their count, which a check written
  // with "at most" instead of "less than" would let through.
  for (std::uint8_t unknown : {99, GraphicFormatCount}) {
    at = std::search(at, bytes.end(), gif.begin(), gif.end());
    ASSERT_NE(at, bytes.end());
    // The format byte, then width, height and byte count of four bytes each, stand before the
    // picture's own bytes: 1 + 3 * 4 = 13 back from the match. The check on the next line fails if
    // that layout ever changes.
    std::uint8_t& format = *(at - 13);
    ASSERT_EQ(format, std::uint8_t(TGraphicFormat::gfGIF));
    format = unknown;
    // Steps off the start of this match, so the next search finds the second copy of the same
    // picture and not the first again.
    ++at;
  }

  TRVFContent content;
  EXPECT_EQ(ReadRVF(bytes, false, content), TRVFError::Damaged);
  ASSERT_EQ(ReadRVF(bytes, true, content), TRVFError::None);
  ASSERT_EQ(content.Document.ItemCount(), 2);
  EXPECT_EQ(content.Document.Items[0].Text, u"after");
  // The text was written as a continuation of the dropped picture's paragraph, so it has to take
  // over as the paragraph's start.
  EXPECT_TRUE(content.Document.Items[0].NewParagraph);
  EXPECT_EQ(content.Document.Items[1].Text, u"");  // the emptied paragraph
  EXPECT_EQ(content.Document.Items[1].ParaNo, 1);
}

// Pictures read from a stream keep views of the bytes read, which live as long as a
// picture does: the stream and the document may go first, and the picture still
// decodes and writes back unchanged.
TEST(RVFStream, PicturesReadFromAStreamOutliveTheStreamAndTheDocument) {
  TRVDocument doc;
  doc.Add(TRVItem::MakeText(0, u"before", 0), 0);
  for (const char* name : {"picture.png", "picture.gif"}) {
    TRVItem picture;
    picture.Kind = TRVItemKind::Picture;
    picture.Picture.Graphic = test::LoadTestPicture(name);
    doc.Add(picture, -1);
  }
  const std::vector<std::uint8_t> written = WriteRVF(doc, TRVStyle(), 0);
  std::vector<std::shared_ptr<const TGraphic>> kept;
  {
    // QByteArray copies the bytes here, so the stream shares nothing with written. When the block
    // ends the stream and the document are gone, and the pictures in kept are all that can hold
    // the bytes.
    TByteArrayStream stream(QByteArray(reinterpret_cast<const char*>(written.data()), qsizetype(written.size())));
    TRVFContent content;
    ASSERT_EQ(ReadRVF(stream, false, content), TRVFError::None);
    ASSERT_EQ(content.Document.ItemCount(), 3);
    for (int i = 1; i < 3; ++i) kept.push_back(content.Document.Items[std::size_t(i)].Picture.Graphic);
  }
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // Item 0 of the document is the text, so picture i is item i + 1.
    const TGraphic& original = *doc.Items[i + 1].Picture.Graphic;
    const TGraphic copy = *kept[i];
    // Releases the last picture that came from the document, so from here the plain copy alone
    // must keep the bytes alive, both for comparing and for decoding.
    kept[i].reset();
    EXPECT_EQ(copy, original);
    EXPECT_EQ(copy.Image(), original.Image());
    EXPECT_FALSE(copy.Image().isNull());
  }
  TRVFContent content;
  TByteArrayStream stream(QByteArray(reinterpret_cast<const char*>(written.data()), qsizetype(written.size())));
  ASSERT_EQ(ReadRVF(stream, false, content), TRVFError::None);
  EXPECT_EQ(WriteRVF(content.Document, TRVStyle(), 0), written);
}

TEST(RVFStream, TablesNestAtMostSixteenDeep) {
  // The writer sets no limit of its own here; it is the reader that must accept the deepest
  // allowed nesting and refuse one level more.
  auto nested = [](int depth) { return WriteRVF(test::NestedTables(depth, 1), TRVStyle(), 0); };
  TRVFContent content;
  EXPECT_EQ(ReadRVF(nested(MaxTableDepth), false, content), TRVFError::None);
  EXPECT_EQ(ReadRVF(nested(MaxTableDepth + 1), false, content), TRVFError::Damaged);
}

// Style tables applied to a sheet.
class RVFStyleMapping : public ::testing::Test {
protected:
  // Reads and then maps, stopping at the first error. Document is assigned only after both steps
  // succeed, so on refusal the caller's document stays as it was; the result does not tell which
  // step refused.
  TRVFError Apply(const std::vector<std::uint8_t>& Bytes, TRVStyle& Sheet, TRVFOptions Options, TRVFStyleUse Use,
                  TRVDocument& Document,
                  TRVFReaderStyleMode ParaMode = TRVFReaderStyleMode::rvf_sInsertMerge) {
    TRVFContent content;
    TRVFError error = ReadRVF(Bytes, false, content);
    if (error == TRVFError::None) error = MapRVFStyles(content, Sheet, Options, ParaMode, Use);
    if (error == TRVFError::None) Document = std::move(content.Document);
    return error;
  }

  // A stream with a single text run. The writer does not check the numbers against Sheet, which
  // lets the tests below store numbers that no sheet has.
  static std::vector<std::uint8_t> OneRun(int StyleNo, int ParaNo, const TRVStyle& Sheet, TRVFOptions Options) {
    TRVDocument doc;
    doc.Add(TRVItem::MakeText(StyleNo, u"x", 0), ParaNo);
    return WriteRVF(doc, Sheet, Options);
  }
};

TEST_F(RVFStyleMapping, NumbersOutsideTheSheetReadAsZeroOrRefuse) {
  TRVStyle sheet;
  TRVDocument doc;
  // Written without tables, so the numbers 40 and 9 can only be looked up in the receiving sheet,
  // which has neither.
  auto bytes = OneRun(40, 9, sheet, 0);
  ASSERT_EQ(Apply(bytes, sheet, rvfoConvUnknownStylesToZero, TRVFStyleUse::Replace, doc), TRVFError::None);
  EXPECT_EQ(doc.Items[0].StyleNo, 0);
  EXPECT_EQ(doc.Items[0].ParaNo, 0);
  TRVDocument untouched;
  EXPECT_EQ(Apply(bytes, sheet, 0, TRVFStyleUse::Replace, untouched), TRVFError::Damaged);
  EXPECT_TRUE(untouched.Items.empty());
  // A negative number is out of range as well, and is refused when conversion to zero is not asked
  // for.
  EXPECT_EQ(Apply(OneRun(-1, 0, sheet, 0), sheet, 0, TRVFStyleUse::Replace, untouched), TRVFError::Damaged);
}

TEST_F(RVFStyleMapping, LoadReplacesTheSheet) {
  TRVStyle stored = GoldenStyle();
  TFontInfo big;
  big.Size = 30;
  stored.TextStyles.FindOrAdd(big);
  // Number 6 exists in the stored sheet but not in the one-style sheet it is loaded into. With no
  // conversion to zero it is accepted only if it is checked against the tables the stream brings.
  auto bytes = OneRun(6, 1, stored, WithTables);
  TRVStyle sheet;
  sheet.TextStyles.Clear();
  sheet.TextStyles.Add(TFontInfo{});
  TRVDocument doc;
  ASSERT_EQ(Apply(bytes, sheet, 0, TRVFStyleUse::Replace, doc), TRVFError::None);
  EXPECT_EQ(test::DumpStyle(sheet), test::DumpStyle(stored));
  EXPECT_EQ(doc.Items[0].StyleNo, 6);
}

// A load that refuses a number leaves the sheet as it was, though the stream brought
// tables of its own, and a second load into the same sheet maps as the first.
TEST_F(RVFStyleMapping, ARefusedLoadLeavesTheSheetAsItWas) {
  const TRVStyle stored = GoldenStyle();
  TRVStyle sheet;
  sheet.TextStyles.Clear();
  sheet.TextStyles.Add(TFontInfo{});
  const auto before = test::DumpStyle(sheet);
  TRVDocument doc;
  // Style 40 is missing from the stream's own tables too. The numbers must therefore be checked
  // before the sheet is replaced, or the refusal would leave the new tables behind.
  EXPECT_EQ(Apply(OneRun(40, 1, stored, WithTables), sheet, 0, TRVFStyleUse::Replace, doc), TRVFError::Damaged);
  EXPECT_EQ(test::DumpStyle(sheet), before);
  // On the second pass the sheet already equals the stored one; a load that appended its styles
  // instead of replacing them would show here as a longer dump or a shifted number.
  for (int load = 0; load < 2; ++load) {
    ASSERT_EQ(Apply(OneRun(3, 1, stored, WithTables), sheet, 0, TRVFStyleUse::Replace, doc), TRVFError::None);
    EXPECT_EQ(test::DumpStyle(sheet), test::DumpStyle(stored)) << load;
    EXPECT_EQ(doc.Items[0].StyleNo, 3) << load;
  }
}

TEST_F(RVFStyleMapping, MergeAddsOnlyMissingStylesAndMapsNumbers) {
  TRVStyle stored;
  TFontInfo big;
  big.Size = 30;
  int bigNo = stored.TextStyles.FindOrAdd(big);
  TParaInfo indented;
  indented.LeftIndent = 20;
  int indentedNo = stored.ParaStyles.FindOrAdd(indented);
  auto bytes = OneRun(bigNo, indentedNo, stored, WithTables);

  TRVStyle sheet;
  sheet.TextStyles.Clear();
  // In the stream the big font comes after the reset styles; in this sheet it is number 0. The run
  // must follow the font and not the number, so its StyleNo ends as 0.
  sheet.TextStyles.Add(big);  // present under another number
  sheet.ParaStyles.Clear();
  sheet.ParaStyles.Add(TParaInfo{});
  TRVDocument doc;
  ASSERT_EQ(Apply(bytes, sheet, 0, TRVFStyleUse::Merge, doc), TRVFError::None);
  EXPECT_EQ(sheet.TextStyles.Count(), 7);  // the big one found, the six reset ones added
  EXPECT_EQ(doc.Items[0].StyleNo, 0);
  // The stream brings the two reset paragraph styles and the indented one. The sheet had one
  // style, and the total of 3 means that one of the stored styles was found there and two were
  // added.
  EXPECT_EQ(sheet.ParaStyles.Count(), 3);
  EXPECT_TRUE(sheet.ParaStyles[doc.Items[0].ParaNo].IsEqual(indented));
  EXPECT_FALSE(sheet.ParaStyles[doc.Items[0].ParaNo].Standard);

  // Merging the same stream once more finds each style present, so nothing is added and the sheet
  // does not grow with repeated inserts.
  TRVStyle again = sheet;
  ASSERT_EQ(Apply(bytes, again, 0, TRVFStyleUse::Merge, doc), TRVFError::None);
  EXPECT_EQ(test::DumpStyle(again), test::DumpStyle(sheet));
}

TEST_F(RVFStyleMapping, IgnoredParagraphTablesLeaveTheSheetsParagraphStyles) {
  TRVStyle stored;
  // The reset sheet has paragraph styles 0 and 1, so the new one is number 2, the number the run
  // is written with.
  stored.ParaStyles.Add().LeftIndent = 50;
  auto bytes = OneRun(0, 2, stored, WithTables);
  TRVStyle sheet;
  TRVDocument doc;
  ASSERT_EQ(Apply(bytes, sheet, rvfoConvUnknownStylesToZero, TRVFStyleUse::Replace, doc,
                  TRVFReaderStyleMode::rvf_sIgnore),
            TRVFError::None);
  EXPECT_EQ(sheet.ParaStyles.Count(), 2);
  // With the stream's paragraph table ignored, number 2 is looked up in the sheet's own two
  // styles, is not found, and becomes 0 because conversion was asked for.
  EXPECT_EQ(doc.Items[0].ParaNo, 0);
}

}  // namespace
}  // namespace plat
