/*
 * Gives every column a name that differs from all earlier ones, ignoring ASCII case, by
 * lengthening the later name.
 */
#include "engine/sql/algebra/UniqueColumnNames.h"

#include "engine/sql/lexer/AsciiText.h"

namespace qdb {
namespace {

bool EqualsAnEarlierName(const std::vector<TColumnName>& Columns, std::size_t Column) {
  for (std::size_t i = 0; i < Column; ++i) {
    if (AsciiSameText(Columns[i].Name, Columns[Column].Name)) return true;
  }
  return false;
}

void RenameWhileRepeated(std::vector<TColumnName>& Columns, std::size_t Column) {
  for (int change = 1; EqualsAnEarlierName(Columns, Column); ++change)
    Columns[Column].Name += change == 1 ? std::string("_1") : std::to_string(change);
}

}  // namespace

void MakeColumnNamesUnique(std::vector<TColumnName>& Columns) {
  for (std::size_t i = 0; i < Columns.size(); ++i) {
    if (Columns[i].IsHidden) RenameWhileRepeated(Columns, i);
  }
  // Hidden names are settled by now: visible A, hidden A, visible A_1 became A, A_1, A_1, and here
  // the last turns into A_1_1.
  for (std::size_t i = 1; i < Columns.size(); ++i) RenameWhileRepeated(Columns, i);
}

}  // namespace qdb
