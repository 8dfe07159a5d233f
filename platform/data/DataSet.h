#pragma once
// TDataSet: the dataset framework's record protocol. The framework keeps a window of
// record buffers (the active record and a spare to read ahead), its state, bookmarks,
// fields and data sources; a descendant supplies the records through the hooks
// (GetRecord, InternalFirst, InternalPost, ...) and lays its buffers out itself.
//
// The cursor of the descendant and the active buffer may drift apart (reading ahead,
// a failed read); before every hook that acts on the active record the framework
// brings the cursor back to it (UpdateCursorPos). A hook that raises leaves the state
// and the field values as they were. A descendant closes itself in its destructor:
// the base destructor can no longer reach its hooks.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/Component.h"
#include "platform/data/DataSetTypes.h"
#include "platform/data/Field.h"
#include "platform/data/FieldDefs.h"
#include "platform/data/Fields.h"
#include "platform/data/IndexDefs.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Variant.h"

namespace plat {

class TDataSource;

class TDataSet : public TComponent {
public:
  using TDataSetNotifyEvent = std::function<void(TDataSet& DataSet)>;
  using TFilterRecordEvent = std::function<void(TDataSet& DataSet, bool& Accept)>;

  explicit TDataSet(TComponent* AOwner = nullptr);
  ~TDataSet() override;

