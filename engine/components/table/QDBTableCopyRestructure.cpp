// RestructureTable: the table rebuilt in the layout of RestructureFieldDefs and
// RestructureIndexDefs with its records. The new layout is made and filled under a
// side name while the table stays open exclusively, then takes the table's place in
// one change of the catalogue; a stop or an error drops it and leaves the table as it
// was.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/components/cursor/QDBLocalCursor.h"
#include "engine/components/definitions/QDBAdvFieldDefs.h"
#include "engine/components/definitions/QDBAdvIndexDefs.h"
#include "engine/components/definitions/QDBDefinitionConversion.h"
#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/components/table/QDBBatchedRecordCopy.h"
#include "engine/components/table/QDBTable.h"
#include "engine/components/table/QDBTableDBFlagScope.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"

namespace qdb {

namespace {

void DropQuietly(TQDBTable& Table) noexcept {
  try {
    Table.DeleteTable();
  } catch (...) {
    // The error that led here is the one to report.
  }
}

// A temporary index is the engine's own, made for a query's order or DISTINCT: one
// that names a column the new layout lacks is left out of it rather than refusing it.
void LeaveOutTemporaryIndexesOfLostColumns(TQDBAdvIndexDefs& Indexes, const TQDBAdvFieldDefs& Fields) {
  std::vector<std::string> lost;
  for (std::int32_t i = 0; i < Indexes.Count(); ++i) {
    const TQDBAdvIndexDef& index = Indexes.GetIndexDef(i);
    if (!index.Temporary) continue;
    plat::TStringList columns;
    SplitFieldList(&columns, index.Fields);
    for (int c = 0; c < columns.Count(); ++c) {
      if (Fields.Find(columns[c]) != nullptr) continue;
      lost.push_back(index.Name);
      break;
    }
  }
  for (const std::string& name : lost) Indexes.DeleteIndexDef(name);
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
  LeaveOutTemporaryIndexesOfLostColumns(layout->AdvIndexDefs(), layout->AdvFieldDefs());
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
  // Nobody else sees the new table until it takes this one's place: a failure drops
  // the table with whatever was written.
  bool copied = false;
  try {
    copied = CopyRecordsInBatches(*this, *this, Layout, Log, proceed, false, true,
                                  [this](plat::TComponent& Sender, int PercentDone, bool& Continue) {
                                    InternalOnRestructureProgress(Sender, PercentDone, Continue);
                                  },
                                  0, 99);
  } catch (...) {
    SetFiltered(filtered);
    InternalAfterRestructure(*this);
    throw;
  }
  SetFiltered(filtered);
  InternalAfterRestructure(*this);
  return copied;
}

}  // namespace qdb
