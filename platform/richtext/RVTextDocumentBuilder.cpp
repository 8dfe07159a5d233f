/*
 * Turns a document's items into blocks, runs, objects and tables at a cursor, and turns them back
 * into items. TBuilder walks the items in order and fills each table cell through a nested
 * TBuilder; TReader walks blocks and tables and calls itself through ReadTextTableCell for the
 * cells. The two meet in the rvp properties, which hold the model's own numbers beside the clamped
 * values Qt lays out, so a property written by one half must be read under the same key by the
 * other.
 */
#include "platform/richtext/RVTextDocumentBuilder.h"

#include <algorithm>
#include <map>

#include <QTextTable>

#include "platform/richtext/RVTextFormats.h"

namespace plat {
namespace {

// Bullets and numbers of the list markers of one document, counted per list and level.
class TMarkerCounter {
public:
  // Counts the marker and gives its text. In one decimal list, levels 0, 1, 1, 0, 1 give 1, 1, 2,
  // 2, 1. Bullets are counted as well, though their number is not shown.
  QString Next(const TRVStyle& Style, const TRVMarkerData& Marker) {
    std::map<int, int>& levels = FCounts[Marker.ListNo];
    levels.erase(levels.upper_bound(Marker.Level), levels.end());  // deeper levels start again
    int number = ++levels[Marker.Level];
    return IsDecimal(Style, Marker) ? QString::number(number) + "." : QString(QChar(0x2022));
  }

private:
  // A level past the list style's last is shown as its last.
  static bool IsDecimal(const TRVStyle& Style, const TRVMarkerData& Marker) {
    // A list number that the sheet does not have gives a bullet; indexing the list with it would
    // throw.
    if (Marker.ListNo < 0 || Marker.ListNo >= Style.ListStyles.Count()) return false;
    const std::vector<TRVListLevel>& levels = Style.ListStyles[Marker.ListNo].Levels;
    if (levels.empty()) return false;
    // The cast turns a negative level into a huge number, so it too ends on the last entry.
    return levels[std::min<std::size_t>(std::size_t(Marker.Level), levels.size() - 1)].ListType ==
           TRVListType::rvlstDecimal;
  }

  std::map<int, std::map<int, int>> FCounts;
};

// Writes one document, or one cell's document, at a cursor held by reference, so the caller's
// cursor moves along. The budget is a pointer because nested builders must draw on the same total.
class TBuilder {
public:
  TBuilder(QTextCursor& Cursor, const TRVStyle& Style, int* HeightBudget, int Depth = 0)
      : FCursor(Cursor), FStyle(Style), FHeightBudget(HeightBudget), FDepth(Depth) {}

  // The marker counter lives for this call only, so the lists inside each table cell start
  // counting afresh.
  void Document(const TRVDocument& Doc) {
    TMarkerCounter markers;
    for (const TRVItem& item : Doc.Items) {
      // From ShownTableDepth on, a table goes to the default case below and becomes a single
      // object character that carries its model. This also bounds the recursion through Table.
      if (item.Kind == TRVItemKind::Table && FDepth < ShownTableDepth) {
        Table(item);
        continue;
      }
      if (item.NewParagraph) Paragraph(item);
      switch (item.Kind) {
        case TRVItemKind::Text:
          if (item.Text.empty())
            MarkEmptyParagraph(item);
          else
            FCursor.insertText(QString::fromStdU16String(item.Text), RunFormat(item));
          break;
        case TRVItemKind::ListMarker:
          FCursor.insertText(QString(QChar::ObjectReplacementCharacter), ObjectFormat(item, markers.Next(FStyle, item.Marker)));
          break;
        default: {
          // What is subtracted is the height the picture was granted, so the budget cannot fall
          // below zero: with 500 left, a picture 800 high gets 500 and later ones get 0. Items
          // without a layout height read as 0 and cost nothing.
          QTextCharFormat format = ObjectFormat(item, QString(), *FHeightBudget);
          *FHeightBudget -= format.intProperty(rvpLayoutHeight);
          InsertObject(FCursor, format);
        }
      }
    }
  }

private:
  QTextCursor& FCursor;
  const TRVStyle& FStyle;
  int* FHeightBudget;  // of picture height left for the whole document
  int FDepth;  // of the tables this document lies in
  bool FBlockFresh = true;  // the cursor's block is empty and of no paragraph yet
  std::map<std::pair<int, std::u16string>, QTextCharFormat> FRunFormats;  // made once per style and tag