  // State.
  TDataSetState State() const { return FState; }
  bool Active() const { return FState != dsInactive; }
  virtual void SetActive(bool Value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  bool Modified() const { return FModified; }
  bool Bof() const { return FBOF; }
  bool Eof() const { return FEOF; }
  bool IsEmpty() const { return FActiveRecord >= FRecordCount; }
  bool Found() const { return FFound; }
  int RecordCount() { return GetRecordCount(); }
  int RecNo() { return GetRecNo(); }
  virtual void SetRecNo(int) {}
  bool CanModify() { return GetCanModify(); }
  // "Cannot perform this operation on a closed dataset" / "... on an open dataset".
  void CheckActive() const;
  void CheckInactive() const;
  // Posts a modified edit, cancels an unmodified one; posts a key being edited.
  void CheckBrowseMode();

  // Navigation.
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  int MoveBy(int Distance);
  void Refresh();
  // Reads the buffers again around the cursor's record.
  void Resync(TResyncMode Mode);
  // Puts the descendant's cursor on the active record.
  void UpdateCursorPos();
  // Forgets where the descendant's cursor is, so that the next UpdateCursorPos moves it.
  void CursorPosChanged() { FCurrentRecord = -1; }
  // The active record's bookmark; empty when it has none (empty dataset, a new record).
  TBookmark GetBookmark();
  // An empty bookmark does nothing; one of a record that is gone, or not of
  // BookmarkSize bytes, raises "Record not found" and keeps the position.
  void GotoBookmark(const TBookmark& Bookmark);
  virtual bool BookmarkValid(const TBookmark&) { return false; }
  // 0 equal, -1 when A comes first, 1 when B does; an empty bookmark comes last.
  virtual int CompareBookmarks(const TBookmark&, const TBookmark&) { return 0; }
  bool FindFirst() { return FindRecord(true, true); }
  bool FindLast() { return FindRecord(true, false); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }
  virtual bool Locate(const std::string&, const TVariant&, TLocateOptions) { return false; }
  virtual TVariant Lookup(const std::string&, const TVariant&, const std::string&) { return TVariant::Null(); }

  // Editing.
  void Edit();
  void Insert();
  virtual void Post();
  virtual void Cancel();
  void Delete();

  // Fields.
  TFields& Fields() { return FFields; }
  const TFields& Fields() const { return FFields; }
  TFieldDefs& FieldDefs() { return FFieldDefs; }
  TIndexDefs& IndexDefs() { return FIndexDefs; }
  TField* FindField(const std::string& FieldName) const { return FFields.FindField(FieldName); }
  TField* FieldByName(const std::string& FieldName) const { return FFields.FieldByName(FieldName); }
  // The fields of a ";"-separated list of names, in its order.
  void GetFieldList(std::vector<TField*>& List, const std::string& FieldNames) const;
  // One name: that field's value; several: an array of their values.
  TVariant FieldValues(const std::string& FieldNames) const;
  void SetFieldValues(const std::string& FieldNames, const TVariant& Value);
  // The fields were made from the field definitions when the dataset opened.
  bool DefaultFields() const { return FDefaultFields; }
  // The bytes of the calculated area: per calculated field a has-value byte and the value.
  int CalcFieldsSize() const { return FCalcFieldsSize; }
  virtual void InitFieldDefs();
  virtual void UpdateIndexDefs() {}

  // Field values, for the fields. NativeFormat off converts through DataConvert; a
  // value to write is first copied into a scratch buffer that the descendant may change.
  bool GetFieldData(const TField* Field, void* Buffer, bool NativeFormat);
  void SetFieldData(const TField* Field, const void* Buffer, bool NativeFormat);
  // The value of Field in the record the state reads (nullptr Buffer: only whether
  // there is one); false for null.
  virtual bool GetFieldData(const TField* Field, void* Buffer) = 0;
  // Buffer nullptr makes the field null.
  virtual void SetFieldData(const TField* Field, void* Buffer) = 0;
  // The bytes the descendant may write for Field; buffers are at least this large.
  virtual int FieldBufferSize(const TField* Field) const { return Field->DataSize(); }
  // Dates between their native forms and a TDateTime; a time stamp is copied.
  virtual void DataConvert(const TField* Field, const void* Source, void* Dest, bool ToNative);
  virtual std::unique_ptr<TStream> CreateBlobStream(const TField*, TBlobStreamMode) { return nullptr; }

  // Data sources and their links.
  // Counted; meanwhile no event reaches a link, and at the end one change does.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount > 0; }
  virtual TDataSource* GetDataSource() const { return nullptr; }
  // DataSource leads, through the data sources of its datasets, back to this dataset.
  bool IsLinkedTo(const TDataSource* DataSource) const;

  // Filters: the descendant filters; the framework only keeps the settings.
  bool Filtered() const { return FFiltered; }
  virtual void SetFiltered(bool Value) { FFiltered = Value; }
  const std::string& Filter() const { return FFilterText; }
  virtual void SetFilterText(const std::string& Value) { FFilterText = Value; }
  TFilterOptions FilterOptions() const { return FFilterOptions; }
  virtual void SetFilterOptions(TFilterOptions Value) { FFilterOptions = Value; }
  const TFilterRecordEvent& OnFilterRecord() const { return FOnFilterRecord; }
  virtual void SetOnFilterRecord(TFilterRecordEvent Value) { FOnFilterRecord = std::move(Value); }

  TDataSetNotifyEvent BeforeScroll;
  TDataSetNotifyEvent AfterScroll;
  // Runs in dsCalcFields with CalcBuffer the record being read.
  TDataSetNotifyEvent OnCalcFields;
  // Runs for a new record once it is in dsInsert; an error takes the insert back.
  TDataSetNotifyEvent OnNewRecord;

  // The record buffer of the active record; nullptr while closed.
  TRecordBuffer ActiveBuffer() const { return FBuffers.empty() ? nullptr : FBuffers[static_cast<size_t>(FActiveRecord)]; }
  TRecordBuffer CalcBuffer() const { return FCalcBuffer; }
  TRecordBuffer TempBuffer() const { return FTempBuffer; }
  int BookmarkSize() const { return FBookmarkSize; }

  // Tells the data sources of an event; a field change marks the record modified.
  virtual void DataEvent(TDataEvent Event, const TField* Field = nullptr, int Distance = 0);

protected:
  struct TStateSave {
    TDataSetState State;
    bool Modified;
  };

  // Entering a state announces it to the links and clears Modified.
  void SetState(TDataSetState Value);
  // A passing state without events; RestoreState gives back state and Modified.
  TStateSave SetTempState(TDataSetState Value);
  void RestoreState(const TStateSave& Saved);
  void SetModified(bool Value) { FModified = Value; }
  void SetFound(bool Value) { FFound = Value; }
  void SetBookmarkSize(int Value) { FBookmarkSize = Value; }

  // Fields for the descendant's open and close.
  void CreateFields();
  // Binds data fields to their definitions by name and places calculated fields in
  // the calculated area; unbinding undoes it.
  void BindFields(bool Binding);
  void DestroyFields();
  // Computes the calculated fields of Buffer when there are any.
  virtual void GetCalcFields(TRecordBuffer Buffer);
  void CalculateFields(TRecordBuffer Buffer);

  // Hooks: opening and closing.
  virtual void OpenCursor(bool InfoQuery);
  virtual void CloseCursor();
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() const = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual void InternalHandleException() {}

  // Hooks: buffers and bookmarks.
  virtual TRecordBuffer AllocRecordBuffer();
  virtual void FreeRecordBuffer(TRecordBuffer& Buffer);
  virtual int GetRecordSize() = 0;
  virtual void InternalInitRecord(TRecordBuffer Buffer) = 0;
  virtual void InitRecord(TRecordBuffer Buffer);
  virtual void ClearCalcFields(TRecordBuffer) {}
  virtual void GetBookmarkData(TRecordBuffer Buffer, std::uint8_t* Data) = 0;
  virtual void SetBookmarkData(TRecordBuffer Buffer, const std::uint8_t* Data) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) = 0;
  virtual void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) = 0;

