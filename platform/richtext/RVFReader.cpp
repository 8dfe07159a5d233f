#include "platform/richtext/RVFReader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/richtext/RVFFields.h"

namespace plat {
namespace {

class ERVFRefused {
public:
  explicit ERVFRefused(TRVFError Error) : FError(Error) {}
  TRVFError Error() const { return FError; }

private:
  TRVFError FError;
};

// The smallest item and cell records, to bound the counts read before them.
constexpr std::size_t MinItemBytes = 1 + 4;
constexpr std::size_t MinCellBytes = 1 + 4 + 4 + 1 + 1 + 4;

class TDocumentReader {
public:
  // With an Owner of the data, pictures keep views of their bytes in it; without one
  // they copy them.
  TDocumentReader(TRVFByteReader& In, bool IgnoreUnknownPicFmt, std::shared_ptr<const void> Owner)
      : FIn(In), FIgnoreUnknownPicFmt(IgnoreUnknownPicFmt), FOwner(std::move(Owner)) {}

  // A document; Cell: one of a table cell, which must hold a paragraph.
  TRVDocument Document(int Depth, bool Cell) {
    TRVDocument doc;
    std::optional<TRVItem> droppedStart;  // a dropped picture that began a paragraph
    std::optional<int> paragraphStyle;     // of the paragraph read so far
    bool standsAlone = false;              // the item before is a table or a line
    std::uint32_t count = FIn.Count(MinItemBytes);
    // The count is bounded by the bytes left, so reserving it is safe on damaged input.
    doc.Items.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      auto kind = static_cast<TRVItemKind>(FIn.U8());
      bool kept = true;
      TRVItem item;
      FIn.Record([&](TRVFByteReader& in) { kept = Item(in, kind, Depth, item); });
      CheckPlace(paragraphStyle, standsAlone, item);
      if (droppedStart && !item.NewParagraph && kept) {
        // The paragraph's start passes to the first item kept.
        item.NewParagraph = true;
        item.PageBreakBefore = droppedStart->PageBreakBefore;
        droppedStart.reset();
      }
      if (droppedStart && item.NewParagraph) KeepEmptyParagraph(doc, droppedStart);
      if (kept)
        doc.Items.push_back(std::move(item));
      else if (item.NewParagraph)
        droppedStart = std::move(item);
    }
    if (droppedStart) KeepEmptyParagraph(doc, droppedStart);
    if (Cell && doc.Items.empty()) throw ERVFDamaged();
    return doc;
  }

private:
  TRVFByteReader& FIn;
  bool FIgnoreUnknownPicFmt;
  std::shared_ptr<const void> FOwner;

  // The first item starts a paragraph; every item of a paragraph has its style; only a
  // paragraph's first item breaks the page; a table or a line is a paragraph alone.
  static void CheckPlace(std::optional<int>& paragraphStyle, bool& standsAlone, const TRVItem& item) {
    bool alone = item.Kind == TRVItemKind::Table || item.Kind == TRVItemKind::Line;
    if (!item.NewParagraph && (paragraphStyle != item.ParaNo || item.PageBreakBefore || alone || standsAlone))
      throw ERVFDamaged();
    paragraphStyle = item.ParaNo;
    standsAlone = alone;
  }

  // A paragraph whose only items were dropped keeps an empty text.
  static void KeepEmptyParagraph(TRVDocument& doc, std::optional<TRVItem>& dropped) {
    TRVItem placeholder = TRVItem::MakeText(0, u"", dropped->ParaNo);
    placeholder.PageBreakBefore = dropped->PageBreakBefore;
    doc.Items.push_back(std::move(placeholder));
    dropped.reset();
  }

  // False for a picture of an unknown format that is to be dropped.
  bool Item(TRVFByteReader& in, TRVItemKind kind, int depth, TRVItem& item) {
    TRVFFieldReader fields(in);
    item.Kind = kind;
    ItemHeaderFields(fields, item);
    switch (kind) {
      case TRVItemKind::Text:
        item.StyleNo = in.I32();
        item.Text = in.String();
        return true;
      case TRVItemKind::Picture:
      case TRVItemKind::HotPicture: return Picture(in, fields, item);
      case TRVItemKind::Line:
        item.Line.Color = in.I32();
        item.Line.Width = in.I32();
        return true;
      case TRVItemKind::ListMarker:
        item.Marker.ListNo = in.I32();
        item.Marker.Level = in.I32();
        if (item.Marker.Level < 0) throw ERVFDamaged();
        return true;
      case TRVItemKind::Table:
        if (depth >= MaxTableDepth) throw ERVFDamaged();
        item.Table = TRVTableHolder(Table(in, depth + 1));
        return true;
    }
    throw ERVFDamaged();
  }

  bool Picture(TRVFByteReader& in, TRVFFieldReader& fields, TRVItem& item) {
    PictureFields(fields, item.Picture);
    std::uint8_t format = in.U8();
    int width = in.I32();
    int height = in.I32();
    const std::span<const std::uint8_t> bytes = in.Blob();
    if (width < 0 || height < 0 || item.Picture.ImageWidth < 0 || item.Picture.ImageHeight < 0) throw ERVFDamaged();
    if (format >= GraphicFormatCount) {
      if (FIgnoreUnknownPicFmt) return false;
      throw ERVFDamaged();
    }
    const auto graphicFormat = static_cast<TGraphicFormat>(format);
    item.Picture.Graphic =
        FOwner ? std::make_shared<const TGraphic>(graphicFormat, FOwner, bytes, width, height)
               : std::make_shared<const TGraphic>(graphicFormat, std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                                                  width, height);
    return true;
  }

