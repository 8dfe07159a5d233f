#pragma once
// The rule by which an operator's columns get names of their own: a name equal (in
// upper case) to that of an earlier column is changed until it is not, the first
// change appending "_1", each further one the next number directly (X, X_1, X_12,
// X_123, ...). Hidden columns are renamed first, then every column from the second on.

#include <string>
#include <vector>

namespace qdb {

struct TColumnName {
  std::string Name;
  bool IsHidden = false;
};

void MakeColumnNamesUnique(std::vector<TColumnName>& Columns);

}  // namespace qdb
