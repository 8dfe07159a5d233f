/*
 * Writes a document as one HTML page with a style sheet, and its pictures as separate files in the
 * same folder. Write first lets UsedStyles gather the style numbers in use, then builds the body
 * in FOut and puts the head with the style sheet before it. Document cuts the item list into
 * paragraphs, Paragraph chooses the outer element, and Item writes the content; Table calls
 * Document again for a cell, so nested tables take the same path. FOpenLists carries the open list
 * elements from one paragraph to the next.
 */
#include "platform/richtext/HTMLWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <vector>

#include <QBuffer>
#include <QString>
#include <QUrl>

#include "platform/os/ReplaceFile.h"
#include "platform/richtext/RVFileWriting.h"

namespace plat {
namespace {

std::string Utf8(std::u16string_view Text) { return QString::fromStdU16String(std::u16string(Text)).toStdString(); }

// Works byte by byte on UTF-8: the four characters are ASCII and cannot occur inside a longer
// sequence. The double quote is included because the result also goes into attributes.
std::string Escape(std::u16string_view Text) {
  std::string out;
  for (char c : Utf8(Text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// TColor holds red in its lowest byte, so 0x0000FF gives "#FF0000". The buffer fits the '#', six
// digits and the final zero.
std::string CSSColor(TColor Color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", unsigned(Color & 0xFF), unsigned((Color >> 8) & 0xFF), unsigned((Color >> 16) & 0xFF));
  return text;
}

// The extension and bytes a picture is written with.
std::pair<const char*, std::vector<std::uint8_t>> PictureFile(const TGraphic& Graphic) {
  // Formats listed here are written with their stored bytes unchanged; for others the decoded
  // image is encoded as PNG.
  switch (Graphic.Format()) {
    case TGraphicFormat::gfJPEG: return {"jpg", {Graphic.Bytes().begin(), Graphic.Bytes().end()}};
    case TGraphicFormat::gfGIF: return {"gif", {Graphic.Bytes().begin(), Graphic.Bytes().end()}};
    case TGraphicFormat::gfPNG: return {"png", {Graphic.Bytes().begin(), Graphic.Bytes().end()}};
    case TGraphicFormat::gfEMF: return {"emf", {Graphic.Bytes().begin(), Graphic.Bytes().end()}};
    case TGraphicFormat::gfWMF: return {"wmf", {Graphic.Bytes().begin(), Graphic.Bytes().end()}};
    default: {
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      Graphic.Image().save(&buffer, "png");
      return {"png", std::vector<std::uint8_t>(png.begin(), png.end())};
    }
  }
}

class THTMLWriter {
public:
  THTMLWriter(const std::string& FileName, const TRVStyle& Style, const std::u16string& PicturePrefix,
              const std::u16string& NamePrefix, TRVSaveOptions Options)
      : FStyle(Style), FPicturePrefix(Utf8(PicturePrefix)), FNamePrefix(Utf8(NamePrefix)), FOptions(Options) {
    // The slash stays in the folder, so a name can be appended directly: "out/a.html" gives
    // "out/". Without a slash the folder is empty and pictures go to the current directory.
    const std::size_t slash = FileName.rfind('/');
    FFolder = slash == std::string::npos ? std::string() : FileName.substr(0, slash + 1);
  }

  std::string Write(const TRVDocument& Document, const std::u16string& Title);

private:
  void Document(const TRVDocument& Document);
  void Paragraph(const TRVDocument& Document, std::size_t First, std::size_t End);
  void Lists(int ListNo, int Level);
  void CloseLists(std::size_t Depth);
  void Item(const TRVItem& Item);
  void Picture(const TRVPictureData& Picture);
  void Table(const TRVTable& Table, bool PageBreak);
  void UsedStyles(const TRVDocument& Document);
  std::string StyleSheet() const;
  std::string TextClass(int StyleNo) const { return FNamePrefix + "t" + std::to_string(StyleNo); }
  std::string ParaClass(int ParaNo) const { return FNamePrefix + "p" + std::to_string(ParaNo); }

  // A reference, so the sheet must outlive the writer.
  const TRVStyle& FStyle;
  std::string FFolder;
  std::string FPicturePrefix;
  std::string FNamePrefix;
  TRVSaveOptions FOptions;
  // The last number tried for a picture file; it runs on through the whole document, table cells
  // included.
  int FPictureNo = 0;
  // Sets, so a style used many times gets one rule, in order of its number.
  std::set<int> FTextStyles, FParaStyles;
  std::vector<bool> FOpenLists;  // per level: numbered
  std::string FOut;
};

// Goes into table cells as well. Numbers outside the sheet are left out, since StyleSheet indexes
// the sheet with these without a further check.
void THTMLWriter::UsedStyles(const TRVDocument& Document) {
  for (const TRVItem& item : Document.Items) {
    if (item.ParaNo >= 0 && item.ParaNo < FStyle.ParaStyles.Count()) FParaStyles.insert(item.ParaNo);
    if (item.Kind == TRVItemKind::Text && item.StyleNo >= 0 && item.StyleNo < FStyle.TextStyles.Count()) FTextStyles.insert(item.StyleNo);
    if (item.Kind == TRVItemKind::Table)
      for (int r = 0; r < item.Table->RowCount(); ++r)
        for (int c = 0; c < item.Table->ColCount(); ++c) UsedStyles(item.Table->Cell(r, c).Document);
  }
}

std::string THTMLWriter::StyleSheet() const {
  std::string css;
  for (int n : FTextStyles) {
    const TFontInfo& font = FStyle.TextStyles[n];
    css += "." + TextClass(n) + " { font-family: '" + Escape(font.FontName) + "'; font-size: " + std::to_string(font.ShownSize()) + "pt;";
    if (font.Color != clNone) css += " color: " + CSSColor(font.Color) + ";";
    if (font.BackColor != clNone) css += " background-color: " + CSSColor(font.BackColor) + ";";
    if (font.Style & fsBold) css += " font-weight: bold;";
    if (font.Style & fsItalic) css += " font-style: italic;";
    if (font.Style & (fsUnderline | fsStrikeOut))
      css += std::string(" text-decoration:") + (font.Style & fsUnderline ? " underline" : "") + (font.Style & fsStrikeOut ? " line-through" : "") + ";";
    if (font.SubSuperScriptType == TRVSubSuperScriptType::rvsssSuperScript) css += " vertical-align: super;";
    if (font.SubSuperScriptType == TRVSubSuperScriptType::rvsssSubscript) css += " vertical-align: sub;";
    css += " }\n";
  }
  // Indexed by the number of TRVAlignment, so the order here must follow that type.
  static const char* const alignments[] = {"left", "right", "center", "justify"};
  for (int n : FParaStyles) {
    const TParaInfo& para = FStyle.ParaStyles[n];
    // CSS takes margins as top, right, bottom, left: 6 before, 12 after and a left indent of 40
    // give "6px 0px 12px 40px".
    css += "." + ParaClass(n) + " { margin: " + std::to_string(para.SpaceBefore) + "px " + std::to_string(para.RightIndent) + "px " +
           std::to_string(para.SpaceAfter) + "px " + std::to_string(para.LeftIndent) + "px; text-indent: " +
           std::to_string(para.FirstIndent) + "px; text-align: " + alignments[int(para.Alignment) & 3] + ";";
    if (para.LineSpacing != 100) css += " line-height: " + std::to_string(para.LineSpacing) + "%;";
    // Without pre-wrap a browser would collapse runs of spaces in the text.
    css += " white-space: pre-wrap; }\n";
  }
  return css;
}

void THTMLWriter::Picture(const TRVPictureData& Picture) {
  auto [extension, bytes] = PictureFile(*Picture.Graphic);
  std::string name;
  // A name that is already taken (EEXIST) only moves on to the next number: with prefix "pic" and
  // an existing pic1.png, the picture becomes pic2.png. Other errors are raised.
  for (;;) {
    name = FPicturePrefix + std::to_string(++FPictureNo) + "." + extension;
    TSysResult result = WriteNewFile(FFolder + name, bytes);
    if (result.Ok()) break;
    if (result.ErrorCode() != EEXIST) RaiseWriteFileError(FFolder + name, result.ErrorCode());
  }
  // The file name is used as a URL here, so a space in it is written as %20.
  FOut += "<img src=\"" + Escape(QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(name))).toStdU16String()) + "\" alt=\"\"";
  if (FOptions & rvsoImageSizes)
    FOut += " width=\"" + std::to_string(Picture.ShownWidth()) + "\" height=\"" + std::to_string(Picture.ShownHeight()) + "\"";
  FOut += ">";
}

void THTMLWriter::Item(const TRVItem& Item) {
  const bool link = !Item.Tag.empty() && (Item.Kind == TRVItemKind::Text || Item.Kind == TRVItemKind::HotPicture);
  if (link) FOut += "<a href=\"" + Escape(Item.Tag) + "\">";
  switch (Item.Kind) {
    case TRVItemKind::Text: {
      FOut += "<span class=\"" + TextClass(Item.StyleNo >= 0 && Item.StyleNo < FStyle.TextStyles.Count() ? Item.StyleNo : 0) + "\">";
      std::u16string text;
      // U+2028 is a line break inside a paragraph. The text before it is escaped and written
      // first, so that the br tag itself is not escaped: "a", U+2028, "b" gives a, br, b.
      for (char16_t c : Item.Text) {
        if (c == u'\u2028') {
          FOut += Escape(text) + "<br>";
          text.clear();
        } else {
          text += c;
        }
      }
      FOut += Escape(text) + "</span>";
      break;
    }
    case TRVItemKind::Picture:
    case TRVItemKind::HotPicture: Picture(Item.Picture); break;
    default: break;
  }
  if (link) FOut += "</a>";
}

// Depth is the number of lists left open; the innermost closes first, and its entry tells which
// closing tag it needs.
void THTMLWriter::CloseLists(std::size_t Depth) {
  while (FOpenLists.size() > Depth) {
    FOut += FOpenLists.back() ? "</ol>\n" : "</ul>\n";
    FOpenLists.pop_back();
  }
}

// Opens and closes lists so that a marker of Level of ListNo comes inside them.
void THTMLWriter::Lists(int ListNo, int Level) {
  const auto& levels = FStyle.ListStyles[ListNo].Levels;
  // A level past the last defined one takes the last one's type; a list without levels counts as
  // not numbered.
  auto numbered = [&](int l) { return !levels.empty() && levels[std::size_t(std::min<int>(l, int(levels.size()) - 1))].ListType == TRVListType::rvlstDecimal; };
  CloseLists(std::size_t(Level) + 1);
  // A list of the right depth but the other kind is replaced. With a numbered list and a bulleted
  // one inside it open, a decimal marker at level 1 closes the bulleted list, and the loop below
  // opens a numbered one in its place.
  if (FOpenLists.size() == std::size_t(Level) + 1 && FOpenLists.back() != numbered(Level)) CloseLists(std::size_t(Level));
  // Skipped levels are opened too: a marker at level 2 with no list open opens three.
  while (FOpenLists.size() < std::size_t(Level) + 1) {
    const bool isNumbered = numbered(int(FOpenLists.size()));
    FOut += isNumbered ? "<ol>\n" : "<ul>\n";
    FOpenLists.push_back(isNumbered);
  }
}

void THTMLWriter::Paragraph(const TRVDocument& Document, std::size_t First, std::size_t End) {
  const TRVItem& first = Document.Items[First];
  const char* pageBreak = first.PageBreakBefore ? "page-break-before: always; " : "";
  if (first.Kind == TRVItemKind::Table) {
    // Needed before the cells are written: Document ends each cell with CloseLists(0), which would
    // otherwise close the outer lists inside the cell.
    CloseLists(0);
    Table(*first.Table, first.PageBreakBefore);
    return;
  }
  if (first.Kind == TRVItemKind::Line) {
    CloseLists(0);
    FOut += std::string("<hr style=\"") + pageBreak + "border: none; border-top: " + std::to_string(first.Line.Width) + "px solid" +
            (first.Line.Color != clNone ? " " + CSSColor(first.Line.Color) : std::string()) + "\">\n";
    return;
  }
  const bool listItem = first.Kind == TRVItemKind::ListMarker && first.Marker.ListNo >= 0 && first.Marker.ListNo < FStyle.ListStyles.Count();
  // The clamp also keeps a negative level from turning into a huge size in Lists. A marker whose
  // list number is outside the sheet is written as a plain paragraph instead.
  if (listItem) Lists(first.Marker.ListNo, std::clamp(first.Marker.Level, 0, 8));
  else CloseLists(0);
  const std::string paraClass = first.ParaNo >= 0 && first.ParaNo < FStyle.ParaStyles.Count() ? " class=\"" + ParaClass(first.ParaNo) + "\"" : "";
  FOut += (listItem ? "<li" : "<p") + paraClass + (*pageBreak ? std::string(" style=\"") + pageBreak + "\"" : "") + ">";
  for (std::size_t i = First; i < End; ++i) Item(Document.Items[i]);
  FOut += listItem ? "</li>\n" : "</p>\n";
}

void THTMLWriter::Document(const TRVDocument& Document) {
  std::size_t first = 0;
  // Runs one step past the last item so that the last paragraph is written too. With start flags
  // 1, 0, 1 the calls cover items 0 to 1 and then item 2. The first item opens a paragraph
  // whatever its flag says, and an empty document writes nothing.
  for (std::size_t i = 1; i <= Document.Items.size(); ++i) {
    if (i < Document.Items.size() && !Document.Items[i].NewParagraph) continue;
    if (first < Document.Items.size()) Paragraph(Document, first, i);
    first = i;
  }
  CloseLists(0);
}

void THTMLWriter::Table(const TRVTable& Table, bool PageBreak) {
  FOut += "<table border=\"" + std::to_string(Table.BorderWidth) + "\" cellpadding=\"" + std::to_string(Table.CellPadding) +
          "\" cellspacing=\"" + std::to_string(Table.CellSpacing) + "\"";
  if (Table.BestWidth > 0) FOut += " width=\"" + std::to_string(Table.BestWidth) + "\"";
  if (PageBreak) FOut += " style=\"page-break-before: always\"";
  FOut += ">\n";
  static const char* const valigns[] = {"top", "middle", "bottom"};
  for (int r = 0; r < Table.RowCount(); ++r) {
    FOut += "<tr>\n";
    for (int c = 0; c < Table.ColCount(); ++c) {
      const TRVTableCell& cell = Table.Cell(r, c);
      // The spans of the cell it was merged into already cover this position; a td here would push
      // the rest of the row aside.
      if (cell.MergedAway) continue;
      FOut += "<td";
      if (cell.ColSpan > 1) FOut += " colspan=\"" + std::to_string(cell.ColSpan) + "\"";
      if (cell.RowSpan > 1) FOut += " rowspan=\"" + std::to_string(cell.RowSpan) + "\"";
      FOut += std::string(" valign=\"") + valigns[int(cell.VAlign) % 3] + "\"";
      if (cell.Borders != AllCellBorders) {
        FOut += " style=\"";
        const std::pair<std::uint8_t, const char*> sides[] = {{rvbLeft, "left"}, {rvbTop, "top"}, {rvbRight, "right"}, {rvbBottom, "bottom"}};
        // Only the missing sides are named, so a cell with all its borders gets no style
        // attribute.
        for (const auto& [bit, side] : sides)
          if (!(cell.Borders & bit)) FOut += std::string("border-") + side + ": none; ";
        FOut.pop_back();
        FOut += "\"";
      }
      FOut += ">\n";
      Document(cell.Document);
      FOut += "</td>\n";
    }
    FOut += "</tr>\n";
  }
  FOut += "</table>\n";
}

std::string THTMLWriter::Write(const TRVDocument& Document, const std::u16string& Title) {
  // Must run before StyleSheet, which writes rules only for the numbers gathered here.
  UsedStyles(Document);
  FOut.clear();
  this->Document(Document);
  const std::string body = std::move(FOut);
  return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + Escape(Title) + "</title>\n<style>\n" + StyleSheet() +
         "</style>\n</head>\n<body>\n" + body + "</body>\n</html>\n";
}

}  // namespace

void SaveHTML(const std::string& FileName, const TRVDocument& Document, const TRVStyle& Style, const std::u16string& Title,
              const std::u16string& PicturePrefix, const std::u16string& NamePrefix, TRVSaveOptions Options) {
  // Write also saves the pictures, so they are on disk before the page that refers to them.
  const std::string html = THTMLWriter(FileName, Style, PicturePrefix, NamePrefix, Options).Write(Document, Title);
  WriteDocumentFile(FileName, std::span(reinterpret_cast<const std::uint8_t*>(html.data()), html.size()));
}

}  // namespace plat
