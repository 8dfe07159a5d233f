#pragma once
// TQDBRowSet: the rows an operator has stored so far, by their values, so that a
// repeat is dropped before it reaches the result table. Rows compare as DISTINCT and
// the set operations compare them: value by value, case-sensitive, whole keys, two
// nulls equal.

#include <set>
#include <vector>

#include "engine/foundation/values/QDBVariant.h"

namespace qdb {

class TQDBRowSet {
public:
  // Whether Row was new; it is kept then.
  bool Insert(std::vector<TQDBVariant> Row) { return FRows.insert(std::move(Row)).second; }
  bool Contains(const std::vector<TQDBVariant>& Row) const { return FRows.count(Row) > 0; }

private:
  struct TRowOrder {
    bool operator()(const std::vector<TQDBVariant>& Left, const std::vector<TQDBVariant>& Right) const {
      for (std::size_t i = 0; i < Left.size() && i < Right.size(); ++i) {
        const TQDBCompareResult result = Left[i].Compare(Right[i], false, false, false);
        if (result == cmprLower || result == cmprLeftNull) return true;
        if (result != cmprEqual) return false;
      }
      return Left.size() < Right.size();
    }
  };
  std::set<std::vector<TQDBVariant>, TRowOrder> FRows;
};

}  // namespace qdb
