// Old book bodies made into the book's document streams in the hidden editor: line
// ends of every kind, the styles found or added in the book's sheet, RTF.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/bookstore/BodyConversion.h"
#include "app/bookstore/BookStyles.h"
#include "platform/richtext/RVFOptions.h"
#include "platform/richtext/RVFWriter.h"
#include "platform/richtext/RVViewFiles.h"
#include "tests/app/bookstore/OldBookReading.h"

namespace larderix {
namespace {

using test::DescribeBody;
using test::TConversionDesk;

TEST(BodyConversion, EveryLineEndEndsAParagraph) {
  struct Case {
    const char* Text;
    const char* Paragraphs;
  };
  const Case cases[] = {
      {"one", "one"},
      {"one\r\ntwo", "one¶two"},
      {"one\ntwo", "one¶two"},
      {"one\rtwo", "one¶two"},
      {"one\r\n\r\ntwo", "one¶¶two"},
      {"one\r\rtwo", "one¶¶two"},
      {"one\n\rtwo", "one¶¶two"},
      {"one\r\n", "one¶"},
      {"\r", "¶"},
      {"\xd1\xf3\xef\r\n\xe3\xee\xf0\xff\xf7\xe8\xe9", "Суп¶горячий"},  // Windows-1251
  };
  TConversionDesk desk;
  const plat::TFontInfo font;
  const plat::TParaInfo para;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Paragraphs);
    plat::TByteArrayStream body;
    body.Write("old", 3);
    TextToRVFStream(c.Text, body, desk.Editor, para, font);
    EXPECT_EQ(DescribeBody(body, desk.Sheet), c.Paragraphs);
    EXPECT_TRUE(test::BodyInStyles(body, desk.Sheet, font, para));
  }
}

TEST(BodyConversion, BodiesCarryNoStyleTablesWhateverTheEditorsOptions) {
  TConversionDesk desk;
  desk.Editor.RVFOptions |= plat::rvfoSaveTextStyles | plat::rvfoSaveParaStyles;
  plat::TByteArrayStream text;
  TextToRVFStream("one", text, desk.Editor, plat::TParaInfo(), plat::TFontInfo());
  EXPECT_EQ(DescribeBody(text, desk.Sheet), "one");  // which fails on style tables
  const char rtf[] = "{\\rtf1 {\\b two}\\par}";
  plat::TByteArrayStream converted;
  converted.Write(rtf, sizeof rtf - 1);
  plat::TRVDocument read;
  ASSERT_TRUE(RTFStreamToRVF(converted, desk.Editor, read));
  EXPECT_EQ(DescribeBody(converted, desk.Sheet), "{b}two");
}

// A body converted from RTF is saved straight from the reading: the stream and the
// sheet are those of the same RTF shown in an editor and saved from it, for documents
// of every kind of item (tables, lists, pictures, links), each read into the document
// that held the one before.
TEST(BodyConversion, RTFBodiesAreTheDocumentsAnEditorShows) {
  constexpr plat::TRVFOptions kStyleTables = plat::rvfoSaveTextStyles | plat::rvfoSaveParaStyles;
  const std::filesystem::path folder(QDB_TESTS_DIR "/platform/richtext/data/rtf");
  int documents = 0;
  plat::TRVDocument reused;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".rtf") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string rtf((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    TConversionDesk converted, shown;
    plat::TByteArrayStream body(QByteArray::fromStdString(rtf));
    ASSERT_TRUE(RTFStreamToRVF(body, converted.Editor, reused));
    EXPECT_EQ(converted.Editor.ItemCount(), 0);
    plat::TByteArrayStream source(QByteArray::fromStdString(rtf));
    ASSERT_TRUE(plat::LoadRTFFromStream(shown.Editor, source));
    plat::TByteArrayStream saved;
    plat::SaveRVF(saved, shown.Editor.Document(), shown.Sheet, shown.Editor.RVFOptions & ~kStyleTables);
    EXPECT_EQ(body.Bytes(), saved.Bytes());
    const auto sheet = [](const plat::TRVStyle& Sheet) { return plat::WriteRVF(plat::TRVDocument(), Sheet, kStyleTables); };
    EXPECT_EQ(sheet(converted.Sheet), sheet(shown.Sheet));
    ++documents;
  }
  EXPECT_GT(documents, 0);
}

TEST(BodyConversion, RefusedRTFLeavesTheBodyAndTheSheetEmptyHanded) {
  TConversionDesk desk;
  const int textStyles = desk.Sheet.TextStyles.Count();
  const int paraStyles = desk.Sheet.ParaStyles.Count();
  plat::TByteArrayStream body;
  body.Write("not RTF", 7);
  plat::TRVDocument read = plat::TRVDocument{{plat::TRVItem::MakeText(0, u"before", 0)}};
  EXPECT_FALSE(RTFStreamToRVF(body, desk.Editor, read));
  EXPECT_EQ(body.Bytes().size(), 0);
  EXPECT_TRUE(read.Items.empty());
  EXPECT_EQ(desk.Editor.ItemCount(), 0);
  EXPECT_EQ(desk.Sheet.TextStyles.Count(), textStyles);
  EXPECT_EQ(desk.Sheet.ParaStyles.Count(), paraStyles);
}

TEST(BookStyles, AStyleIsAddedOnceNamedByTheNewCountAndNotStandard) {
  TConversionDesk desk;
  plat::TFontInfo font;
  font.FontName = u"Verdana";
  font.Size = 13;
  plat::TParaInfo para;
  para.LeftIndent = 17;
  const int textStyles = desk.Sheet.TextStyles.Count();
  const int paraStyles = desk.Sheet.ParaStyles.Count();
  const int fontNo = FindOrAddTextStyle(desk.Sheet, font);
  const int paraNo = FindOrAddParaStyle(desk.Sheet, para);
  EXPECT_EQ(fontNo, textStyles);
  EXPECT_EQ(paraNo, paraStyles);
  EXPECT_EQ(FindOrAddTextStyle(desk.Sheet, font), fontNo);
  EXPECT_EQ(FindOrAddParaStyle(desk.Sheet, para), paraNo);
  EXPECT_EQ(desk.Sheet.TextStyles.Count(), textStyles + 1);
  EXPECT_EQ(desk.Sheet.ParaStyles.Count(), paraStyles + 1);
  EXPECT_EQ(desk.Sheet.TextStyles[fontNo].StyleName, u"fst" + std::u16string(1, char16_t(u'0' + textStyles + 1)));
  EXPECT_EQ(desk.Sheet.ParaStyles[paraNo].StyleName, u"pst" + std::u16string(1, char16_t(u'0' + paraStyles + 1)));
  EXPECT_FALSE(desk.Sheet.TextStyles[fontNo].Standard);
  EXPECT_FALSE(desk.Sheet.ParaStyles[paraNo].Standard);
  // A style equal to one of the sheet's own is that one, whatever its name.
  EXPECT_EQ(FindOrAddTextStyle(desk.Sheet, desk.Sheet.TextStyles[3]), 3);
  EXPECT_EQ(desk.Sheet.TextStyles.Count(), textStyles + 1);
}

}  // namespace
}  // namespace larderix
