#pragma once
// TQDBRowSet: the rows an operator has stored so far, by their values, so that a
// repeat is dropped before it reaches the result table. Rows compare as DISTINCT and
// the set operations compare them: value by value, case-sensitive unless asked
// otherwise, whole values, two nulls equal.
//
// Rows are found through a hash of their values that equal values share: text by its
// collation key, numbers of any type as the real number they stand for (1 and 1.0
// alike), other values by what they compare. A column whose values are not all of one
// such kind (a number tested against text) is compared row by row, as the values'
// own comparison decides, with its errors.

#include <cstddef>
#include <vector>

#include "engine/foundation/values/QDBVariant.h"

namespace qdb {

class TQDBRowSet {
public:
  explicit TQDBRowSet(bool CaseInsensitive = false) : FCaseInsensitive(CaseInsensitive) {}

  // Whether Row was new; it is kept then.
  bool Insert(std::vector<TQDBVariant> Row);
  bool Contains(const std::vector<TQDBVariant>& Row) const;

private:
  // Whether the values of Row keep to their columns' kinds, which the first values
  // set.
  bool KeepsKinds(const std::vector<TQDBVariant>& Row) const;
  void NoteKinds(const std::vector<TQDBVariant>& Row);
  std::size_t Hash(const std::vector<TQDBVariant>& Row) const;
  bool Equal(const std::vector<TQDBVariant>& Left, const std::vector<TQDBVariant>& Right) const;
  // The stored row equal to Row, or -1.
  std::ptrdiff_t Find(const std::vector<TQDBVariant>& Row, std::size_t RowHash) const;
  // Files the last stored row under its hash, the table at most half full.
  void FileLastRow(std::size_t RowHash);

  // An open-addressing table of the rows' hashes and numbers: a lookup reaches a
  // stored row only when the whole hash agrees.
  struct TSlot {
    std::size_t Hash = 0;
    std::size_t Row = kEmptySlot;
  };
  static constexpr std::size_t kEmptySlot = ~std::size_t{0};

  bool FCaseInsensitive;
  std::vector<std::vector<TQDBVariant>> FRows;
  std::vector<TSlot> FSlots;
  std::vector<int> FColumnKinds;
  // Set once a column mixes kinds: from then on every row is compared.
  bool FMixedKinds = false;
};

}  // namespace qdb
