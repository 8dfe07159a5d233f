// Items of a document and of its table cells through TCustomRVData, on a widget never
// shown (the model) and on a shown editor (the QTextDocument, with its undo history).

#include <gtest/gtest.h>

#include <QTest>

#include "platform/richtext/RVTextFormats.h"
#include "platform/richtext/RichViewEdit.h"
#include "tests/platform/richtext/GoldenDocument.h"
#include "tests/platform/richtext/TestPictures.h"

namespace plat {
namespace {

constexpr int PlainStyle = 2;
constexpr int LinkStyle = 5;

TRVItem Text(int StyleNo, std::u16string Text, std::u16string Tag = u"") {
  TRVItem item = TRVItem::MakeText(StyleNo, std::move(Text), 0);
  item.Tag = std::move(Tag);
  return item;
}

TRVItem Picture(const char* FileName) {
  TRVItem item;
  item.Kind = TRVItemKind::Picture;
  item.Picture.Name = u"old";
  item.Picture.Graphic = test::LoadTestPicture(FileName);
  return item;
}

TRVItem Table(std::unique_ptr<TRVTable> Table) {
  TRVItem item;
  item.Kind = TRVItemKind::Table;
  item.Table = TRVTableHolder(std::move(Table));
  return item;
}

// Texts and links at the top level and in a table with a merged cell, a nested table
// and an empty cell.
TRVDocument DocumentWithCells() {
  TRVDocument doc;
  doc.Add(Text(0, u"plain"), 0);
  doc.Add(Text(4, u"site", u"http://a"), -1);
  doc.Add(Text(4, u"dead"), -1);
  doc.Add(Picture("picture.bmp"), -1);
  auto nested = std::make_unique<TRVTable>(1, 1);
  nested->Cell(0, 0).Document.Items[0] = Text(3, u"deep");
  auto table = std::make_unique<TRVTable>(2, 2);
  table->MergeCells(0, 0, 1, 2);
  TRVDocument& first = table->Cell(0, 0).Document;
  first.Clear();
  first.Add(Text(1, u"in cell"), 0);
  first.Add(Text(5, u"link", u"recipe:7"), -1);
  table->Cell(1, 0).Document.Clear();
  table->Cell(1, 0).Document.Add(Table(std::move(nested)), 0);
  doc.Add(Table(std::move(table)), 1);
  return doc;
}

// The walk of the book's style template: from the last item to the first, into every
// cell that is not merged away; a link with a target takes Link, other text Plain.
void Restyle(TCustomRVData Data, const TRVStyle& Style, int Plain, int Link) {
  for (int i = Data.ItemCount() - 1; i >= 0; --i) {
    int styleNo = Data.GetItemStyle(i);
    if (styleNo == rvsTable) {
      for (int r = 0; r < Data.GetTableRowCount(i); ++r)
        for (int c = 0; c < Data.GetTableColCount(i); ++c)
          if (std::optional<TCustomRVData> cell = Data.GetCellRVData(i, r, c)) Restyle(*cell, Style, Plain, Link);
    } else if (styleNo >= 0) {
      bool link = Style.TextStyles[styleNo].Jump && !Data.GetItemTag(i).empty();
      Data.SetItemStyle(i, link ? Link : Plain);
    }
  }
}

// Each text item as "style:text", cells after their table, in document order.
std::string Texts(TCustomRVData Data) {
  std::string out;
  for (int i = 0; i < Data.ItemCount(); ++i) {
    if (Data.GetItemStyle(i) == rvsTable) {
      for (int r = 0; r < Data.GetTableRowCount(i); ++r)
        for (int c = 0; c < Data.GetTableColCount(i); ++c)
          if (std::optional<TCustomRVData> cell = Data.GetCellRVData(i, r, c))
            out += "[" + std::to_string(r) + "," + std::to_string(c) + " " + Texts(*cell) + "]";
    } else if (Data.GetItemStyle(i) >= 0) {
      std::u16string text = Data.GetItemText(i);
      out += std::to_string(Data.GetItemStyle(i)) + ":" + std::string(text.begin(), text.end()) + " ";
    }
  }
  return out;
}

// The same calls on a widget never shown and on a shown one.
class RVDataTest : public ::testing::TestWithParam<bool> {
protected:
  TRVStyle FStyle = test::GoldenStyle();
  TRichViewEdit FEditor{FStyle};

