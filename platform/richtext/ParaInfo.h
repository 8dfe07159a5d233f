#pragma once
// TParaInfo: one paragraph style of a style sheet. Lengths are pixels at 96 per inch.
// IsEqual compares every formatting property, never the name or Standard.

#include <cstdint>
#include <string>

namespace plat {

enum class TRVAlignment : std::uint8_t { rvaLeft, rvaRight, rvaCenter, rvaJustify };

class TParaInfo {
public:
  TRVAlignment Alignment = TRVAlignment::rvaLeft;
  int FirstIndent = 0;
  int LeftIndent = 0;
  int RightIndent = 0;
  int SpaceBefore = 0;
  int SpaceAfter = 0;
  int LineSpacing = 100;  // percent of the single line height
  std::u16string StyleName;
  bool Standard = true;

  void Assign(const TParaInfo& Source) { *this = Source; }
  bool IsEqual(const TParaInfo& Other) const;
};

}  // namespace plat
