#pragma once
// TRTFStyleFinder: finds or adds styles in a sheet as TRVStyleList::FindOrAdd does, but
// through a map from each style's formatting, so that a document with many styles is
// read in time linear in its length.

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
  explicit TRTFStyleFinder(TRVStyleList<TItem>& List) : FList(List) {
    for (int i = 0; i < List.Count(); ++i) FKnown.try_emplace(StyleKey(List[i]), i);
  }

  int FindOrAdd(const TItem& Style) {
    auto [at, added] = FKnown.try_emplace(StyleKey(Style), 0);
    if (added) at->second = FList.FindOrAdd(Style);
    return at->second;
  }

private:
  TRVStyleList<TItem>& FList;
  std::map<std::u16string, int> FKnown;
};

}  // namespace plat
