/*
 * Creates tables and drives one cursor record by record. SetCell writes into the cursor's current
 * record buffer and GetCell reads from it, so a Read or a successful SeekKey loads the record that
 * CurrentRow and Edit then work on. Append, Edit and Delete hand back the cursor's FErrorCode
 * instead of throwing on it. SeekKey builds its key in a separate buffer, so a failed search does
 * not overwrite the current record with key values.
 */
#include "tests/support/cursor/CursorTable.h"

#include <cstring>
#include <stdexcept>

#include "engine/components/sessions/QDBLocalSession.h"
#include "engine/foundation/memory/QDBMemoryBlock.h"
#include "engine/foundation/streams/QDBStream.h"
#include "engine/foundation/values/QDBVariant.h"
#include "engine/storage/catalog/QDBConstraintDefNotNull.h"
#include "engine/storage/tables/QDBNullBits.h"

namespace qdb::test {

void CreateTable(TQDBLocalSession& Session, const std::string& TableName, const std::vector<ColumnDescription>& Columns,
                 const std::vector<IndexDescription>& Indexes) {
  TQDBFieldDefs fields;
  TQDBConstraintDefs constraints;
  for (const ColumnDescription& column : Columns) {
    TQDBFieldDef& field = fields.AddCreated();
    field.SetName(column.Name);
    field.SetFieldDefDataType(column.Type, column.Size);
    // NOT NULL travels as a constraint that names the column, apart from the field definition; a
    // nullable column adds nothing to this list.
    if (column.NotNull) constraints.AddNotNull().SetNames(column.Name, "", "");
  }
  TQDBIndexDefs indexes;
  for (const IndexDescription& description : Indexes) {
    TQDBIndexDef& index = indexes.AddCreated();
    index.SetName(description.Name);
    index.SetPrimary(description.Primary);
    index.SetUnique(description.Unique);
    index.SetColumnCount(static_cast<std::int32_t>(description.Columns.size()));
    for (std::size_t c = 0; c < description.Columns.size(); ++c) {
      TQDBIndexColumn& column = index.GetColumn(static_cast<std::int32_t>(c));
      column.FieldName = description.Columns[c];
      // The description holds one limit per index, so each column of a composite index gets the
      // same one.
      column.MaxIndexedSize = description.MaxIndexedSize;
    }
  }
  TQDBLocalCursor cursor(Session, TableName);
  cursor.CreateTable(fields, indexes, constraints);
}

CursorTable::CursorTable(TQDBLocalSession& Session, const std::string& TableName, bool Repairing)
    : FCursor(Session, TableName) {
  // Set before the open, so that the flag is already in force while the table is being opened.
  FCursor.FIsRepairing = Repairing;
  FCursor.OpenTableByFieldDefs(FCursor.FFieldDefs, FCursor.FIndexDefs, FCursor.FConstraintDefs);
}

bool CursorTable::IsBlob(std::int32_t FieldNo) const {
  return IsBlobBaseFieldType(FCursor.FFieldDefs.GetFieldDef(FieldNo).BaseFieldType());
}

void CursorTable::SetCell(std::int32_t FieldNo, const Cell& Value, bool Inserting) {
  // Only a string for a BLOB field takes the stream path. A null for a BLOB goes through
  // SetFieldValue below, like the cells of other fields.
  if (IsBlob(FieldNo) && std::holds_alternative<std::string>(Value)) {
    const std::string& bytes = std::get<std::string>(Value);
    // The first two flags are opposites: Append passes true and false here, Edit passes false and
    // true.
    TQDBStream* stream = FCursor.InternalCreateBlobStream(Inserting, !Inserting, FieldNo, bomWrite, false);
    stream->WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    stream->SetModified(true);  // as the dataset's BLOB stream marks a written value
    FCursor.InternalCloseBLOB(FieldNo);
    return;
  }
  // A null cell matches neither branch, so the variant is passed on as it was constructed.
  TQDBVariant value;
  if (const auto* number = std::get_if<std::int64_t>(&Value)) value.SetAsInt64(*number);
  if (const auto* text = std::get_if<std::string>(&Value)) value.SetAsAnsiString(*text);
  FCursor.SetFieldValue(value, FieldNo, true, FCursor.FCurrentRecordBuffer);
}

Cell CursorTable::GetCell(std::int32_t FieldNo) {
  // Tested before the BLOB branch, so a null BLOB opens no stream and stays distinct from an empty
  // one: null gives monostate, an empty BLOB gives an empty string.
  if (IsFieldNull(FCursor.FCurrentRecordBuffer, FieldNo)) return {};
  if (IsBlob(FieldNo)) {
    TQDBStream* stream = FCursor.InternalCreateBlobStream(false, false, FieldNo, bomRead, true);
    std::string bytes(static_cast<std::size_t>(stream->Size()), '\0');
    // The read starts at the beginning wherever the stream stood, and asks for exactly the Size()
    // bytes reserved above.
    stream->Seek(0, plat::TSeekOrigin::soBeginning);
    stream->ReadBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    FCursor.InternalCloseBLOB(FieldNo);
    return bytes;
  }
  TQDBVariant value;
  FCursor.GetFieldValue(value, FieldNo, true);
  if (value.IsStringDataType()) return value.AsAnsiString();
  return value.AsInt64();
}

Row CursorTable::CurrentRow() {
  Row row;
  for (std::int32_t i = 0; i < FCursor.FFieldDefs.Count(); ++i) row.push_back(GetCell(i));
  return row;
}

std::int32_t CursorTable::Append(const Row& Values) {
  FCursor.InternalInsert();
  FCursor.InternalInitRecord(FCursor.FCurrentRecordBuffer, true);
  // The position in the row is the field number, counted from 0. The buffer was initialized first,
  // so fields past the end of a short row keep what InternalInitRecord gave them.
  for (std::size_t i = 0; i < Values.size(); ++i) SetCell(static_cast<std::int32_t>(i), Values[i], true);
  FCursor.InternalPost(true);
  // Taken before the cancel, which works on the same cursor, so the caller gets the code of the
  // post.
  const std::int32_t code = FCursor.FErrorCode;
  if (code != 0) FCursor.InternalCancel(true);
  return code;
}

std::int32_t CursorTable::Edit(const std::vector<std::pair<std::int32_t, Cell>>& Changes) {
  // The snapshot must precede the first SetCell: after a refused post it is copied back, so
  // CurrentRow shows the record as it was before the edit.
  std::memcpy(FCursor.FEditRecordBuffer, FCursor.FCurrentRecordBuffer, FCursor.FRecordBufferSize);
  FCursor.InternalEdit();
  // No cell has been written yet, so there is nothing to cancel or copy back.
  if (FCursor.FErrorCode != 0) return FCursor.FErrorCode;
  for (const auto& [fieldNo, value] : Changes) SetCell(fieldNo, value, false);
  FCursor.InternalPost(false);
  const std::int32_t code = FCursor.FErrorCode;
  if (code != 0) {
    FCursor.InternalCancel(false);
    std::memcpy(FCursor.FCurrentRecordBuffer, FCursor.FEditRecordBuffer, FCursor.FRecordBufferSize);
  }
  return code;
}

std::int32_t CursorTable::Delete() {
  FCursor.InternalDelete();
  return FCursor.FErrorCode;
}

void CursorTable::UseIndex(const std::string& IndexName) {
  FCursor.SetIndexName(IndexName);
  FCursor.InternalFirst();
}

const std::vector<std::int32_t>& CursorTable::KeyFieldNumbers() {
  if (FCursor.FIndexID == -1) throw std::logic_error("SeekKey needs an active index");
  // Both the id and the name must match for the cached list to be reused. The returned reference
  // is to that list, so its contents change when a later call rebuilds it for another index.
  if (FKeyIndexID == FCursor.FIndexID && FKeyIndexName == FCursor.FIndexName) return FKeyFieldNumbers;
  const TQDBIndexDef* index = FCursor.FIndexDefs.GetIndexDefByName(FCursor.FIndexName);
  if (index == nullptr) throw std::logic_error("SeekKey needs an active index");
  FKeyFieldNumbers.clear();
  // The numbers follow the index's column order, not the table's. For a table (A, B) with an index
  // on (B, A) the list is 1, 0, so the first key value goes to B.
  for (std::int32_t k = 0; k < index->ColumnCount(); ++k)
    FKeyFieldNumbers.push_back(FCursor.FFieldDefs.GetDefNumberByName(index->GetColumn(k).FieldName));
  FKeyIndexID = FCursor.FIndexID;
  FKeyIndexName = FCursor.FIndexName;
  return FKeyFieldNumbers;
}

bool CursorTable::SeekKey(const Row& Key, TQDBSearchCondition Condition) {
  const std::vector<std::int32_t>& fieldNumbers = KeyFieldNumbers();
  TQDBMemoryBlock keyBuffer(FCursor.FKeyBufferSize);
  FCursor.InternalInitKeyBuffer(keyBuffer.Data());
  // Key may be shorter than the index and then fills just its leading columns. With more values
  // than columns, at(k) throws before the cursor has been given the buffer.
  for (std::size_t k = 0; k < Key.size(); ++k) {
    TQDBVariant value;
    if (const auto* number = std::get_if<std::int64_t>(&Key[k])) value.SetAsInt64(*number);
    if (const auto* text = std::get_if<std::string>(&Key[k])) value.SetAsAnsiString(*text);
    FCursor.SetFieldValue(value, fieldNumbers.at(k), true, keyBuffer.Data());
  }
  FCursor.FKeyBuffer = keyBuffer.Data();
  FCursor.FKeyFieldCount = static_cast<std::int32_t>(Key.size());
  const bool found = FCursor.FindKey(Condition);
  // The block is local and is freed on return, so the cursor must not keep its address after the
  // search.
  FCursor.FKeyBuffer = nullptr;
  return found && Read(grmCurrent) == grrOK;
}

}  // namespace qdb::test