  // The returned reference stays valid as more formats are cached, since std::map does not move
  // its entries.
  const QTextCharFormat& RunFormat(const TRVItem& item) {
    auto key = std::make_pair(item.StyleNo, item.Tag);
    auto found = FRunFormats.find(key);
    if (found == FRunFormats.end()) found = FRunFormats.emplace(key, TextRunFormat(FStyle, item.StyleNo, item.Tag)).first;
    return found->second;
  }

  void Paragraph(const TRVItem& item) {
    QTextBlockFormat format = ParagraphFormat(FStyle, item.ParaNo, item.PageBreakBefore);
    // A fresh block is taken over instead of adding another, which would leave an empty block
    // ahead of the first paragraph of a document or cell, or after a table. The empty char format
    // keeps a new block from carrying on the formatting of the text before it.
    if (FBlockFresh)
      FCursor.setBlockFormat(format);
    else
      FCursor.insertBlock(format, QTextCharFormat());
    FBlockFresh = false;
  }

  // An empty paragraph keeps its text style in its block format: the char format of a
  // cell's first block holds the cell's own format, spans included.
  void MarkEmptyParagraph(const TRVItem& item) {
    // Starts from the format Paragraph has just set, because setBlockFormat replaces the whole
    // format and would drop the paragraph number.
    QTextBlockFormat format = FCursor.blockFormat();
    format.setProperty(rvpStyleNo, item.StyleNo);
    format.setProperty(rvpTag, QString::fromStdU16String(item.Tag));
    FCursor.setBlockFormat(format);
  }

  // Goes over the grid three times: cell formats, then spans, then contents, so that cells are
  // filled only once they have their final shape. The cursor ends in the block after the table.
  void Table(const TRVItem& item) {
    const TRVTable& model = *item.Table;
    QTextTableFormat format;
    int border = std::clamp(model.BorderWidth, 0, 1000);
    format.setBorder(border);
    format.setCellPadding(std::clamp(model.CellPadding, 0, 1000));
    format.setCellSpacing(std::clamp(model.CellSpacing, 0, 1000));
    format.setBorderBrush(Qt::gray);
    if (model.BestWidth > 0) format.setWidth(QTextLength(QTextLength::FixedLength, std::min(model.BestWidth, 100000)));
    // The reader takes the table's values from these properties, not from the clamped ones above:
    // a BorderWidth of 5000 is laid out as 1000 but read back as 5000.
    format.setProperty(rvpParaNo, item.ParaNo);
    format.setProperty(rvpPageBreak, item.PageBreakBefore);
    format.setProperty(rvpTag, QString::fromStdU16String(item.Tag));
    format.setProperty(rvpTableBestWidth, model.BestWidth);
    format.setProperty(rvpTableBorder, model.BorderWidth);
    format.setProperty(rvpTablePadding, model.CellPadding);
    format.setProperty(rvpTableSpacing, model.CellSpacing);
    if (item.PageBreakBefore) format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextTable* table = FCursor.insertTable(model.RowCount(), model.ColCount(), format);
    for (int r = 0; r < model.RowCount(); ++r)
      for (int c = 0; c < model.ColCount(); ++c) {
        const TRVTableCell& cell = model.Cell(r, c);
        if (cell.MergedAway) continue;
        QTextTableCell qtCell = table->cellAt(r, c);
        QTextTableCellFormat cellFormat = qtCell.format().toTableCellFormat();
        cellFormat.setVerticalAlignment(cell.VAlign == TRVCellVAlign::rvcMiddle   ? QTextCharFormat::AlignMiddle
                                        : cell.VAlign == TRVCellVAlign::rvcBottom ? QTextCharFormat::AlignBottom
                                                                                  : QTextCharFormat::AlignTop);
        // A side whose bit is not set gets width 0; the mask itself is stored below for the
        // reader.
        cellFormat.setLeftBorder(cell.Borders & rvbLeft ? border : 0);
        cellFormat.setTopBorder(cell.Borders & rvbTop ? border : 0);
        cellFormat.setRightBorder(cell.Borders & rvbRight ? border : 0);
        cellFormat.setBottomBorder(cell.Borders & rvbBottom ? border : 0);
        cellFormat.setProperty(rvpCellVAlign, int(cell.VAlign));
        cellFormat.setProperty(rvpCellBorders, int(cell.Borders));
        qtCell.setFormat(cellFormat);
      }
    // Spans after the cell formats, which would otherwise reset them.
    for (int r = 0; r < model.RowCount(); ++r)
      for (int c = 0; c < model.ColCount(); ++c) {
        const TRVTableCell& cell = model.Cell(r, c);
        if (!cell.MergedAway && (cell.RowSpan > 1 || cell.ColSpan > 1)) table->mergeCells(r, c, cell.RowSpan, cell.ColSpan);
      }
    for (int r = 0; r < model.RowCount(); ++r)
      for (int c = 0; c < model.ColCount(); ++c) {
        // Once cells are merged, cellAt gives the spanning cell for a covered position, so filling
        // this one would write into its neighbour.
        if (model.Cell(r, c).MergedAway) continue;
        QTextCursor cellCursor = table->cellAt(r, c).firstCursorPosition();
        TBuilder(cellCursor, FStyle, FHeightBudget, FDepth + 1).Document(model.Cell(r, c).Document);
      }
    // Moves to the block Qt keeps after the table. The plain format leaves it without a paragraph
    // number, so it is skipped on reading if nothing follows; otherwise the next paragraph takes
    // it over.
    FCursor.setPosition(table->lastPosition() + 1);
    FCursor.setBlockFormat(QTextBlockFormat());
    FBlockFresh = true;
  }
};

class TReader {
public:
  explicit TReader(std::vector<TRVItemRange>* Ranges) : FRanges(Ranges) {}

