#pragma once
// TQDBTableCopyPlan: which tables of a database go into its copy, and under which
// names. A copy takes every table under its own name. A repair also settles what an
// interrupted replacement of a table left behind: the new table stands complete under
// a "NEW_" side name (an "OLD_" one on the way in steps) while the table itself may be
// missing, or left damaged by the cut-off commit that was putting the new one in its
// place. A "NEW_" table comes back under the table's name unless the table reads with
// more rows than it (the new table was still being filled: the table is sound); an
// "OLD_" one only when the table is gone or unreadable. The tables not taken are left
// out, each with a line for the log.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {
class TStrings;
}

namespace qdb {

class TQDBTableCopyPlan {
public:
  struct TStep {
    std::string Source;
    std::string Target;
  };
  // A table's row count as a repair reads it, or -1 when it cannot be read.
  using TRowCounter = std::function<std::int64_t(const std::string& TableName)>;

  // Every table under its own name, in list order.
  static TQDBTableCopyPlan EveryTable(const plat::TStrings& Names);
  // The tables a repair copies, in list order, with the side tables settled.
  static TQDBTableCopyPlan ForRepair(const plat::TStrings& Names, const TRowCounter& RowsOf);

  const std::vector<TStep>& Steps() const { return FSteps; }
  // One line per table taken from a side table or left out.
  const std::vector<std::string>& LogLines() const { return FLogLines; }

private:
  struct TTableGroup;
  void Settle(const TTableGroup& Group, const TRowCounter& RowsOf);

  std::vector<TStep> FSteps;
  std::vector<std::string> FLogLines;
};

}  // namespace qdb
