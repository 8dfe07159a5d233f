// The RTF reader: hand-written inputs in data/rtf/, one per group of control words, and
// fixtures written by other programs, each read into a fresh sheet and compared with
// its printed dump (data/rtf/<name>.dump; QDB_UPDATE_GOLDEN=1 rewrites them); bad
// inputs refused with the sheet untouched.

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include <QImage>
#include <QSize>

#include <gtest/gtest.h>

#include "platform/richtext/RTFTableBuilder.h"
#include "tests/platform/richtext/RTFTestHelpers.h"
#include "tests/platform/richtext/RVFTestHelpers.h"

namespace plat {
namespace {

std::vector<std::string> RTFCaseNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(QDB_TESTS_DIR "/platform/richtext/data/rtf")))
    if (entry.path().extension() == ".rtf") names.push_back(entry.path().stem());
  // The file system gives no defined order; sorting makes the order of the tests repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// The parameterized cases run as Cases/RTFRead, so the plain tests below that are named RTFRead
// form a suite of their own.
class RTFRead : public ::testing::TestWithParam<std::string> {};

TEST_P(RTFRead, GivesItsDump) {
  const auto bytes = test::ReadDataFile("rtf/" + GetParam() + ".rtf");
  test::ExpectGoldenText("rtf/" + GetParam() + ".dump", test::ReadAndDump(std::string(bytes.begin(), bytes.end())));
}