  template <class Iterator>
  TRVDocument Range(Iterator It, Iterator End) {
    TRVDocument doc;
    for (; !(It == End); ++It) {
      // currentFrame() is null while the iterator stands on a block, and qobject_cast lets null
      // through, so this one test tells tables from blocks.
      if (auto* table = qobject_cast<QTextTable*>(It.currentFrame()))
        Table(doc, table);
      else if (It.currentBlock().isValid())
        Block(doc, It.currentBlock());
    }
    return doc;
  }

private:
  std::vector<TRVItemRange>* FRanges;

  // Item and range are added together, so with a list that came in empty, range i belongs to item
  // i.
  void Add(TRVDocument& doc, TRVItem item, int start, int end) {
    doc.Items.push_back(std::move(item));
    if (FRanges) FRanges->push_back({start, end});
  }

  void Block(TRVDocument& doc, const QTextBlock& block) {
    QTextBlockFormat format = block.blockFormat();
    bool ofParagraph = format.hasProperty(rvpParaNo);
    // length() counts the block's separator, so an empty block has length 1.
    if (!ofParagraph && block.length() <= 1) return;
    int paraNo = format.intProperty(rvpParaNo);
    std::size_t first = doc.Items.size();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      QTextFragment fragment = it.fragment();
      QTextCharFormat cf = fragment.charFormat();
      if (cf.objectType() == RVObjectType) {
        // Qt joins neighbouring characters of equal format into one fragment, so two identical
        // objects side by side can arrive as one fragment of length 2. Each character becomes an
        // item of its own.
        for (int i = 0; i < fragment.length(); ++i) {
          TRVItem item = ObjectItem(cf);
          item.ParaNo = paraNo;
          Add(doc, std::move(item), fragment.position() + i, fragment.position() + i + 1);
        }
      } else if (cf.objectType() == QTextFormat::NoObject) {
        // Text that carries no style number reads as style 0, because intProperty gives 0 for a
        // missing property.
        TRVItem item = TRVItem::MakeText(cf.intProperty(rvpStyleNo), fragment.text().toStdU16String(), paraNo);
        item.Tag = PropertyText(cf, rvpTag);
        Add(doc, std::move(item), fragment.position(), fragment.position() + fragment.length());
      }
    }
    // Nothing was read from the block, so it becomes an empty text item with the style that
    // MarkEmptyParagraph left in the block format and a range of no length. The code below relies
    // on Items[first] being there.
    if (doc.Items.size() == first) {
      TRVItem item = TRVItem::MakeText(format.intProperty(rvpStyleNo), u"", paraNo);
      item.Tag = PropertyText(format, rvpTag);
      Add(doc, std::move(item), block.position(), block.position());
    }
    // A line or a boxed table typed beside is a paragraph of its own again.
    auto alone = [](const TRVItem& item) { return item.Kind == TRVItemKind::Line || item.Kind == TRVItemKind::Table; };
    // Text, line, text in one block thus become three paragraphs. The test for first comes before
    // the look at the previous item, which at that point would belong to another block or not
    // exist.
    for (std::size_t i = first; i < doc.Items.size(); ++i)
      doc.Items[i].NewParagraph = i == first || alone(doc.Items[i]) || alone(doc.Items[i - 1]);
    doc.Items[first].PageBreakBefore = format.boolProperty(rvpPageBreak);
  }

