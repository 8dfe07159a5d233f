/*
 * Runs one node of a query's operator tree. Execute first executes the left and right children,
 * then pulls their rows through the filter, DISTINCT and TOP into a result table, and from then on
 * reads come from that table. The column links carry the state that changes on the way: before
 * materializing they point at children, tables or expressions, afterwards the stored ones point at
 * the result table. An operator that keeps its children saves the old links and puts them back for
 * the next run. Locking, opening and closing walk down the tree to the table leaves, which own the
 * real tables.
 */
#include "engine/sql/operators/QDBAO.h"

#include "engine/components/table/QDBTable.h"
#include "engine/foundation/formats/QDBGUIDName.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/memory/QDBOwnErrorCodes.h"
#include "engine/foundation/types/SQLFieldType.h"
#include "engine/sql/algebra/QDBIndexFieldLists.h"
#include "engine/sql/algebra/ResultRowAppender.h"
#include "engine/sql/algebra/RowSet.h"
#include "engine/sql/algebra/StoredRowSet.h"
#include "engine/sql/algebra/UniqueColumnNames.h"
#include "engine/sql/expressions/QDBExpression.h"
#include "engine/sql/lexer/AsciiText.h"
#include "engine/sql/nodes/QDBFieldNameList.h"
#include "engine/storage/tables/QDBCursor.h"
#include "engine/storage/tables/QDBTableData.h"

