/*
 * Turns HTML into the editor's item model by way of Qt's HTML reader. Import has PrepareHTML
 * rewrite the source, asks OnImageRequired2 for the listed pictures, registers a placeholder for
 * those it got, and only then lets Qt parse. The converter walks the resulting frames: Frame sends
 * paragraphs to Block and tables to Table, and Table calls Frame again for a cell's content.
 * Formats met on the way become style numbers in the caller's sheet, which the items refer to.
 * PasteHTML runs the same path on the clipboard and inserts the result.
 */
#include "platform/richtext/HTMLImporter.h"

#include <algorithm>
#include <map>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include "platform/richtext/HTMLSource.h"
#include "platform/richtext/RTFStyleFinder.h"
#include "platform/richtext/RVClipboardFormats.h"
#include "platform/richtext/RVFReader.h"
#include "platform/richtext/RichViewEdit.h"

namespace plat {
namespace {

// A QTextDocument that loads no resource of its own: pictures come only from the
// importer's requests, added before the HTML is read.
class TClosedTextDocument : public QTextDocument {
protected:
  // QTextDocument turns here for a name that has no added resource; the null variant answers that
  // there is none, where Qt's own version could read a local file.
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Holds what one conversion shares between its blocks: the style finders and the picture map.
// Depth counts the tables around the current position, 0 at the root, and is what stops Table from
// nesting past MaxTableDepth.
class TDocumentConverter {
public:
  TDocumentConverter(TRVStyle& Style, const std::map<QString, TRVPictureData>& Pictures)
      : FTextFinder(Style.TextStyles), FParaFinder(Style.ParaStyles), FListFinder(Style.ListStyles), FPictures(Pictures) {}

  void Frame(QTextFrame::iterator From, QTextFrame::iterator To, TRVDocument& Target, int Depth);

private:
  void Block(const QTextBlock& Block, TRVDocument& Target);
  void Table(QTextTable& Table, TRVDocument& Target, int Depth);
  int TextStyle(const QTextCharFormat& Format, bool Link);
  int ParaStyle(const QTextBlockFormat& Format);
  TRVItem Marker(const QTextList& List);

