#include "platform/rtl/StringList.h"

#include "platform/rtl/Format.h"
#include "platform/text/Collator.h"

namespace plat {

namespace {

constexpr std::string_view LineBreak = "\n";

}  // namespace

void TStrings::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) throw EStringListError(Format("List index out of bounds (%d)", {Index}));
}

const std::string& TStrings::Strings(int Index) const {
  CheckIndex(Index);
  return FItems[static_cast<size_t>(Index)].String;
}

void* TStrings::Objects(int Index) const {
  CheckIndex(Index);
  return FItems[static_cast<size_t>(Index)].Object;
}

void TStrings::SetObject(int Index, void* Object) {
  CheckIndex(Index);
  FItems[static_cast<size_t>(Index)].Object = Object;
  Changed();
}

int TStrings::Add(std::string S) { return AddObject(std::move(S), nullptr); }

int TStrings::AddObject(std::string S, void* Object) {
  FItems.push_back({std::move(S), Object});
  Changed();
  return Count() - 1;
}

void TStrings::Insert(int Index, std::string S) {
  if (Index < 0 || Index > Count()) throw EStringListError(Format("List index out of bounds (%d)", {Index}));
  FItems.insert(FItems.begin() + Index, TItem{std::move(S), nullptr});
  Changed();
}

void TStrings::Delete(int Index) {
  CheckIndex(Index);
  FItems.erase(FItems.begin() + Index);
  Changed();
}

void TStrings::Clear() {
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

int TStrings::IndexOf(const std::string& S) const {
  const Collator& collator = Collator::Instance();
  for (int i = 0; i < Count(); ++i)
    if (collator.Compare(FItems[static_cast<size_t>(i)].String, S, true) == 0) return i;
  return -1;
}

void TStrings::Assign(const TStrings& Source) {
  if (&Source == this) return;
  BeginUpdate();
  FItems = Source.FItems;
  EndUpdate();
}

std::string TStrings::Text() const {
  std::string result;
  for (const TItem& item : FItems) {
    result += item.String;
    result += LineBreak;
  }
  return result;
}

void TStrings::SetText(std::string_view Value) {
  BeginUpdate();
  FItems.clear();
  size_t start = 0;
  while (start < Value.size()) {
    size_t end = Value.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = Value.size();
    FItems.push_back({std::string(Value.substr(start, end - start)), nullptr});
    if (end < Value.size() && Value[end] == '\r' && end + 1 < Value.size() && Value[end + 1] == '\n') ++end;
    start = end + 1;
  }
  EndUpdate();
}

void TStrings::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TStrings::Changed() {
  if (FUpdateCount == 0 && OnChange) OnChange(*this);
}

}  // namespace plat