namespace qdb {
TQDBFieldLink::TQDBFieldLink() = default;
TQDBFieldLink::TQDBFieldLink(TQDBFieldLink&&) noexcept = default;
TQDBFieldLink& TQDBFieldLink::operator=(TQDBFieldLink&&) noexcept = default;
TQDBFieldLink::~TQDBFieldLink() = default;

TQDBAO::TQDBAO() : FResultFieldsOrder(0, 16, 1024) {}

// The order matters: the shared lock is released while the table is still open, the links and
// their expressions go next, and the result table is closed before it is deleted. Exceptions are
// swallowed because a destructor must not throw.
TQDBAO::~TQDBAO() {
  try {
    if (FIsAOTable && FIsLocked && FResultDataset && FResultDataset->Active() && FResultDataset->Handle())
      FResultDataset->Handle()->UnlockTable(ltS, true);
  } catch (...) {
  }
  FFieldLinks.clear();
  if (FResultDataset) {
    try {
      FResultDataset->Close();
      // A named result table outlives the operator; a temporary one goes with it.
      if (FResultIsTemporary) FResultDataset->DeleteTable();
    } catch (...) {
    }
  }
}

// Takes ownership of both children. FIsMaterialized starts as true, so Materialize does nothing
// and reads go straight to FResultDataset until the flag is cleared.
void TQDBAO::InitOperator(std::unique_ptr<TQDBAO> LeftAO, std::unique_ptr<TQDBAO> RightAO,
                          const std::string& TableName, const std::string& TableAlias) {
  FResultDataset = std::make_unique<TQDBTable>();
  // When both children name a session, the right one is applied last and wins.
  for (TQDBAO* child : {LeftAO.get(), RightAO.get()}) {
    if (child && child->FResultDataset && !child->FResultDataset->SessionName().empty())
      FResultDataset->SetSessionName(child->FResultDataset->SessionName());
  }
  FTableName = TableName;
  FTableAlias = TableAlias;
  // One child that forbids temporary files is enough to forbid them here as well. This is read
  // before the children are moved away.
  FDisableTempFiles = (LeftAO && LeftAO->FDisableTempFiles) || (RightAO && RightAO->FDisableTempFiles);
  FLeftAO = std::move(LeftAO);
  FRightAO = std::move(RightAO);
  FIsMaterialized = true;
}

// Rows not yet materialized have not been counted, so the answer is 0 until the result table
// exists.
std::int64_t TQDBAO::InternalGetRecordCount() {
  return FIsMaterialized && FResultDataset ? FResultDataset->RecordCount() : 0;
}

// First, Next and GetEof switch source on the same flag: the result table once it is filled, the
// Internal methods while FillResultTable is still drawing rows.
void TQDBAO::First() {
  if (FIsMaterialized)
    FResultDataset->First();
  else
    InternalFirst();
}

void TQDBAO::Next() {
  if (FIsMaterialized)
    FResultDataset->Next();
  else
    InternalNext();
}

bool TQDBAO::GetEof() { return FIsMaterialized ? FResultDataset->Eof() : InternalGetEof(); }

std::int64_t TQDBAO::GetRecordCount() {
  return FIsMaterialized ? FResultDataset->RecordCount() : InternalGetRecordCount();
}

void TQDBAO::Execute(bool IsRootAO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) {
  FIsRootAO = IsRootAO;
  // Saved child links exist only after an earlier run that kept its children. They are put back
  // first, so that this run computes its rows again instead of reading the old result.
  if (!FChildLinks.empty()) ReturnToChildren();
  // A table leaf is left out here; any other operator binds its filter to itself, the parent query
  // and the parent cursor before rows are read.
  if (!FIsAOTable && FFilterExpr) FFilterExpr->AssignAO(this, ParentQueryAO, ParentCursor);
  if (FLeftAO) FLeftAO->Execute(false, ParentQueryAO, ParentCursor);
  if (FRightAO) FRightAO->Execute(false, ParentQueryAO, ParentCursor);
  PrepareChildren();
  // TOP with an ordering needs the child's rows in sorted order, since FillResultTable stops at
  // the limit and would otherwise keep whichever rows came first. A limit of 0 stores nothing and
  // needs no order.
  if (FTopRowCount > 0 && HasResultIndexFields() && FLeftAO && !FIsMaterialized) {
    bool created = false;
    TQDBTable& child = *FLeftAO->FResultDataset;
    child.SetIndexName(child.FindOrCreateIndex(*FResultIndexFieldsList, *FResultIndexAscDescFieldsList,
                                               *FResultIndexCaseInsFieldsList, created));
  }
  if (FLeftAO || FRightAO) Materialize();
  // Does nothing when the result table already has an index selected, for instance by
  // FinishResultTable.
  if (FResultIndexFieldsList) SetResultIndex(true);
}

void TQDBAO::Materialize() {
  if (FIsMaterialized) return;
  // FResultIsTemporary is set by CreateResultTable, so the first run still goes on to create the
  // table and later runs refill it.
  if (FKeepsChildren && FResultIsTemporary) return RefillResultTable();
  plat::TStringList fieldNames;
  plat::TStringList aliases;
  CreateResultTable(fieldNames, aliases);
  FillResultTable();
  FinishResultTable(fieldNames, aliases);
}

namespace {

// A result table keeps values, not counters: an auto-increment column becomes its
// plain type, so that a null (a padded row, MIN over no row) stays null.
TQDBAdvancedFieldType StoredType(TQDBAdvancedFieldType Type) {
  return IsAutoincAdvancedFieldType(Type) ? BaseToAdvancedFieldType(AdvancedToBaseFieldType(Type)) : Type;
}

}  // namespace

// With five columns of which 0 is hidden, and a select list of 3 and 1, the result is 3, 1, 2, 4.
// The position in this list becomes the field number in the result table.
std::vector<std::int32_t> TQDBAO::StoredColumns() const {
  // The result columns in select-list order first, then the other visible columns
  // (those ORDER BY needs), so that the stored fields are numbered as shown.
  std::vector<std::int32_t> stored;
  for (std::int32_t i = 0; i < FResultFieldsOrder.ItemCount(); ++i) stored.push_back(FResultFieldsOrder[i]);
  for (std::int32_t i = 0; i < FieldCount(); ++i) {
    if (!FFieldLinks[i].IsHidden && !FResultFieldsOrder.IsValueExists(i)) stored.push_back(i);
  }
  // A table needs a field: rows of which no column is shown (a join below COUNT(*))
  // keep their first column.
  if (stored.empty() && FieldCount() > 0) stored.push_back(0);
  return stored;
}

void TQDBAO::CreateResultTable(plat::TStrings& FieldNamesList, plat::TStrings& AliasList) {
  TQDBTable& table = *FResultDataset;
  table.FieldDefs().Clear();
  table.IndexDefs().Clear();
  table.AdvFieldDefs().Clear();
  table.AdvIndexDefs().Clear();
  // The named target belongs to the root operator with an immediate result. Any other operator
  // with a select list forgets the name and takes the temporary branch below.
  if (FResultFieldsOrder.ItemCount() > 0 && !(FIsRootAO && FResultImmediate)) {
    FResultTableName.clear();
    FResultDatabaseName.clear();
  }
  // Checked before fields are defined, so that a hidden column in the select list fails without a
  // table having been created.
  for (std::int32_t i = 0; i < FResultFieldsOrder.ItemCount(); ++i) {
    const TQDBFieldLink& column = FFieldLinks[FResultFieldsOrder[i]];
    if (column.IsHidden) throw HiddenFieldError(10312, FResultFieldsOrder[i]);
  }
  FStoredColumns = StoredColumns();
  for (std::int32_t columnNo : FStoredColumns) {
    const TQDBFieldLink& column = FFieldLinks[columnNo];
    FieldNamesList.Add(column.FieldName);
    // An empty alias means that the column is shown under its own field name; ShowResultColumns
    // relies on this.
    AliasList.Add(column.DisplayName == column.FieldName ? std::string() : column.DisplayName);
    TQDBAdvFieldDef& def = table.AdvFieldDefs().AddFieldDef();
    def.Name = column.FieldName;
    def.DataType = StoredType(column.FieldType);
    def.Size = column.FieldSize;
    def.BLOBCompressionAlgorithm = static_cast<TCompressionAlgorithm>(column.BLOBCompressionAlgorithm);
    def.BLOBCompressionMode = column.BLOBCompressionMode;
    if (column.BLOBBlockSize > 0) def.BLOBBlockSize = column.BLOBBlockSize;
  }
  // With TOP the ordering index is part of the table's definition, so it is there while the rows
  // are being added.
  if (FTopRowCount >= 0 && HasResultIndexFields()) {
    std::string indexName;
    AddResultIndex(true, indexName);
    table.SetIndexName(indexName);
  }
  if (!FResultTableName.empty()) {
    table.SetDatabaseName(FResultDatabaseName);
    table.SetTableName(FResultTableName);
    table.SetInMemory(FResultInMemory);
    table.SetTemporary(false);
  } else {
    table.SetInMemory(false);
    table.SetTemporary(true);
    table.SetDisableTempFiles(FDisableTempFiles);
    // A new name is drawn until no table has it, so an existing table is not overwritten.
    do {
      table.SetTableName(MakeGUIDName("TEMPORARY_TABLE_"));
    } while (table.Exists());
    FResultIsTemporary = true;
  }
  // A temporary result table gets its unique index once filled (FinishResultTable).
  if (FDistinctApplied && !FResultIsTemporary) AddDistinctIndex(true);
  table.CreateTable();
  table.Open();
}

// An operator without a filter passes every row.
bool TQDBAO::RowPassesFilter() { return !FFilterExpr || FFilterExpr->GetResult(); }

// Depends on FResultIsTemporary and FStoredColumns, both set by CreateResultTable, so it has no
// meaningful answer before that call.
bool TQDBAO::AppendsRowsDirectly() const {
  // A named target (SELECT INTO) keeps the dataset's insert with its defaults and
  // checks; a BLOB value is written through the dataset's BLOB stream.
  if (!FResultIsTemporary) return false;
  for (std::int32_t columnNo : FStoredColumns) {
    if (IsBlobBaseFieldType(AdvancedToBaseFieldType(FFieldLinks[columnNo].FieldType))) return false;
  }
  return true;
}

// Each row meets the tests in a fixed order: limit, filter, repeat, first row. With FFirstRowNo 3
// and FTopRowCount 2, passing rows 1 and 2 are skipped, 3 and 4 are stored, and the loop ends when
// stored reaches 2.
void TQDBAO::FillResultTable() {
  std::unique_ptr<TQDBResultRowAppender> appender;
  if (AppendsRowsDirectly()) appender = std::make_unique<TQDBResultRowAppender>(*FResultDataset);
  // Repeats are found by the stored rows where they can be, else by the values read.
  std::unique_ptr<TQDBStoredRowSet> storedSeen = appender && FDistinctApplied ? StoredDistinctRows() : nullptr;
  TQDBRowSet seen;
  std::int64_t stored = 0;
  std::int64_t rowNo = 0;
  First();
  while (!GetEof()) {
    // Tested before the filter, so a limit of 0 stores nothing. A negative limit means that there
    // is none.
    if (FTopRowCount >= 0 && stored >= FTopRowCount) break;
    // The short circuit matters: a row that fails the filter must not enter the set of seen
    // values, or it would suppress a later row that passes.
    if (!RowPassesFilter() || (FDistinctApplied && !storedSeen && !seen.Insert(DistinctValues()))) {
      Next();
      continue;
    }
    // This set compares the record as it would be stored, so the row has to be built before the
    // test. A repeat is simply not appended.
    if (storedSeen) {
      BuildCurrentRow(*appender);
      if (!storedSeen->Insert(appender->Row())) {
        Next();
        continue;
      }
    }
    // Counts rows that passed the filter and are no repeats, including those skipped before
    // FFirstRowNo.
    ++rowNo;
    if (rowNo < FFirstRowNo) {
      Next();
      continue;
    }
    if (appender) {
      // With storedSeen the row was already built for the comparison above.
      if (!storedSeen) BuildCurrentRow(*appender);
      appender->Append();
    } else {
      InsertCurrentRow();
    }
    ++stored;
    Next();
  }
  // The limit is spent with this fill; -1 again means no limit.
  FTopRowCount = -1;
}

// Returns null as soon as one DISTINCT column is not stored, has a type the set cannot compare, or
// may change when stored. FillResultTable then compares the values read instead.
std::unique_ptr<TQDBStoredRowSet> TQDBAO::StoredDistinctRows() {
  const TQDBCursor& cursor = *FResultDataset->Handle();
  std::vector<std::int32_t> fieldNos;
  for (std::int32_t column : FDistinctFieldsMap) {
    const auto at = std::find(FStoredColumns.begin(), FStoredColumns.end(), column);
    if (at == FStoredColumns.end()) return nullptr;
    // The position among the stored columns is the visible field number; the visible definition
    // refers on to the field's number in FFieldDefs, which the row set works with.
    const auto visibleNo = static_cast<std::int32_t>(at - FStoredColumns.begin());
    const std::int32_t fieldNo = cursor.FVisibleFieldDefs.GetFieldDef(visibleNo).FieldNoReference();
    const TQDBFieldDef& def = cursor.FFieldDefs.GetFieldDef(fieldNo);
    if (!TQDBStoredRowSet::ComparesType(def.BaseFieldType()) || !ColumnStoredExactly(column, def)) return nullptr;
    fieldNos.push_back(fieldNo);
  }
  return std::make_unique<TQDBStoredRowSet>(cursor.FFieldDefs, std::move(fieldNos));
}

// Answers true only where a table field is copied without conversion, looking at most one child
// down. Converted values could become equal in storage although they were read as different, so
// doubtful cases return false and cost no more than the comparison by values.
bool TQDBAO::ColumnStoredExactly(std::int32_t ColumnNo, const TQDBFieldDef& Stored) {
  // The way CopyFieldValue takes: a column that is read from a table is copied from it,
  // any other is converted from its value.
  const TQDBFieldLink& column = FFieldLinks[ColumnNo];
  if (column.IsHidden || column.IsExpression || column.IsAggregate) return false;
  if (column.Dataset) return TableFieldStoredExactly(*column.Dataset, column.FieldNo, UsesDirectAccess(), Stored);
  if (!column.AO || column.AO == this || !ChildRowsStandInTables()) return false;
  const TQDBFieldLink& childColumn = column.AO->FFieldLinks[column.FieldNo];
  // A hidden column below is still copied from its table.
  if (childColumn.IsExpression || childColumn.IsAggregate) return false;
  if (childColumn.Dataset)
    return TableFieldStoredExactly(*childColumn.Dataset, childColumn.FieldNo, column.AO->UsesDirectAccess(), Stored);
  return false;
}

// FieldNo counts in FFieldDefs under direct access and among the visible fields otherwise, so it
// is first brought to the FFieldDefs number. Type and size in memory must both match: a field of
// 20 bytes stored in 10 does not qualify.
bool TQDBAO::TableFieldStoredExactly(TQDBTable& Table, std::int32_t FieldNo, bool DirectAccess,
                                     const TQDBFieldDef& Stored) {
  const TQDBCursor* cursor = Table.Handle();
  if (cursor == nullptr) return false;
  const TQDBFieldDefs& numbering = DirectAccess ? cursor->FFieldDefs : cursor->FVisibleFieldDefs;
  if (FieldNo < 0 || FieldNo >= numbering.Count()) return false;
  const std::int32_t fieldNo = DirectAccess ? FieldNo : numbering.GetFieldDef(FieldNo).FieldNoReference();
  if (fieldNo < 0 || fieldNo >= cursor->FFieldDefs.Count()) return false;
  const TQDBFieldDef& source = cursor->FFieldDefs.GetFieldDef(fieldNo);
  return source.BaseFieldType() == Stored.BaseFieldType() && source.MemoryDataSize() == Stored.MemoryDataSize();
}

// Hidden columns may be read here. FValue is a scratch value shared with CopyFieldValueInto and is
// cleared when the row is done.
std::vector<TQDBVariant> TQDBAO::DistinctValues() {
  std::vector<TQDBVariant> values(FDistinctFieldsMap.size());
  for (std::size_t k = 0; k < FDistinctFieldsMap.size(); ++k) {
    GetFieldValue(FValue, FDistinctFieldsMap[k], true, true);
    values[k].Assign(FValue, true);
  }
  FValue.Clear();
  return values;
}

// The slower way, through the dataset. When a field or the Post fails, the insert is cancelled
// before the exception goes on, so the table is not left in the middle of an insert.
void TQDBAO::InsertCurrentRow() {
  TQDBTable& table = *FResultDataset;
  table.Insert();
  try {
    for (std::size_t k = 0; k < FStoredColumns.size(); ++k)
      CopyFieldValue(FStoredColumns[k], static_cast<std::int32_t>(k));
    table.Post();
  } catch (...) {
    table.Cancel();
    throw;
  }
}

void TQDBAO::BuildCurrentRow(TQDBResultRowAppender& Appender) { CopyStoredColumns(FStoredColumns, Appender.BeginRow()); }

// Entry k of Columns fills field k of the row, the same numbering that CreateResultTable gave the
// fields.
void TQDBAO::CopyStoredColumns(const std::vector<std::int32_t>& Columns, TQDBCursor& Row) {
  for (std::size_t k = 0; k < Columns.size(); ++k) CopyFieldValue(Columns[k], static_cast<std::int32_t>(k), Row);
}

void TQDBAO::FinishResultTable(plat::TStrings& FieldNamesList, plat::TStrings& AliasList) {
  // The row set kept the repeats out; the unique index is built over the stored rows
  // at once.
  if (FDistinctApplied && FResultIsTemporary) AddDistinctIndex(false);
  // With DISTINCT no ordering index is made here; Execute then finds or creates one through
  // SetResultIndex. The index is added while the table still shows its stored field names, before
  // ShowResultColumns narrows and renames them.
  if (HasResultIndexFields() && FTopRowCount < 0 && !FDistinctApplied) {
    RenameIndexFieldsByAliases(FieldNamesList, AliasList);
    std::string indexName;
    AddResultIndex(false, indexName);
    FResultDataset->SetIndexName(indexName);
  }
  ShowResultColumns(FieldNamesList, AliasList);
  CompleteMaterializing();
}

// Each link's source is saved before RebindColumn overwrites it, in the order of FStoredColumns,
// which ReturnToChildren expects. The children are freed last, after the links no longer point at
// them and OnMaterialized has run.
void TQDBAO::CompleteMaterializing() {
  for (std::size_t j = 0; j < FStoredColumns.size(); ++j) {
    TQDBFieldLink& column = FFieldLinks[FStoredColumns[j]];
    if (FKeepsChildren) MoveValueSource(column, FChildLinks.emplace_back());
    RebindColumn(column, static_cast<std::int32_t>(j));
  }
  FIsMaterialized = true;
  OnMaterialized();
  if (!FKeepsChildren) FreeChildren();
  FResultDataset->First();
}

// Moves just where the value comes from; name, type and hidden flag stay with each link. Ownership
// of the expression passes to To.
void TQDBAO::MoveValueSource(TQDBFieldLink& From, TQDBFieldLink& To) {
  To.AO = From.AO;
  To.Dataset = From.Dataset;
  To.FieldNo = From.FieldNo;
  To.IsExpression = From.IsExpression;
  To.IsAggregate = From.IsAggregate;
  To.Expr = std::move(From.Expr);
}

// Decided from the settings at the time of the call, so DISTINCT, ordering, TOP and the target
// name have to be set before it.
void TQDBAO::KeepForRerun() {
  // DISTINCT, an ordering and TOP shape the table as it is made and filled once.
  FKeepsChildren = !FDistinctApplied && !HasResultIndexFields() && FTopRowCount < 0 && FResultTableName.empty();
}

// Call this on a materialized operator: until then its columns still refer to the children that
// are freed here.
void TQDBAO::StopKeepingChildren() {
  FKeepsChildren = false;
  FChildLinks.clear();
  FreeChildren();
}

// Undoes CompleteMaterializing. Saved link j belongs to stored column j, so FStoredColumns must
// not change between the two.
void TQDBAO::ReturnToChildren() {
  for (std::size_t j = 0; j < FStoredColumns.size(); ++j)
    MoveValueSource(FChildLinks[j], FFieldLinks[FStoredColumns[j]]);
  FChildLinks.clear();
  FIsMaterialized = false;
}

// The table keeps its definition and projection from the first run, so just the rows and the
// column links are renewed.
void TQDBAO::RefillResultTable() {
  EmptyResultTable();
  FillResultTable();
  CompleteMaterializing();
}

void TQDBAO::EmptyResultTable() {
  // Through the table's own object: the cursor's EmptyTable is an operation on a
  // closed table, while the result table stays open for its reader.
  TQDBTable& table = *FResultDataset;
  TQDBCursor& cursor = *table.Handle();
  cursor.GetTableData()->EmptyTable(&cursor);
  // The dataset's buffers forget the rows that went.
  table.First();
}

// With Name, Id and Price stored and Price there just for ORDER BY, the first two are projected.
// Without aliases or extra columns the table is left as it is.
void TQDBAO::ShowResultColumns(const plat::TStrings& FieldNamesList, const plat::TStrings& AliasList) {
  // The result columns come first among the stored fields; the ORDER BY columns after
  // them are not shown.
  const int shown = FResultFieldsOrder.ItemCount() > 0 ? FResultFieldsOrder.ItemCount() : FieldNamesList.Count();
  plat::TStringList names, aliases;
  bool renamed = false;
  for (int k = 0; k < shown; ++k) {
    names.Add(FieldNamesList[k]);
    renamed = renamed || !AliasList[k].empty();
  }
  // A column shown under its own name goes through the projection's search for a free
  // name as well: an alias given to an earlier column (b.Name shown as "Name" before
  // a.Name) may carry it already, and two result columns of one name cannot be opened.
  for (int k = 0; k < shown; ++k) aliases.Add(renamed && AliasList[k].empty() ? FieldNamesList[k] : AliasList[k]);
  if (renamed || shown < FieldNamesList.Count()) FResultDataset->ApplyProjection(names, aliases);
}

void TQDBAO::FreeChildren() {
  FLeftAO.reset();
  FRightAO.reset();
}

// The field name and hidden flag stay. GetFieldName recognises a rebound column by its Dataset
// being the result table.
void TQDBAO::RebindColumn(TQDBFieldLink& Column, std::int32_t ResultFieldNo) {
  Column.AO = nullptr;
  Column.Expr.reset();
  Column.IsExpression = false;
  Column.IsAggregate = false;
  Column.Dataset = FResultDataset.get();
  Column.FieldNo = ResultFieldNo;
}

// The index is built on stored names, while ORDER BY may use an alias: with Price shown as Cost,
// an entry Cost becomes Price. Positions do not change, so the direction and case lists still
// match.
void TQDBAO::RenameIndexFieldsByAliases(const plat::TStrings& FieldNamesList, const plat::TStrings& AliasList) {
  for (int i = 0; i < AliasList.Count(); ++i) {
    const std::string alias = AsciiUpperCase(AliasList[i]);
    if (alias.empty()) continue;
    bool isAName = false;
    for (int k = 0; k < FieldNamesList.Count(); ++k) isAName = isAName || AsciiUpperCase(FieldNamesList[k]) == alias;
    // An alias that is also a stored field's name stays untouched, because the entry is then taken
    // to mean that field.
    if (isAName) continue;
    plat::TStringList renamed;
    for (int k = 0; k < FResultIndexFieldsList->Count(); ++k)
      renamed.Add(AsciiUpperCase((*FResultIndexFieldsList)[k]) == alias ? FieldNamesList[i] : (*FResultIndexFieldsList)[k]);
    FResultIndexFieldsList->Assign(renamed);
  }
}

// The definition form works before the table is created, the other on a table that exists.
void TQDBAO::AddDistinctIndex(bool AsDefinition) {
  const std::string name = MakeGUIDName("TEMPORARY_INDEX_");
  if (AsDefinition)
    FResultDataset->AdvIndexDefs().Add(name, FDistinctFields, plat::TIndexOptions{plat::ixUnique});
  else
    FResultDataset->AddIndex(name, FDistinctFields, plat::TIndexOptions{plat::ixUnique});
}

bool TQDBAO::HasResultIndexFields() const { return FResultIndexFieldsList && FResultIndexFieldsList->Count() > 0; }

// The three lists run in parallel: entry k of each describes the same index field. They are
// created or emptied together.
void TQDBAO::CreateResultIndexLists() {
  if (!FResultIndexFieldsList) FResultIndexFieldsList = std::make_unique<plat::TStringList>();
  if (!FResultIndexAscDescFieldsList) FResultIndexAscDescFieldsList = std::make_unique<plat::TStringList>();
  if (!FResultIndexCaseInsFieldsList) FResultIndexCaseInsFieldsList = std::make_unique<plat::TStringList>();
  FResultIndexFieldsList->Clear();
  FResultIndexAscDescFieldsList->Clear();
  FResultIndexCaseInsFieldsList->Clear();
}

void TQDBAO::FreeResultIndexLists() {
  FResultIndexFieldsList.reset();
  FResultIndexAscDescFieldsList.reset();
  FResultIndexCaseInsFieldsList.reset();
}

void TQDBAO::SetIndex(const std::string& IndexFieldNames, const std::string& DescFields,
                      const std::string& CaseInsensitiveFields) {
  FreeResultIndexLists();
  CreateResultIndexLists();
  ParseIndexFieldLists(IndexFieldNames, DescFields, CaseInsensitiveFields, *FResultIndexFieldsList,
                       *FResultIndexAscDescFieldsList, *FResultIndexCaseInsFieldsList);
  // Resolves the DISTINCT names again against the columns as they stand now.
  if (FDistinctApplied) ApplyDistinct(FDistinctFields);
}

// IndexName returns the generated name, which the caller has to select on the table itself.
void TQDBAO::AddResultIndex(bool AsDefinition, std::string& IndexName) {
  const TQDBIndexFieldTexts texts =
      BuildIndexFieldTexts(*FResultIndexFieldsList, *FResultIndexAscDescFieldsList, *FResultIndexCaseInsFieldsList);
  IndexName = MakeGUIDName("TEMPORARY_INDEX_");
  if (AsDefinition)
    FResultDataset->AdvIndexDefs().Add(IndexName, texts.Fields, plat::TIndexOptions{}, false, texts.DescFields,
                                       texts.CaseInsFields);
  else
    FResultDataset->AddIndex(IndexName, texts.Fields, plat::TIndexOptions{}, texts.DescFields, texts.CaseInsFields);
}

// An index that is already selected stays, and on that early return the lists are kept even with
// FreeLists. Past it, the lists are freed after a failure as well as after success.
void TQDBAO::SetResultIndex(bool FreeLists) {
  if (!FResultDataset) throw EQDBException(10308, "Nil pointer occured");
  if (!HasResultIndexFields() || !FResultDataset->IndexName().empty()) return;
  try {
    bool created = false;
    FResultDataset->SetIndexName(FResultDataset->FindOrCreateIndex(
        *FResultIndexFieldsList, *FResultIndexAscDescFieldsList, *FResultIndexCaseInsFieldsList, created));
  } catch (...) {
    if (FreeLists) FreeResultIndexLists();
    throw;
  }
  if (FreeLists) FreeResultIndexLists();
}

// Ignored once DISTINCT or an ordering is set, so a query with both TOP and an ordering has to set
// TOP first. A negative FirstRowNo becomes 1; 0 skips nothing either, as rows are counted from 1.
void TQDBAO::SetTopRowCount(std::int32_t FirstRowNo, std::int32_t TopRowCount) {
  if (FDistinctApplied || HasResultIndexFields()) return;
  FTopRowCount = TopRowCount;
  FFirstRowNo = FirstRowNo < 0 ? 1 : FirstRowNo;
}

// For columns Id, Name, City the text "Name;City" gives the map 1, 2. An empty list turns DISTINCT
// off. A name without a matching column is left out of the map.
void TQDBAO::ApplyDistinct(const std::string& DistinctFields) {
  plat::TStringList names;
  SplitFieldNameList(names, DistinctFields);
  FDistinctApplied = names.Count() > 0;
  if (!FDistinctApplied) return;
  FDistinctFields = DistinctFields;
  FDistinctFieldsMap.clear();
  for (int k = 0; k < names.Count(); ++k) {
    for (std::int32_t i = 0; i < FieldCount(); ++i) {
      // Just the column's side is upper-cased, so this relies on SplitFieldNameList giving
      // upper-case names.
      if (AsciiUpperCase(FFieldLinks[i].FieldName) == names[k]) {
        FDistinctFieldsMap.push_back(i);
        break;
      }
    }
  }
}

// The ordering fields come first with their own directions, then the DISTINCT fields not yet
// listed, ascending and case-sensitive. Ordering by City with DISTINCT on Name and City gives
// City, NAME.
void TQDBAO::ApplyDistinctToTable() {
  plat::TStringList fields, directions, caseRules;
  if (FResultIndexFieldsList) {
    fields.Assign(*FResultIndexFieldsList);
    directions.Assign(*FResultIndexAscDescFieldsList);
    caseRules.Assign(*FResultIndexCaseInsFieldsList);
  }
  plat::TStringList names;
  SplitFieldNameList(names, FDistinctFields);
  for (int k = 0; k < names.Count(); ++k) {
    bool listed = false;
    for (int i = 0; i < fields.Count(); ++i) listed = listed || AsciiUpperCase(fields[i]) == names[k];
    if (listed) continue;
    fields.Add(names[k]);
    directions.Add("ASC");
    caseRules.Add("CASE");
  }
  FResultDataset->ApplyDistinct(fields, directions, caseRules);
}

void TQDBAO::SetResultTable(bool InMemory, bool Immediate, const std::string& TableName,
                            const std::string& DatabaseName) {
  FResultInMemory = InMemory;
  FResultImmediate = Immediate;
  FResultTableName = TableName;
  FResultDatabaseName = DatabaseName;
}

void TQDBAO::SetFilter(std::unique_ptr<TQDBBaseExpression> Filter) {
  if (!Filter) return;
  auto* expression = dynamic_cast<TQDBExpression*>(Filter.get());
  if (!expression) throw EQDBException(OwnErrorCode::OperatorTakesNoFilter, "Operator cannot take a filter");
  // Ownership is released after the cast has succeeded, so a rejected filter is still freed when
  // the exception leaves.
  Filter.release();
  std::unique_ptr<TQDBExpression> owned(expression);
  if (!FFilterExpr) {
    FFilterExpr = std::move(owned);
    return;
  }
  // A further filter is merged into the present one, which takes over its nodes.
  FFilterExpr->AddAndMoveNodesFromExpression(*owned);
}

// A missing child counts as success. When the left side fails the right side is not visited, and
// what the left side did, such as taking locks, is not undone here.
bool TQDBAO::ForBothChildren(bool (TQDBAO::*Operation)()) {
  if (FLeftAO && !(FLeftAO.get()->*Operation)()) return false;
  return !FRightAO || (FRightAO.get()->*Operation)();
}

TQDBCursor* TQDBAO::OpenTableCursor() const { return FResultDataset->Active() ? FResultDataset->Handle() : nullptr; }

bool TQDBAO::LockTables() {
  if (!FIsAOTable) return ForBothChildren(&TQDBAO::LockTables);
  TQDBCursor* cursor = OpenTableCursor();
  // A table that is not open has no cursor to lock.
  if (!cursor) return false;
  // The lock is taken once however often this is called, so a single UnlockTable releases it.
  if (!FIsLocked) FIsLocked = cursor->LockTable(ltS, 2, 20, true);
  return FIsLocked;
}

bool TQDBAO::UnlockTables() {
  if (!FIsAOTable) return ForBothChildren(&TQDBAO::UnlockTables);
  if (!FIsLocked) return true;
  TQDBCursor* cursor = OpenTableCursor();
  if (!cursor) return false;
  const bool released = cursor->UnlockTable(ltS, true);
  // If the release fails the flag stays set, so a later call or the destructor tries again.
  FIsLocked = !released;
  return released;
}

bool TQDBAO::OpenTables() {
  if (!FIsAOTable) return ForBothChildren(&TQDBAO::OpenTables);
  try {
    FResultDataset->Open();
    return true;
  } catch (...) {
    // Clears up a half-opened table; an error while closing is dropped, since the caller is told
    // of the failure by the result.
    try {
      FResultDataset->Close();
    } catch (...) {
    }
    return false;
  }
}

bool TQDBAO::CloseTables() {
  if (!FIsAOTable) return ForBothChildren(&TQDBAO::CloseTables);
  try {
    FResultDataset->Close();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace qdb
