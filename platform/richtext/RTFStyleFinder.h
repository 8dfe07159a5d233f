#pragma once
// TRTFStyleFinder: finds or adds styles in a sheet as TRVStyleList::FindOrAdd does. A
// sheet of a few dozen styles is searched style by style, which costs nothing to set
// up for a short input; once the sheet is larger, through a map from each style's
// formatting, so that a document with many styles is read in time linear in its
// length. Either way the number found is the first style equal to the one sought.

#include <map>
#include <string>

#include "platform/richtext/RVStyle.h"

namespace plat {

// The formatting that IsEqual compares, as one comparable string.
std::u16string StyleKey(const TFontInfo& Style);
std::u16string StyleKey(const TParaInfo& Style);
std::u16string StyleKey(const TRVListInfo& Style);

template <class TItem>
class TRTFStyleFinder {
public:
  // Sheets of fewer styles than this are searched without the map.
  static constexpr int kMapFrom = 32;

  explicit TRTFStyleFinder(TRVStyleList<TItem>& List) : FList(List) {}

  int FindOrAdd(const TItem& Style) {
    if (!FMapped) {
      if (FList.Count() < kMapFrom) return FList.FindOrAdd(Style);
      for (int i = 0; i < FList.Count(); ++i) FKnown.try_emplace(StyleKey(FList[i]), i);
      FMapped = true;
    }
    auto [at, added] = FKnown.try_emplace(StyleKey(Style), 0);
    if (added) at->second = FList.FindOrAdd(Style);
    return at->second;
  }

private:
  TRVStyleList<TItem>& FList;
  std::map<std::u16string, int> FKnown;
  bool FMapped = false;
};

}  // namespace plat
