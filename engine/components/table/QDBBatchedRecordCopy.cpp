/*
 * Wraps a record copy in batch updates on the target's cursor, using the copy's progress callback
 * as the moment to write one batch and begin the next.
 */
#include "engine/components/table/QDBBatchedRecordCopy.h"

#include "engine/components/cursor/QDBLocalCursor.h"
#include "engine/components/table/QDBCopyDataSetRecords.h"

namespace qdb {

bool CopyRecordsInBatches(plat::TDataSet& Table, plat::TDataSet& Source, TQDBTable& Dest, std::string& Log,
                          bool& Continue, bool IgnoreErrors, bool MatchByObjectID,
                          const TQDBTable::TQDBProgressEvent& OnProgress, int MinProgress, int MaxProgress,
                          TQDBCopyLosses* Losses) {
  auto& target = dynamic_cast<TQDBLocalCursor&>(*Dest.Handle());
  target.BeginBatchUpdate();
  try {
    const bool copied = CopyDataSetRecords(Table, Source, Dest, Log, Continue, IgnoreErrors, MatchByObjectID,
                                           [&](plat::TComponent& Sender, int PercentDone, bool& Proceed) {
                                             // Reports come between records, after a Post or
                                             // Cancel, so a batch never ends inside a record.
                                             if (target.PendingBytes() >= kCopyBatchBytes) {
                                               target.EndBatchUpdate();
                                               target.BeginBatchUpdate();
                                             }
                                             OnProgress(Sender, PercentDone, Proceed);
                                           },
                                           MinProgress, MaxProgress, Losses);
    // A copy stopped by the user returns false without throwing, so its last batch is still
    // written. Inside the try, a failure here also reaches CancelBatchUpdate.
    target.EndBatchUpdate();
    return copied;
  } catch (...) {
    try {
      target.CancelBatchUpdate();
    } catch (...) {
      // The copy's error is the one passing on.
    }
    throw;
  }
}

}  // namespace qdb
