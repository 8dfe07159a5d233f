/*
 * Turns a document's flat item list into UTF-16 text, which WriteText converts to UTF-8 at the
 * end. Paragraphs cuts the list into paragraph ranges, Paragraph turns the items of a range into
 * text, and Table calls Paragraphs again for its cells, so nested tables recurse. One writer
 * serves the entire document because its numbering state advances from marker to marker, so items
 * have to be visited in document order.
 */
#include "platform/richtext/TextWriter.h"

#include <algorithm>

#include <QString>

#include "platform/richtext/RVFileWriting.h"
#include "platform/richtext/RVListNumbering.h"

namespace plat {
namespace {

class TTextWriter {
public:
  // Without the lower bound a negative width would become a huge count when Paragraph casts it to
  // size_t.
  TTextWriter(const TRVStyle& Style, int LineWidth) : FStyle(Style), FLineWidth(std::clamp(LineWidth, 0, 10000)) {}

  // The paragraphs of Document, each ended by Separator.
  std::u16string Paragraphs(const TRVDocument& Document, std::u16string_view Separator);

private:
  std::u16string Paragraph(const TRVDocument& Document, std::size_t First, std::size_t End);
  std::u16string Marker(const TRVMarkerData& Marker);
  std::u16string Table(const TRVTable& Table);

  const TRVStyle& FStyle;
  int FLineWidth;
  TRVListNumbering FNumbering;
};

std::u16string TTextWriter::Paragraphs(const TRVDocument& Document, std::u16string_view Separator) {
  std::u16string out;
  std::size_t first = 0;
  // Runs one step past the last item so that the last paragraph is closed by the same code as the
  // others. Item 0 opens a paragraph whatever its flag says.
  for (std::size_t i = 1; i <= Document.Items.size(); ++i) {
    if (i < Document.Items.size() && !Document.Items[i].NewParagraph) continue;
    if (first < Document.Items.size()) {
      if (!out.empty()) out += Separator;
      out += Paragraph(Document, first, i);
    }
    first = i;
  }
  return out;
}

std::u16string TTextWriter::Marker(const TRVMarkerData& Marker) {
  if (Marker.ListNo < 0 || Marker.ListNo >= FStyle.ListStyles.Count()) return u"• ";
  const auto& levels = FStyle.ListStyles[Marker.ListNo].Levels;
  // With no levels the upper bound is still 0, so the clamp never gets an inverted range.
  const int level = std::clamp(Marker.Level, 0, std::max(0, int(levels.size()) - 1));
  // Taken before the bullet test, so bullets of a known list pass through the numbering too.
  const int number = FNumbering.Next(Marker.ListNo, level);
  if (levels.empty() || levels[std::size_t(level)].ListType == TRVListType::rvlstBullet) return u"• ";
  return QString::number(number).toStdU16String() + u". ";
}

std::u16string TTextWriter::Table(const TRVTable& Table) {
  std::u16string out;
  for (int r = 0; r < Table.RowCount(); ++r) {
    if (r > 0) out += u'\n';
    for (int c = 0; c < Table.ColCount(); ++c) {
      // A merged-away cell adds no text but keeps its tab, so later cells stay in their columns:
      // "a", merged, "c" gives a, two tabs, c.
      if (c > 0) out += u'\t';
      // A cell's paragraphs on the row's one line.
      if (!Table.Cell(r, c).MergedAway) out += Paragraphs(Table.Cell(r, c).Document, u" ");
    }
  }
  return out;
}

std::u16string TTextWriter::Paragraph(const TRVDocument& Document, std::size_t First, std::size_t End) {
  std::u16string out;
  for (std::size_t i = First; i < End; ++i) {
    const TRVItem& item = Document.Items[i];
    switch (item.Kind) {
      case TRVItemKind::Text:
        for (char16_t c : item.Text) out += c == u'\u2028' ? u'\n' : c;
        break;
      case TRVItemKind::ListMarker: out += Marker(item.Marker); break;
      case TRVItemKind::Line: out.append(std::size_t(FLineWidth), u'-'); break;
      case TRVItemKind::Table: out += Table(*item.Table); break;
      default: break;  // pictures
    }
  }
  return out;
}

}  // namespace

std::string WriteText(const TRVDocument& Document, const TRVStyle& Style, int LineWidth) {
  std::u16string text = TTextWriter(Style, LineWidth).Paragraphs(Document, u"\n");
  // Paragraphs puts nothing after the last paragraph, so its line end is added here; a document
  // without items stays an empty string.
  if (!Document.Items.empty()) text += u'\n';
  return QString::fromStdU16String(text).toStdString();
}

void SaveText(const std::string& FileName, const TRVDocument& Document, const TRVStyle& Style, int LineWidth) {
  const std::string text = WriteText(Document, Style, LineWidth);
  WriteDocumentFile(FileName, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace plat