  std::unique_ptr<TRVTable> Table(TRVFByteReader& in, int depth) {
    int rows = in.I32();
    int cols = in.I32();
    if (rows <= 0 || cols <= 0 || std::uint64_t(rows) * std::uint64_t(cols) * MinCellBytes > in.Left())
      throw ERVFDamaged();
    auto table = std::make_unique<TRVTable>(rows, cols);
    TRVFFieldReader fields(in);
    TableFields(fields, *table);
    TDocumentReader cells(in, FIgnoreUnknownPicFmt, FOwner);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        TRVTableCell& cell = table->Cell(r, c);
        CellFields(fields, cell);
        cell.Document = cell.MergedAway ? cells.EmptyDocument() : cells.Document(depth, true);
      }
    if (!table->SpansAreConsistent()) throw ERVFDamaged();
    return table;
  }

  TRVDocument EmptyDocument() {
    if (FIn.U32() != 0) throw ERVFDamaged();
    return {};
  }
};

template <class TList, class F>
void ReadTable(TRVFByteReader& In, TList& List, F&& Fields) {
  std::uint32_t count = In.Count(4);
  for (std::uint32_t i = 0; i < count; ++i) In.Record([&](TRVFByteReader& in) { Fields(in, List.Add()); });
}

void ReadHeaderAndTables(TRVFByteReader& In, TRVFContent& Content) {
  std::size_t signatureBytes = std::min<std::size_t>(In.Left(), 4);
  std::uint8_t signature[4];
  for (std::size_t i = 0; i < signatureBytes; ++i) signature[i] = In.U8();
  if (std::memcmp(signature, RVFSignature, signatureBytes) != 0) throw ERVFRefused(TRVFError::Foreign);
  std::uint16_t version = In.U16();
  if (version > RVFVersion) throw ERVFRefused(TRVFError::Newer);
  std::uint16_t flags = In.U16();
  if (version != RVFVersion || (flags & ~(RVFHasTextStyles | RVFHasParaStyles))) throw ERVFDamaged();
  Content.HasTextStyles = flags & RVFHasTextStyles;
  Content.HasParaStyles = flags & RVFHasParaStyles;
  if (Content.HasTextStyles)
    ReadTable(In, Content.TextStyles, [](TRVFByteReader& in, TFontInfo& f) {
      TRVFFieldReader fields(in);
      FontFields(fields, f);
    });
  if (Content.HasParaStyles) {
    ReadTable(In, Content.ParaStyles, [](TRVFByteReader& in, TParaInfo& p) {
      TRVFFieldReader fields(in);
      ParaFields(fields, p);
    });
    ReadTable(In, Content.ListStyles, [](TRVFByteReader& in, TRVListInfo& l) {
      TRVFFieldReader fields(in);
      l.StyleName = in.String();
      l.Standard = in.Bool();
      l.Levels.resize(in.Count(9));
      for (TRVListLevel& level : l.Levels) ListLevelFields(fields, level);
    });
  }
}

}  // namespace

const char* RVFErrorText(TRVFError Error) {
  switch (Error) {
    case TRVFError::None: return "";
    case TRVFError::Damaged: return "Документ повреждён";
    case TRVFError::Foreign: return "Документ не в формате этой программы";
    case TRVFError::Newer: return "Документ записан более новой версией программы";
  }
  return "";
}

namespace {

TRVFError ReadDocument(std::span<const std::uint8_t> Data, std::shared_ptr<const void> Owner,
                       bool IgnoreUnknownPicFmt, TRVFContent& Content) {
  TRVFContent read;
  if (Data.empty()) {
    Content = std::move(read);
    return TRVFError::None;
  }
  try {
    TRVFByteReader in(Data);
    ReadHeaderAndTables(in, read);
    read.Document = TDocumentReader(in, IgnoreUnknownPicFmt, std::move(Owner)).Document(0, false);
    if (in.Left() != 0) throw ERVFDamaged();
  } catch (const ERVFRefused& e) {
    return e.Error();
  } catch (const ERVFDamaged&) {
    return TRVFError::Damaged;
  }
  Content = std::move(read);
  return TRVFError::None;
}

}  // namespace

TRVFError ReadRVF(std::span<const std::uint8_t> Data, bool IgnoreUnknownPicFmt, TRVFContent& Content) {
  return ReadDocument(Data, nullptr, IgnoreUnknownPicFmt, Content);
}

// The rest of the stream is read once, into a buffer that is not cleared first (the
// read fills it or raises); the document's pictures keep views of their bytes in it.
TRVFError ReadRVF(TStream& Stream, bool IgnoreUnknownPicFmt, TRVFContent& Content) {
  std::int64_t left = Stream.Size() - Stream.Position();
  if (left > INT32_MAX) return TRVFError::Damaged;
  const auto size = static_cast<std::size_t>(std::max<std::int64_t>(left, 0));
  std::shared_ptr<std::uint8_t[]> body = std::make_shared_for_overwrite<std::uint8_t[]>(size);
  Stream.ReadBuffer(body.get(), static_cast<std::int32_t>(size));
  const std::span<const std::uint8_t> data(body.get(), size);
  return ReadDocument(data, std::move(body), IgnoreUnknownPicFmt, Content);
}

}  // namespace plat