  void Table(TRVDocument& doc, QTextTable* table) {
    QTextTableFormat format = table->format();
    auto model = std::make_unique<TRVTable>(table->rows(), table->columns());
    model->BorderWidth = format.intProperty(rvpTableBorder);
    model->CellPadding = format.intProperty(rvpTablePadding);
    model->CellSpacing = format.intProperty(rvpTableSpacing);
    model->BestWidth = format.intProperty(rvpTableBestWidth);
    for (int r = 0; r < table->rows(); ++r)
      for (int c = 0; c < table->columns(); ++c) {
        QTextTableCell qtCell = table->cellAt(r, c);
        TRVTableCell& cell = model->Cell(r, c);
        // For a position covered by a span, cellAt returns the spanning cell: with a cell two
        // columns wide at (0, 0), asking for (0, 1) gives column 0, so (0, 1) is marked as merged
        // away.
        if (qtCell.row() != r || qtCell.column() != c) {
          cell.MergedAway = true;
          cell.Document.Clear();
          continue;
        }
        cell.RowSpan = qtCell.rowSpan();
        cell.ColSpan = qtCell.columnSpan();
        QTextCharFormat cellFormat = qtCell.format();
        cell.VAlign = static_cast<TRVCellVAlign>(cellFormat.intProperty(rvpCellVAlign));
        // A missing mask would read as 0, which means no borders, so its absence is tested for and
        // taken as all of them.
        cell.Borders = cellFormat.hasProperty(rvpCellBorders) ? std::uint8_t(cellFormat.intProperty(rvpCellBorders))
                                                              : AllCellBorders;
        // No ranges are passed on, since they describe the top level only and the inner items
        // would break their match with it.
        cell.Document = ReadTextTableCell(qtCell, nullptr);
      }
    TRVItem item;
    item.Kind = TRVItemKind::Table;
    item.ParaNo = format.intProperty(rvpParaNo);
    item.PageBreakBefore = format.boolProperty(rvpPageBreak);
    item.Tag = PropertyText(format, rvpTag);
    item.Table = TRVTableHolder(std::move(model));
    // firstPosition() lies inside the first cell, so one less takes in the character that opens
    // the table. The end is the position where the builder goes on after a table.
    Add(doc, std::move(item), table->firstPosition() - 1, table->lastPosition() + 1);
  }
};

}  // namespace

// One budget serves the whole build: pictures in the body and in cells use it up in the order they
// are met.
void BuildTextDocument(QTextCursor& Cursor, const TRVDocument& Document, const TRVStyle& Style) {
  int heightBudget = PictureHeightBudget;
  TBuilder(Cursor, Style, &heightBudget).Document(Document);
}

TRVDocument ReadTextDocument(QTextFrame* Frame, std::vector<TRVItemRange>* Ranges) {
  return TReader(Ranges).Range(Frame->begin(), Frame->end());
}

TRVDocument ReadTextTableCell(const QTextTableCell& Cell, std::vector<TRVItemRange>* Ranges) {
  TRVDocument doc = TReader(Ranges).Range(Cell.begin(), Cell.end());
  // The range of no length added here keeps the ranges in step with the items.
  if (doc.Items.empty()) {
    doc.Add(TRVItem::MakeText(0, u"", 0), 0);
    if (Ranges) Ranges->push_back({Cell.firstPosition(), Cell.firstPosition()});
  }
  return doc;
}

}  // namespace plat
