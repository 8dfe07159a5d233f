/*
 * Compares text styles and converts them to and from QFont. A QFont takes only the face, size and
 * style bits here, so colours, link settings and the rest live on in TFontInfo alone.
 */
#include "platform/richtext/FontInfo.h"

#include <algorithm>

namespace plat {

bool TFontInfo::IsEqual(const TFontInfo& Other) const {
  return FontName == Other.FontName && Size == Other.Size && Color == Other.Color &&
         BackColor == Other.BackColor && Style == Other.Style && CharSet == Other.CharSet &&
         Unicode == Other.Unicode && SubSuperScriptType == Other.SubSuperScriptType &&
         Jump == Other.Jump && JumpCursor == Other.JumpCursor;
}

// A stored size of 0 is shown as 1 and 5000 as 1638; Size itself is not changed.
int TFontInfo::ShownSize() const { return std::clamp(Size, MinShownFontSize, MaxShownFontSize); }

QFont TFontInfo::ToQFont() const {
  QFont font(QString::fromStdU16String(FontName));
  font.setPointSize(ShownSize());
  font.setBold(Style & fsBold);
  font.setItalic(Style & fsItalic);
  font.setUnderline(Style & fsUnderline);
  font.setStrikeOut(Style & fsStrikeOut);
  return font;
}

void TFontInfo::AssignQFont(const QFont& Font) {
  FontName = Font.family().toStdU16String();
  // pointSize() is -1 for a font sized in pixels; the old Size is kept then.
  if (Font.pointSize() > 0) Size = Font.pointSize();
  Style = (Font.bold() ? fsBold : 0) | (Font.italic() ? fsItalic : 0) |
          (Font.underline() ? fsUnderline : 0) | (Font.strikeOut() ? fsStrikeOut : 0);
}

}  // namespace plat
