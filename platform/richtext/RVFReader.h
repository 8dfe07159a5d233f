#pragma once
// Reads the document stream and checks all of it before anything uses it.
//
// Layout, little-endian throughout; a string is a 32-bit count of UTF-16 units and the
// units; a blob a 32-bit count of bytes and the bytes; a record a 32-bit byte length
// and a body of exactly that length; a flag a byte 0 or 1; an enumeration a byte.
//   signature  4 bytes "LRVF"
//   version    16 bits, 1
//   flags      16 bits: bit 0 text styles follow, bit 1 paragraph and list styles follow
//   [text styles]       32-bit count, a record per style: FontName, Size, Color,
//                       BackColor, Style (bits), CharSet, Unicode, sub/superscript,
//                       Jump, JumpCursor, StyleName, Standard
//   [paragraph styles]  32-bit count, a record per style: alignment, FirstIndent,
//                       LeftIndent, RightIndent, SpaceBefore, SpaceAfter, LineSpacing,
//                       StyleName, Standard
//   [list styles]       32-bit count, a record per style: StyleName, Standard, 32-bit
//                       level count, each level: type, LeftIndent, MarkerIndent
//   document   32-bit item count, each item a byte of its kind and a record:
//                NewParagraph, PageBreakBefore, ParaNo, Tag, then by kind
//                text (1): StyleNo, text
//                picture (2), hyperlink picture (3): Name, VAlign, ImageWidth,
//                  ImageHeight, Spacing, the picture's format (a byte), own width, own
//                  height, bytes (blob); a bitmap of no bytes is the placeholder of a
//                  picture whose bytes never came
//                line (4): Color, Width
//                list marker (5): ListNo, Level
//                table (6): rows, columns, BorderWidth, CellPadding, CellSpacing,
//                  BestWidth, then each cell row by row: MergedAway, RowSpan, ColSpan,
//                  VAlign, Borders, and its document (a merged-away cell's is empty)
// A document's first item starts a paragraph, the items of a paragraph share its
// style, and a table or a line is a paragraph of its own. Tables nest at most
// MaxTableDepth deep. The document must end the stream. An empty
// stream is an empty document.

#include <cstdint>
#include <span>

#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVStyle.h"
#include "platform/rtl/Stream.h"

namespace plat {

constexpr char RVFSignature[4] = {'L', 'R', 'V', 'F'};
constexpr std::uint16_t RVFVersion = 1;
constexpr std::uint16_t RVFHasTextStyles = 1;
constexpr std::uint16_t RVFHasParaStyles = 2;
constexpr int MaxTableDepth = 16;

enum class TRVFError { None, Damaged, Foreign, Newer };

// The text a caller shows for a refused stream.
const char* RVFErrorText(TRVFError Error);

struct TRVFContent {
  TRVDocument Document;
  bool HasTextStyles = false;
  bool HasParaStyles = false;
  TFontInfos TextStyles;
  TParaInfos ParaStyles;
  TRVListInfos ListStyles;
};

// Reads Data whole into Content; pictures copy their bytes. A picture of a format this
// program does not know is dropped when IgnoreUnknownPicFmt is set, else the stream is
// refused as damaged.
TRVFError ReadRVF(std::span<const std::uint8_t> Data, bool IgnoreUnknownPicFmt, TRVFContent& Content);
// The same for the rest of Stream from its position, read once; pictures keep views of
// their bytes in what was read.
TRVFError ReadRVF(TStream& Stream, bool IgnoreUnknownPicFmt, TRVFContent& Content);

}  // namespace plat
