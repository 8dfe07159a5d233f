// The dataset's BLOB streams: each wraps the cursor's stream for one field of the
// record the state shows. The caller owns the stream it got.
#include "engine/components/datasets/QDBBLOBStream.h"
#include "engine/components/datasets/QDBCurrentRecordBufferScope.h"
#include "engine/components/datasets/QDBDataSet.h"
#include "engine/components/errors/QDBEngineError.h"
#include "engine/foundation/memory/QDBException.h"
#include "platform/data/BlobField.h"

namespace qdb {

namespace {
// bmReadWrite breaks out to the final return, so a value outside the three modes also opens
// read-write and every path returns a mode.
TQDBBLOBOpenMode CursorOpenMode(plat::TBlobStreamMode Mode) {
  switch (Mode) {
    case plat::TBlobStreamMode::bmRead:
      return bomRead;
    case plat::TBlobStreamMode::bmWrite:
      return bomWrite;
    case plat::TBlobStreamMode::bmReadWrite:
      break;
  }
  return bomReadWrite;
}

// Holds the flag true for one scope. The destructor lowers it even when Refresh throws; left up,
// it would suppress every later refresh. It writes false instead of the earlier value, so enter it
// only while the flag is down.
class TRefreshingFlag {
public:
  explicit TRefreshingFlag(bool& Flag) : FFlag(Flag) { FFlag = true; }
  ~TRefreshingFlag() { FFlag = false; }
  TRefreshingFlag(const TRefreshingFlag&) = delete;
  TRefreshingFlag& operator=(const TRefreshingFlag&) = delete;

private:
  bool& FFlag;
};
}  // namespace

bool TQDBDataSet::IsEditing() const { return State() == plat::dsEdit || State() == plat::dsInsert; }

std::unique_ptr<plat::TStream> TQDBDataSet::CreateBlobStream(const plat::TField* Field, plat::TBlobStreamMode Mode) {
  if (Mode != plat::TBlobStreamMode::bmRead && FReadOnly) throw EQDBException(10107, "Dataset is in read only mode");
  auto stream = std::make_unique<TQDBBLOBStream>(*Field, Mode);
  if (stream->BLOBStream() != nullptr) return stream;
  // A refresh here would post or cancel the record being edited.
  if (IsEditing()) RaiseEngineError(-13, "");
  // Should Refresh lead back here for another BLOB, the raised flag makes that nested call skip
  // this block, so refreshes cannot recurse. The stream made beforehand is returned as it is, with
  // no second attempt at the cursor.
  if (!FIsRefreshing) {
    TRefreshingFlag refreshing(FIsRefreshing);
    Refresh();
  }
  return stream;
}

void TQDBDataSet::CloseBlob(const plat::TField* Field) {
  TQDBCursor& cursor = Cursor(10108);
  TQDBCurrentRecordBufferScope buffer(cursor, GetStateRecordBuffer());
  // The framework numbers fields from 1 and the cursor from 0, so field 3 is closed as 2.
  cursor.InternalCloseBLOB(Field->FieldNo() - 1);
}

TQDBStream* TQDBDataSet::OpenCursorBlobStream(const plat::TField& Field, plat::TBlobStreamMode Mode) {
  TQDBCursor& cursor = Cursor(10108);
  if (Mode != plat::TBlobStreamMode::bmRead && !IsEditing())
    throw EQDBException(10111, "Dataset not in edit or insert mode");
  const TQDBBLOBOpenMode openMode = CursorOpenMode(Mode);
  std::uint8_t* record = GetStateRecordBuffer();
  TQDBCurrentRecordBufferScope buffer(cursor, record);
  const std::int32_t fieldNo = Field.FieldNo() - 1;
  // Without a record there is no ID to read, so this returns before RecordIDOf and passes the same
  // first two flags as the insert state.
  if (record == nullptr) return cursor.InternalCreateBlobStream(true, false, fieldNo, openMode, false);
  // Must precede the change of CurrentRecordID, since it is the old position that has to come back
  // when the scope ends.
  TQDBSavedPosition position(cursor);
  cursor.CurrentRecordID = RecordIDOf(record);
  return cursor.InternalCreateBlobStream(State() == plat::dsInsert, State() == plat::dsEdit, fieldNo, openMode,
                                         State() == plat::dsBrowse);
}

bool TQDBDataSet::CopyStoredBLOB(const plat::TField& Source, plat::TField& Dest) {
  auto* dest = dynamic_cast<TQDBDataSet*>(Dest.DataSet());
  std::uint8_t* record = GetStateRecordBuffer();
  // These tests come before either cursor is fetched, so an unsuitable pair yields false, not
  // error 10108. A field number of 0 or less has no cursor field behind it.
  if (Source.DataSet() != this || dest == nullptr || !dest->IsEditing() || dest->ReadOnly() || record == nullptr ||
      Source.FieldNo() <= 0 || Dest.FieldNo() <= 0)
    return false;
  TQDBCursor& source = Cursor(10108);
  TQDBCursor& target = dest->Cursor(10108);
  {
    // Both scopes close with this block, so the cursors have their own buffers back before the
    // change event below runs any handler.
    TQDBCurrentRecordBufferScope sourceBuffer(source, record);
    TQDBCurrentRecordBufferScope targetBuffer(target, dest->GetStateRecordBuffer());
    if (!source.CopyStoredBLOB(Source.FieldNo() - 1, Dest.FieldNo() - 1, target)) return false;
  }
  if (auto* blob = dynamic_cast<plat::TBlobField*>(&Dest)) blob->SetModified(true);
  dest->DataEvent(plat::deFieldChange, &Dest);
  return true;
}

}  // namespace qdb
