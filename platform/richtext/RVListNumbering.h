#pragma once
// TRVListNumbering: the numbers of list markers in document order. A marker of a level
// counts on from the last one of that list and level; it starts the deeper levels of
// its list again.

#include <map>
#include <utility>

namespace plat {

class TRVListNumbering {
public:
  int Next(int ListNo, int Level) {
    for (auto at = FLast.lower_bound({ListNo, Level + 1}); at != FLast.end() && at->first.first == ListNo;) at = FLast.erase(at);
    return ++FLast[{ListNo, Level}];
  }

private:
  std::map<std::pair<int, int>, int> FLast;
};

}  // namespace plat