  TRTFStyleFinder<TFontInfo> FTextFinder;
  TRTFStyleFinder<TParaInfo> FParaFinder;
  TRTFStyleFinder<TRVListInfo> FListFinder;
  // A reference, so the map must outlive the converter.
  const std::map<QString, TRVPictureData>& FPictures;
};

int TDocumentConverter::TextStyle(const QTextCharFormat& Format, bool Link) {
  TFontInfo font;
  const QStringList families = Format.fontFamilies().toStringList();
  if (!families.isEmpty() && !families.front().isEmpty()) font.FontName = families.front().toStdU16String();
  // Headings and <font size> come as steps from the normal size.
  static const double stepSizes[] = {8, 10, 12, 14, 18, 24, 36};
  // Clamped to -2..4 so that step + 2 is a valid index 0..6: no adjustment gives 12 points, +2
  // gives 18.
  const int step = std::clamp(Format.intProperty(QTextFormat::FontSizeAdjustment), -2, 4);
  // An explicit point size wins, then a pixel size at 96 pixels to the inch (16 px gives 12
  // points), then the step.
  const double points = Format.fontPointSize() > 0 ? Format.fontPointSize()
                        : Format.hasProperty(QTextFormat::FontPixelSize) ? Format.intProperty(QTextFormat::FontPixelSize) * 72.0 / 96
                                                                          : stepSizes[step + 2];
  font.Size = std::clamp(int(points + 0.5), MinShownFontSize, MaxShownFontSize);
  if (Format.foreground().style() != Qt::NoBrush) font.Color = FromQColor(Format.foreground().color());
  if (Format.background().style() != Qt::NoBrush) font.BackColor = FromQColor(Format.background().color());
  font.Style = (Format.fontWeight() >= QFont::Bold ? fsBold : 0) | (Format.fontItalic() ? fsItalic : 0) |
               (Format.fontUnderline() ? fsUnderline : 0) | (Format.fontStrikeOut() ? fsStrikeOut : 0);
  if (Format.verticalAlignment() == QTextCharFormat::AlignSuperScript) font.SubSuperScriptType = TRVSubSuperScriptType::rvsssSuperScript;
  if (Format.verticalAlignment() == QTextCharFormat::AlignSubScript) font.SubSuperScriptType = TRVSubSuperScriptType::rvsssSubscript;
  // Being a link is part of the text style, so it has to be set before FindOrAdd looks for a
  // match.
  font.Jump = Link;
  return FTextFinder.FindOrAdd(font);
}

int TDocumentConverter::ParaStyle(const QTextBlockFormat& Format) {
  TParaInfo para;
  const Qt::Alignment align = Format.alignment() & Qt::AlignHorizontal_Mask;
  para.Alignment = align & Qt::AlignRight ? TRVAlignment::rvaRight
                   : align & Qt::AlignHCenter ? TRVAlignment::rvaCenter
                   : align & Qt::AlignJustify ? TRVAlignment::rvaJustify
                                              : TRVAlignment::rvaLeft;
  // Clamped while still a double, since converting one outside int's range is undefined.
  auto pixels = [](double value) { return int(std::clamp(value, -100000.0, 100000.0)); };
  // An indent level adds 40 pixels to the margin: margin 10 with level 2 gives 90.
  para.LeftIndent = pixels(Format.leftMargin() + Format.indent() * 40.0);
  para.RightIndent = pixels(Format.rightMargin());
  para.FirstIndent = pixels(Format.textIndent());
  para.SpaceBefore = pixels(Format.topMargin());
  para.SpaceAfter = pixels(Format.bottomMargin());
  if (Format.lineHeightType() == QTextBlockFormat::ProportionalHeight) para.LineSpacing = std::clamp(int(Format.lineHeight()), 10, 1000);
  return FParaFinder.FindOrAdd(para);
}

TRVItem TDocumentConverter::Marker(const QTextList& List) {
  const QTextListFormat format = List.format();
  // Qt counts list indents from 1, the model from 0: indent 3 gives level 2, so three levels are
  // filled, with left indents 24, 48 and 72 and marker indents 0, 24 and 48. A deeper list stays
  // at level 8.
  const int level = std::clamp(format.indent() - 1, 0, 8);
  const bool bullet = format.style() == QTextListFormat::ListDisc || format.style() == QTextListFormat::ListCircle ||
                      format.style() == QTextListFormat::ListSquare;
  TRVListInfo info;
  info.Levels.resize(std::size_t(level) + 1);
  for (std::size_t l = 0; l < info.Levels.size(); ++l) {
    info.Levels[l].ListType = bullet ? TRVListType::rvlstBullet : TRVListType::rvlstDecimal;
    info.Levels[l].LeftIndent = 24 * int(l + 1);
    info.Levels[l].MarkerIndent = 24 * int(l);
  }
  TRVItem marker;
  marker.Kind = TRVItemKind::ListMarker;
  marker.Marker = {FListFinder.FindOrAdd(info), level};
  return marker;
}

// Collects the block's items first and moves them to Target at the end, so that paragraph number,
// start flag and page break are set in one place whatever kinds of item were found.
void TDocumentConverter::Block(const QTextBlock& Block, TRVDocument& Target) {
  const QTextBlockFormat format = Block.blockFormat();
  const int paraNo = ParaStyle(format);
  std::vector<TRVItem> items;
  if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
    TRVItem line;
    line.Kind = TRVItemKind::Line;
    items.push_back(line);
  } else {
    if (Block.textList()) items.push_back(Marker(*Block.textList()));
    for (auto it = Block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat chars = fragment.charFormat();
      // An anchor without href, which only names a place, gives an empty tag and counts as
      // ordinary text.
      const std::u16string tag = chars.isAnchor() ? chars.anchorHref().toStdU16String() : std::u16string();
      if (chars.isImageFormat()) {
        auto found = FPictures.find(chars.toImageFormat().name());
        if (found == FPictures.end()) continue;
        // Qt joins neighbouring characters of equal format into one fragment, and a picture is one
        // character, so the length is the number of pictures.
        for (int n = 0; n < fragment.length(); ++n) {
          TRVItem picture;
          picture.Kind = tag.empty() ? TRVItemKind::Picture : TRVItemKind::HotPicture;
          picture.Tag = tag;
          picture.Picture = found->second;
          items.push_back(std::move(picture));
        }
        continue;
      }
      std::u16string text = fragment.text().toStdU16String();
      std::replace(text.begin(), text.end(), u'\uFFFC', u' ');
      TRVItem item = TRVItem::MakeText(TextStyle(chars, !tag.empty()), std::move(text), paraNo, false);
      item.Tag = tag;
      items.push_back(std::move(item));
    }
    // Paragraphs exist only through their items, so a block with no content, or with a marker
    // only, gets an empty text in the block's own character format.
    if (items.empty() || (items.size() == 1 && items[0].Kind == TRVItemKind::ListMarker))
      items.push_back(TRVItem::MakeText(TextStyle(Block.charFormat(), false), u"", paraNo, false));
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i].ParaNo = paraNo;
    // Just the first item opens the paragraph; the flag on a later one would split it there.
    items[i].NewParagraph = i == 0;
    items[i].PageBreakBefore = i == 0 && (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    Target.Items.push_back(std::move(items[i]));
  }
}

void TDocumentConverter::Table(QTextTable& Table, TRVDocument& Target, int Depth) {
  if (Depth >= MaxTableDepth) {
    // Deeper than the model holds: the cells' content in order.
    for (int r = 0; r < Table.rows(); ++r)
      for (int c = 0; c < Table.columns(); ++c) {
        const QTextTableCell cell = Table.cellAt(r, c);
        if (cell.row() == r && cell.column() == c) Frame(cell.begin(), cell.end(), Target, Depth);
      }
    return;
  }
  auto table = std::make_unique<TRVTable>(Table.rows(), Table.columns(), ParaStyle({}), TextStyle({}, false));
  const QTextTableFormat format = Table.format();
  table->BorderWidth = int(std::clamp(format.border(), 0.0, 100.0));
  table->CellPadding = int(std::clamp(format.cellPadding(), 0.0, 100.0));
  table->CellSpacing = int(std::clamp(format.cellSpacing(), 0.0, 100.0));
  if (format.width().type() == QTextLength::FixedLength) table->BestWidth = int(std::clamp(format.width().rawValue(), 0.0, 100000.0));
  for (int r = 0; r < Table.rows(); ++r)
    for (int c = 0; c < Table.columns(); ++c) {
      const QTextTableCell cell = Table.cellAt(r, c);
      // Qt gives a spanning cell for each position it covers; comparing with its own row and
      // column handles it once, at its top left corner.
      if (cell.row() != r || cell.column() != c) continue;
      TRVDocument content;
      Frame(cell.begin(), cell.end(), content, Depth + 1);
      if (!content.Items.empty()) table->Cell(r, c).Document = std::move(content);
      // Merging comes after the content is in place, at the top left cell that takes the span; the
      // check above skips the covered positions.
      if (cell.rowSpan() > 1 || cell.columnSpan() > 1) (void)table->MergeCells(r, c, cell.rowSpan(), cell.columnSpan());
    }
  TRVItem item;
  item.Kind = TRVItemKind::Table;
  item.ParaNo = ParaStyle({});
  item.Table = TRVTableHolder(std::move(table));
  Target.Items.push_back(std::move(item));
}

// Whether Block is only the empty paragraph that Qt keeps before and after every table.
bool IsFramePadding(const QTextBlock& Block) {
  if (Block.length() > 1 || Block.textList() || Block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
    return false;
  const QTextBlock previous = Block.previous(), next = Block.next();
  auto inTable = [](const QTextBlock& b) { return b.isValid() && QTextCursor(b).currentTable() != nullptr; };
  // An empty block counts as padding when a neighbour is on the other side of a table's edge, or
  // when it is the document's first; one between two ordinary paragraphs is kept.
  return inTable(previous) != inTable(Block) || inTable(next) != inTable(Block) || !previous.isValid();
}

void TDocumentConverter::Frame(QTextFrame::iterator From, QTextFrame::iterator To, TRVDocument& Target, int Depth) {
  for (auto it = From; it != To && !it.atEnd(); ++it) {
    if (QTextFrame* child = it.currentFrame()) {
      // A table is a frame too, so it is tested first; the content of other frames joins the same
      // target in order, at the same depth.
      if (auto* table = qobject_cast<QTextTable*>(child)) Table(*table, Target, Depth);
      else Frame(child->begin(), child->end(), Target, Depth);
    } else if (it.currentBlock().isValid() && !IsFramePadding(it.currentBlock())) {
      Block(it.currentBlock(), Target);
    }
  }
}

}  // namespace

void TRvHtmlImporter::Import(const QByteArray& Html, TRVDocument& Document, TRVStyle& Style) {
  THTMLSource source = PrepareHTML(Html);
  // Set before the requests below, so that a handler can resolve relative sources through
  // Sender.BasePath.
  BasePath = source.BaseHref;
  TClosedTextDocument text;
  std::map<QString, TRVPictureData> pictures;
  for (std::size_t n = 0; n < source.Images.size(); ++n) {
    const THTMLImage& image = source.Images[n];
    std::shared_ptr<const TGraphic> graphic;
    if (OnImageRequired2)
      OnImageRequired2(*this, image.Source, std::min(image.Width, MaxRequestedPictureSize), std::min(image.Height, MaxRequestedPictureSize), graphic);
    if (!graphic) continue;
    TRVPictureData picture;
    picture.Graphic = graphic;
    // A stated side alone gives the other in proportion.
    const int ownWidth = std::max(graphic->Width(), 1), ownHeight = std::max(graphic->Height(), 1);
    // With only a height of 50 stated for a 200 by 100 graphic, the width is 50 * 200 / 100 = 100.
    // The product is taken in 64 bits because two large ints could overflow. With neither side
    // stated both stay 0.
    picture.ImageWidth = image.Width > 0 ? image.Width : image.Height > 0 ? int(std::int64_t(image.Height) * ownWidth / ownHeight) : 0;
    picture.ImageHeight = image.Height > 0 ? image.Height : image.Width > 0 ? int(std::int64_t(image.Width) * ownHeight / ownWidth) : 0;
    pictures.emplace(ImageResourceName(n), picture);
    // Qt lays the picture out at a small size; the document model keeps the real one.
    text.addResource(QTextDocument::ImageResource, QUrl(ImageResourceName(n)), QImage(1, 1, QImage::Format_RGB32));
  }
  text.setHtml(source.Html);
  TRVDocument read;
  TDocumentConverter(Style, pictures).Frame(text.rootFrame()->begin(), text.rootFrame()->end(), read, 0);
  // The result is built apart and moved in last, so Document keeps its old content until the walk
  // has finished.
  Document = std::move(read);
}

bool PasteHTML(TCustomRichViewEdit& Editor, TRvHtmlImporter& Importer) {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!data || !data->hasFormat(HTMLMimeType)) return false;
  TRVDocument document;
  Importer.Import(data->data(HTMLMimeType), document, Editor.Style());
  return !document.Items.empty() && InsertDocumentAtCaret(Editor, document);
}

}  // namespace plat
