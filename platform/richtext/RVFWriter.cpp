/*
 * Turns a document into its stream form by a recursive walk: items go out as records, and a table
 * item walks into the document of each cell before its own record is closed. Style tables precede
 * the document, and the header flags tell a reader which of them to expect. WriteStream fixes the
 * whole order and runs twice for one result, so what it emits may depend on nothing but its
 * arguments.
 */
#include "platform/richtext/RVFWriter.h"

#include "platform/richtext/RVFFields.h"
#include "platform/richtext/RVFReader.h"

namespace plat {
namespace {

class TDocumentWriter {
public:
  explicit TDocumentWriter(TRVFByteWriter& Out) : Out(Out) {}

  TRVFByteWriter& Out;

  void Document(const TRVDocument& Doc) {
    Out.U32(static_cast<std::uint32_t>(Doc.Items.size()));
    for (const TRVItem& item : Doc.Items) Item(item);
  }

private:
  // Declared after Out, because members are initialized in order of declaration and this one needs
  // Out already bound.
  TRVFFieldWriter FFields{Out};

  void Item(const TRVItem& item) {
    // The kind goes ahead of the record and is not counted in its length.
    Out.U8(static_cast<std::uint8_t>(item.Kind));
    // The mark is a local, so the records of items in nested tables can open and close while this
    // one stays open.
    std::size_t record = Out.BeginRecord();
    ItemHeaderFields(FFields, item);
    switch (item.Kind) {
      case TRVItemKind::Text:
        Out.I32(item.StyleNo);
        Out.String(item.Text);
        break;
      case TRVItemKind::Picture:
      case TRVItemKind::HotPicture: {
        PictureFields(FFields, item.Picture);
        // A picture item must hold a graphic here; a picture whose bytes never came is a graphic
        // with no bytes, not a null pointer.
        const TGraphic& graphic = *item.Picture.Graphic;
        Out.U8(static_cast<std::uint8_t>(graphic.Format()));
        // These are the graphic's own sizes, apart from the shown sizes in ImageWidth and
        // ImageHeight, where 0 means the own size.
        Out.I32(graphic.Width());
        Out.I32(graphic.Height());
        Out.Blob(graphic.Bytes());
        break;
      }
      case TRVItemKind::Line:
        Out.I32(item.Line.Color);
        Out.I32(item.Line.Width);
        break;
      case TRVItemKind::ListMarker:
        Out.I32(item.Marker.ListNo);
        Out.I32(item.Marker.Level);
        break;
      case TRVItemKind::Table: Table(*item.Table); break;
    }
    Out.EndRecord(record);
  }

  void Table(const TRVTable& table) {
    Out.I32(table.RowCount());
    Out.I32(table.ColCount());
    TableFields(FFields, table);
    // Merged-away cells are written too, so a table of 2 rows and 3 columns gives exactly 6 cells
    // and needs no cell count.
    for (int r = 0; r < table.RowCount(); ++r)
      for (int c = 0; c < table.ColCount(); ++c) {
        CellFields(FFields, table.Cell(r, c));
        Document(table.Cell(r, c).Document);
      }
  }
};

template <class TList, class F>
void WriteTable(TRVFByteWriter& Out, const TList& List, F&& Fields) {
  Out.U32(static_cast<std::uint32_t>(List.Count()));
  for (const auto& style : List) {
    std::size_t record = Out.BeginRecord();
    Fields(style);
    Out.EndRecord(record);
  }
}

void WriteStream(TRVFByteWriter& out, const TRVDocument& Document, const TRVStyle& Style, TRVFOptions Options) {
  TRVFFieldWriter fields(out);
  out.Signature(RVFSignature);
  out.U16(RVFVersion);
  bool textStyles = Options & rvfoSaveTextStyles;
  bool paraStyles = Options & rvfoSaveParaStyles;
  // Both options give 1 | 2 = 3. A clear bit means that the table is absent altogether, without
  // even a zero count.
  out.U16((textStyles ? RVFHasTextStyles : 0) | (paraStyles ? RVFHasParaStyles : 0));
  if (textStyles) WriteTable(out, Style.TextStyles, [&](const TFontInfo& f) { FontFields(fields, f); });
  // One flag covers both tables, so the list styles must follow even when there are none, as a
  // count of 0.
  if (paraStyles) {
    WriteTable(out, Style.ParaStyles, [&](const TParaInfo& p) { ParaFields(fields, p); });
    WriteTable(out, Style.ListStyles, [&](const TRVListInfo& l) {
      out.String(l.StyleName);
      out.Bool(l.Standard);
      out.U32(static_cast<std::uint32_t>(l.Levels.size()));
      for (const TRVListLevel& level : l.Levels) ListLevelFields(fields, level);
    });
  }
  TDocumentWriter(out).Document(Document);
}

}  // namespace

// The bytes are counted first, so that the output takes its memory once: a body with
// a picture of a megabyte would otherwise be copied at every doubling of its buffer.
std::vector<std::uint8_t> WriteRVF(const TRVDocument& Document, const TRVStyle& Style, TRVFOptions Options) {
  TRVFByteWriter counter(TRVFByteWriter::Counting);
  WriteStream(counter, Document, Style, Options);
  TRVFByteWriter out(TRVFByteWriter::Writing, counter.Size());
  WriteStream(out, Document, Style, Options);
  out.Bytes.resize(out.Size());
  // Bytes is a member of a local, which a plain return would copy; the move hands over the buffer.
  return std::move(out.Bytes);
}

void SaveRVF(TStream& Stream, const TRVDocument& Document, const TRVStyle& Style, TRVFOptions Options) {
  std::vector<std::uint8_t> bytes = WriteRVF(Document, Style, Options);
  Stream.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

}  // namespace plat
