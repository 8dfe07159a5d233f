#include "app/bookwindow/GroupedCommits.h"

#include <exception>

#include "engine/components/sessioncomponents/QDBDatabase.h"

namespace larderix {

TGroupedCommits::TGroupedCommits(qdb::TQDBDatabase& Database, std::function<void()> BeforeCommit)
    : FDatabase(Database), FBeforeCommit(std::move(BeforeCommit)) {}

TGroupedCommits::~TGroupedCommits() {
  if (!FDatabase.InTransaction()) return;
  try {
    FDatabase.Rollback();
  } catch (const std::exception&) {
    // The run's own error is what the user is told; the file is checked on its next
    // open.
  }
}

void TGroupedCommits::BeforeRow() {
  if (!FDatabase.InTransaction()) FDatabase.StartTransaction();
}

void TGroupedCommits::RowDone() {
  if (++FRows >= kRowsPerGroup) Commit();
}

void TGroupedCommits::Finish() { Commit(); }

void TGroupedCommits::Commit() {
  FRows = 0;
  if (!FDatabase.InTransaction()) return;
  try {
    if (FBeforeCommit) FBeforeCommit();
    FDatabase.Commit(true);
  } catch (...) {
    try {
      if (FDatabase.InTransaction()) FDatabase.Rollback();
    } catch (const std::exception&) {
      // The commit's error is raised; the file is checked on its next open.
    }
    throw;
  }
}

}  // namespace larderix
