/*
 * Builds the RTF by appending to one string, FOut, in reading order. Header has to run first: it
 * fills the font and colour lists and writes them out, and the body refers to their entries by
 * number only. Document cuts the item list into paragraphs, Paragraph sends each to its items or
 * to a table, and table cells come back into Document, so nested content is handled by recursion.
 * List numbering is shared by the whole body and moves on as markers are written.
 */
#include "platform/richtext/RTFWriter.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QBuffer>

#include "platform/richtext/RVFReader.h"
#include "platform/richtext/RVFileWriting.h"
#include "platform/richtext/RVListNumbering.h"
#include "platform/text/CodePage.h"

namespace plat {
namespace {

constexpr int TwipsPerPixel = 15;  // 1440 per inch over 96 pixels
constexpr int DefaultTableWidth = 9000;  // twips
constexpr int CyrillicCharSet = 204;  // Windows-1251

// The cell whose span covers Row, Col.
std::pair<int, int> SpanOrigin(const TRVTable& Table, int Row, int Col) {
  // Walks left and up from the cell itself and takes the first one that is not merged away and
  // reaches both Row and Col. With a 2 by 2 span at (0, 0), a query for (1, 1) passes over (1, 0)
  // and (0, 1) and ends at (0, 0).
  for (int r = Row; r >= 0; --r)
    for (int c = Col; c >= 0; --c) {
      const TRVTableCell& cell = Table.Cell(r, c);
      if (!cell.MergedAway && r + cell.RowSpan > Row && c + cell.ColSpan > Col) return {r, c};
    }
  return {Row, Col};
}

// Serves a single Write: its lists are filled along the way and not reset. Document and style are
// held by reference, so both must outlive the writer.
class TRTFWriter {
public:
  TRTFWriter(const TRVDocument& Document, const TRVStyle& Style) : FDocument(Document), FStyle(Style) {}
  std::string Write();

private:
  void Header();
  void Document(const TRVDocument& Document, bool InTable, bool LastEndsCell);
  void Paragraph(const TRVDocument& Document, std::size_t First, std::size_t End, bool InTable, const char* Ending);
  void ParagraphFormat(const TRVItem& First, bool InTable);
  void ListText(const TRVMarkerData& Marker);
  void Item(const TRVItem& Item);
  void CharFormat(int StyleNo);
  void Picture(const TRVPictureData& Picture);
  void Table(const TRVTable& Table, bool PageBreak);
  void FlatTable(const TRVTable& Table);
  void Text(std::u16string_view Text);
  void Number(const char* Word, long long Value);
  int ColorIndex(TColor Color);
  void CollectColors(const TRVDocument& Document);

