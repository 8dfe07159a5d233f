// Key editing, key search and ranges over the current index.
#include <cstring>

#include "engine/components/table/QDBTable.h"
#include "engine/components/table/QDBTableKeyHeader.h"
#include "engine/components/table/QDBTableSharedLockScope.h"
#include "platform/data/DatabaseError.h"

namespace qdb {

using keyheader::kExclusive;
using keyheader::kModified;

// --- Key editing ---------------------------------------------------------------

void TQDBTable::SetKeyBuffer(int KeyIndex, bool Clear) {
  // Starts editing one of the key buffers. Fields assigned from here on write into it until Post
  // keeps the key or Cancel brings back the saved one.
  TQDBCursor& cursor = Cursor(10286);
  CheckBrowseMode();
  std::uint8_t* buffer = KeyBuffer(KeyIndex);
  SetEditedKeyBuffer(buffer);
  // Saved before the optional clearing, so Cancel restores the key as it was before this call and
  // not an empty one.
  std::memcpy(KeyBuffer(kSavedKey), buffer, static_cast<std::size_t>(cursor.FKeyBufferSize));
  if (Clear) ClearKeyBuffer(buffer);
  SetState(plat::dsSetKey);
  // A key that is edited again without clearing brings its earlier Modified flag along.
  SetModified(buffer[cursor.FKeyOffset + kModified] != 0);
  DataEvent(plat::deDataSetChange);
}

// Committing only has to store the Modified flag, because the fields were written straight into
// the buffer; cancelling copies the whole saved key, header included, back over it.
void TQDBTable::PostKeyBuffer(bool Commit) {
  TQDBCursor& cursor = Cursor(10288);
  DataEvent(plat::deCheckBrowseMode);
  std::uint8_t* buffer = EditedKeyBuffer();
  if (Commit)
    buffer[cursor.FKeyOffset + kModified] = Modified() ? 1 : 0;
  else
    std::memcpy(buffer, KeyBuffer(kSavedKey), static_cast<std::size_t>(cursor.FKeyBufferSize));
  SetState(plat::dsBrowse);
  DataEvent(plat::deDataSetChange);
}

// Post serves both records and keys: only when the table is in dsSetKey after the base call is the
// key committed.
void TQDBTable::Post() {
  TQDBDataSet::Post();
  if (State() == plat::dsSetKey) PostKeyBuffer(true);
}

void TQDBTable::Cancel() {
  TQDBDataSet::Cancel();
  if (State() == plat::dsSetKey) PostKeyBuffer(false);
}

void TQDBTable::CheckSetKeyMode() const {
  if (State() != plat::dsSetKey) plat::DatabaseError("Dataset not in edit or insert mode", this);
}

bool TQDBTable::KeyExclusive() const {
  const TQDBCursor& cursor = Cursor(10282);
  CheckSetKeyMode();
  return EditedKeyBuffer()[cursor.FKeyOffset + kExclusive] != 0;
}

// The byte is read in two places: GotoNearest then looks for a strictly greater key, and
// SetCursorRange passes it on as an excluded bound.
void TQDBTable::SetKeyExclusive(bool Value) {
  const TQDBCursor& cursor = Cursor(10283);
  CheckSetKeyMode();
  EditedKeyBuffer()[cursor.FKeyOffset + kExclusive] = Value ? 1 : 0;
}

// Returns the stored count, where 0 stands for all columns of the index; KeyFieldCountFor does
// that translation.
int TQDBTable::KeyFieldCount() const {
  const TQDBCursor& cursor = Cursor(10284);
  CheckSetKeyMode();
  return keyheader::FieldCount(EditedKeyBuffer() + cursor.FKeyOffset);
}

void TQDBTable::SetKeyFieldCount(int Value) {
  const TQDBCursor& cursor = Cursor(10285);
  CheckSetKeyMode();
  // The cursor would compare columns the index does not have.
  if (Value < 0 || Value > IndexFieldCount()) plat::DatabaseError("Field index out of range", this);
  keyheader::SetFieldCount(EditedKeyBuffer() + cursor.FKeyOffset, Value);
}

// Goes from index column to field number to field object. Field numbers start at 1, hence the
// minus one when the message looks up the name. A column whose field has no field object raises.
plat::TField* TQDBTable::GetIndexField(int Index) {
  if (Index < 0 || Index >= IndexFieldCount()) plat::DatabaseError("Field index out of range", this);
  const int fieldNo = IndexFieldNo(Index);
  for (int i = 0; i < Fields().Count(); ++i)
    if (Fields()[i]->FieldNo() == fieldNo) return Fields()[i];
  plat::DatabaseErrorFmt("Cannot access index field '%s'", {FieldDefs()[fieldNo - 1].Name()}, this);
}

// Fills a key buffer without a visible key edit: in the temporary dsSetKey state, field
// assignments go to the key buffer instead of the current record. The former state is restored on
// both paths.
void TQDBTable::SetKeyFields(int KeyIndex, std::initializer_list<plat::TVarRec> Values) {
  TQDBCursor& cursor = Cursor(10289);
  if (!HasCurrentIndex()) plat::DatabaseError("No index currently active", this);
  const TStateSave saved = SetTempState(plat::dsSetKey);
  try {
    std::uint8_t* buffer = ClearKeyBuffer(KeyBuffer(KeyIndex));
    SetEditedKeyBuffer(buffer);
    int column = 0;
    // More values than index columns raise in GetIndexField: with a two-column index, the third
    // value asks for column 2 and is refused.
    for (const plat::TVarRec& value : Values) GetIndexField(column++)->AssignValue(value);
    std::uint8_t* header = buffer + cursor.FKeyOffset;
    keyheader::SetFieldCount(header, static_cast<std::int32_t>(Values.size()));
    header[kModified] = Modified() ? 1 : 0;
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
}

// With a three-column index, a stored 0 gives 3 and a stored 2 gives 2, so an empty value list
// compares every column.
std::int32_t TQDBTable::KeyFieldCountFor(const std::uint8_t* Buffer) const {
  const std::int32_t count = keyheader::FieldCount(Buffer + Cursor(10290).FKeyOffset);
  return count == 0 ? IndexFieldCount() : count;
}

// --- Key search ----------------------------------------------------------------

TQDBCursor& TQDBTable::PrepareLookup(std::int32_t ErrorCode) {
  TQDBCursor& cursor = Cursor(ErrorCode);
  CursorPosChanged();
  // The cursor is given the lookup buffer itself, with its header, and the count of columns to
  // compare is worked out from that header.
  cursor.FKeyBuffer = KeyBuffer(kLookupKey);
  cursor.FKeyFieldCount = KeyFieldCountFor(cursor.FKeyBuffer);
  return cursor;
}

// Pending edits are settled before the lookup key is overwritten. Fewer values than index columns
// search by the leading columns only.
bool TQDBTable::FindKey(std::initializer_list<plat::TVarRec> KeyValues) {
  CheckBrowseMode();
  SetKeyFields(kLookupKey, KeyValues);
  return GotoKey();
}

void TQDBTable::FindNearest(std::initializer_list<plat::TVarRec> KeyValues) {
  CheckBrowseMode();
  SetKeyFields(kLookupKey, KeyValues);
  GotoNearest();
}

bool TQDBTable::GotoKey() {
  // Raises for a table without a cursor before any scroll event has been fired.
  Cursor(10290);
  CheckBrowseMode();
  DoBeforeScroll();
  TQDBCursor& cursor = PrepareLookup(10290);
  // A miss returns here, without Resync and without DoAfterScroll.
  if (!cursor.FindKey(scEqual)) return false;
  {
    // The inner block ends the lock scope before DoAfterScroll, so event handlers do not run
    // inside it.
    TSharedLockScope lock(cursor);
    Resync(plat::rmExact | plat::rmCenter);
  }
  DoAfterScroll();
  return true;
}

// With keys 10, 20 and 30, a search for 20 lands on 20, or on 30 if the key is exclusive. A search
// for 35 finds nothing and goes to the last record.
void TQDBTable::GotoNearest() {
  Cursor(10291);
  CheckBrowseMode();
  TQDBCursor& cursor = PrepareLookup(10291);
  const bool exclusive = cursor.FKeyBuffer[cursor.FKeyOffset + kExclusive] != 0;
  const bool found = cursor.FindKey(exclusive ? scGreater : scGreaterEqual);
  TSharedLockScope lock(cursor);
  if (!found) Last();
  Resync(plat::rmCenter);
}

// --- Ranges --------------------------------------------------------------------

bool TQDBTable::SetCursorRange() {
  TQDBCursor& cursor = Cursor(10296);
  const auto size = static_cast<std::size_t>(cursor.FKeyBufferSize);
  // The comparison below is over raw bytes, so the string columns of all four buffers are cleaned
  // first; otherwise equal ranges could look different.
  for (const int index : {kRangeStartKey, kCurrentRangeStartKey, kRangeEndKey, kCurrentRangeEndKey})
    cursor.ClearStringFieldsGarbage(KeyBuffer(index));
  std::uint8_t* start = KeyBuffer(kRangeStartKey);
  std::uint8_t* end = KeyBuffer(kRangeEndKey);
  std::uint8_t* currentStart = KeyBuffer(kCurrentRangeStartKey);
  std::uint8_t* currentEnd = KeyBuffer(kCurrentRangeEndKey);
  // False tells ApplyRange that nothing changed, so the table keeps its position instead of
  // jumping to the first record.
  if (std::memcmp(start, currentStart, size) == 0 && std::memcmp(end, currentEnd, size) == 0) return false;
  // The cursor keeps the buffers it is handed: it gets the current-range copies, which
  // change only with the range itself, not while a new range is being edited.
  std::memcpy(currentStart, start, size);
  std::memcpy(currentEnd, end, size);
  // Each bound has its own column count: a start of one value and an end of two are applied as 1
  // and 2.
  cursor.ApplyRange(currentStart, currentEnd, KeyFieldCountFor(currentStart), KeyFieldCountFor(currentEnd),
                    currentStart[cursor.FKeyOffset + kExclusive] != 0,
                    currentEnd[cursor.FKeyOffset + kExclusive] != 0);
  return true;
}

void TQDBTable::ApplyRange() {
  CheckBrowseMode();
  if (!SetCursorRange()) return;
  TSharedLockScope lock(*Handle());
  First();
}

void TQDBTable::CancelRange() {
  CheckBrowseMode();
  // The cursor is brought to the current record before the range goes, so that Resync reloads
  // around that record; ApplyRange, by contrast, moves to the first one.
  UpdateCursorPos();
  if (!ClearCursorRange()) return;
  TSharedLockScope lock(*Handle());
  Resync(0);
}

void TQDBTable::SetRange(std::initializer_list<plat::TVarRec> StartValues,
                         std::initializer_list<plat::TVarRec> EndValues) {
  CheckBrowseMode();
  SetKeyFields(kRangeStartKey, StartValues);
  SetKeyFields(kRangeEndKey, EndValues);
  ApplyRange();
}

}  // namespace qdb
