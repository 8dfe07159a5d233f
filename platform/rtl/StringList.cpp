#include "platform/rtl/StringList.h"

#include "platform/rtl/Format.h"
#include "platform/text/Collator.h"

namespace plat {

const std::string& TStrings::Strings(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EStringListError(Format("List index out of bounds (%d)", {Index}));
  return FItems[static_cast<size_t>(Index)];
}

int TStrings::Add(std::string S) {
  FItems.push_back(std::move(S));
  return Count() - 1;
}

int TStrings::IndexOf(const std::string& S) const {
  const Collator& collator = Collator::Instance();
  for (int i = 0; i < Count(); ++i)
    if (collator.Compare(FItems[static_cast<size_t>(i)], S, true) == 0) return i;
  return -1;
}

}  // namespace plat
