#pragma once
// CopyRecordsInBatches: CopyDataSetRecords into Dest, a database file table nobody else
// sees until the copy is complete (a new table under a side name, a table of a file
// not yet in its place). Dest's writes are held back in batch updates, each written
// once it holds about kCopyBatchBytes of pages (looked at every progress report), not
// one commit per record; a failure drops what the running batch held. The bound is
// large: every commit costs its syncs, so that a copy of tens of megabytes (a
// restructure's) is one commit, while the pages held back stay within a bounded memory.

#include <cstdint>
#include <string>

#include "engine/components/sessioncomponents/QDBCopyLosses.h"
#include "engine/components/table/QDBTable.h"

namespace plat {
class TDataSet;
}

namespace qdb {

constexpr std::int64_t kCopyBatchBytes = std::int64_t{64} << 20;

bool CopyRecordsInBatches(plat::TDataSet& Table, plat::TDataSet& Source, TQDBTable& Dest, std::string& Log,
                          bool& Continue, bool IgnoreErrors, bool MatchByObjectID,
                          const TQDBTable::TQDBProgressEvent& OnProgress, int MinProgress, int MaxProgress,
                          TQDBCopyLosses* Losses = nullptr);

}  // namespace qdb
