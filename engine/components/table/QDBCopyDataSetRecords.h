#pragma once
// CopyDataSetRecords: appends every record of Source to Dest, copying the values of
// the columns both have, for the table component's import, export, copy and
// restructure. Problems go into Log as lines ended by CR LF; with IgnoreErrors they
// only make the result False, else the first one propagates after its line. OnProgress
// hears Source and a percentage between MinProgress and MaxProgress after the first
// record and then every min(step, 30) records, step being the records per percent;
// clearing Continue there ends the copy with False. Source is back on its record on
// every path.
//
// A Source field is matched to its definition by position only when the names agree,
// else by name, so persistent fields in another order copy into the right columns.
// With MatchByObjectID (both datasets tables) a field goes to the column of Source's
// restructured layout that keeps its definition's object ID, else to the column of its
// name. Losses, when given, counts the records not posted and the BLOB values copied as
// Null because they could not be read.

#include <cstdint>
#include <string>

#include "engine/components/sessioncomponents/QDBCopyLosses.h"
#include "engine/components/table/QDBTable.h"

namespace plat {
class TDataSet;
}

namespace qdb {

// Progress is reported at least this often, however many records a percent holds.
constexpr std::int64_t kMaxRecordsBetweenReports = 30;

bool CopyDataSetRecords(plat::TDataSet& Table, plat::TDataSet& Source, plat::TDataSet& Dest, std::string& Log,
                        bool& Continue, bool IgnoreErrors, bool MatchByObjectID,
                        const TQDBTable::TQDBProgressEvent& OnProgress, int MinProgress, int MaxProgress,
                        TQDBCopyLosses* Losses = nullptr);

}  // namespace qdb