  const TRVDocument& FDocument;
  const TRVStyle& FStyle;
  std::string FOut;
  std::vector<TColor> FColors;
  std::vector<std::pair<std::u16string, int>> FFonts;  // face and character set
  std::vector<int> FFontOfStyle;
  TRVListNumbering FNumbering;
};

void TRTFWriter::Number(const char* Word, long long Value) {
  FOut += '\\';
  FOut += Word;
  FOut += std::to_string(Value);
}

// Numbers start at 1, as the table opens with an empty entry 0 for the automatic colour. A colour
// first met after Header has written the table would get a number without an entry, so Header must
// gather every colour that the body uses.
int TRTFWriter::ColorIndex(TColor Color) {
  auto found = std::find(FColors.begin(), FColors.end(), Color);
  if (found != FColors.end()) return int(found - FColors.begin()) + 1;
  FColors.push_back(Color);
  return int(FColors.size());
}

void TRTFWriter::CollectColors(const TRVDocument& Document) {
  for (const TRVItem& item : Document.Items) {
    if (item.Kind == TRVItemKind::Line && item.Line.Color != clNone) ColorIndex(item.Line.Color);
    if (item.Kind != TRVItemKind::Table) continue;
    for (int r = 0; r < item.Table->RowCount(); ++r)
      for (int c = 0; c < item.Table->ColCount(); ++c) CollectColors(item.Table->Cell(r, c).Document);
  }
}

// The order of the tests matters: backslash and braces are printable ASCII themselves, and tab and
// newline lie below 0x20, where the rest is dropped.
void TRTFWriter::Text(std::u16string_view Text) {
  const CodePage& page = CodePage::Cyrillic();
  for (char16_t c : Text) {
    if (c == u'\\' || c == u'{' || c == u'}') {
      FOut += '\\';
      FOut += char(c);
    } else if (c == u'\t') {
      FOut += "\\tab ";
    } else if (c == u'\u2028' || c == u'\n') {
      FOut += "\\line ";
    } else if (c >= 0x20 && c < 0x7F) {
      FOut += char(c);
    } else if (c < 0x20) {
      continue;
    } else if (char b = page.ToAnsi(c); b != '?') {
      // A '?' from ToAnsi means that the page lacks the character; a real '?' has already gone out
      // as ASCII. Cyrillic А, U+0410, is byte 0xC0 and becomes \'c0.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\'%02x", unsigned(std::uint8_t(b)));
      FOut += hex;
    } else {
      Number("u", c > 32767 ? int(c) - 65536 : int(c));
      FOut += '?';
    }
  }
}

void TRTFWriter::Header() {
  FOut += "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n{\\fonttbl";
  for (int i = 0; i < FStyle.TextStyles.Count(); ++i) {
    const TFontInfo& font = FStyle.TextStyles[i];
    std::pair<std::u16string, int> key{font.FontName, font.CharSet};
    auto found = std::find(FFonts.begin(), FFonts.end(), key);
    // Taken before the push_back, which may invalidate found. For a new font the distance to end()
    // is the position it is about to get.
    FFontOfStyle.push_back(int(found - FFonts.begin()));
    if (found == FFonts.end()) FFonts.push_back(key);
  }
  for (std::size_t i = 0; i < FFonts.size(); ++i) {
    FOut += '{';
    Number("f", long(i));
    // The default character set is written as the one of the page the text is in, so
    // that readers that do not take the document's page for it read the text right.
    Number("fcharset", FFonts[i].second == DefaultCharSet ? CyrillicCharSet : FFonts[i].second);
    FOut += ' ';
    Text(FFonts[i].first);
    FOut += ";}";
  }
  FOut += "}\n";
  for (const TFontInfo& font : FStyle.TextStyles) {
    if (font.Color != clNone) ColorIndex(font.Color);
    if (font.BackColor != clNone) ColorIndex(font.BackColor);
  }
  CollectColors(FDocument);
  FOut += "{\\colortbl;";
  for (TColor color : FColors) {
    // Red is the low byte: 0xFF8000 gives red 0, green 128, blue 255.
    Number("red", color & 0xFF);
    Number("green", (color >> 8) & 0xFF);
    Number("blue", (color >> 16) & 0xFF);
    FOut += ';';
  }
  FOut += "}\n";
  if (FStyle.ListStyles.Count() == 0) return;
  FOut += "{\\*\\listtable";
  for (int n = 0; n < FStyle.ListStyles.Count(); ++n) {
    FOut += "\n{\\list";
    Number("listtemplateid", n + 1);
    for (std::size_t l = 0; l < FStyle.ListStyles[n].Levels.size(); ++l) {
      const TRVListLevel& level = FStyle.ListStyles[n].Levels[l];
      const bool bullet = level.ListType == TRVListType::rvlstBullet;
      FOut += "{\\listlevel";
      Number("levelnfc", bullet ? 23 : 0);
      Number("levelnfcn", bullet ? 23 : 0);
      FOut += "\\leveljc0\\levelfollow0\\levelstartat1";
      if (bullet) {
        FOut += "{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}";
      } else {
        char text[64];
        // The text starts with its length, two: a placeholder holding the level's index, then a
        // dot. \levelnumbers says that the placeholder is the first character.
        std::snprintf(text, sizeof text, "{\\leveltext\\'02\\'%02x.;}{\\levelnumbers\\'01;}", unsigned(l));
        FOut += text;
      }
      // \fi counts from \li: a marker at 0 with its text at 24 pixels gives \fi-360 and \li360.
      Number("fi", std::int64_t(level.MarkerIndent - level.LeftIndent) * TwipsPerPixel);
      Number("li", std::int64_t(level.LeftIndent) * TwipsPerPixel);
      FOut += '}';
    }
    Number("listid", n + 1);
    FOut += '}';
  }
  FOut += "}\n{\\*\\listoverridetable";
  for (int n = 0; n < FStyle.ListStyles.Count(); ++n) {
    FOut += "{\\listoverride";
    // The list, its override and the \ls that ListText writes are tied by one number, the list
    // style's index plus 1.
    Number("listid", n + 1);
    FOut += "\\listoverridecount0";
    Number("ls", n + 1);
    FOut += '}';
  }
  FOut += "}\n";
}

// Starts from \plain, so only settings that differ from the defaults are written and none carry
// over from the run before. A style number outside the table falls back to style 0.
void TRTFWriter::CharFormat(int StyleNo) {
  const int styleNo = StyleNo >= 0 && StyleNo < FStyle.TextStyles.Count() ? StyleNo : 0;
  FOut += "\\plain";
  if (FStyle.TextStyles.Count() == 0) return;
  const TFontInfo& font = FStyle.TextStyles[styleNo];
  Number("f", FFontOfStyle[std::size_t(styleNo)]);
  // \fs counts half points: size 12 gives \fs24.
  Number("fs", font.ShownSize() * 2);
  if (font.Style & fsBold) FOut += "\\b";
  if (font.Style & fsItalic) FOut += "\\i";
  if (font.Style & fsUnderline) FOut += "\\ul";
  if (font.Style & fsStrikeOut) FOut += "\\strike";
  if (font.Color != clNone && font.Color != clBlack) Number("cf", ColorIndex(font.Color));
  if (font.BackColor != clNone) Number("cb", ColorIndex(font.BackColor));
  if (font.SubSuperScriptType == TRVSubSuperScriptType::rvsssSuperScript) FOut += "\\super";
  if (font.SubSuperScriptType == TRVSubSuperScriptType::rvsssSubscript) FOut += "\\sub";
  FOut += ' ';
}

void TRTFWriter::Picture(const TRVPictureData& Picture) {
  const TGraphic& graphic = *Picture.Graphic;
  std::span<const std::uint8_t> bytes = graphic.Bytes();
  std::vector<std::uint8_t> png;  // a picture of a format RTF does not hold, redrawn
  FOut += "{\\pict";
  switch (graphic.Format()) {
    case TGraphicFormat::gfJPEG: FOut += "\\jpegblip"; break;
    case TGraphicFormat::gfPNG: FOut += "\\pngblip"; break;
    case TGraphicFormat::gfEMF: FOut += "\\emfblip"; break;
    case TGraphicFormat::gfWMF:
      // RTF holds the metafile without its placeable header.
      FOut += "\\wmetafile8";
      bytes = bytes.subspan(std::min<std::size_t>(22, bytes.size()));
      break;
    default: {
      FOut += "\\pngblip";
      QByteArray saved;
      QBuffer buffer(&saved);
      buffer.open(QIODevice::WriteOnly);
      graphic.Image().save(&buffer, "png");
      png.assign(saved.begin(), saved.end());
      // bytes only points into png, which is why png is declared outside the switch.
      bytes = png;
    }
  }
  if (graphic.IsMetafile()) {
    // Metafile sizes are in hundredths of a millimetre: 96 pixels make 2540.
    Number("picw", std::int64_t(graphic.Width()) * 2540 / 96);
    Number("pich", std::int64_t(graphic.Height()) * 2540 / 96);
  } else {
    Number("picw", graphic.Width());
    Number("pich", graphic.Height());
  }
  Number("picwgoal", std::int64_t(Picture.ShownWidth()) * TwipsPerPixel);
  Number("pichgoal", std::int64_t(Picture.ShownHeight()) * TwipsPerPixel);
  static const char digits[] = "0123456789abcdef";
  // Room for two digits a byte and a break before every 64 bytes: 130 bytes take 260 digits and 3
  // breaks, 263 in all. A multiple of 64 leaves one place unused, so only the part before out is
  // appended.
  std::string hex(bytes.size() * 2 + bytes.size() / 64 + 1, '\n');
  char* out = hex.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The break before byte 0 also parts the digits from the number of \pichgoal.
    if (i % 64 == 0) *out++ = '\n';
    *out++ = digits[bytes[i] >> 4];
    *out++ = digits[bytes[i] & 15];
  }
  FOut.append(hex.data(), std::size_t(out - hex.data()));
  FOut += "}";
}

void TRTFWriter::Item(const TRVItem& Item) {
  const bool link = !Item.Tag.empty() &&
                    (Item.Kind == TRVItemKind::HotPicture ||
                     (Item.Kind == TRVItemKind::Text && Item.StyleNo >= 0 && Item.StyleNo < FStyle.TextStyles.Count() &&
                      FStyle.TextStyles[Item.StyleNo].Jump));
  if (link) {
    FOut += "{\\field{\\*\\fldinst HYPERLINK \"";
    std::u16string target;
    for (char16_t c : Item.Tag) {
      // Two layers of escaping: the field instruction needs a backslash before a backslash or
      // quote, then Text doubles each backslash for RTF. The tag C:\a becomes C:\\a here and
      // C:\\\\a in the output.
      if (c == u'\\' || c == u'"') target += u'\\';
      target += c;
    }
    Text(target);
    FOut += "\"}{\\fldrslt ";
  }
  if (Item.Kind == TRVItemKind::Text) {
    CharFormat(Item.StyleNo);
    Text(Item.Text);
  } else if (Item.Kind == TRVItemKind::Picture || Item.Kind == TRVItemKind::HotPicture) {
    Picture(Item.Picture);
  }
  if (link) FOut += "}}";
}

// Needs at least one list style, which Paragraph checks; with none, the clamp's upper bound would
// fall below its lower one.
void TRTFWriter::ListText(const TRVMarkerData& Marker) {
  const int listNo = std::clamp(Marker.ListNo, 0, FStyle.ListStyles.Count() - 1);
  const auto& levels = FStyle.ListStyles[listNo].Levels;
  const int level = std::clamp(Marker.Level, 0, std::max(0, int(levels.size()) - 1));
  // Moves the count on, so it must be called exactly once for each marker, in document order.
  const int number = FNumbering.Next(listNo, level);
  FOut += "{\\pntext\\plain ";
  if (levels.empty() || levels[std::size_t(level)].ListType == TRVListType::rvlstBullet) FOut += "\\'95";
  else FOut += std::to_string(number) + ".";
  FOut += "\\tab}";
  Number("ls", listNo + 1);
  Number("ilvl", level);
  FOut += ' ';
}

// \pard clears what the paragraph before has set, so zero values need not be written.
void TRTFWriter::ParagraphFormat(const TRVItem& First, bool InTable) {
  FOut += "\\pard";
  if (InTable) FOut += "\\intbl";
  if (First.PageBreakBefore && !InTable) FOut += "\\pagebb";
  if (First.ParaNo >= 0 && First.ParaNo < FStyle.ParaStyles.Count()) {
    const TParaInfo& para = FStyle.ParaStyles[First.ParaNo];
    static const char* const alignments[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
    // The enumerator's value is the index, so this order is tied to TRVAlignment's; & 3 keeps any
    // value within the four entries.
    FOut += alignments[int(para.Alignment) & 3];
    if (para.FirstIndent) Number("fi", std::int64_t(para.FirstIndent) * TwipsPerPixel);
    if (para.LeftIndent) Number("li", std::int64_t(para.LeftIndent) * TwipsPerPixel);
    if (para.RightIndent) Number("ri", std::int64_t(para.RightIndent) * TwipsPerPixel);
    if (para.SpaceBefore) Number("sb", std::int64_t(para.SpaceBefore) * TwipsPerPixel);
    if (para.SpaceAfter) Number("sa", std::int64_t(para.SpaceAfter) * TwipsPerPixel);
    if (para.LineSpacing != 100) {
      // With \slmult1, 240 is single spacing: 150 percent gives \sl360.
      Number("sl", std::int64_t(para.LineSpacing) * 240 / 100);
      FOut += "\\slmult1";
    }
  }
  FOut += ' ';
}

void TRTFWriter::Paragraph(const TRVDocument& Document, std::size_t First, std::size_t End, bool InTable, const char* Ending) {
  const TRVItem& first = Document.Items[First];
  if (first.Kind == TRVItemKind::Table) {
    if (InTable) FlatTable(*first.Table);
    else Table(*first.Table, first.PageBreakBefore);
    return;
  }
  ParagraphFormat(first, InTable);
  if (first.Kind == TRVItemKind::Line) {
    FOut += "\\brdrb\\brdrs";
    Number("brdrw", std::int64_t(first.Line.Width) * TwipsPerPixel);
    if (first.Line.Color != clNone) Number("brdrcf", ColorIndex(first.Line.Color));
    FOut += ' ';
  }
  for (std::size_t i = First; i < End; ++i) {
    const TRVItem& item = Document.Items[i];
    if (item.Kind == TRVItemKind::ListMarker && FStyle.ListStyles.Count() > 0) ListText(item.Marker);
    else Item(item);
  }
  FOut += Ending;
}

// A paragraph runs up to the next item with NewParagraph, and the loop goes one step past the last
// item to close the final one. Five items with marks at 0 and 3 give [0, 3) and [3, 5). The mark
// on item 0 is not looked at.
void TRTFWriter::Document(const TRVDocument& Document, bool InTable, bool LastEndsCell) {
  std::size_t first = 0;
  for (std::size_t i = 1; i <= Document.Items.size(); ++i) {
    if (i < Document.Items.size() && !Document.Items[i].NewParagraph) continue;
    const bool last = i == Document.Items.size();
    if (first < Document.Items.size()) Paragraph(Document, first, i, InTable, last && LastEndsCell ? "\\cell\n" : "\\par\n");
    first = i;
  }
  // The loop writes nothing for an empty cell, yet its \cellx needs a \cell.
  if (Document.Items.empty() && LastEndsCell) FOut += "\\pard\\intbl\\cell\n";
}

// A table inside a cell: its cells' paragraphs one after another.
void TRTFWriter::FlatTable(const TRVTable& Table) {
  // LastEndsCell is false because a \cell here would end the outer cell too soon. Tables nested
  // deeper come back here too, as InTable stays true.
  for (int r = 0; r < Table.RowCount(); ++r)
    for (int c = 0; c < Table.ColCount(); ++c)
      if (!Table.Cell(r, c).MergedAway) Document(Table.Cell(r, c).Document, true, false);
}

void TRTFWriter::Table(const TRVTable& Table, bool PageBreak) {
  if (PageBreak) FOut += "\\pard\\page\n";
  const std::int64_t width = Table.BestWidth > 0 ? std::int64_t(Table.BestWidth) * TwipsPerPixel : DefaultTableWidth;
  for (int r = 0; r < Table.RowCount(); ++r) {
    FOut += "\\trowd";
    Number("trgaph", std::int64_t(Table.CellPadding) * TwipsPerPixel);
    FOut += "\\trleft0";
    if (Table.BorderWidth > 0)
      for (const char* side : {"\\trbrdrt", "\\trbrdrl", "\\trbrdrb", "\\trbrdrr"}) {
        FOut += side;
        FOut += "\\brdrs";
        Number("brdrw", std::int64_t(Table.BorderWidth) * TwipsPerPixel);
      }
    if (Table.CellSpacing > 0) {
      Number("trspdl", std::int64_t(Table.CellSpacing) * TwipsPerPixel);
      FOut += "\\trspdfl3";
    }
    if (Table.BestWidth > 0) {
      Number("trwWidth", width);
      FOut += "\\trftsWidth3";
    }
    for (int c = 0; c < Table.ColCount(); ++c) {
      const TRVTableCell& cell = Table.Cell(r, c);
      // In a 2 by 2 span at (0, 0), the cell (1, 0) has its origin in its own column and gets
      // \clvmrg, while (0, 1) and (1, 1) get \clmrg.
      if (cell.MergedAway) {
        // Covered by a span: its first column continues downwards, the others to the right.
        FOut += SpanOrigin(Table, r, c).second < c ? "\\clmrg" : "\\clvmrg";
      } else {
        if (cell.ColSpan > 1) FOut += "\\clmgf";
        if (cell.RowSpan > 1) FOut += "\\clvmgf";
      }
      if (cell.VAlign == TRVCellVAlign::rvcMiddle) FOut += "\\clvertalc";
      if (cell.VAlign == TRVCellVAlign::rvcBottom) FOut += "\\clvertalb";
      const std::pair<std::uint8_t, const char*> borders[] = {{rvbTop, "\\clbrdrt"}, {rvbLeft, "\\clbrdrl"}, {rvbBottom, "\\clbrdrb"}, {rvbRight, "\\clbrdrr"}};
      for (const auto& [bit, word] : borders)
        if (cell.Borders & bit) {
          FOut += word;
          FOut += "\\brdrs\\brdrw15";
        }
      // \cellx is the cell's right edge, not its width. Multiplying before dividing puts the last
      // edge exactly on the table's width: 9000 over 4 columns gives 2250, 4500, 6750, 9000.
      Number("cellx", width * (c + 1) / Table.ColCount());
    }
    FOut += '\n';
    for (int c = 0; c < Table.ColCount(); ++c) {
      const TRVTableCell& cell = Table.Cell(r, c);
      if (cell.MergedAway) FOut += "\\pard\\intbl\\cell\n";
      else Document(cell.Document, true, true);
    }
    FOut += "\\row\n";
  }
}

std::string TRTFWriter::Write() {
  Header();
  Document(FDocument, false, false);
  FOut += "}\n";
  return std::move(FOut);
}

}  // namespace

std::string WriteRTF(const TRVDocument& Document, const TRVStyle& Style) { return TRTFWriter(Document, Style).Write(); }

std::string WriteRTFOfRVF(std::span<const std::uint8_t> Stream) {
  TRVFContent content;
  if (ReadRVF(Stream, true, content) != TRVFError::None) return {};
  TRVStyle sheet;
  sheet.TextStyles = content.TextStyles;
  sheet.ParaStyles = content.ParaStyles;
  sheet.ListStyles = content.ListStyles;
  return WriteRTF(content.Document, sheet);
}

void SaveRTFToStream(TStream& Stream, const TRVDocument& Document, const TRVStyle& Style) {
  const std::string rtf = WriteRTF(Document, Style);
  Stream.WriteBuffer(rtf.data(), std::int32_t(rtf.size()));
}

void SaveRTF(const std::string& FileName, const TRVDocument& Document, const TRVStyle& Style) {
  const std::string rtf = WriteRTF(Document, Style);
  WriteDocumentFile(FileName, std::span(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()));
}

}  // namespace plat
