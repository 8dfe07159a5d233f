#pragma once
// The fields of every stored record, listed once for the writer and the reader of the
// document stream. IO is TRVFFieldWriter or TRVFFieldReader; both offer Int, U8, Flag,
// Enum and Str over the same references.

#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVFBytes.h"
#include "platform/richtext/RVStyle.h"

namespace plat {

class TRVFFieldWriter {
public:
  explicit TRVFFieldWriter(TRVFByteWriter& Out) : FOut(Out) {}
  void Int(const int& v) { FOut.I32(v); }
  void U8(const std::uint8_t& v) { FOut.U8(v); }
  void Flag(const bool& v) { FOut.Bool(v); }
  template <class E>
  void Enum(const E& v, int) { FOut.U8(static_cast<std::uint8_t>(v)); }
  void Str(const std::u16string& v) { FOut.String(v); }

private:
  TRVFByteWriter& FOut;
};

class TRVFFieldReader {
public:
  explicit TRVFFieldReader(TRVFByteReader& In) : FIn(In) {}
  void Int(int& v) { v = FIn.I32(); }
  void U8(std::uint8_t& v) { v = FIn.U8(); }
  void Flag(bool& v) { v = FIn.Bool(); }
  template <class E>
  void Enum(E& v, int Count) { v = static_cast<E>(FIn.Enum(Count)); }
  void Str(std::u16string& v) { v = FIn.String(); }

private:
  TRVFByteReader& FIn;
};

template <class IO, class Font>
void FontFields(IO& io, Font& f) {
  io.Str(f.FontName);
  io.Int(f.Size);
  io.Int(f.Color);
  io.Int(f.BackColor);
  io.U8(f.Style);
  io.U8(f.CharSet);
  io.Flag(f.Unicode);
  io.Enum(f.SubSuperScriptType, 3);
  io.Flag(f.Jump);
  io.Int(f.JumpCursor);
  io.Str(f.StyleName);
  io.Flag(f.Standard);
}

template <class IO, class Para>
void ParaFields(IO& io, Para& p) {
  io.Enum(p.Alignment, 4);
  io.Int(p.FirstIndent);
  io.Int(p.LeftIndent);
  io.Int(p.RightIndent);
  io.Int(p.SpaceBefore);
  io.Int(p.SpaceAfter);
  io.Int(p.LineSpacing);
  io.Str(p.StyleName);
  io.Flag(p.Standard);
}

template <class IO, class Level>
void ListLevelFields(IO& io, Level& l) {
  io.Enum(l.ListType, 2);
  io.Int(l.LeftIndent);
  io.Int(l.MarkerIndent);
}

// Every item: where it stands in its paragraph, then its tag.
template <class IO, class Item>
void ItemHeaderFields(IO& io, Item& item) {
  io.Flag(item.NewParagraph);
  io.Flag(item.PageBreakBefore);
  io.Int(item.ParaNo);
  io.Str(item.Tag);
}

// A picture item's own fields; the picture's format, size and bytes follow them.
template <class IO, class Picture>
void PictureFields(IO& io, Picture& p) {
  io.Str(p.Name);
  io.Enum(p.VAlign, VAlignCount);
  io.Int(p.ImageWidth);
  io.Int(p.ImageHeight);
  io.Int(p.Spacing);
}

template <class IO, class Table>
void TableFields(IO& io, Table& t) {
  io.Int(t.BorderWidth);
  io.Int(t.CellPadding);
  io.Int(t.CellSpacing);
  io.Int(t.BestWidth);
}

// A cell's own fields; its document follows them.
template <class IO, class Cell>
void CellFields(IO& io, Cell& c) {
  io.Flag(c.MergedAway);
  io.Int(c.RowSpan);
  io.Int(c.ColSpan);
  io.Enum(c.VAlign, CellVAlignCount);
  io.U8(c.Borders);
}

}  // namespace plat
