#pragma once
// TestTableDataSet: the engine dataset over one table, as the table component will
// open it: CreateHandle takes the external cursor when one is set, else opens a new
// local cursor on the table through the connection given, or else through the
// database component's connection. It logs its hooks and
// raises "Injected failure in <hook>" from the hooks named in FailOn (always) or
// FailOnce (the next time).

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/components/cursor/QDBLocalCursor.h"
#include "engine/components/datasets/QDBDataSet.h"

namespace qdb::test {

class TestTableDataSet : public TQDBDataSet {
public:
  using TQDBDataSet::AllocRecordBuffer;
  using TQDBDataSet::FreeRecordBuffer;
  using TQDBDataSet::InitRecord;
  using TQDBDataSet::ReadIndexInfo;

  explicit TestTableDataSet(TQDBLocalSession* Connection = nullptr, std::string TableName = "")
      : FConnection(Connection), FTableName(std::move(TableName)) {}
  ~TestTableDataSet() override { SetActive(false); }

  std::vector<std::string> Log;
  std::set<std::string> FailOn;
  // Hooks that raise once, the next time they run.
  std::set<std::string> FailOnce;

  void EnterState(plat::TDataSetState Value) { SetState(Value); }
  void SetDBFlag(int Flag, bool Value) override;

protected:
  TQDBCursor* CreateHandle() override;
  void DestroyHandle() override;
  void InternalOpen() override;
  void InternalClose() override;
  void InternalInitFieldDefs() override;
  void PrepareCursor() override { Hook("PrepareCursor"); }
  void OpenCursor(bool InfoQuery) override;
  void CloseCursor() override;

private:
  void Hook(const std::string& Name);

  TQDBLocalSession* FConnection;
  std::string FTableName;
};

}  // namespace qdb::test
