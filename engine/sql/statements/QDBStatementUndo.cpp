/*
 * Keeps field values as null flags and byte copies, and plays the noted changes backwards through
 * the table component that made them. Inserted, Updated and Deleted append to one list while the
 * undo is active. Undo walks that list from its end, and UndoChange answers each entry with a
 * delete, an edit or a new insert.
 */
#include "engine/sql/statements/QDBStatementUndo.h"

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/table/QDBTable.h"
#include "engine/storage/tables/QDBCursor.h"
#include "platform/data/BlobField.h"

namespace qdb {

TQDBStatementUndo::TSavedValues::TSavedValues(const std::vector<plat::TField*>& Fields) {
  FValues.reserve(Fields.size());
  for (plat::TField* field : Fields) {
    TValue& value = FValues.emplace_back(TValue{field, field->IsNull(), {}});
    if (value.Null) continue;
    if (field->IsBlob()) {
      value.Bytes = static_cast<plat::TBlobField*>(field)->AsBytes();
    } else {
      // GetData and SetData are given no length, so the buffer must have the field's full native
      // size.
      value.Bytes.resize(field->ValueBufferSize());
      field->GetData(value.Bytes.data());
    }
  }
}

void TQDBStatementUndo::TSavedValues::Restore() const {
  for (const TValue& value : FValues) {
    if (value.Null)
      value.Field->Clear();
    else if (value.Field->IsBlob())
      static_cast<plat::TBlobField*>(value.Field)->SetAsBytes(value.Bytes.data(), value.Bytes.size());
    else
      value.Field->SetData(value.Bytes.data());
  }
}

bool TQDBStatementUndo::IsNeeded(TQDBTable& Table) {
  // In a transaction the answer is true whatever the table is. Outside one, a missing or temporary
  // database, an empty file name or an in-memory table also calls for the undo.
  if (Table.Handle()->InTransaction()) return true;
  const TQDBDatabase* database = Table.Database();
  const bool batchUndoes = database != nullptr && !database->Temporary && !database->DatabaseFileName().empty() &&
                           !Table.InMemory();
  return !batchUndoes;
}

void TQDBStatementUndo::Inserted() {
  if (FActive) FChanges.push_back({TChange::ckInserted, FTable.GetBookmark(), std::nullopt});
}

void TQDBStatementUndo::Updated(const plat::TBookmark& Row, TSavedValues Old) {
  if (FActive) FChanges.push_back({TChange::ckUpdated, Row, std::move(Old)});
}

void TQDBStatementUndo::Deleted(TSavedValues All) {
  if (FActive) FChanges.push_back({TChange::ckDeleted, {}, std::move(All)});
}

TQDBStatementUndo::TSavedValues TQDBStatementUndo::SaveRow() const {
  std::vector<plat::TField*> fields;
  for (int i = 0; i < FTable.Fields().Count(); ++i)
    if (FTable.Fields()[i]->FieldKind() == plat::fkData) fields.push_back(FTable.Fields()[i]);
  return TSavedValues(fields);
}

void TQDBStatementUndo::Undo() noexcept {
  try {
    // With a unique column holding 1 and 2, adding one may change 2 to 3 and then 1 to 2.
    // Backwards, 2 becomes 1 first and frees the value that 3 needs; forwards, 3 would meet a 2
    // still in place.
    for (auto change = FChanges.rbegin(); change != FChanges.rend(); ++change) UndoChange(*change);
  } catch (...) {
    // The row's error is reported; what could not be taken back stays as it is.
  }
  FChanges.clear();
}

void TQDBStatementUndo::UndoChange(const TChange& Change) {
  // An insert has no Old, so this case returns before Old is dereferenced.
  if (Change.Kind == TChange::ckInserted) {
    FTable.GotoBookmark(Change.Row);
    FTable.Delete();
    return;
  }
  if (Change.Kind == TChange::ckUpdated) {
    FTable.GotoBookmark(Change.Row);
    FTable.Edit();
  } else {
    FTable.Insert();
  }
  try {
    Change.Old->Restore();
    FTable.Post();
  } catch (...) {
    // Ends the edit or insert begun above, so the table is not left in that state; the rethrow
    // then stops Undo's loop.
    FTable.Cancel();
    throw;
  }
}

}  // namespace qdb
