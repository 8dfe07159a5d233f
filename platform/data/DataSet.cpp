/*
 * Runs a dataset over the cursor that a descendant supplies through GetRecord and the Internal
 * methods. A window of up to FBufferCount record buffers slides over that cursor: FActiveRecord is
 * the user's place in it, FCurrentRecord the buffer on which the cursor stands. UpdateCursorPos
 * brings the two together before the cursor acts on the active record. One spare buffer lies
 * behind the filled part of the window and takes each record read before MoveBuffer turns it into
 * place. Post, Cancel and Delete end in Resync, which rebuilds the window, and DataEvent tells the
 * linked data sources.
 */
#include "platform/data/DataSet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <utility>

#include "platform/data/BlobField.h"
#include "platform/data/DataSource.h"
#include "platform/data/DatabaseError.h"
#include "platform/data/ExtractFieldName.h"
#include "platform/rtl/DateTime.h"

namespace plat {

namespace {

// Runs an action when the scope ends, also when it ends by an exception.
template <class F>
class TScopeExit {
public:
  explicit TScopeExit(F Action) : FAction(std::move(Action)) {}
  ~TScopeExit() { FAction(); }
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;

private:
  F FAction;
};

// Runs Body, then Finally, also when Body raises. Finally may raise itself (it tells
// the linked controls, whose handlers may fail), which an action run by a destructor
// could not pass on; when both raise, Body's error is the one told.
template <class TBody, class TFinally>
void TryFinally(TBody Body, TFinally Finally) {
  try {
    Body();
  } catch (...) {
    try {
      Finally();
    } catch (...) {
    }
    throw;
  }
  Finally();
}

}  // namespace

TDataSet::TDataSet(TComponent* AOwner)
    : TComponent(AOwner), FFields(this), FFieldDefs(this), FIndexDefs(this) {}

TDataSet::~TDataSet() {
  while (!FDataSources.empty()) FDataSources.back()->SetDataSet(nullptr);
  // Fields that the dataset made for itself are deleted; the others belong to someone else and are
  // only unlinked, so that they do not point at a freed dataset.
  if (FDefaultFields) DestroyFields();
  while (FFields.Count() > 0) {
    TField* field = FFields[FFields.Count() - 1];
    FFields.Remove(field);
    field->FDataSet = nullptr;
  }
}

// --- State -------------------------------------------------------------------

void TDataSet::CheckActive() const {
  if (FState == dsInactive) DatabaseError("Cannot perform this operation on a closed dataset", this);
}

void TDataSet::CheckInactive() const {
  if (FState != dsInactive) DatabaseError("Cannot perform this operation on an open dataset", this);
}

void TDataSet::CheckCanModify() {
  if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", this);
}

void TDataSet::SetState(TDataSetState Value) {
  if (FState == Value) return;
  FState = Value;
  // A real change of state starts unmodified. A call with the present state returns above, and
  // neither clears the flag nor sends an event.
  FModified = false;
  DataEvent(deUpdateState);
}

// Changes the state without an event, and the depth count silences DataEvent towards the links.
// Calls may nest; each needs its RestoreState, which also puts FModified back.
TDataSet::TStateSave TDataSet::SetTempState(TDataSetState Value) {
  const TStateSave saved{FState, FModified};
  ++FTempStateDepth;
  FState = Value;
  return saved;
}

void TDataSet::RestoreState(const TStateSave& Saved) {
  FState = Saved.State;
  FModified = Saved.Modified;
  --FTempStateDepth;
}

void TDataSet::SetActive(bool Value) {
  if (Active() == Value) return;
  if (!Value) {
    // The links hear of the close while the buffers and the cursor still exist.
    SetState(dsInactive);
    CloseCursor();
    return;
  }
  try {
    OpenCursor(false);
  } catch (...) {
    // The cursor and whatever the open allocated go; the first error is the one told.
    try {
      CloseCursor();
    } catch (...) {
    }
    throw;
  }
  SetState(dsBrowse);
  if (!IsEmpty()) DoAfterScroll();
}

void TDataSet::OpenCursor(bool InfoQuery) {
  if (InfoQuery)
    InternalInitFieldDefs();
  else
    DoInternalOpen();
}

void TDataSet::DoInternalOpen() {
  // Taken before InternalOpen, which may create fields and so hide that there were none.
  FDefaultFields = FFields.Count() == 0;
  InternalOpen();
  FInternalOpenComplete = true;
  // Must follow InternalOpen: the buffers are sized from the record size and from FCalcFieldsSize,
  // which BindFields sets.
  AllocateBuffers();
  ClearBuffers();
  GetNextRecords();
  // Set again here, because reading the first record cleared it (ActivateBuffers).
  FBOF = true;
}

// Also runs after an open that failed part way and after a query of the field definitions, so the
// buffer steps must work with nothing allocated.
void TDataSet::CloseCursor() {
  FInternalOpenComplete = false;
  // A BLOB that fails to close keeps neither the buffers, sized for this opening, nor
  // the cursor: both go, then its error is raised.
  std::exception_ptr blobError;
  try {
    FreeFieldBuffers();
  } catch (...) {
    blobError = std::current_exception();
  }
  ClearBuffers();
  FreeBuffers();
  InternalClose();
  FDefaultFields = false;
  if (blobError) std::rethrow_exception(blobError);
}

// A closed cursor is opened for the query alone and closed again, also on failure; FState does not
// change meanwhile.
void TDataSet::InitFieldDefs() {
  if (IsCursorOpen()) return InternalInitFieldDefs();
  TryFinally([this] { OpenCursor(true); }, [this] { CloseCursor(); });
}

// --- Buffers -----------------------------------------------------------------

TRecordBuffer TDataSet::AllocRecordBuffer() {
  // The trailing parentheses zero the buffer, which has room for the calculated fields besides the
  // record.
  return new std::uint8_t[static_cast<std::size_t>(GetRecordSize() + FCalcFieldsSize)]();
}

void TDataSet::FreeRecordBuffer(TRecordBuffer& Buffer) {
  delete[] Buffer;
  Buffer = nullptr;
}

void TDataSet::AllocateBuffers() {
  try {
    // Reserved first, so that push_back cannot raise and lose the buffer just allocated. An
    // FBufferCount of 10 makes 11 buffers: the window and its spare.
    FBuffers.reserve(static_cast<std::size_t>(FBufferCount + 1));
    while (FBuffers.size() < static_cast<std::size_t>(FBufferCount + 1)) FBuffers.push_back(AllocRecordBuffer());
    FOwnCalcBuffer = AllocRecordBuffer();
    FCalcBuffer = FOwnCalcBuffer;
    FTempBuffer = AllocRecordBuffer();
  } catch (...) {
    FreeBuffers();
    throw;
  }
}

void TDataSet::FreeBuffers() {
  for (TRecordBuffer& buffer : FBuffers) FreeRecordBuffer(buffer);
  FBuffers.clear();
  if (FOwnCalcBuffer) FreeRecordBuffer(FOwnCalcBuffer);
  if (FTempBuffer) FreeRecordBuffer(FTempBuffer);
  // This pointer owns nothing; it only pointed at one of the other buffers.
  FCalcBuffer = nullptr;
}

void TDataSet::ClearBuffers() {
  FRecordCount = 0;
  FActiveRecord = 0;
  // The cursor stands on no buffer, so the next SetCurrentRecord positions it anew.
  FCurrentRecord = -1;
  FBOF = true;
  FEOF = true;
}

void TDataSet::ActivateBuffers() {
  FRecordCount = 1;
  FActiveRecord = 0;
  FCurrentRecord = 0;
  FBOF = false;
  FEOF = false;
}

// Turns the pointers, not the contents, and shifts those between by one place. With buffers A B C
// D, moving 0 to 3 gives B C D A, and 3 to 0 gives D A B C.
void TDataSet::MoveBuffer(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  auto first = FBuffers.begin();
  if (CurIndex < NewIndex)
    std::rotate(first + CurIndex, first + CurIndex + 1, first + NewIndex + 1);
  else
    std::rotate(first + NewIndex, first + CurIndex, first + CurIndex + 1);
}

void TDataSet::InitRecord(TRecordBuffer Buffer) {
  InternalInitRecord(Buffer);
  ClearCalcFields(Buffer);
  SetBookmarkFlag(Buffer, bfInserted);
}

// --- Cursor and reading ------------------------------------------------------

void TDataSet::SetCurrentRecord(int Index) {
  if (FCurrentRecord == Index) return;
  TRecordBuffer buffer = FBuffers[static_cast<size_t>(Index)];
  // The flag tells how to find the place: a record, also a new one, through the bookmark in its
  // buffer, the two ends through InternalFirst and InternalLast. Insert into an empty dataset
  // marks its buffer bfBOF for this.
  switch (GetBookmarkFlag(buffer)) {
    case bfCurrent: case bfInserted: InternalSetToRecord(buffer); break;
    case bfBOF: InternalFirst(); break;
    case bfEOF: InternalLast(); break;
  }
  FCurrentRecord = Index;
}

void TDataSet::UpdateCursorPos() {
  if (FRecordCount > 0) SetCurrentRecord(FActiveRecord);
}

bool TDataSet::GetNextRecord() {
  TGetMode mode = gmNext;
  if (FRecordCount > 0) {
    SetCurrentRecord(FRecordCount - 1);
    // A record being inserted is not in the cursor yet: the cursor's own record
    // comes next.
    if (FState == dsInsert && FCurrentRecord == FActiveRecord && GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
      mode = gmCurrent;
  }
  // Reads into the spare, so a failed read spoils no buffer of the window.
  if (GetRecord(FBuffers[static_cast<size_t>(FRecordCount)], mode, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  // A full window slides. With three places holding A B C and D in the spare, the result is B C D,
  // and A's buffer is the new spare. FActiveRecord keeps its index and so stands one record
  // further on, which MoveBy counts on.
  if (FRecordCount == 0)
    ActivateBuffers();
  else if (FRecordCount < FBufferCount)
    ++FRecordCount;
  else
    MoveBuffer(0, FRecordCount);
  FCurrentRecord = FRecordCount - 1;
  return true;
}

bool TDataSet::GetPriorRecord() {
  if (FRecordCount > 0) SetCurrentRecord(0);
  if (GetRecord(FBuffers[static_cast<size_t>(FRecordCount)], gmPrior, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  if (FRecordCount == 0) {
    ActivateBuffers();
  } else {
    // The spare comes to the front and the others shift down. While the window still grows,
    // FActiveRecord shifts along and stays on its record. In a full window the last record drops
    // into the spare, and the unchanged index now names the record before.
    MoveBuffer(FRecordCount, 0);
    if (FRecordCount < FBufferCount) {
      ++FRecordCount;
      ++FActiveRecord;
    }
  }
  FCurrentRecord = 0;
  return true;
}

void TDataSet::GetNextRecords() {
  while (FRecordCount < FBufferCount && GetNextRecord()) {
  }
}

void TDataSet::GetPriorRecords() {
  while (FRecordCount < FBufferCount && GetPriorRecord()) {
  }
}

void TDataSet::Resync(TResyncMode Mode) {
  CheckActive();
  TRecordBuffer spare = FBuffers[static_cast<size_t>(FRecordCount)];
  // With rmExact the cursor's own record must still be there. Otherwise its neighbours stand in,
  // the next one before the prior one, as after a delete; with none left the window is empty.
  if (Mode & rmExact) {
    CursorPosChanged();
    if (GetRecord(spare, gmCurrent, true) != grOK) DatabaseError("Record not found", this);
  } else if (GetRecord(spare, gmCurrent, false) != grOK && GetRecord(spare, gmNext, false) != grOK &&
             GetRecord(spare, gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange);
    return;
  }
  // The number of records wanted above the active one. Centred in 10 buffers that is (10 - 1) / 2
  // = 4; otherwise the active record keeps its former row.
  int count = (Mode & rmCenter) ? (FBufferCount - 1) / 2 : FActiveRecord;
  // Must come before ActivateBuffers, which resets FRecordCount, the index of the spare just read.
  MoveBuffer(FRecordCount, 0);
  ActivateBuffers();
  TryFinally(
      [this, &count] {
        while (count > 0 && GetPriorRecord()) --count;
        // Fills the window downwards. If the data ends early, the rest is filled from above, and
        // the active record moves down accordingly.
        GetNextRecords();
        GetPriorRecords();
      },
      [this] { DataEvent(deDataSetChange); });
}

// --- Navigation --------------------------------------------------------------

void TDataSet::DoBeforeScroll() {
  if (BeforeScroll) BeforeScroll(*this);
}

void TDataSet::DoOnNewRecord() {
  if (OnNewRecord) OnNewRecord(*this);
}

void TDataSet::DoAfterScroll() {
  if (AfterScroll) AfterScroll(*this);
}

void TDataSet::First() { MoveToEnd(true); }

void TDataSet::Last() { MoveToEnd(false); }

void TDataSet::MoveToEnd(bool ToFirst) {
  CheckBrowseMode();
  DoBeforeScroll();
  // Sets both end flags. The first record read clears them, and the closing step sets the one for
  // the end reached, so an empty dataset keeps both.
  ClearBuffers();
  TryFinally(
      [this, ToFirst] {
        if (ToFirst) {
          InternalFirst();
          GetNextRecord();
          GetNextRecords();
        } else {
          InternalLast();
          GetPriorRecord();
          GetPriorRecords();
        }
      },
      [this, ToFirst] {
        (ToFirst ? FBOF : FEOF) = true;
        DataEvent(deDataSetChange);
      });
  DoAfterScroll();
}

int TDataSet::MoveBy(int Distance) {
  CheckBrowseMode();
  int moved = 0;
  // As on the platform, the before-scroll event comes also when there is no way to go.
  DoBeforeScroll();
  if ((Distance > 0 && FEOF) || (Distance < 0 && FBOF) || Distance == 0) return 0;
  FBOF = false;
  FEOF = false;
  const int oldRecordCount = FRecordCount;
  int scrolled = 0;
  TryFinally(
      [&] {
        // Moves inside the window while it can and reads only at its edge. The result counts the
        // steps made, which may be fewer than asked.
        for (; Distance > 0; --Distance, ++moved) {
          if (FActiveRecord < FRecordCount - 1) {
            ++FActiveRecord;
            continue;
          }
          // Taken before the read changes FRecordCount: only a full window slides. In a full
          // window of 3 with the last row active, two successful steps down give moved 2 and
          // scrolled -2.
          const int shift = FRecordCount < FBufferCount ? 0 : 1;
          if (!GetNextRecord()) {
            // Set by the step that fails, not on arrival at the last record.
            FEOF = true;
            break;
          }
          scrolled -= shift;
        }
        for (; Distance < 0; ++Distance, ++moved) {
          if (FActiveRecord > 0) {
            --FActiveRecord;
            continue;
          }
          const int shift = FRecordCount < FBufferCount ? 0 : 1;
          if (!GetPriorRecord()) {
            FBOF = true;
            break;
          }
          scrolled += shift;
        }
      },
      [&] {
        // A changed count means that rows were added to the window, so the links need the whole of
        // it; otherwise the distance it slid is enough.
        if (FRecordCount != oldRecordCount)
          DataEvent(deDataSetChange);
        else
          DataEvent(deDataSetScroll, nullptr, scrolled);
      });
  DoAfterScroll();
  return moved;
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  // Puts the cursor on the active record first, as Resync reads around the cursor's place.
  UpdateCursorPos();
  InternalRefresh();
  Resync(0);
}

bool TDataSet::BookmarkAvailable() {
  return (FState == dsBrowse || FState == dsEdit || FState == dsInsert) && !IsEmpty() &&
         GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() {
  // An empty bookmark stands for no record, and GotoBookmark ignores it. A record being inserted
  // has none, as InitRecord flags it bfInserted.
  if (!BookmarkAvailable()) return {};
  TBookmark bookmark(static_cast<std::size_t>(FBookmarkSize));
  GetBookmarkData(ActiveBuffer(), bookmark.data());
  return bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& Bookmark) {
  if (Bookmark.empty()) return;
  CheckBrowseMode();
  DoBeforeScroll();
  // The descendant reads BookmarkSize bytes: one of another size names no record here.
  if (Bookmark.size() != static_cast<std::size_t>(FBookmarkSize)) DatabaseError("Record not found", this);
  InternalGotoBookmark(Bookmark.data());
  Resync(rmExact | rmCenter);
  DoAfterScroll();
}

// --- Editing -----------------------------------------------------------------

void TDataSet::UpdateRecord() {
  if (!IsWriteState(FState)) DatabaseError("Dataset not in edit or insert mode", this);
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  // Sent before FModified is read: a link may still hand in its pending edit, and that decides
  // between Post and Cancel below.
  DataEvent(deCheckBrowseMode);
  switch (FState) {
    case dsEdit:
    case dsInsert:
      UpdateRecord();
      if (FModified)
        Post();
      else
        Cancel();
      break;
    case dsSetKey:
      Post();
      break;
    default:
      break;
  }
}

void TDataSet::Edit() {
  if (FState == dsEdit || FState == dsInsert) return;
  // There is no record to edit, so a new one is begun.
  if (FRecordCount == 0) return Insert();
  CheckBrowseMode();
  CheckCanModify();
  UpdateCursorPos();
  InternalEdit();
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange);
}

void TDataSet::Insert() {
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeScroll();
  // Taken before the buffers move; afterwards the active buffer is that of the new record.
  const TBookmark current = GetBookmark();
  const int oldRecordCount = FRecordCount;
  // Opens a row at the active place. With A B C in a full window, B active and X the spare, the
  // result is A X B C, and C becomes the spare.
  MoveBuffer(FRecordCount, FActiveRecord);
  try {
    TRecordBuffer buffer = ActiveBuffer();
    InitRecord(buffer);
    // Where Cancel returns to: the record that was active, or the start.
    if (FRecordCount == 0)
      SetBookmarkFlag(buffer, bfBOF);
    else if (!current.empty())
      SetBookmarkData(buffer, current.data());
    if (FRecordCount < FBufferCount) ++FRecordCount;
    InternalInsert();
  } catch (...) {
    // The count goes back first, because it is the index of the spare to which the new record's
    // buffer returns.
    FRecordCount = oldRecordCount;
    MoveBuffer(FActiveRecord, FRecordCount);
    CursorPosChanged();
    throw;
  }
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    // A handler that raises ends the insert: the cursor returns to the place kept in the new
    // buffer, and the window is read again around it.
    UpdateCursorPos();
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync(0);
    throw;
  }
  // Values set by OnNewRecord do not count as a change, so CheckBrowseMode cancels a new record
  // that was not touched afterwards.
  FModified = false;
  DataEvent(deDataSetChange);
  DoAfterScroll();
}

void TDataSet::Post() {
  UpdateRecord();
  if (FState != dsEdit && FState != dsInsert) return;
  DataEvent(deCheckBrowseMode);
  UpdateCursorPos();
  // If this raises, the steps below do not run: the dataset stays in its edit or insert state, and
  // the record can be corrected and posted again.
  InternalPost();
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync(0);
}

void TDataSet::Cancel() {
  if (FState != dsEdit && FState != dsInsert) return;
  DataEvent(deCheckBrowseMode);
  // Read before SetState changes it. Only a cancelled insert leaves the active record for another,
  // so an edit sends no scroll events.
  const bool scrolls = FState == dsInsert;
  if (scrolls) DoBeforeScroll();
  UpdateCursorPos();
  InternalCancel();
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync(0);
  if (scrolls) DoAfterScroll();
}

void TDataSet::Delete() {
  CheckActive();
  // A new record is not in the cursor yet; dropping it is a cancel.
  if (FState == dsInsert || FState == dsSetKey) return Cancel();
  if (FRecordCount == 0) DatabaseError("Cannot perform this operation on an empty dataset", this);
  CheckCanModify();
  DataEvent(deCheckBrowseMode);
  DoBeforeScroll();
  UpdateCursorPos();
  InternalDelete();
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync(0);
  DoAfterScroll();
}

// A descendant that overrides this without calling it gives up the check of required fields.
void TDataSet::InternalPost() { CheckRequiredFields(); }

void TDataSet::CheckRequiredFields() {
  for (int i = 0; i < FFields.Count(); ++i) {
    const TField* field = FFields[i];
    if (field->Required() && field->FieldKind() == fkData && field->IsNull())
      DatabaseErrorFmt("Field '%s' must have a value", {field->DisplayName()}, this);
  }
}

void TDataSet::FreeFieldBuffers() {
  for (int i = 0; i < FFields.Count(); ++i) {
    TField* field = FFields[i];
    if (!field->IsBlob()) continue;
    auto* blob = static_cast<TBlobField*>(field);
    // Only a BLOB written since the last post or cancel is closed. Its flag is cleared after
    // CloseBlob, so a failure leaves it set and ends the loop.
    if (blob->Modified()) {
      CloseBlob(blob);
      blob->SetModified(false);
    }
  }
}

// --- Fields ------------------------------------------------------------------

void TDataSet::CreateFields() {
  for (int i = 0; i < FFieldDefs.Count(); ++i) {
    const TFieldDef& def = FFieldDefs[i];
    if (def.DataType() != ftUnknown) def.CreateField(this)->SetDataSet(this);
  }
}

void TDataSet::BindFields(bool Binding) {
  FCalcFieldsSize = 0;
  for (int i = 0; i < FFields.Count(); ++i) {
    TField* field = FFields[i];
    if (!Binding) {
      field->Bind(0, 0);
    } else if (field->FieldKind() == fkCalculated) {
      // Number -1 goes with an offset among the calculated fields. Each takes one byte more than
      // its data: sizes 4 and 8 get the offsets 0 and 5, 14 bytes in all.
      field->Bind(-1, FCalcFieldsSize);
      FCalcFieldsSize += field->DataSize() + 1;
    } else {
      const TFieldDef& def = FFieldDefs.Find(field->FieldName());
      // A field that existed before the open must agree in type with its definition, or its buffer
      // would be read as something else.
      if (def.DataType() != field->DataType())
        DatabaseErrorFmt("Type mismatch for field '%s', expecting: %s actual: %s",
                         {field->DisplayName(), FieldTypeName(field->DataType()), FieldTypeName(def.DataType())}, this);
      field->Bind(def.FieldNo(), 0);
    }
  }
}

void TDataSet::DestroyFields() {
  while (FFields.Count() > 0) delete FFields[FFields.Count() - 1];
}

void TDataSet::GetCalcFields(TRecordBuffer Buffer) {
  if (FCalcFieldsSize > 0) CalculateFields(Buffer);
}

void TDataSet::CalculateFields(TRecordBuffer Buffer) {
  // The former buffer is kept and put back even if the handler raises, so a calculation may start
  // inside another. The temporary state keeps the handler's changes from the links.
  TRecordBuffer previous = FCalcBuffer;
  const TStateSave saved = SetTempState(dsCalcFields);
  TScopeExit restore([&] {
    RestoreState(saved);
    FCalcBuffer = previous;
  });
  FCalcBuffer = Buffer;
  if (OnCalcFields) OnCalcFields(*this);
}

void TDataSet::GetFieldList(std::vector<TField*>& List, const std::string& FieldNames) const {
  std::size_t pos = 0;
  while (pos < FieldNames.size()) List.push_back(FieldByName(ExtractFieldName(FieldNames, pos)));
}

TVariant TDataSet::FieldValues(const std::string& FieldNames) const {
  if (FieldNames.find(';') == std::string::npos) return FieldByName(FieldNames)->AsVariant();
  std::vector<TField*> fields;
  GetFieldList(fields, FieldNames);
  std::vector<TVariant> values;
  for (const TField* field : fields) values.push_back(field->AsVariant());
  return TVariant::FromArray(std::move(values));
}

void TDataSet::SetFieldValues(const std::string& FieldNames, const TVariant& Value) {
  if (FieldNames.find(';') == std::string::npos) return FieldByName(FieldNames)->SetAsVariant(Value);
  std::vector<TField*> fields;
  GetFieldList(fields, FieldNames);
  const std::vector<TVariant>& values = Value.Elements();
  // Checked before the first assignment, so a wrong number of values changes no field.
  if (values.size() != fields.size()) throw EVariantTypeCastError();
  for (std::size_t i = 0; i < fields.size(); ++i) fields[i]->SetAsVariant(values[i]);
}

// --- Field data --------------------------------------------------------------

bool TDataSet::GetFieldData(const TField* Field, void* Buffer, bool NativeFormat) {
  if (NativeFormat || !Buffer) return GetFieldData(Field, Buffer);
  TFieldBuffer native(Field->ValueBufferSize());
  if (!GetFieldData(Field, native.Data())) return false;
  DataConvert(Field, native.Data(), Buffer, false);
  return true;
}

void TDataSet::SetFieldData(const TField* Field, const void* Buffer, bool NativeFormat) {
  if (!Buffer) return SetFieldData(Field, nullptr);
  // The value is brought to native form and validated in a scratch buffer; if Validate raises,
  // nothing has been stored.
  TFieldBuffer scratch(Field->ValueBufferSize());
  if (NativeFormat)
    std::memcpy(scratch.Data(), Buffer, static_cast<std::size_t>(Field->DataSize()));
  else
    DataConvert(Field, Buffer, scratch.Data(), true);
  Field->Validate(scratch.Data());
  SetFieldData(Field, scratch.Data());
}

void TDataSet::DataConvert(const TField* Field, const void* Source, void* Dest, bool ToNative) {
  switch (Field->DataType()) {
    case ftDate:
    case ftTime:
    case ftDateTime: {
      if (ToNative) {
        TDateTime value;
        std::memcpy(&value, Source, sizeof value);
        const TTimeStamp stamp = DateTimeToTimeStamp(value);
        if (Field->DataType() == ftDateTime) {
          // Day number and time become one count of milliseconds: day 730000 at 06:00 is 730000 *
          // 86400000 + 21600000 = 63072021600000. The way back divides to get 730000, and the rest
          // gives 0.25 of a day.
          const double msecs = static_cast<double>(stamp.Date) * MSecsPerDay + stamp.Time;
          std::memcpy(Dest, &msecs, sizeof msecs);
        } else {
          const std::int64_t whole = Field->DataType() == ftDate ? stamp.Date : stamp.Time;
          // A day number past 32 bits would be stored cut to its low bits.
          if (whole < INT32_MIN || whole > INT32_MAX) throw EInvalidOp();
          const auto part = static_cast<std::int32_t>(whole);
          std::memcpy(Dest, &part, sizeof part);
        }
      } else {
        TDateTime value;
        if (Field->DataType() == ftDateTime) {
          double msecs;
          std::memcpy(&msecs, Source, sizeof msecs);
          // The range the conversion to native writes; anything else is a damaged value.
          if (!(std::fabs(msecs) < 0x1p62)) throw EInvalidOp();
          // The test above is written as a negation so that NaN, which fails every comparison, is
          // refused as well; casting it to an integer would be undefined.
          const auto whole = static_cast<std::int64_t>(msecs);
          value = ComposeDateTime(static_cast<double>(whole / MSecsPerDay - DateDelta),
                                  static_cast<double>(whole % MSecsPerDay) / MSecsPerDay);
        } else {
          std::int32_t part;
          std::memcpy(&part, Source, sizeof part);
          // A date loses DateDelta, the distance between the two day counts; a time becomes a part
          // of a day, 43200000 giving 0.5.
          value = Field->DataType() == ftDate ? static_cast<double>(part - DateDelta)
                                              : static_cast<double>(part) / MSecsPerDay;
        }
        std::memcpy(Dest, &value, sizeof value);
      }
      break;
    }
    default:
      std::memmove(Dest, Source, static_cast<std::size_t>(Field->DataSize()));
      break;
  }
}

// --- Events and links --------------------------------------------------------

void TDataSet::DataEvent(TDataEvent Event, const TField* Field, int Distance) {
  if (Event == deFieldChange && Field && Field->FieldKind() == fkData) {
    // Noted before the return below, so a change counts even while the controls are disabled.
    FModified = true;
    if (FState != dsSetKey && FCalcFieldsSize > 0 && (FState == dsEdit || FState == dsInsert))
      GetCalcFields(ActiveBuffer());
  }
  if (Event == dePropertyChange) FFieldDefs.SetUpdated(false);
  if (Event == deUpdateState && FState == dsInactive && FDisableCount > 0) FClosedWhileDisabled = true;
  if (FTempStateDepth > 0 || FDisableCount > 0 || FDataSources.empty()) return;
  // Walks a copy, as a handler may link or unlink a data source and change the list.
  for (TDataSource* source : std::vector<TDataSource*>(FDataSources)) source->DataEvent(Event, Field, Distance);
}

void TDataSet::DisableControls() {
  // Only the outermost call notes the state, against which EnableControls compares.
  if (FDisableCount++ == 0) FDisableState = FState;
}

void TDataSet::EnableControls() {
  // A surplus call is ignored, and in nested pairs only the last one goes on.
  if (FDisableCount == 0 || --FDisableCount > 0) return;
  if (std::exchange(FClosedWhileDisabled, false) && FDisableState != dsInactive && FState != dsInactive) {
    // Closed and opened again: the links see the close before the open.
    const TDataSetState open = FState;
    // Set directly, as SetState would clear FModified. With FDisableState then inactive, the code
    // below reports the open and leaves out the data set change.
    FState = dsInactive;
    DataEvent(deUpdateState);
    FState = open;
    FDisableState = dsInactive;
  }
  if (FDisableState != FState) DataEvent(deUpdateState);
  // Open before and after: the records may have changed in between, so the links reread them.
  if (FDisableState != dsInactive && FState != dsInactive) DataEvent(deDataSetChange);
}

// Follows the chain from the source to its dataset and on to that dataset's own source, so an
// indirect link is found too. It ends at a missing source or dataset.
bool TDataSet::IsLinkedTo(const TDataSource* DataSource) const {
  while (DataSource) {
    const TDataSet* dataSet = DataSource->DataSet();
    if (!dataSet) break;
    if (dataSet == this) return true;
    DataSource = dataSet->GetDataSource();
  }
  return false;
}

}  // namespace plat
