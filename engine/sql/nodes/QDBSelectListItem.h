#pragma once
// TQDBSelectListItem: one item of a select list, a GROUP BY list, a USING list or a
// CORRESPONDING list as the SQL layer passes it; TQDBFields: a list of them.

#include <cstdint>
#include <string>
#include <vector>

namespace qdb {

class TQDBExpression;

struct TQDBSelectListItem {
  // The table name or alias written before the column; empty when none.
  std::string TableName{};
  // The item is "*" or a qualified "*".
  bool AllFields = false;
  // The column name as written; empty for an expression that is no column reference.
  std::string FieldName{};
  bool IsExpression = false;
  // The item repeats a plain column already in the list.
  bool IsDuplicatedField = false;
  // The parsed expression; not owned here: the operator column that takes it over
  // owns it.
  TQDBExpression* ValueExpr = nullptr;
  // The alias given with AS; empty when none.
  std::string Pseudonym{};
};

class TQDBFields {
public:
  // A copy of Item becomes the last item (the expression reference is copied, not the
  // expression).
  void Append(const TQDBSelectListItem& Item) { Items.push_back(Item); }
  std::int32_t ItemCount() const { return static_cast<std::int32_t>(Items.size()); }

  std::vector<TQDBSelectListItem> Items;
};

}  // namespace qdb
