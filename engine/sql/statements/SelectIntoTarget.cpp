#include "engine/sql/statements/SelectIntoTarget.h"

#include "engine/components/cursor/QDBLocalCursor.h"
#include "engine/components/datasets/QDBDataSet.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/operators/QDBAO.h"

namespace qdb {

namespace {

// The query database's SilentMode for the time of the copy, given back on every path.
class TSilentScope {
public:
  explicit TSilentScope(TQDBDatabase* Database) : FDatabase(Database) {
    if (!FDatabase) return;
    FPrevious = FDatabase->SilentMode;
    FDatabase->SilentMode = true;
  }
  ~TSilentScope() {
    if (FDatabase) FDatabase->SilentMode = FPrevious;
  }
  TSilentScope(const TSilentScope&) = delete;
  TSilentScope& operator=(const TSilentScope&) = delete;

private:
  TQDBDatabase* FDatabase;
  bool FPrevious = false;
};

}  // namespace

TSelectIntoTarget::TSelectIntoTarget(TQDBDataSet& Query, const std::string& TableName,
                                     const std::string& DatabaseFileName, bool InMemory)
    : FQuery(Query),
      FTableName(TableName),
      FSideName(TQDBLocalCursor::SideTableName("NEW_", TableName)),
      FObjects(CreateTableObjects(Query, DatabaseFileName, FSideName, "", InMemory)) {}

TSelectIntoTarget::~TSelectIntoTarget() {
  if (FCompleted) return;
  try {
    TQDBTable& side = *FObjects.Table;
    side.Close();
    if (side.Exists()) side.DeleteTable();
  } catch (...) {
    // The statement's own error is the one reported.
  }
}

void TSelectIntoTarget::HandToRoot(TQDBAO& Root, bool Immediate) {
  const TQDBTable& side = *FObjects.Table;
  Root.SetResultTable(side.InMemory(), Immediate, FSideName, side.DatabaseName());
}

void TSelectIntoTarget::Complete(TQDBAO& Root) {
  TQDBTable& result = *Root.ResultDataset();
  if (Root.IsAOTable() || result.TableName() != FSideName) {
    CopyRows(Root);
    FObjects.Table->Close();
    FObjects.Table->TakePlaceOf(FTableName);
  } else {
    // The root wrote the side table itself: it becomes the target and stays the result.
    result.Close();
    result.TakePlaceOf(FTableName);
    result.Open();
  }
  FCompleted = true;
}

void TSelectIntoTarget::CopyRows(TQDBAO& Root) {
  TSilentScope silent(FQuery.Database());
  TQDBTable& result = *Root.ResultDataset();
  // The target gets no index from the result.
  result.AdvIndexDefs().Clear();
  std::string log;
  if (!FObjects.Table->ImportTable(result, log, nullptr))
    throw EQDBException(10403, "Error importing table. Cannot copy data due to error: %s\r\n", {log});
}

}  // namespace qdb
