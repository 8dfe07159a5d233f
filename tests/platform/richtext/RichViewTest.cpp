// The view over QTextDocument: every item kind shown and saved back unchanged, the
// model of a widget never shown, items, links and clicks.

#include <gtest/gtest.h>

#include <QTest>

#include "platform/richtext/RichView.h"
#include "tests/platform/richtext/GoldenDocument.h"
#include "platform/richtext/RVFWriter.h"
#include "tests/platform/richtext/RVFTestHelpers.h"
#include "tests/support/StringStream.h"

namespace plat {
namespace {

using qdb::test::StringStream;

// Checks the view on both of its sides, the items it holds as a model and the Qt document it
// shows. A stored golden stream is loaded and saved again and must come back byte for byte,
// whether the view is shown or hidden. Other tests give it tables nested deep, huge pictures and a
// cut-off stream, build documents by calls, join two sheets and follow the mouse over a link. The
// helpers here turn the golden file and a saved view into strings that can be compared.
std::string GoldenBody() {
  auto bytes = test::ReadDataFile("golden-body.rvf");
  return std::string(bytes.begin(), bytes.end());
}

// Saves the whole document, not the selection, which is what the false asks for.
std::string Saved(TCustomRichView& View) {
  StringStream out;
  View.SaveRVFToStream(out, false);
  return out.Data;
}

class RichViewTest : public ::testing::Test {
protected:
  // A member, so it outlives the views that the test bodies make on it.
  TRVStyle FStyle = test::GoldenStyle();
};

TEST_F(RichViewTest, ShownDocumentSavesBackToTheSameBytes) {
  TRichView view(FStyle);
  view.resize(600, 400);
  view.show();
  StringStream in(GoldenBody());
  ASSERT_TRUE(view.LoadRVFFromStream(in));
  view.Format();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // The dumps are compared first because they show which item differs; the bytes below are
  // compared inside EXPECT_TRUE, which keeps binary data out of the failure message.
  EXPECT_EQ(test::DumpDocument(view.Document()), test::DumpDocument(test::GoldenDocument()));
  EXPECT_TRUE(Saved(view) == GoldenBody());
}

// Qt's layout time grows exponentially with table nesting: deep tables show as a box
// and still save back whole.
TEST_F(RichViewTest, DeeplyNestedTablesShowAsABoxAndSaveBackWhole) {
  std::vector<std::uint8_t> bytes = WriteRVF(test::NestedTables(MaxTableDepth, 2), FStyle, 0);
  TRichView view(FStyle);
  view.resize(600, 400);
  view.show();
  StringStream in(std::string(bytes.begin(), bytes.end()));
  ASSERT_TRUE(view.LoadRVFFromStream(in));
  view.Format();
  // The layout came to an end and has something to show.
  EXPECT_GT(view.document()->size().height(), 0);
  EXPECT_TRUE(Saved(view) == std::string(bytes.begin(), bytes.end()));
}

// Display sizes of ten million pixels are kept; the layout scales them into what Qt
// can lay out, and no scaled copy of the picture is made.
TEST_F(RichViewTest, HugeDisplaySizesAreKeptAndShownWithinBounds) {
  TRichView view(FStyle);
  view.resize(600, 400);
  view.show();
  TRVItem picture;
  picture.Kind = TRVItemKind::Picture;
  picture.Picture.Graphic = test::LoadTestPicture("picture.png");
  picture.Picture.ImageWidth = 10000000;
  picture.Picture.ImageHeight = 10000000;
  for (int i = 0; i < 3; ++i) view.AddItem(picture, 0);
  view.Format();
  // Three pictures at their full size would need a height of thirty million, so staying under this
  // bound proves the scaling.
  EXPECT_LT(view.document()->size().height(), 8388608);
  const TRVDocument& doc = view.Document();
  ASSERT_EQ(doc.ItemCount(), 3);
  // The scaling is for the layout alone; the item keeps the size it was given.
  EXPECT_EQ(doc.Items[2].Picture.ImageHeight, 10000000);
  EXPECT_EQ(doc.Items[2].Picture.Graphic, picture.Picture.Graphic);
}

TEST_F(RichViewTest, HiddenWidgetWorksOnTheModelWithoutBuilding) {
  TRichView hidden(FStyle);
  StringStream in(GoldenBody());
  ASSERT_TRUE(hidden.LoadRVFFromStream(in));
  hidden.Format();
  // Format on a widget never shown leaves the Qt document empty, so the checks below can be met
  // just from the items.
  EXPECT_TRUE(hidden.document()->isEmpty());
  EXPECT_EQ(hidden.ItemCount(), test::GoldenDocument().ItemCount());
  EXPECT_TRUE(hidden.SearchText(u"СОЛЬ", rvsroDown));  // in a table cell
  EXPECT_FALSE(hidden.SearchText(u"перец", rvsroDown));
  EXPECT_TRUE(Saved(hidden) == GoldenBody());
}

TEST_F(RichViewTest, RefusedStreamLeavesAnEmptyDocumentAndTheSheet) {
  TRichView view(FStyle);
  view.AddNL(u"old", 0, 0);
  std::string damaged = GoldenBody();
  // Half of a good stream: reading starts well and fails on the way, when styles or items may
  // already have been read.
  damaged.resize(damaged.size() / 2);
  StringStream in(damaged);
  std::string sheetBefore = test::DumpStyle(FStyle);
  EXPECT_FALSE(view.LoadRVFFromStream(in));
  EXPECT_EQ(view.RVFError(), TRVFError::Damaged);
  // The old item is gone too: a refused load leaves nothing rather than what was there before.
  EXPECT_EQ(view.ItemCount(), 0);
  EXPECT_EQ(test::DumpStyle(FStyle), sheetBefore);
}

TEST_F(RichViewTest, BuildingCalls) {
  TRichView view(FStyle);
  view.AddNL(u"one", 1, 1);
  // Paragraph -1 continues the paragraph, and the item takes over its style 1.
  view.AddNL(u" two", 0, -1);
  // Both kinds of line end split the text, giving three items; the first paragraph has style 0 and
  // those after it style 1.
  view.AddTextNL(u"a\r\nb\nc", 0, 0, 1);
  // Here the line end doesn't split: it becomes a line separator, U+2028, within one item, which
  // makes six items in all.
  view.AddTextBlockNLA(u"x\ny", 0, 0);
  const TRVDocument& doc = view.Document();
  ASSERT_EQ(doc.ItemCount(), 6);
  EXPECT_FALSE(doc.Items[1].NewParagraph);
  EXPECT_EQ(doc.Items[1].ParaNo, 1);
  EXPECT_EQ(doc.Items[3].Text, u"b");
  EXPECT_EQ(doc.Items[3].ParaNo, 1);
  EXPECT_TRUE(doc.Items[3].NewParagraph);
  EXPECT_EQ(doc.Items[5].Text, u"x\u2028y");
  EXPECT_EQ(view.GetOffsBeforeItem(0), 1);
  // Offsets in text start at 1, so the place after the three letters of "one" is 4.
  EXPECT_EQ(view.GetOffsAfterItem(0), 4);
  view.AddNL(u"", 0, 0);
  // With no letters the places before and after the text are the same.
  EXPECT_EQ(view.GetOffsBeforeItem(6), view.GetOffsAfterItem(6));
}

TEST_F(RichViewTest, AppendMergesStylesAndStylesTheFirstParagraph) {
  TRVStyle other;
  TFontInfo big;
  big.Size = 33;
  int bigNo = other.TextStyles.FindOrAdd(big);
  TRichView source(other);
  source.AddNL(u"first", bigNo, 0);
  source.AddNL(u"second", 0, 1);
  // The styles must travel in the stream: the number of the big style means nothing in the sheet
  // of the view that reads it.
  source.RVFOptions |= rvfoSaveTextStyles | rvfoSaveParaStyles;
  StringStream stream;
  source.SaveRVFToStream(stream, false);
  // Saving left the position at the end, so it goes back to the start for reading.
  stream.Pos = 0;

  TRichView view(FStyle);
  view.AddNL(u"mine", 0, 0);
  ASSERT_TRUE(view.AppendRVFFromStream(stream, 1));
  const TRVDocument& doc = view.Document();
  ASSERT_EQ(doc.ItemCount(), 3);
  // "first" was saved in paragraph style 0; the 1 given to AppendRVFFromStream replaces it.
  // "second" had style 1 of its own.
  EXPECT_EQ(doc.Items[1].ParaNo, 1);
  EXPECT_EQ(doc.Items[2].ParaNo, 1);
  EXPECT_TRUE(FStyle.TextStyles[doc.Items[1].StyleNo].IsEqual(big));
  // Just the big style was new to the six; the others were matched by their look.
  EXPECT_EQ(FStyle.TextStyles.Count(), 7);
}

TEST_F(RichViewTest, ClickOnALinkJumpsAndMouseMoveReportsTheTarget) {
  TRichView view(FStyle);
  view.resize(400, 200);
  view.AddNL(u"plain ", 0, 0);
  TRVItem link = TRVItem::MakeText(4, u"LINKLINKLINK", 0);
  link.Tag = u"recipe:5";
  view.AddItem(link, -1);
  view.show();
  view.Format();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  std::vector<std::string> log;
  view.OnJump = [&](const std::u16string& t) { log.push_back("jump " + QString::fromStdU16String(t).toStdString()); };
  view.OnRVMouseMove = [&](const std::u16string& t) {
    log.push_back("move " + QString::fromStdU16String(t).toStdString());
  };
  view.OnRVMouseDown = [&](Qt::MouseButton, int item, int, int) { log.push_back("down " + std::to_string(item)); };
  view.OnRVMouseUp = [&](Qt::MouseButton, int item, int, int) { log.push_back("up " + std::to_string(item)); };

  QTextCursor at(view.document());
  // "plain " fills positions 0 to 6, so 9 is inside the link.
  at.setPosition(9);
  QPoint onLink = view.cursorRect(at).center();
  QPoint offLink = view.cursorRect(QTextCursor(view.document())).center() + QPoint(2, 0);
  // Starts on the plain text, so that the next move enters the link and reports a new target.
  QTest::mouseMove(view.viewport(), offLink);
  QTest::mouseMove(view.viewport(), onLink);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, onLink);
  // Looks at the last five entries, so that extra moves reported earlier do no harm.
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(log[log.size() - 5], "move ");
  EXPECT_EQ(log[log.size() - 4], "move recipe:5");
  EXPECT_EQ(log[log.size() - 3], "down 1");
  EXPECT_EQ(log[log.size() - 2], "up 1");
  // The jump comes last, after the button is released, and carries the link's tag.
  EXPECT_EQ(log[log.size() - 1], "jump recipe:5");
}

}  // namespace
}  // namespace plat
