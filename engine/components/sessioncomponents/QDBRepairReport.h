#pragma once
// TQDBRepairReport: what a repair in place hands back besides its log, so that a caller
// can tell the user what was lost without reading the log's wording: per table, the
// records and BLOB values its copy could not carry over; the tables that could not be
// copied at all; and the damaged file kept beside the repaired one, if any.

#include <map>
#include <string>
#include <vector>

#include "engine/components/sessioncomponents/QDBCopyLosses.h"

namespace qdb {

struct TQDBRepairReport {
  std::string Log;
  // Only the tables that lost something are named.
  std::map<std::string, TQDBCopyLosses> Losses;
  std::vector<std::string> TablesLost;
  // Empty when the damaged file was not kept (the repair read all of it).
  std::string KeptFileName;

  TQDBCopyLosses LossesOf(const std::string& Table) const {
    const auto found = Losses.find(Table);
    return found == Losses.end() ? TQDBCopyLosses{} : found->second;
  }
};

}  // namespace qdb
