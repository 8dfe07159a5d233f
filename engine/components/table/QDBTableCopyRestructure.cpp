// RestructureTable: the table rebuilt in the layout of RestructureFieldDefs and
// RestructureIndexDefs with its records. The new layout is made and filled under a
// side name while the table stays open exclusively, then takes the table's place in
// one change of the catalogue; a stop or an error drops it and leaves the table as it
// was.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "engine/components/cursor/QDBLocalCursor.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/table/QDBCopyDataSetRecords.h"
#include "engine/components/table/QDBTable.h"
#include "engine/components/table/QDBTableDBFlagScope.h"
#include "platform/rtl/Format.h"

namespace qdb {

namespace {

// About what a batch of the new table's records holds before it is written.
constexpr std::int64_t kBatchBytes = std::int64_t{4} << 20;

void DropQuietly(TQDBTable& Table) noexcept {
  try {
    Table.DeleteTable();
  } catch (...) {
    // The error that led here is the one to report.
  }
}

}  // namespace

bool TQDBTable::RestructureTable(std::string& Log) {
  CheckInactive();
  CheckTableName();
  TDBFlagScope flag(*this, 3);
  CheckNotInTransaction(20181, "RenameTable");
  std::unique_ptr<TQDBTable> layout = NewLayoutTable(TQDBLocalCursor::SideTableName("NEW_", FTableName));
  try {
    layout->CreateTable();
  } catch (const plat::Exception& E) {
    Log += plat::Format("Error restructuring table. Cannot create table due to error: %s", {E.Message()}) + "\r\n";
    return false;
  }
  bool replaced = false;
  try {
    replaced = FillLayoutAndReplace(*layout, Log);
  } catch (...) {
    DropQuietly(*layout);
    throw;
  }
  if (!replaced) layout->DeleteTable();
  return replaced;
}

bool TQDBTable::RestructureTable() {
  std::string log;
  return RestructureTable(log);
}

std::unique_ptr<TQDBTable> TQDBTable::NewLayoutTable(const std::string& Name) {
  auto layout = std::make_unique<TQDBTable>();
  layout->SetInMemory(InMemory());
  if (FTemporary) layout->SetTemporary(true);
  layout->SetSessionName(SessionName());
  layout->SetDatabaseName(DatabaseName());
  layout->IgnoreDesignMode = IgnoreDesignMode;
  layout->SetTableName(Name);
  layout->AdvFieldDefs().Assign(RestructureFieldDefs());
  layout->AdvIndexDefs().Assign(RestructureIndexDefs(), false);
  return layout;
}

bool TQDBTable::FillLayoutAndReplace(TQDBTable& Layout, std::string& Log) {
  Layout.Open();
  TQDBAdvFieldDefs target;
  target.Assign(RestructureFieldDefs());
  // Held exclusively from before the copy until the replacement, no record written
  // meanwhile by another user can be left behind.
  const bool exclusive = FExclusive;
  FExclusive = true;
  try {
    Open();
    RestructureFieldDefs().Assign(target);
    const bool copied = CopyIntoLayout(Layout, Log);
    if (copied) CarryAutoincCounters(Layout);
    Layout.Close();
    if (copied) {
      std::unique_ptr<TQDBLocalCursor> replacement = CreateOperationCursor(Layout.TableName());
      TQDBLocalCursor::ReplaceTable(*Database()->Handle()->DatabaseData(), dynamic_cast<TQDBLocalCursor&>(*Handle()),
                                    *replacement);
    }
    Close();
    FExclusive = exclusive;
    return copied;
  } catch (...) {
    try {
      Layout.Close();
      Close();
    } catch (...) {
      // The error that led here is the one to report.
    }
    FExclusive = exclusive;
    throw;
  }
}

bool TQDBTable::CopyIntoLayout(TQDBTable& Layout, std::string& Log) {
  bool proceed = true;
  InternalBeforeRestructure(*this);
  const bool filtered = Filtered();
  SetFiltered(false);
  // Nobody else sees the new table until it takes this one's place: its records go in
  // batches of a few megabytes, written at a progress report, rather than one commit
  // per record; a failure drops the table with whatever was written.
  TQDBCursor& target = *Layout.Handle();
  const std::int64_t reportBytes = std::max<std::int64_t>(target.FRecordSize, 1) * kMaxRecordsBetweenReports;
  const std::int64_t reportsPerBatch = std::max<std::int64_t>(kBatchBytes / reportBytes, 1);
  std::int64_t reports = 0;
  target.BeginBatchUpdate();
  bool copied = false;
  try {
    copied = CopyDataSetRecords(*this, *this, Layout, Log, proceed, false, true,
                                [&](plat::TComponent& Sender, int PercentDone, bool& Continue) {
                                  if (++reports % reportsPerBatch == 0) {
                                    target.EndBatchUpdate();
                                    target.BeginBatchUpdate();
                                  }
                                  InternalOnRestructureProgress(Sender, PercentDone, Continue);
                                },
                                0, 99);
    target.EndBatchUpdate();
  } catch (...) {
    try {
      target.CancelBatchUpdate();
    } catch (...) {
      // The copy's error is the one passing on.
    }
    SetFiltered(filtered);
    InternalAfterRestructure(*this);
    throw;
  }
  SetFiltered(filtered);
  InternalAfterRestructure(*this);
  return copied;
}

}  // namespace qdb
