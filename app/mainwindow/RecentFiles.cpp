/*
 * Keeps FItems free of duplicates and within kMaxCount on both ways in, Add and SetDelimitedText,
 * and prepares text for menus.
 */
#include "app/mainwindow/RecentFiles.h"

#include <algorithm>

#include "platform/rtl/StringList.h"

namespace larderix {

void TRecentFiles::Add(const std::string& Path) {
  // Removing first means that re-adding a listed path to a full list drops no other.
  Remove(Path);
  FItems.insert(FItems.begin(), Path);
  if (FItems.size() > kMaxCount) FItems.resize(kMaxCount);
}

void TRecentFiles::Remove(const std::string& Path) { std::erase(FItems, Path); }

std::string TRecentFiles::DelimitedText() const {
  plat::TStringList list;
  for (const std::string& item : FItems) list.Add(item);
  return list.DelimitedText();
}

void TRecentFiles::SetDelimitedText(const std::string& Text) {
  plat::TStringList list;
  list.SetDelimitedText(Text);
  FItems.clear();
  // The limit counts kept paths, so blanks and repeats use up no place.
  for (int i = 0; i < list.Count() && FItems.size() < kMaxCount; ++i)
    if (!list[i].empty() && std::find(FItems.begin(), FItems.end(), list[i]) == FItems.end()) FItems.push_back(list[i]);
}

std::string MenuCaptionText(const std::string& Text) {
  std::string caption;
  for (char c : Text) {
    if (c == '&') caption += '&';
    caption += c;
  }
  return caption;
}

}  // namespace larderix
