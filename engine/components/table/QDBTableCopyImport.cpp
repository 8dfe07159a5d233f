// ImportTable and ExportTable: every record of any dataset into this table made anew
// from its definitions, and every record of this table into a dataset its caller
// creates. Both hold the table's data lock over the copy and log what went wrong; the
// result tells whether anything was logged.
#include "engine/components/table/QDBCopyDataSetRecords.h"
#include "engine/components/table/QDBTable.h"
#include "engine/foundation/memory/QDBException.h"
#include "platform/rtl/Format.h"

namespace qdb {

namespace {

constexpr const char* kImportLogLineBreak = "\r\n";

// A definition without fields is skipped and named in Log. Because ImportTable compares its log on
// entry and exit, one skipped index makes the import return false even though the table and its
// records were brought over.
void AddImportedIndexes(const plat::TIndexDefs& Source, plat::TIndexDefs& Dest, std::string& Log) {
  for (int i = 0; i < Source.Count(); ++i) {
    const plat::TIndexDef& def = Source[i];
    if (def.Fields.empty()) {
      Log += plat::Format("Cannot import index '%s'. Index type is not supported, index skipped", {def.Name});
      continue;
    }
    // Add receives only name, fields and options; the assignment over the new entry carries the
    // rest of the source definition.
    Dest.Add(def.Name, def.Fields, def.Options) = def;
  }
  // The loop stops at the first nameless entry, so the fixed name is handed out once at most and
  // cannot collide with itself.
  for (int i = 0; i < Dest.Count(); ++i)
    if (Dest[i].Name.empty()) {
      Dest[i].Name = "idxPrimaryKey";
      break;
    }
}

}  // namespace

// Meant for catch blocks that rethrow: a second exception from Close would otherwise replace the
// one being passed on.
void TQDBTable::CloseQuietly() noexcept {
  try {
    Close();
  } catch (...) {
    // The error that led here is the one to report.
  }
}

// Creation errors of type plat::Exception are logged and give false; an exception out of the copy
// closes the table and travels on to the caller. Errors that the copy returns as text are logged,
// and the created table is kept.
bool TQDBTable::ImportTable(plat::TDataSet& SourceTable, std::string& Log, const plat::TIndexDefs* aIndexDefs) {
  SetFiltered(false);
  // The caller may hand in a log that already has text. Only what this call adds counts: a log of
  // "a" on entry and still "a" at the end returns true.
  const std::string entryLog = Log;
  CheckInactive();
  // All four lists must be emptied. PrepareDefinitionsForCreate prefers the advanced lists
  // whenever they have entries, so leftovers there would win over the definitions taken from a
  // foreign source.
  IndexDefs().Clear();
  AdvIndexDefs().Clear();
  FieldDefs().Clear();
  AdvFieldDefs().Clear();
  // An engine dataset hands over its advanced definitions directly, and aIndexDefs is then
  // ignored. Any other source gives plain field definitions, and indexes only if the caller passes
  // them.
  if (auto* engineSource = dynamic_cast<TQDBDataSet*>(&SourceTable)) {
    AdvFieldDefs().Assign(engineSource->AdvFieldDefs());
    AdvIndexDefs().Assign(engineSource->AdvIndexDefs(), true);
  } else {
    SourceTable.FieldDefs().Update();
    FieldDefs().Assign(SourceTable.FieldDefs());
    if (aIndexDefs != nullptr) AddImportedIndexes(*aIndexDefs, IndexDefs(), Log);
  }
  try {
    CreateTable();
  } catch (const plat::Exception& E) {
    Log += plat::Format("Error importing table. Cannot create table due to error: %s", {E.Message()}) + kImportLogLineBreak;
    return false;
  }
  // The table is still closed here; CopyUnderDataLock opens it, which is why the catch block has
  // to close it again.
  std::string copyLog;
  try {
    copyLog = CopyUnderDataLock(10259, SourceTable, *this, &TQDBTable::InternalBeforeImport,
                                &TQDBTable::InternalOnImportProgress, &TQDBTable::InternalAfterImport);
  } catch (...) {
    CloseQuietly();
    throw;
  }
  if (!copyLog.empty())
    Log += plat::Format("Error importing table. Cannot copy data due to error: %s", {copyLog}) + kImportLogLineBreak;
  Close();
  return Log == entryLog;
}

bool TQDBTable::ImportTable(plat::TDataSet& SourceTable) {
  std::string log;
  return ImportTable(SourceTable, log, nullptr);
}

bool TQDBTable::ExportTable(plat::TDataSet& DestinationTable, const std::function<void()>& CreateTablePointer,
                            std::string& Log) {
  const std::string entryLog = Log;
  const bool wasActive = Active();
  DestinationTable.Close();
  // The bookmark has to be taken before Close, which gives up the cursor and its position. It is
  // used only when the table was open on entry.
  const plat::TBookmark bookmark = wasActive ? GetBookmark() : plat::TBookmark();
  Close();
  Open();
  // The destination gets its definitions before CreateTablePointer runs, so the callback can
  // create the table from them.
  if (auto* engineDest = dynamic_cast<TQDBDataSet*>(&DestinationTable))
    engineDest->AdvFieldDefs().Assign(AdvFieldDefs());
  else
    DestinationTable.FieldDefs().Assign(FieldDefs());
  // A failed creation or opening skips the copy but not the lines after it, so the table still
  // returns to its open or closed state.
  if (ExportIntoCreatedTable(DestinationTable, CreateTablePointer, Log)) {
    std::string copyLog;
    try {
      copyLog = CopyUnderDataLock(10262, *this, DestinationTable, &TQDBTable::InternalBeforeExport,
                                  &TQDBTable::InternalOnExportProgress, &TQDBTable::InternalAfterExport);
    } catch (...) {
      // A table that was open on entry stays open when the copy throws; one opened only for the
      // export is closed.
      if (!wasActive) CloseQuietly();
      throw;
    }
    if (!copyLog.empty())
      Log += plat::Format("Error exporting table. Cannot copy data due to error: %s", {copyLog}) + kImportLogLineBreak;
  }
  if (wasActive)
    GotoBookmark(bookmark);
  else
    Close();
  return Log == entryLog;
}

bool TQDBTable::ExportTable(plat::TDataSet& DestinationTable, const std::function<void()>& CreateTablePointer) {
  std::string log;
  return ExportTable(DestinationTable, CreateTablePointer, log);
}

bool TQDBTable::ExportIntoCreatedTable(plat::TDataSet& DestinationTable,
                                       const std::function<void()>& CreateTablePointer, std::string& Log) {
  try {
    CreateTablePointer();
  } catch (const plat::Exception& E) {
    Log += plat::Format("Error exporting table. Cannot create table due to error: %s", {E.Message()}) + kImportLogLineBreak;
    return false;
  }
  try {
    DestinationTable.Open();
    // Every record goes in, whatever the destination asks of its columns.
    for (int i = 0; i < DestinationTable.FieldDefs().Count(); ++i) DestinationTable.FieldDefs()[i].SetRequired(false);
    for (int i = 0; i < DestinationTable.Fields().Count(); ++i) DestinationTable.Fields()[i]->SetRequired(false);
  } catch (const plat::Exception& E) {
    Log += plat::Format("Error exporting table. Cannot open destination table due to error: %s", {E.Message()}) +
           kImportLogLineBreak;
    return false;
  }
  return true;
}

// The order is lock, Before, copy, After, unlock. After runs whether the copy returns or throws,
// but not when Before itself throws; the lock is released in each of these cases. The returned
// text is empty when the copy reported nothing.
std::string TQDBTable::CopyUnderDataLock(std::int32_t NoCursorCode, plat::TDataSet& Source, plat::TDataSet& Dest,
                                         void (TQDBTable::*Before)(TQDBDataSet&),
                                         void (TQDBTable::*Progress)(plat::TComponent&, int, bool&),
                                         void (TQDBTable::*After)(TQDBDataSet&)) {
  // An export arrives with the table already open, so in practice this opens it for an import.
  if (!Active()) Open();
  if (Handle() == nullptr) throw EQDBException(NoCursorCode, "Nil pointer occured");
  TQDBCursor& cursor = *Handle();
  // Taken outside the try block, so a lock that was refused is not released by the handler below.
  cursor.LockTableData();
  std::string copyLog;
  try {
    (this->*Before)(*this);
    bool proceed = true;
    try {
      CopyDataSetRecords(*this, Source, Dest, copyLog, proceed, true, false,
                         [this, Progress](plat::TComponent& Sender, int PercentDone, bool& Continue) {
                           (this->*Progress)(Sender, PercentDone, Continue);
                         },
                         0, 100);
    } catch (...) {
      (this->*After)(*this);
      throw;
    }
    (this->*After)(*this);
  } catch (...) {
    try {
      cursor.UnlockTableData();
    } catch (...) {
      // The copy's error is the one passing on.
    }
    throw;
  }
  // With no other error under way, a failure to unlock is allowed to reach the caller.
  cursor.UnlockTableData();
  return copyLog;
}

}  // namespace qdb
