#pragma once
// TQDBTableCopyPlan: which tables of a database go into its copy, and under which
// names. A copy takes every table under its own name. A repair also settles what an
// interrupted replacement of a table left behind: the new table stands complete under
// a "NEW_" side name (an "OLD_" one on the way in steps) while the table itself may be
// missing, or left damaged by the cut-off commit that was putting the new one in its
// place. A "NEW_" table comes back under the table's name unless the table reads
// whole: undamaged with as many rows as it or more (the new table was still being
// filled, perhaps by a commit cut off in the middle), or with more rows although the
// repair had to rebuild it. An "OLD_" one only stands in for a table that is gone or
// unreadable. The tables not taken are left out, each with a line for the log.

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
  // A table as a repair opens it: its row count, -1 when it cannot be read, and whether
  // the repair found it damaged.
  struct TTableState {
    std::int64_t Rows = -1;
    bool Damaged = false;
  };
  using TTableReader = std::function<TTableState(const std::string& TableName)>;

  // Every table under its own name, in list order.
  static TQDBTableCopyPlan EveryTable(const plat::TStrings& Names);
  // The tables a repair copies, in list order, with the side tables settled.
  static TQDBTableCopyPlan ForRepair(const plat::TStrings& Names, const TTableReader& ReadTable);

  const std::vector<TStep>& Steps() const { return FSteps; }
  // One line per table taken from a side table or left out.
  const std::vector<std::string>& LogLines() const { return FLogLines; }

private:
  struct TTableGroup;
  void Settle(const TTableGroup& Group, const TTableReader& ReadTable);

  std::vector<TStep> FSteps;
  std::vector<std::string> FLogLines;
};

}  // namespace qdb
