#pragma once
// TRVListInfo: one list style, a bullet or decimal number per nesting level.
// IsEqual compares the levels, never the name or Standard.

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

enum class TRVListType : std::uint8_t { rvlstBullet, rvlstDecimal };

struct TRVListLevel {
  TRVListType ListType = TRVListType::rvlstBullet;
  int LeftIndent = 24;   // pixels from the paragraph's left edge to the text
  int MarkerIndent = 0;  // pixels from the paragraph's left edge to the marker

  bool operator==(const TRVListLevel&) const = default;
};

class TRVListInfo {
public:
  std::vector<TRVListLevel> Levels;
  std::u16string StyleName;
  bool Standard = true;

  void Assign(const TRVListInfo& Source) { *this = Source; }
  bool IsEqual(const TRVListInfo& Other) const { return Levels == Other.Levels; }
};

}  // namespace plat