  // Hooks: reading and moving.
  virtual TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void InternalGotoBookmark(const std::uint8_t* Bookmark) = 0;
  virtual void InternalSetToRecord(TRecordBuffer Buffer) = 0;
  virtual void InternalRefresh() {}
  virtual int GetRecordCount() { return -1; }
  virtual int GetRecNo() { return -1; }
  virtual bool FindRecord(bool, bool) { return false; }
  virtual void DoBeforeScroll();
  virtual void DoAfterScroll();

  // Hooks: editing.
  virtual bool GetCanModify() { return true; }
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  // The base refuses a record whose required data fields are null.
  virtual void InternalPost();
  virtual void InternalCancel() {}
  virtual void InternalDelete() = 0;
  virtual void DoOnNewRecord();
  virtual void CloseBlob(const TField*) {}

private:
  friend class TDataSource;

  void DoInternalOpen();
  // First or Last: reads from that end of the records.
  void MoveToEnd(bool ToFirst);
  void AllocateBuffers();
  void FreeBuffers();
  void ClearBuffers();
  void ActivateBuffers();
  void MoveBuffer(int CurIndex, int NewIndex);
  void SetCurrentRecord(int Index);
  bool GetNextRecord();
  bool GetPriorRecord();
  void GetNextRecords();
  void GetPriorRecords();
  bool BookmarkAvailable();
  void UpdateRecord();
  void CheckCanModify();
  void CheckRequiredFields();
  void FreeFieldBuffers();

  TDataSetState FState = dsInactive;
  bool FModified = false;
  bool FFound = false;
  bool FBOF = true;
  bool FEOF = true;
  bool FDefaultFields = false;
  bool FInternalOpenComplete = false;

  // The window of buffers: FBuffers[0 .. FRecordCount - 1] hold records, the one
  // after them is the spare a read goes into first.
  std::vector<TRecordBuffer> FBuffers;
  int FBufferCount = 1;
  int FRecordCount = 0;
  int FActiveRecord = 0;
  int FCurrentRecord = -1;  // the buffer the descendant's cursor is on; -1 unknown
  TRecordBuffer FOwnCalcBuffer = nullptr;
  TRecordBuffer FCalcBuffer = nullptr;
  TRecordBuffer FTempBuffer = nullptr;
  int FBookmarkSize = 0;
  int FCalcFieldsSize = 0;

  TFields FFields;
  TFieldDefs FFieldDefs;
  TIndexDefs FIndexDefs;
  std::vector<TDataSource*> FDataSources;
  int FDisableCount = 0;
  TDataSetState FDisableState = dsInactive;
  // The cursor was closed while controls were disabled: the links still hold what the
  // close freed (a master link its fields) until they hear of it.
  bool FClosedWhileDisabled = false;
  int FTempStateDepth = 0;

  bool FFiltered = false;
  std::string FFilterText;
  TFilterOptions FFilterOptions = 0;
  TFilterRecordEvent FOnFilterRecord;
};

}  // namespace plat
