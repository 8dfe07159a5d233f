#pragma once
// TGroupedCommits: the transactions of a rewrite of many rows. Each row is posted on
// its own inside a transaction that holds a group of rows, committed (and synced)
// once the group is full and at the end, so that a long run is not one synced commit
// per row, while a crash or a failed commit leaves each row wholly as it was or wholly
// rewritten. BeforeCommit writes, inside each group's transaction, what must reach
// the file with its rows (the style sheet).

#include <functional>

namespace qdb {
class TQDBDatabase;
}

namespace larderix {

class TGroupedCommits {
public:
  static constexpr int kRowsPerGroup = 256;

  TGroupedCommits(qdb::TQDBDatabase& Database, std::function<void()> BeforeCommit = {});
  // A group still open is rolled back: only a run that raised past Finish leaves one.
  ~TGroupedCommits();
  TGroupedCommits(const TGroupedCommits&) = delete;
  TGroupedCommits& operator=(const TGroupedCommits&) = delete;

  // Opens the group's transaction before the first row of a group.
  void BeforeRow();
  // Counts a row posted; a full group is committed.
  void RowDone();
  // Commits the open group, if any. A failed commit is rolled back and raised.
  void Finish();

private:
  void Commit();

  qdb::TQDBDatabase& FDatabase;
  std::function<void()> FBeforeCommit;
  int FRows = 0;
};

}  // namespace larderix
