#pragma once
// TFontInfo: one text style of a style sheet. Equality (IsEqual) compares every
// formatting property and never the name or Standard, so a style that was added under
// a generated name is found again by its look.

#include <cstdint>
#include <string>

#include <QFont>

#include "platform/richtext/RVColor.h"

namespace plat {

// Font style bits as the settings store them.
enum TFontStyleBit : std::uint8_t {
  fsBold = 1 << 0,
  fsItalic = 1 << 1,
  fsUnderline = 1 << 2,
  fsStrikeOut = 1 << 3,
};
using TFontStyles = std::uint8_t;
constexpr TFontStyles AllFontStyles = fsBold | fsItalic | fsUnderline | fsStrikeOut;

enum class TRVSubSuperScriptType : std::uint8_t { rvsssNormal, rvsssSubscript, rvsssSuperScript };

constexpr int crDefault = 0;
constexpr int crHandPoint = 101;  // the hand pointer shown over links

// Sizes a font is shown and printed with; a style may hold any size.
constexpr int MinShownFontSize = 1;
constexpr int MaxShownFontSize = 1638;

// The platform's "default character set": text in the document's own code page.
constexpr std::uint8_t DefaultCharSet = 1;

class TFontInfo {
public:
  std::u16string FontName = u"Arial";
  int Size = 10;  // points
  TColor Color = clBlack;
  TColor BackColor = clNone;
  TFontStyles Style = 0;
  std::uint8_t CharSet = DefaultCharSet;
  bool Unicode = true;
  TRVSubSuperScriptType SubSuperScriptType = TRVSubSuperScriptType::rvsssNormal;
  bool Jump = false;  // shown and followed as a link
  int JumpCursor = crHandPoint;
  std::u16string StyleName;
  bool Standard = true;

  void Assign(const TFontInfo& Source) { *this = Source; }
  bool IsEqual(const TFontInfo& Other) const;

  // The size as shown and printed: within MinShownFontSize..MaxShownFontSize.
  int ShownSize() const;
  QFont ToQFont() const;
  // Takes the face, size and style bits of Font; the rest stays.
  void AssignQFont(const QFont& Font);
};

}  // namespace plat