INSTANTIATE_TEST_SUITE_P(Cases, RTFRead, ::testing::ValuesIn(RTFCaseNames()),
                         [](const auto& Info) {
                           std::string name = Info.param;
                           // Test names may not hold hyphens, so libreoffice-writer runs as
                           // libreoffice_writer; the parameter keeps the hyphen, as it names the
                           // files.
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(RTFRead, TheSameFileTwiceAddsNoStyleTheSecondTime) {
  TRVStyle sheet;
  TRVDocument document;
  ASSERT_TRUE(LoadRTF(test::TestDataPath("rtf/character-formatting.rtf"), document, sheet));
  const std::string styles = test::DumpStyle(sheet);
  const std::string first = test::DumpDocument(document);
  // Loading goes into the same document and sheet again. The equal dumps show that the old items
  // are replaced, not appended to, and that the styles added the first time are found again.
  ASSERT_TRUE(LoadRTF(test::TestDataPath("rtf/character-formatting.rtf"), document, sheet));
  EXPECT_EQ(styles, test::DumpStyle(sheet));
  EXPECT_EQ(first, test::DumpDocument(document));
}

// What the fixture written by another program from the same source document
// (data/rtf/make_fixtures.sh) shows of each feature.
struct TFixture {
  const char* Name;
  QSize PngShown, JpegShown;  // each program has its own idea of an HTML pixel
};

// A point is 20 twips and a pixel 15, so a 12 by 8 picture taken as points is shown 16 by 11: 8 *
// 20 / 15 = 10.67, rounded up.
const TFixture Fixtures[] = {
    {"libreoffice-writer", {60, 40}, {12, 8}},
    {"abiword", {79, 53}, {16, 11}},  // AbiWord keeps the HTML sizes as points
};

// Matches the whole text of an item, and just at the top level: text in table cells is not found.
// The reference points into Document.Items, so it holds until the document is changed or loaded
// again.
const TRVItem& ItemWithText(const TRVDocument& Document, const std::u16string& Text) {
  const auto found = std::find_if(Document.Items.begin(), Document.Items.end(),
                                  [&](const TRVItem& Item) { return Item.Kind == TRVItemKind::Text && Item.Text == Text; });
  // GoogleTest's ASSERT macros need a function that returns void; an exception ends the test as a
  // failure too.
  if (found == Document.Items.end()) throw std::runtime_error("no item with the text");
  return *found;
}

// The list marker that starts the paragraph holding Text.
TRVListType ListTypeBefore(const TRVDocument& Document, const TRVStyle& Sheet, const std::u16string& Text) {
  // Steps back one item in the array, so Text must not be the document's first item, and has to be
  // the first run of its paragraph for the marker to be right before it.
  const TRVItem& marker = *(&ItemWithText(Document, Text) - 1);
  if (marker.Kind != TRVItemKind::ListMarker) throw std::runtime_error("no list marker");
  return Sheet.ListStyles[marker.Marker.ListNo].Levels[marker.Marker.Level].ListType;
}

std::vector<const TRVItem*> Pictures(const TRVDocument& Document) {
  std::vector<const TRVItem*> pictures;
  for (const TRVItem& item : Document.Items)
    if (item.Kind == TRVItemKind::Picture) pictures.push_back(&item);
  return pictures;
}

void ExpectSamePixels(const TRVItem& Picture, const char* DataFile) {
  // QImage's comparison also looks at the pixel format, so both sides are brought to ARGB32 and
  // only the size and the pixels decide.
  const QImage expected = QImage(QString::fromStdString(test::TestDataPath(DataFile))).convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(expected, Picture.Picture.Graphic->Image().convertToFormat(QImage::Format_ARGB32)) << DataFile;
}

TEST(RTFRead, FixturesOfOtherProgramsKeepEveryFeature) {
  for (const TFixture& fixture : Fixtures) {
    SCOPED_TRACE(fixture.Name);
    const std::string file = test::TestDataPath(std::string("rtf/") + fixture.Name + ".rtf");
    TRVStyle sheet;
    TRVDocument document;
    ASSERT_TRUE(LoadRTF(file, document, sheet));

    const TFontInfo& red = sheet.TextStyles[ItemWithText(document, u"Red serif 14").StyleNo];
    EXPECT_EQ(u"DejaVu Serif", red.FontName);
    EXPECT_EQ(14, red.Size);
    EXPECT_EQ(clRed, red.Color);
    // Equality, not a test for one bit: a run that is also italic or underlined fails.
    EXPECT_EQ(fsBold, sheet.TextStyles[ItemWithText(document, u"bold").StyleNo].Style);
    EXPECT_EQ(fsItalic, sheet.TextStyles[ItemWithText(document, u"italic").StyleNo].Style);
    EXPECT_EQ(fsUnderline, sheet.TextStyles[ItemWithText(document, u"underlined").StyleNo].Style);

    EXPECT_EQ(TRVAlignment::rvaCenter, sheet.ParaStyles[ItemWithText(document, u"Centred").ParaNo].Alignment);
    EXPECT_EQ(TRVAlignment::rvaRight, sheet.ParaStyles[ItemWithText(document, u"Right").ParaNo].Alignment);
    const TParaInfo& indented = sheet.ParaStyles[ItemWithText(document, u"Indented paragraph").ParaNo];
    // At 15 twips to a pixel these are 360, 1440 and 720 twips.
    EXPECT_EQ(24, indented.FirstIndent);
    EXPECT_EQ(96, indented.LeftIndent);
    EXPECT_EQ(48, indented.RightIndent);

    const auto table = std::find_if(document.Items.begin(), document.Items.end(),
                                    [](const TRVItem& Item) { return Item.Kind == TRVItemKind::Table; });
    ASSERT_NE(document.Items.end(), table);
    // A merged cell keeps its place in the grid: the first cell carries the span of 2, the one it
    // covers is marked MergedAway, and the column count stays 3.
    EXPECT_EQ(2, (*table->Table).Cell(0, 0).ColSpan);
    EXPECT_TRUE((*table->Table).Cell(0, 1).MergedAway);
    EXPECT_EQ(3, (*table->Table).ColCount());

    EXPECT_EQ(TRVListType::rvlstBullet, ListTypeBefore(document, sheet, u"bullet two"));
    EXPECT_EQ(TRVListType::rvlstDecimal, ListTypeBefore(document, sheet, u"number two"));

    const TRVItem& link = ItemWithText(document, u"link text");
    // The link's target is kept in the item's Tag, while Jump is a property of its text style, so
    // both have to be checked.
    EXPECT_EQ(u"https://example.org/recipe", link.Tag);
    EXPECT_TRUE(sheet.TextStyles[link.StyleNo].Jump);

    const auto pictures = Pictures(document);
    ASSERT_EQ(2u, pictures.size());
    EXPECT_EQ(TGraphicFormat::gfPNG, pictures[0]->Picture.Graphic->Format());
    EXPECT_EQ(TGraphicFormat::gfJPEG, pictures[1]->Picture.Graphic->Format());
    ExpectSamePixels(*pictures[0], "picture.png");
    ExpectSamePixels(*pictures[1], "picture.jpg");
    EXPECT_EQ(fixture.PngShown, QSize(pictures[0]->Picture.ShownWidth(), pictures[0]->Picture.ShownHeight()));
    EXPECT_EQ(fixture.JpegShown, QSize(pictures[1]->Picture.ShownWidth(), pictures[1]->Picture.ShownHeight()));

    const std::string styles = test::DumpStyle(sheet);
    // A second load into the same sheet has to find every style of the first; any difference in
    // the dump means a duplicate was added.
    ASSERT_TRUE(LoadRTF(file, document, sheet));
    EXPECT_EQ(styles, test::DumpStyle(sheet));
  }
}

// AbiWord names the paragraph's style after its alignment and indents; a style that sets
// them still gives its own.
TEST(RTFRead, AStyleNamedAfterTheParagraphFormattingKeepsWhatItLeavesPlain) {
  // Normal sets nothing, so the first paragraph keeps its centring and its indent of 150 / 15 = 10
  // pixels. Right sets \qr and \li300, so it overrides the \qc before it and gives a left indent
  // of 20. The fresh sheet's own styles take the numbers below 2 and 6, and the two runs share one
  // added text style.
  EXPECT_EQ("NEW  para=2 style=6 tag=\"\" text=\"centred\"\n"
            "NEW  para=3 style=6 tag=\"\" text=\"right\"\n"
            "--\n"
            "text \"\" font=\"Arial\" size=12 color=000000 back=1FFFFFFF style=0 charset=1 unicode=1 script=0 jump=0 "
            "cursor=101 standard=0\n"
            "para \"\" align=2 first=10 left=0 right=0 before=0 after=0 spacing=100 standard=0\n"
            "para \"\" align=1 first=0 left=20 right=0 before=0 after=0 spacing=100 standard=0\n",
            test::ReadAndDump("{\\rtf1{\\stylesheet{\\s1 Normal;}{\\s2\\qr\\li300 Right;}}"
                                  "\\pard\\qc\\fi150\\s1 centred\\par\\pard\\qc\\s2 right\\par}"));
}

// A small goal with a large scale (as AbiWord writes) is scaled before it is rounded to pixels.
TEST(RTFRead, PictureScaleAppliesBeforeRoundingToPixels) {
  const char* digits = "0123456789abcdef";
  std::string hex;
  // Two digits for each byte, high half first: 0x89 becomes "89".
  for (std::uint8_t byte : test::ReadDataFile("picture.png")) hex += {digits[byte >> 4], digits[byte & 15]};
  // Width: 119 twips * 9.99 = 1188.8, and / 15 = 79.25, so 79 pixels. Height: 80 * 10 / 15 = 53.3,
  // so 53. Rounding the goals first would give 8 and 5 pixels, scaled to 80 and 50.
  const std::string rtf =
      "{\\rtf1{\\pict\\pngblip\\picw6\\pich4\\picwgoal119\\picscalex999\\pichgoal80\\picscaley1000 " + hex + "}\\par}";
  TRVStyle sheet;
  TRVDocument document;
  ASSERT_TRUE(ReadRTF(std::span(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()), document, sheet));
  EXPECT_EQ(QSize(79, 53), QSize(document.Items[0].Picture.ImageWidth, document.Items[0].Picture.ImageHeight));
}

using test::Repeat;

struct TBadCase {
  const char* Name;
  std::string Rtf;
  bool Reads;  // whether a sensible document comes out
};

TEST(RTFRead, BadInputIsRefusedOrReadSensibly) {
  const auto png = test::ReadDataFile("picture.png");
  const TBadCase cases[] = {
      {"100000 nested groups", "{\\rtf1 " + Repeat("{", 100000) + "deep" + Repeat("}", 100000) + "}", true},
      {"bin past the end", "{\\rtf1 {\\pict\\pngblip\\bin400 abc}}", false},
      {"u-32768", "{\\rtf1 \\u-32768?\\par}", true},
      {"fs999999999", "{\\rtf1 \\fs999999999 big\\par}", true},
      {"odd hex digits in pict", "{\\rtf1 {\\pict\\pngblip 89504e470}text\\par}", true},
      {"10000 cellx", "{\\rtf1 \\trowd" + Repeat("\\cellx100", 10000) + "\\intbl a\\cell\\row\\pard after\\par}", true},
      {"unclosed document", "{\\rtf1 {\\b text\\par", false},
      {"a PNG named .rtf", std::string(png.begin(), png.end()), false},
      {"empty", "", false},
      {"backslash at the end", "{\\rtf1 text\\", false},
      {"bad hex escape", "{\\rtf1 \\'zz\\par}", false},
  };
  for (const TBadCase& c : cases) {
    TRVStyle sheet;
    const std::string before = test::DumpStyle(sheet);
    // Starts with content, so the count of 0 after a refusal shows that the reader emptied the
    // document.
    TRVDocument document = test::GoldenDocument();
    TRTFReadWork work;
    const bool read = ReadRTF(std::span(reinterpret_cast<const std::uint8_t*>(c.Rtf.data()), c.Rtf.size()), document, sheet, &work);
    EXPECT_EQ(c.Reads, read) << c.Name;
    // The bound holds for refused inputs too; for the empty one it allows a single token.
    EXPECT_LE(work.Tokens, std::int64_t(c.Rtf.size()) + 1) << c.Name;
    if (!read) {
      EXPECT_EQ(0, document.ItemCount()) << c.Name;
      // Styles added before the bad place was reached have to be gone again.
      EXPECT_EQ(before, test::DumpStyle(sheet)) << c.Name;
    } else {
      EXPECT_GT(document.ItemCount(), 0) << c.Name;
    }
  }
}

// Text and hexadecimal bytes that follow each other, line ends between them too, make
// one run up to the next control word, symbol or group; a broken hexadecimal byte after
// text refuses the input. Each run and byte counts as a token of the reader's work.
TEST(RTFRead, TextAndHexadecimalBytesJoinUpToTheNextControl) {
  struct TTextCase {
    const char* Rtf;
    bool Reads;
    std::vector<std::u16string> Texts;  // of the items, in order
    std::int64_t Tokens;
  };
  // The first case counts 9 tokens: the opening brace, \rtf1, ab, \'41, \'42, cd, ef, \par and the
  // closing brace. Line ends count for nothing, yet they split cd and ef into two runs that still
  // join into one item. In the refused cases the broken escape is counted too: brace, \rtf1, ab
  // and the escape make 4.
  const TTextCase cases[] = {
      {"{\\rtf1 ab\\'41\r\n\\'42cd\r\nef\\par}", true, {u"abABcdef"}, 9},
      {"{\\rtf1 \\'41\n\n\\'42\\tab c\\par}", true, {u"AB\tc"}, 8},
      {"{\\rtf1 ab\\{c\\'7d\\par}", true, {u"ab{c}"}, 8},
      {"{\\rtf1 \\'41{\\b B}\\'43\r\n\\par}", true, {u"A", u"B", u"C"}, 10},
      {"{\\rtf1 ab\\'4z\\par}", false, {}, 4},
      {"{\\rtf1 ab\\'4", false, {}, 4},
      {"{\\rtf1 ab\r\n", false, {}, 3},
  };
  for (const TTextCase& c : cases) {
    const std::string rtf = c.Rtf;
    TRVStyle sheet;
    TRVDocument document;
    TRTFReadWork work;
    EXPECT_EQ(c.Reads, ReadRTF(std::span(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()), document, sheet, &work))
        << rtf;
    // A refused input has to give an empty list, since its document holds no items, not even the
    // text read before the error.
    std::vector<std::u16string> texts;
    for (const TRVItem& item : document.Items) texts.push_back(item.Text);
    EXPECT_EQ(c.Texts, texts) << rtf;
    EXPECT_EQ(c.Tokens, work.Tokens) << rtf;
  }
}

// A style met in a document is the first style of the sheet equal to it, whether the
// sheet is small (searched style by style) or large (searched through a map), and an
// input refused after it added styles takes them back in either.
TEST(RTFRead, StylesAreTheFirstEqualOnesInASheetOfAnySize) {
  std::string rtf = "{\\rtf1 ";
  // \fs counts half points, so \fs20 to \fs38 give ten sizes from 10 to 19 points, one run and one
  // paragraph each.
  for (int size = 0; size < 10; ++size) rtf += "{\\fs" + std::to_string(20 + 2 * size) + " run}\\par ";
  rtf += "}";
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size());
  // The closing brace of the document is missing, so the refusal comes at the very end, after new
  // text and paragraph styles have been met.
  const std::string refused = "{\\rtf1 {\\fs7 new}\\par {\\fs9\\qc newer}\\par";
  TRVStyle found;
  TRVDocument document;
  // This first reading only collects the styles: those in found past the counts of plain are the
  // ones the document added.
  ASSERT_TRUE(ReadRTF(bytes, document, found));
  const TRVStyle plain;
  for (int fillers : {0, 50}) {
    SCOPED_TRACE("fillers " + std::to_string(fillers));
    // The document's styles twice over, after some of no use to it.
    TRVStyle sheet;
    // Sizes from 200 and indents from 300 equal nothing in the document, so they make the sheet
    // larger and shift the indexes without ever being a match.
    for (int i = 0; i < fillers; ++i) {
      TFontInfo font;
      font.Size = 200 + i;
      sheet.TextStyles.Add(font);
      TParaInfo para;
      para.LeftIndent = 300 + i;
      sheet.ParaStyles.Add(para);
    }
    // Two copies give each of these styles an equal one further on, so a search that returns the
    // last match, or any match, is caught.
    for (int copy = 0; copy < 2; ++copy) {
      for (int i = plain.TextStyles.Count(); i < found.TextStyles.Count(); ++i) sheet.TextStyles.Add(found.TextStyles[i]);
      for (int i = plain.ParaStyles.Count(); i < found.ParaStyles.Count(); ++i) sheet.ParaStyles.Add(found.ParaStyles[i]);
    }
    const std::string before = test::DumpStyle(sheet);
    ASSERT_TRUE(ReadRTF(bytes, document, sheet));
    // An unchanged dump means that no style was added; which of the equal ones was taken is
    // checked per item below.
    EXPECT_EQ(before, test::DumpStyle(sheet));
    ASSERT_EQ(document.ItemCount(), 10);
    for (const TRVItem& item : document.Items) {
      // Searching from index 0 gives the first equal style, which has to be the item's own number.
      EXPECT_EQ(sheet.TextStyles.FindSuchStyle(0, sheet.TextStyles[item.StyleNo]), item.StyleNo);
      EXPECT_EQ(sheet.ParaStyles.FindSuchStyle(0, sheet.ParaStyles[item.ParaNo]), item.ParaNo);
    }
    EXPECT_FALSE(ReadRTF(std::span(reinterpret_cast<const std::uint8_t*>(refused.data()), refused.size()), document,
                         sheet));
    // The new styles are taken back, while the fillers and both copies stay as they were.
    EXPECT_EQ(before, test::DumpStyle(sheet));
  }
}

TEST(RTFRead, RowsKeepAtMostSixtyThreeCells) {
  // The row defines 10000 cell ends, all at the same position, and fills 100 cells, so both the
  // definitions and the contents go past the limit.
  const std::string rtf = "{\\rtf1 \\trowd" + Repeat("\\cellx100", 10000) + Repeat("\\intbl x\\cell", 100) + "\\row\\pard\\par}";
  TRVStyle sheet;
  TRVDocument document;
  ASSERT_TRUE(ReadRTF(std::span(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()), document, sheet));
  ASSERT_EQ(TRVItemKind::Table, document.Items[0].Kind);
  EXPECT_EQ(MaxRTFRowCells, document.Items[0].Table->ColCount());
}

TEST(RTFRead, AFileThatCannotBeReadIsRefused) {
  TRVStyle sheet;
  TRVDocument document = test::GoldenDocument();
  // A missing file counts as a refused input: the call returns false instead of throwing, and the
  // document's earlier content is removed.
  EXPECT_FALSE(LoadRTF("/nonexistent/file.rtf", document, sheet));
  EXPECT_EQ(0, document.ItemCount());
}

}  // namespace
}  // namespace plat
