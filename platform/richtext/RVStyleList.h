#pragma once
// TRVStyleList: the numbered styles of one kind in a style sheet. Styles are only ever
// added, so a number stays valid for the life of the sheet; only a reader whose input
// was refused takes back the styles it added, whose numbers it never handed out.

#include <vector>

namespace plat {

template <class TItem>
class TRVStyleList {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TItem& operator[](int Index) { return FItems.at(Index); }
  const TItem& operator[](int Index) const { return FItems.at(Index); }

  TItem& Add() { return FItems.emplace_back(); }
  int Add(const TItem& Item) {
    FItems.push_back(Item);
    return Count() - 1;
  }
  void Clear() { FItems.clear(); }
  // Drops the styles from number NewCount on.
  void Shrink(int NewCount) {
    if (NewCount < Count()) FItems.resize(static_cast<std::size_t>(NewCount));
  }

  // The first style equal to Style in every formatting property: BaseStyle first when
  // it is a valid number, then every style from 0 up; -1 when there is none.
  int FindSuchStyle(int BaseStyle, const TItem& Style) const {
    if (BaseStyle >= 0 && BaseStyle < Count() && FItems[BaseStyle].IsEqual(Style)) return BaseStyle;
    for (int i = 0; i < Count(); ++i)
      if (FItems[i].IsEqual(Style)) return i;
    return -1;
  }

  // FindSuchStyle from 0, else Style added as not standard; its number either way.
  int FindOrAdd(const TItem& Style) {
    int found = FindSuchStyle(0, Style);
    if (found >= 0) return found;
    TItem& added = FItems.emplace_back(Style);
    added.Standard = false;
    return Count() - 1;
  }

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

private:
  std::vector<TItem> FItems;
};

}  // namespace plat
