// The document model: paragraphs of items, deep copies of tables, merged cells.

#include <gtest/gtest.h>

#include "platform/richtext/RVDocument.h"

namespace plat {
namespace {

// Add's second argument is a paragraph number, and -1 means "stay in the current paragraph". So b
// follows a and takes ParaNo 0, while c with number 1 opens a new one. The very first item has
// nothing to continue and starts a paragraph even when given -1.
TEST(RVDocument, AddContinuesOrStartsParagraphs) {
  TRVDocument doc;
  doc.Add(TRVItem::MakeText(0, u"a", 0), -1);
  doc.Add(TRVItem::MakeText(1, u"b", 0), -1);
  doc.Add(TRVItem::MakeText(0, u"c", 0), 1);
  ASSERT_EQ(doc.ItemCount(), 3);
  EXPECT_TRUE(doc.Items[0].NewParagraph);
  EXPECT_FALSE(doc.Items[1].NewParagraph);
  EXPECT_EQ(doc.Items[1].ParaNo, 0);
  EXPECT_TRUE(doc.Items[2].NewParagraph);
  EXPECT_EQ(doc.Items[2].ParaNo, 1);
}

TEST(RVDocument, ItemStyleCodes) {
  const std::pair<TRVItemKind, int> codes[] = {
      {TRVItemKind::Picture, -3}, {TRVItemKind::HotPicture, -10}, {TRVItemKind::Line, -1},
      {TRVItemKind::ListMarker, rvsListMarker}, {TRVItemKind::Table, rvsTable}};
  for (auto [kind, code] : codes) {
    TRVItem item;
    item.Kind = kind;
    EXPECT_EQ(item.GetStyle(), code);
  }
  // A text item answers with its own style number, where the other kinds answer with a fixed
  // negative code.
  EXPECT_EQ(TRVItem::MakeText(7, u"x", 0).GetStyle(), 7);
}

TEST(RVTable, CopiesAreDeep) {
  TRVItem item;
  item.Kind = TRVItemKind::Table;
  item.Table = TRVTableHolder(std::make_unique<TRVTable>(2, 2));
  TRVItem copy = item;
  // A fresh cell already holds one empty text item, so Items[0] can be changed without adding
  // anything first.
  copy.Table->Cell(0, 0).Document.Items[0].Text = u"changed";
  EXPECT_EQ(item.Table->Cell(0, 0).Document.Items[0].Text, u"");
  EXPECT_FALSE(copy == item);
}

TEST(RVTable, MergeCellsKeepsSpansConsistent) {
  TRVTable table(3, 3);
  EXPECT_TRUE(table.MergeCells(0, 0, 2, 2));
  EXPECT_TRUE(table.SpansAreConsistent());
  EXPECT_TRUE(table.Cell(1, 1).MergedAway);
  EXPECT_TRUE(table.Cell(1, 1).Document.Items.empty());
  EXPECT_FALSE(table.MergeCells(1, 1, 2, 2));  // crosses the first span
  EXPECT_FALSE(table.MergeCells(2, 2, 2, 1));  // leaves the table
  // The arguments are row, column, rows, columns. The 2 by 2 span lies wholly inside this 3 by 2
  // area, so it is absorbed rather than crossed.
  EXPECT_TRUE(table.MergeCells(0, 0, 3, 2));   // grows the first span
  EXPECT_EQ(table.Cell(0, 0).RowSpan, 3);
  EXPECT_TRUE(table.SpansAreConsistent());

  table.Cell(2, 2).MergedAway = true;  // covered by nothing
  EXPECT_FALSE(table.SpansAreConsistent());
}

}  // namespace
}  // namespace plat
