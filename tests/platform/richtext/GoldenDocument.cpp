/*
 * Builds the documents and the sheet that the rich text tests share, and prints documents and
 * sheets as text that can be compared. Small helpers make one item each, GoldenDocument strings
 * them together in a fixed order, and the dump walks the items, going down into table cells by
 * recursion. Other tests rely on that order: exported pictures are numbered by it, and links are
 * expected in it. A change to the golden document therefore changes the golden files and those
 * expectations too.
 */
#include "tests/platform/richtext/GoldenDocument.h"

#include <cstdio>

#include "tests/platform/richtext/TestPictures.h"

namespace plat::test {
namespace {

// Tag holds the link target for items that are links and is empty for the rest.
TRVItem Text(int StyleNo, std::u16string Value, std::u16string Tag = u"") {
  TRVItem item = TRVItem::MakeText(StyleNo, std::move(Value), 0);
  item.Tag = std::move(Tag);
  return item;
}

// Widens the name byte by byte, which is right for ASCII file names only.
TRVItem Picture(const char* FileName, TRVVAlign VAlign, TRVItemKind Kind = TRVItemKind::Picture) {
  TRVItem item;
  item.Kind = Kind;
  item.Picture.Name = std::u16string(FileName, FileName + std::char_traits<char>::length(FileName));
  item.Picture.Graphic = LoadTestPicture(FileName);
  item.Picture.VAlign = VAlign;
  return item;
}

TRVItem Marker(int ListNo, int Level) {
  TRVItem item;
  item.Kind = TRVItemKind::ListMarker;
  item.Marker = {ListNo, Level};
  return item;
}

TRVItem Line(TColor Color, int Width) {
  TRVItem item;
  item.Kind = TRVItemKind::Line;
  item.Line = {Color, Width};
  return item;
}

// The merges go in both directions: 0,0 also covers 0,1 beside it, and 1,2 also covers 2,2 below
// it. The cells filled afterwards, 1,0 and 1,1 and 0,2, lie outside both.
TRVItem GoldenTable() {
  auto table = std::make_unique<TRVTable>(3, 3);
  table->MergeCells(0, 0, 1, 2);
  table->MergeCells(1, 2, 2, 1);
  table->BorderWidth = 2;
  table->CellPadding = 4;
  table->CellSpacing = 1;
  table->BestWidth = 400;
  TRVDocument& list = table->Cell(1, 0).Document;
  // Clearing first makes the items added below the only ones in the cell, whatever a new cell
  // starts with.
  list.Clear();
  list.Add(Marker(0, 0), 0);
  list.Add(Text(0, u"мука"), -1);
  list.Add(Marker(0, 0), 0);
  list.Add(Text(0, u"соль"), -1);
  TRVDocument& picture = table->Cell(1, 1).Document;
  picture.Clear();
  picture.Add(Picture("picture.png", TRVVAlign::rvvaAbsMiddle), 1);
  TRVTableCell& link = table->Cell(0, 2);
  link.VAlign = TRVCellVAlign::rvcBottom;
  link.Borders = rvbTop | rvbBottom;
  link.Document.Clear();
  link.Document.Add(Text(5, u"ссылка", u"recipe:7"), 0);
  TRVItem item;
  item.Kind = TRVItemKind::Table;
  item.Table = TRVTableHolder(std::move(table));
  return item;
}

// Works on UTF-16 code units, not characters: "Борщ" becomes <U+0411><U+043E><U+0440><U+0449>, and
// a character beyond U+FFFF gives two such groups, one for each surrogate. Tabs and line breaks
// are written this way too, so a text cannot split its line in the dump.
void Append(std::string& Out, std::u16string_view Text) {
  char buffer[16];
  for (char16_t c : Text) {
    if (c >= 0x20 && c < 0x7F) {
      Out += static_cast<char>(c);
    } else {
      std::snprintf(buffer, sizeof buffer, "<U+%04X>", unsigned(c));
      Out += buffer;
    }
  }
}

// Prints one line for each item and calls itself for the document of each table cell with four
// more blanks of indent, so the depth of nesting can be read from the left margin.
void DumpItems(std::string& Out, const TRVDocument& Document, const std::string& Indent) {
  char buffer[256];
  for (const TRVItem& item : Document.Items) {
    std::snprintf(buffer, sizeof buffer, "%s%s para=%d%s style=%d tag=\"", Indent.c_str(),
                  item.NewParagraph ? "NEW " : "    ", item.ParaNo, item.PageBreakBefore ? " pagebreak" : "",
                  item.GetStyle());
    Out += buffer;
    // Tags and texts can have any length, so they go straight to Out; snprintf would cut them at
    // the 255 characters that buffer holds.
    Append(Out, item.Tag);
    Out += "\"";
    switch (item.Kind) {
      case TRVItemKind::Text:
        Out += " text=\"";
        Append(Out, item.Text);
        Out += "\"";
        break;
      case TRVItemKind::Picture:
      case TRVItemKind::HotPicture: {
        const TRVPictureData& p = item.Picture;
        Out += " picture=\"";
        Append(Out, p.Name);
        // The size shown and the picture's own size are printed apart, since an item may scale its
        // picture. Of the data only the length appears, so a changed byte inside a picture is not
        // visible in the dump. The picture must be there: Graphic is dereferenced without a check.
        std::snprintf(buffer, sizeof buffer, "\" valign=%d shown=%dx%d spacing=%d format=%d own=%dx%d bytes=%zu",
                      int(p.VAlign), p.ImageWidth, p.ImageHeight, p.Spacing, int(p.Graphic->Format()),
                      p.Graphic->Width(), p.Graphic->Height(), p.Graphic->Bytes().size());
        Out += buffer;
        break;
      }
      case TRVItemKind::Line:
        std::snprintf(buffer, sizeof buffer, " line color=%06X width=%d", unsigned(item.Line.Color), item.Line.Width);
        Out += buffer;
        break;
      case TRVItemKind::ListMarker:
        std::snprintf(buffer, sizeof buffer, " marker list=%d level=%d", item.Marker.ListNo, item.Marker.Level);
        Out += buffer;
        break;
      case TRVItemKind::Table: {
        const TRVTable& t = *item.Table;
        std::snprintf(buffer, sizeof buffer, " table %dx%d border=%d padding=%d spacing=%d width=%d\n",
                      t.RowCount(), t.ColCount(), t.BorderWidth, t.CellPadding, t.CellSpacing, t.BestWidth);
        Out += buffer;
        for (int r = 0; r < t.RowCount(); ++r)
          for (int c = 0; c < t.ColCount(); ++c) {
            // Merged cells are printed as well, marked as such, so the dump shows whatever they
            // still hold.
            const TRVTableCell& cell = t.Cell(r, c);
            std::snprintf(buffer, sizeof buffer, "%s  cell %d,%d%s span=%dx%d valign=%d borders=%d\n", Indent.c_str(),
                          r, c, cell.MergedAway ? " merged" : "", cell.RowSpan, cell.ColSpan, int(cell.VAlign),
                          int(cell.Borders));
            Out += buffer;
            DumpItems(Out, cell.Document, Indent + "    ");
          }
        // The table's line and its cells have already ended their own lines; going on to the line
        // break below would add an empty one.
        continue;
      }
    }
    Out += "\n";
  }
}

}  // namespace

// Markers refer to lists by position, so the order of the two Add calls matters: list 0 is the
// bullets and list 1 the numbers, whose second level serves the item "one.one".
TRVStyle GoldenStyle() {
  TRVStyle style;
  TRVListInfo& bullets = style.ListStyles.Add();
  bullets.StyleName = u"Bullets";
  bullets.Levels.push_back({TRVListType::rvlstBullet, 24, 0});
  TRVListInfo& numbers = style.ListStyles.Add();
  numbers.StyleName = u"Numbers";
  numbers.Levels.push_back({TRVListType::rvlstDecimal, 24, 0});
  numbers.Levels.push_back({TRVListType::rvlstDecimal, 48, 24});
  return style;
}

TRVDocument GoldenDocument() {
  TRVDocument doc;
  // The second argument of Add is the paragraph style of an item that starts a paragraph; -1
  // continues the paragraph before it. The next four calls thus make one paragraph of four runs.
  doc.Add(Text(1, u"Борщ"), 1);
  doc.Add(Text(0, u"Styled "), 0);
  doc.Add(Text(2, u"runs"), -1);
  doc.Add(Text(3, u" and a "), -1);
  doc.Add(Text(4, u"link", u"http://example.org/"), -1);
  // One run with the characters that need care in a writer: a tab, a line separator, and a
  // character outside the 16-bit range, held as the pair D83C DF72.
  doc.Add(Text(0, u"Tab\there, line\u2028separator, surrogate \U0001F372."), 0);
  const std::pair<const char*, TRVVAlign> pictures[] = {
      {"picture.bmp", TRVVAlign::rvvaBaseline}, {"picture.jpg", TRVVAlign::rvvaAbsTop},
      {"picture.gif", TRVVAlign::rvvaAbsMiddle}, {"picture.png", TRVVAlign::rvvaLeft},
      {"picture.ico", TRVVAlign::rvvaRight},     {"picture.emf", TRVVAlign::rvvaBaseline},
      {"picture.wmf", TRVVAlign::rvvaBaseline}};
  // Six items have been added so far, so only the first picture sees a size of 6 and starts a
  // paragraph; the others follow it in the same one. Adding or removing an item above means
  // changing the 6.
  for (const auto& [file, valign] : pictures) doc.Add(Picture(file, valign), doc.Items.size() == 6 ? 0 : -1);
  TRVItem sized = Picture("picture.png", TRVVAlign::rvvaBaseline);
  // Differs from the picture's own 6 x 4, so a writer that ignores the shown size is noticed.
  sized.Picture.ImageWidth = 60;
  sized.Picture.ImageHeight = 40;
  sized.Picture.Spacing = 3;
  doc.Add(std::move(sized), -1);
  TRVItem hot = Picture("picture.jpg", TRVVAlign::rvvaBaseline, TRVItemKind::HotPicture);
  hot.Tag = u"recipe:12";
  doc.Add(std::move(hot), 0);
  doc.Add(Line(clRed, 2), 0);
  doc.Add(Marker(0, 0), 0);
  doc.Add(Text(0, u"first bullet"), -1);
  doc.Add(Marker(1, 0), 0);
  doc.Add(Text(0, u"one"), -1);
  doc.Add(Marker(1, 1), 0);
  doc.Add(Text(0, u"one.one"), -1);
  doc.Add(GoldenTable(), 0);
  TRVItem afterBreak = Text(0, u"After the page break");
  afterBreak.PageBreakBefore = true;
  doc.Add(std::move(afterBreak), 1);
  // An empty last paragraph, which a writer or reader could easily drop.
  doc.Add(Text(0, u""), 0);
  return doc;
}

// Works from the inside out: each turn wraps the document so far into the first cell of a new
// table. Depth 2 and Size 3 give a 3 x 3 table whose first cell holds another 3 x 3 table with the
// text; Depth 0 gives the text alone.
TRVDocument NestedTables(int Depth, int Size) {
  TRVDocument doc;
  doc.Add(TRVItem::MakeText(0, u"core", 0), 0);
  for (int i = 0; i < Depth; ++i) {
    TRVItem table;
    table.Kind = TRVItemKind::Table;
    table.Table = TRVTableHolder(std::make_unique<TRVTable>(Size, Size));
    table.Table->Cell(0, 0).Document = std::move(doc);
    // The content of doc has just been moved into the cell, so it is set to a fresh document
    // before the new table is added.
    doc = TRVDocument();
    doc.Add(std::move(table), 0);
  }
  return doc;
}

std::string DumpDocument(const TRVDocument& Document) {
  std::string out;
  DumpItems(out, Document, "");
  return out;
}

// One line for each text, paragraph and list style in sheet order, with the levels of a list in
// brackets on its line. The order is part of the result, as items refer to styles by number.
std::string DumpStyle(const TRVStyle& Style) {
  std::string out;
  char buffer[256];
  for (const TFontInfo& f : Style.TextStyles) {
    out += "text \"";
    Append(out, f.StyleName);
    out += "\" font=\"";
    Append(out, f.FontName);
    std::snprintf(buffer, sizeof buffer,
                  "\" size=%d color=%06X back=%08X style=%d charset=%d unicode=%d script=%d jump=%d cursor=%d "
                  "standard=%d\n",
                  f.Size, unsigned(f.Color), unsigned(f.BackColor), f.Style, f.CharSet, f.Unicode,
                  int(f.SubSuperScriptType), f.Jump, f.JumpCursor, f.Standard);
    out += buffer;
  }
  for (const TParaInfo& p : Style.ParaStyles) {
    out += "para \"";
    Append(out, p.StyleName);
    std::snprintf(buffer, sizeof buffer,
                  "\" align=%d first=%d left=%d right=%d before=%d after=%d spacing=%d standard=%d\n",
                  int(p.Alignment), p.FirstIndent, p.LeftIndent, p.RightIndent, p.SpaceBefore, p.SpaceAfter,
                  p.LineSpacing, p.Standard);
    out += buffer;
  }
  for (const TRVListInfo& l : Style.ListStyles) {
    out += "list \"";
    Append(out, l.StyleName);
    out += "\"";
    for (const TRVListLevel& level : l.Levels) {
      std::snprintf(buffer, sizeof buffer, " [type=%d left=%d marker=%d]", int(level.ListType), level.LeftIndent,
                    level.MarkerIndent);
      out += buffer;
    }
    out += "\n";
  }
  return out;
}

}  // namespace plat::test