  bool Shown() const { return GetParam(); }

  void Load(const TRVDocument& Document) {
    for (const TRVItem& item : Document.Items) FEditor.AddItem(item, item.NewParagraph ? item.ParaNo : -1);
    if (!Shown()) return;
    FEditor.resize(600, 400);
    FEditor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FEditor));
    FEditor.Format();
  }

  // What the widget holds: on a shown one read from its QTextDocument, not its model.
  std::string Held() {
    if (!Shown()) return test::DumpDocument(FEditor.Document());
    return test::DumpDocument(ReadTextDocument(FEditor.document()->rootFrame(), nullptr));
  }
};

TEST_P(RVDataTest, TemplateWalkRestylesTextInEveryCell) {
  Load(DocumentWithCells());
  Restyle(FEditor.RVData(), FStyle, PlainStyle, LinkStyle);
  EXPECT_EQ(Texts(FEditor.RVData()), "2:plain 5:site 2:dead [0,0 2:in cell 5:link ][1,0 [0,0 2:deep ]][1,1 2: ]");
  EXPECT_EQ(FEditor.GetItemStyle(3), rvsPicture);
  Restyle(FEditor.RVData(), FStyle, PlainStyle, LinkStyle);  // changes nothing more
  TRVDocument expected = DocumentWithCells();
  TRVDocument& expectedCells = expected.Items[4].Table->Cell(0, 0).Document;
  expected.Items[0].StyleNo = expected.Items[2].StyleNo = expectedCells.Items[0].StyleNo = PlainStyle;
  expected.Items[1].StyleNo = expectedCells.Items[1].StyleNo = LinkStyle;
  expected.Items[4].Table->Cell(1, 0).Document.Items[0].Table->Cell(0, 0).Document.Items[0].StyleNo = PlainStyle;
  expected.Items[4].Table->Cell(1, 1).Document.Items[0].StyleNo = PlainStyle;
  EXPECT_EQ(Held(), test::DumpDocument(expected));
}

TEST_P(RVDataTest, CellsAndTheirErrors) {
  Load(DocumentWithCells());
  TCustomRVData top = FEditor.RVData();
  EXPECT_EQ(top.GetTableRowCount(4), 2);
  EXPECT_EQ(top.GetTableColCount(4), 2);
  EXPECT_FALSE(top.GetCellRVData(4, 0, 1).has_value());  // merged away
  std::optional<TCustomRVData> cell = top.GetCellRVData(4, 0, 0);
  ASSERT_TRUE(cell.has_value());
  EXPECT_EQ(cell->ItemCount(), 2);
  EXPECT_EQ(cell->GetItemTag(1), u"recipe:7");
  EXPECT_EQ(cell->GetItemPara(1), 0);
  EXPECT_EQ(cell->GetOffsBeforeItem(0), 1);
  EXPECT_EQ(cell->GetOffsAfterItem(0), 8);
  std::optional<TCustomRVData> empty = top.GetCellRVData(4, 1, 1);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->GetOffsBeforeItem(0), empty->GetOffsAfterItem(0));
  EXPECT_THROW(top.GetCellRVData(0, 0, 0), std::invalid_argument);  // a text item
  EXPECT_THROW(top.GetTableRowCount(0), std::invalid_argument);
  EXPECT_THROW(top.GetCellRVData(4, 2, 0), std::out_of_range);
  EXPECT_THROW(top.GetCellRVData(5, 0, 0), std::out_of_range);
  EXPECT_THROW(cell->GetItemText(2), std::out_of_range);
  TCustomRVData throughMerged(FEditor, {{4, 0, 1}});
  EXPECT_THROW(throughMerged.ItemCount(), std::invalid_argument);
}

