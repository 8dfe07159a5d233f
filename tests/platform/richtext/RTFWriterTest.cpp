// The RTF writer: the golden document gives the golden RTF, our reader reads it back
// to the same document (less what RTF does not hold), and unrtf, an independent
// reader, shows its texts and formatting.

#include <memory>

#include <QBuffer>
#include <gtest/gtest.h>

#include "platform/richtext/RTFReader.h"
#include "platform/richtext/RTFWriter.h"
#include "tests/platform/richtext/CommandOutput.h"
#include "tests/platform/richtext/GoldenDocument.h"
#include "tests/platform/richtext/RVFTestHelpers.h"
#include "tests/support/TempDir.h"

namespace plat {
namespace {

// What RTF keeps of a picture: no name, alignment or spacing; bitmaps, GIFs and icons
// become PNG.
void AsRTFKeepsIt(TRVDocument& Document) {
  for (TRVItem& item : Document.Items) {
    if (item.Kind == TRVItemKind::Table)
      for (int r = 0; r < item.Table->RowCount(); ++r)
        for (int c = 0; c < item.Table->ColCount(); ++c) AsRTFKeepsIt(item.Table->Cell(r, c).Document);
    if (item.Kind != TRVItemKind::Picture && item.Kind != TRVItemKind::HotPicture) continue;
    TRVPictureData& picture = item.Picture;
    picture.Name.clear();
    picture.VAlign = TRVVAlign::rvvaBaseline;
    picture.Spacing = 1;
    const TGraphicFormat format = picture.Graphic->Format();
    if (format == TGraphicFormat::gfBitmap || format == TGraphicFormat::gfGIF || format == TGraphicFormat::gfIcon) {
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      picture.Graphic->Image().save(&buffer, "png");
      picture.Graphic = std::make_shared<const TGraphic>(
          TGraphic::LoadFromBytes(TGraphicFormat::gfPNG, std::vector<std::uint8_t>(png.begin(), png.end()), "png"));
    }
  }
}

std::string GoldenRTF() { return WriteRTF(test::GoldenDocument(), test::GoldenStyle()); }

TEST(RTFWrite, TheGoldenDocumentGivesTheGoldenFile) { test::ExpectGoldenText("golden.rtf", GoldenRTF()); }

TEST(RTFWrite, OurReaderReadsItBackWithTheSameStyles) {
  const std::string rtf = GoldenRTF();
  TRVStyle sheet = test::GoldenStyle();
  TRVDocument read;
  ASSERT_TRUE(ReadRTF(std::span(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()), read, sheet));
  TRVDocument expected = test::GoldenDocument();
  AsRTFKeepsIt(expected);
  EXPECT_EQ(test::DumpDocument(expected), test::DumpDocument(read));
  EXPECT_EQ(test::DumpStyle(test::GoldenStyle()), test::DumpStyle(sheet));
}

TEST(RTFWrite, SizesOutsideTheShownRangeAreWrittenAsTheNearerBound) {
  TRVStyle sheet;
  sheet.TextStyles[0].Size = 5000;
  sheet.TextStyles[1].Size = 0;
  TRVDocument document;
  document.Add(TRVItem::MakeText(0, u"big", 0), 0);
  document.Add(TRVItem::MakeText(1, u"small", 0), 0);
  const std::string rtf = WriteRTF(document, sheet);
  EXPECT_NE(std::string::npos, rtf.find("\\fs3276 big"));
  EXPECT_NE(std::string::npos, rtf.find("\\fs2\\b"));
}

// unrtf's output for File; the pictures it writes go beside File.
std::string RunUnrtf(const std::string& Mode, const std::string& Folder, const std::string& File) {
  return test::CommandOutput("cd '" + Folder + "' && unrtf --quiet " + Mode + " '" + File + "'");
}

TEST(RTFWrite, UnrtfShowsTheTextsAndFormatting) {
  qdb::test::TempDir folder;
  const std::string file = folder.File("golden.rtf");
  SaveRTF(file, test::GoldenDocument(), test::GoldenStyle());
  // unrtf's HTML gives characters outside ASCII as numbered entities.
  const std::string html = RunUnrtf("--html", folder.Path(), file);
  for (const char* expected : {"&#1041;&#1086;&#1088;&#1097;", "Styled ", "runs", "first bullet", "&#1084;&#1091;&#1082;&#1072;",
                               "After the page break"})
    EXPECT_NE(std::string::npos, html.find(expected)) << expected << " in\n" << html;
  EXPECT_NE(std::string::npos, html.find("<b>")) << html;
  EXPECT_NE(std::string::npos, html.find("<i>")) << html;
  EXPECT_NE(std::string::npos, html.find("#0000ff")) << html;  // the heading's colour
}

}  // namespace
}  // namespace plat
