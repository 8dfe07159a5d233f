#pragma once
// The platform's list of ANSI strings, as the engine passes names around (index column
// names, table lists). Lookups compare without regard to case, through the pinned
// collator, as the platform's string list does by default.

#include <string>
#include <vector>

#include "platform/rtl/Exception.h"

namespace plat {

// An index outside the list.
class EStringListError : public Exception {
public:
  using Exception::Exception;
};

class TStrings {
public:
  virtual ~TStrings() = default;

  int Count() const { return static_cast<int>(FItems.size()); }
  const std::string& Strings(int Index) const;
  const std::string& operator[](int Index) const { return Strings(Index); }

  int Add(std::string S);
  void Clear() { FItems.clear(); }
  // The position of the first string equal to S without regard to case, or -1.
  int IndexOf(const std::string& S) const;

private:
  std::vector<std::string> FItems;
};

class TStringList : public TStrings {};

}  // namespace plat