TEST_P(RVDataTest, SettersInACellChangeOnlyTheirItem) {
  Load(DocumentWithCells());
  TCustomRVData cell = *FEditor.RVData().GetCellRVData(4, 0, 0);
  cell.SetItemTag(1, u"recipe:8");
  cell.SetItemStyle(0, 3);
  FEditor.RVData().SetItemStyle(3, 1);  // a picture takes no text style
  // A text takes no picture.
  FEditor.RVData().SetPictureInfo(0, {u"x", test::LoadTestPicture("picture.png"), TRVVAlign::rvvaLeft, u"t"});
  TCustomRVData empty = *FEditor.RVData().GetCellRVData(4, 1, 1);
  empty.SetItemStyle(0, 1);  // an empty paragraph keeps it for typing
  TRVDocument expected = DocumentWithCells();
  expected.Items[4].Table->Cell(0, 0).Document.Items[1].Tag = u"recipe:8";
  expected.Items[4].Table->Cell(0, 0).Document.Items[0].StyleNo = 3;
  expected.Items[4].Table->Cell(1, 1).Document.Items[0].StyleNo = 1;
  EXPECT_EQ(Held(), test::DumpDocument(expected));
}

// Tables nested too deep to lay out are shown as a box; an item inside still changes.
TEST_P(RVDataTest, SetterInsideATableShownAsABox) {
  const int depth = ShownTableDepth + 2;
  Load(test::NestedTables(depth, 2));
  TCustomRVData core = FEditor.RVData();
  for (int i = 0; i < depth; ++i) core = *core.GetCellRVData(0, 0, 0);
  core.SetItemStyle(0, 3);
  core.SetItemTag(0, u"t");
  EXPECT_EQ(core.GetItemStyle(0), 3);
  TRVDocument expected = test::NestedTables(depth, 2);
  TRVDocument* doc = &expected;
  for (int i = 0; i < depth; ++i) doc = &doc->Items[0].Table->Cell(0, 0).Document;
  doc->Items[0].StyleNo = 3;
  doc->Items[0].Tag = u"t";
  EXPECT_EQ(Held(), test::DumpDocument(expected));
}

INSTANTIATE_TEST_SUITE_P(HiddenAndShown, RVDataTest, ::testing::Values(false, true),
                         [](const auto& Info) { return Info.param ? "Shown" : "Hidden"; });

// A setter on a shown editor is one undo step; what was typed before stays, and so does
// its undo.
TEST(RVDataUndoTest, SetterOnAShownEditorIsOneUndoStep) {
  const TRVPictureInfo newPicture{u"new", test::LoadTestPicture("picture.png"), TRVVAlign::rvvaAbsMiddle, u"tag"};
  struct TCase {
    const char* Name;
    std::function<void(TCustomRichViewEdit&)> Set;
  };
  const TCase cases[] = {
      {"tag", [](TCustomRichViewEdit& e) { e.SetItemTag(0, u"t"); }},
      {"style", [](TCustomRichViewEdit& e) { e.SetItemStyle(0, 3); }},
      {"picture", [&](TCustomRichViewEdit& e) { e.SetPictureInfo(1, newPicture); }},
      {"picture in a cell", [&](TCustomRichViewEdit& e) { e.RVData().GetCellRVData(2, 0, 1)->SetPictureInfo(0, newPicture); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRVStyle style = test::GoldenStyle();
    TRichViewEdit editor(style);
    editor.AddNL(u"abc", 0, 0);
    editor.AddItem(Picture("picture.bmp"), -1);
    auto table = std::make_unique<TRVTable>(1, 2);
    table->Cell(0, 1).Document.Items[0] = Picture("picture.bmp");
    editor.AddItem(Table(std::move(table)), 1);
    editor.resize(600, 400);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    editor.Format();
    editor.setFocus();
    QTextCursor at(editor.document());
    at.setPosition(3);
    editor.setTextCursor(at);
    QTest::keyClicks(&editor, "d");
    const std::string typed = test::DumpDocument(editor.Document());
    c.Set(editor);
    const std::string set = test::DumpDocument(editor.Document());
    EXPECT_NE(set, typed);
    EXPECT_EQ(editor.GetItemText(0), u"abcd");
    editor.Undo();
    EXPECT_EQ(test::DumpDocument(editor.Document()), typed);
    editor.Undo();
    EXPECT_EQ(editor.GetItemText(0), u"abc");
    editor.Redo();
    editor.Redo();
    EXPECT_EQ(test::DumpDocument(editor.Document()), set);
  }
}

}  // namespace
}  // namespace plat
