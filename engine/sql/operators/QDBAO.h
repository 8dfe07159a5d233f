#pragma once
// TQDBAO: a relational-algebra operator of a SELECT statement's tree. Every operator
// describes its columns (TQDBFieldLink) and, except the one-table operator, stores its
// rows in a result table of its own: Execute first executes its children, then reads
// their result tables row by row through the navigation below, inserts each row that
// passes its filter, TOP and DISTINCT into its result table, rebinds its columns to it
// and frees its children (unless a kept statement keeps them, see KeepForRerun). The
// expression nodes see it through the column services (names, types, sizes and values
// in the current row).
//
// Calling order: build the tree (each constructor calls InitOperator); SetFilter;
// SetResultFields; SetIndex; SetTopRowCount; on the root SetResultTable; LockTables;
// Execute on the root with IsRootAO set; UnlockTables; the root's ResultDataset is
// then the statement's result. The operators themselves lie in engine/sql/algebra/.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/containers/QDBIntegerArray.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/types/QDBFieldTypes.h"
#include "engine/foundation/values/QDBVariant.h"
#include "platform/rtl/StringList.h"

namespace qdb {

class TQDBAO;
class TQDBBaseExpression;
class TQDBCursor;
class TQDBDatabase;
class TQDBExpression;
class TQDBFieldDef;
class TQDBResultRowAppender;
class TQDBStoredRowSet;
class TQDBTable;
struct TQDBSelectListItem;

// One column of an operator.
struct TQDBFieldLink {
  TQDBFieldLink();
  TQDBFieldLink(TQDBFieldLink&&) noexcept;
  TQDBFieldLink& operator=(TQDBFieldLink&&) noexcept;
  ~TQDBFieldLink();

  // The column's name inside the operator tree, and the name the user sees (the alias;
  // empty when none).
  std::string FieldName;
  std::string DisplayName;
  TQDBAdvancedFieldType FieldType = aftUnknown;
  std::int32_t FieldPrecision = 0;
  std::int32_t FieldSize = 0;
  // Carried into the result table's field definition.
  std::uint8_t BLOBCompressionAlgorithm = 0;
  std::uint8_t BLOBCompressionMode = 0;
  std::int32_t BLOBBlockSize = 0;
  // The operator that supplies the value when Dataset is empty (a child; this operator
  // itself for an expression column).
  TQDBAO* AO = nullptr;
  // The table that holds the value directly; FieldNo is then its field number.
  TQDBTable* Dataset = nullptr;
  // The column takes part in the operator's work but is no result column.
  bool IsHidden = false;
  std::int32_t FieldNo = 0;
  bool IsExpression = false;
  bool IsAggregate = false;
  // The computed value, owned by the column while IsExpression is set.
  std::unique_ptr<TQDBExpression> Expr;
};

class TQDBAO {
public:
  TQDBAO();
  TQDBAO(const TQDBAO&) = delete;
  TQDBAO& operator=(const TQDBAO&) = delete;
  // Releases a one-table operator's lock, deletes a temporary result table (errors
  // ignored) and frees the children.
  virtual ~TQDBAO();

  // Navigation of an operator that is not materialised yet (its own rows as it
  // computes them).
  virtual void InternalFirst() {}
  virtual void InternalNext() {}
  virtual bool InternalGetEof() { return false; }
  virtual std::int64_t InternalGetRecordCount();
  // The result table's navigation once materialised, else the internal one.
  virtual void First();
  virtual void Next();
  virtual bool GetEof();
  virtual std::int64_t GetRecordCount();
  bool Eof() { return GetEof(); }
  std::int64_t RecordCount() { return GetRecordCount(); }

  virtual void MakeUniqueFieldNames();
  // Executes the children, stores this operator's rows, and selects the ordering
  // index. ParentQueryAO and ParentCursor are the enclosing query's when the tree
  // belongs to a subquery.
  virtual void Execute(bool IsRootAO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor);
  // TOP TopRowCount, FirstRowNo (-1 when absent): ignored once DISTINCT or an
  // ordering is set.
  virtual void SetTopRowCount(std::int32_t FirstRowNo, std::int32_t TopRowCount);
  virtual void SetResultFields(std::vector<TQDBSelectListItem>& SelectList, bool Distinct);
  // The columns that FieldName, qualified by TableName when that is not empty, or "*"
  // denotes: their numbers are appended to FieldNumbers (when given) and their count is
  // returned. Unhide, unless UnhideChildrenOnly, makes the found columns visible;
  // ScanOnlyVisibleFields looks at the visible (select-list) columns only.
  virtual std::int32_t FieldExists(const std::string& FieldName, const std::string& TableName, bool Unhide,
                                   TQDBIntegerArray* FieldNumbers, bool UnhideChildrenOnly,
                                   bool ScanOnlyVisibleFields);
  // FieldExists as the query around this operator asks it. A derived table (a subquery
  // in FROM) answers there to its alias only and shows its visible columns only: the
  // names of the tables inside it, and their columns it does not select, stay inside.
  std::int32_t FieldExistsFromOutside(const std::string& FieldName, const std::string& TableName, bool Unhide,
                                      TQDBIntegerArray* FieldNumbers);
  // The name column FieldNo shows to a NATURAL join above this operator, empty when it
  // shows none: a derived table shows its select list by the names given there, a
  // table every column.
  std::string NameShownToNaturalJoin(std::int32_t FieldNo) const;
  // ORDER BY: ";"-separated names, the descending ones and the case-insensitive ones.
  virtual void SetIndex(const std::string& IndexFieldNames, const std::string& DescFields,
                        const std::string& CaseInsensitiveFields);

  // Recursive over the tree; true when every base table succeeded.
  virtual bool LockTables();
  virtual bool UnlockTables();
  bool OpenTables();
  bool CloseTables();
  // ANDs Filter (an SQL expression) into the condition every stored row must satisfy.
  virtual void SetFilter(std::unique_ptr<TQDBBaseExpression> Filter);
  // SELECT INTO: the target table.
  void SetResultTable(bool InMemory, bool Immediate, const std::string& TableName, const std::string& DatabaseName);
  void ApplyDistinct(const std::string& DistinctFields);
  // The first column whose FieldName, or else DisplayName, equals FieldName (upper case).
  bool FindFieldInFieldLinks(const std::string& FieldName, std::int32_t& FieldNo) const;

  // Column services for the expression nodes and the statement.
  std::string GetFieldName(std::int32_t FieldNo, bool ApplyOrderBy);
  std::string GetFieldNameByColumnName(const std::string& ColumnName) const;
  virtual std::string GetFieldNameByColumnNo(std::int32_t ColumnNo);
  std::string GetFieldNameByVisibleNumber(std::int32_t VisibleFieldNo) const;
  std::int32_t GetFieldNoByVisibleNumber(std::int32_t VisibleFieldNo) const;
  // The column's value in the current row; bCopy asks for the data copied rather than
  // linked, AccessToHidden allows a hidden column.
  virtual void GetFieldValue(TQDBVariant& Value, std::int32_t FieldNo, bool bCopy, bool AccessToHidden);
  virtual TQDBAdvancedFieldType GetFieldType(std::int32_t FieldNo);
  virtual std::int32_t GetFieldSize(std::int32_t FieldNo);
  virtual std::int32_t GetFieldPrecision(std::int32_t FieldNo);
  // Copies column SrcFieldNo of the current row into field DestFieldNo of the record
  // being inserted into the result table.
  void CopyFieldValue(std::int32_t SrcFieldNo, std::int32_t DestFieldNo);
  // The same into Row's current record (a row appended straight through the cursor).
  void CopyFieldValue(std::int32_t SrcFieldNo, std::int32_t DestFieldNo, TQDBCursor& Row);
  // Follows column FieldNo down to the table that holds it: false when a side on the
  // way reads null or no table holds it.
  bool GetFieldDatsetAndFieldNo(TQDBTable*& SrcFieldDatset, std::int32_t& SrcFieldDatasetFieldNo);
  // The table and field that hold column FieldNo, and whether that field is numbered
  // physically; false when a side on the way reads null or nothing holds it.
  bool FindFieldSource(std::int32_t FieldNo, TQDBTable*& Table, std::int32_t& TableFieldNo, bool& DirectAccess);

  // The operator's inputs, nullptr where it has none (a table has none, a join two).
  virtual TQDBAO* LeftAO() { return FLeftAO.get(); }
  virtual TQDBAO* RightAO() { return FRightAO.get(); }
  // An outer join: no part of a condition above it may be evaluated below it.
  virtual bool IsOuterJoin() const { return false; }
  // TOP and the set operations: their rows are a result of their own (picked by the
  // TOP's own order, made of two inputs); a condition of the query around such an
  // operator is evaluated neither on it nor below it.
  virtual bool KeepsConditionsAbove() const { return false; }
  // A grouping operator: the only one under which aggregates can be evaluated.
  virtual bool IsGroupingOperator() const { return FIsAOGroupBy; }

  // A statement kept for another run keeps this operator's children and its result
  // table after Execute: the next Execute executes the children again, empties the
  // table and stores their new rows into it, instead of making a new table. Only an
  // operator without DISTINCT, ordering or TOP over a temporary result table keeps them.
  void KeepForRerun();
  bool KeepsChildren() const { return FKeepsChildren; }
  // Frees the children kept for another run: the next Execute has nothing to run again.
  void StopKeepingChildren();

  bool IsMaterialized() const { return FIsMaterialized; }
  std::int32_t FieldCount() const { return static_cast<std::int32_t>(FFieldLinks.size()); }
  TQDBTable* ResultDataset() const { return FResultDataset.get(); }
  const std::string& TableAlias() const { return FTableAlias; }
  // Makes this operator the root of a derived table named Alias.
  void ShowAsDerivedTable(const std::string& Alias);
  const std::vector<TQDBFieldLink>& FieldLinks() const { return FFieldLinks; }
  bool HasSetResultFields() const { return FHasSetResultFields; }
  bool IsAOTable() const { return FIsAOTable; }

protected:
  void InitOperator(std::unique_ptr<TQDBAO> LeftAO, std::unique_ptr<TQDBAO> RightAO, const std::string& TableName,
                    const std::string& TableAlias);
  void Materialize();
  void CreateResultTable(plat::TStrings& FieldNamesList, plat::TStrings& AliasList);
  void FillResultTable();
  void FinishResultTable(plat::TStrings& FieldNamesList, plat::TStrings& AliasList);
  // A kept operator run again: its result table emptied and filled anew.
  void RefillResultTable();
  void AddResultIndex(bool AsDefinition, std::string& IndexName);
  // The unique index over the DISTINCT fields, in the definition or on the filled table.
  void AddDistinctIndex(bool AsDefinition);
  void SetResultIndex(bool FreeLists);
  void ApplyDistinctToTable();
  void CreateResultIndexLists();
  void FreeResultIndexLists();
  bool HasResultIndexFields() const;
  void AddFieldLinkFromChild(std::int32_t FieldNo, bool SkipHidden);
  // The left child's visible result columns (every column when it has had no
  // SetResultFields) become this operator's columns, named by their display names.
  void TakeOverChildColumns();
  // A column taken over from Child's column FieldNo (AO, number, name and type).
  static TQDBFieldLink LinkToChildColumn(TQDBAO& Child, std::int32_t FieldNo);
  // Whether this operator reads its columns' tables through direct field access.
  virtual bool UsesDirectAccess() const { return true; }
  // Whether the tables of this operator's children stand on the child rows it is
  // working on; an operator that walks its child's rows itself says no, and its child
  // columns are then read through its GetFieldValue, never from the child's tables.
  virtual bool ChildRowsStandInTables() const { return true; }
  // Copies the stored columns Columns of the current row into Row's current record,
  // column Columns[k] into field k, each as CopyFieldValue does; an operator that walks
  // its child rows itself copies their fields from the walked rows.
  virtual void CopyStoredColumns(const std::vector<std::int32_t>& Columns, TQDBCursor& Row);
  // Whether column ColumnNo's every value reaches the result table's field Stored
  // unchanged: it is read from table fields of Stored's type and width, or is null.
  virtual bool ColumnStoredExactly(std::int32_t ColumnNo, const TQDBFieldDef& Stored);
  // Whether field FieldNo of Table (numbered as the operator reads it) has Stored's type
  // and width, so that its value is copied into Stored byte for byte.
  static bool TableFieldStoredExactly(TQDBTable& Table, std::int32_t FieldNo, bool DirectAccess,
                                      const TQDBFieldDef& Stored);
  // The filter, once bound to this operator, decides whether the current row is stored.
  bool RowPassesFilter();
  // Hooks of the concrete operators around the base Execute.
  virtual void PrepareChildren() {}
  virtual void OnMaterialized() {}
  void FreeChildren();
  // An operator's own table name in messages.
  const std::string& TableName() const { return FTableName; }

  bool FIsRootAO = false;
  bool FIsAOTable = false;
  bool FIsAOGroupBy = false;
  std::unique_ptr<TQDBExpression> FFilterExpr;
  std::int64_t FTopRowCount = -1;
  std::int64_t FFirstRowNo = -1;
  bool FHasSetResultFields = false;
  std::string FResultTableName;
  bool FResultInMemory = false;
  bool FResultImmediate = false;
  std::string FResultDatabaseName;
  std::string FTableName;
  std::string FTableAlias;
  bool FIsDerivedTable = false;
  bool FIsMaterialized = true;
  std::unique_ptr<TQDBTable> FResultDataset;
  TQDBIntegerArray FResultFieldsOrder;
  bool FLeftAONull = false;
  bool FRightAONull = false;
  bool FDistinctApplied = false;
  std::string FDistinctFields;
  std::vector<std::int32_t> FDistinctFieldsMap;
  std::unique_ptr<plat::TStringList> FResultIndexFieldsList;
  std::unique_ptr<plat::TStringList> FResultIndexAscDescFieldsList;
  std::unique_ptr<plat::TStringList> FResultIndexCaseInsFieldsList;
  bool FExpressionsExists = false;
  bool FIsLocked = false;
  bool FDisableTempFiles = false;
  TQDBVariant FValue;
  std::vector<TQDBFieldLink> FFieldLinks;
  std::unique_ptr<TQDBAO> FLeftAO;
  std::unique_ptr<TQDBAO> FRightAO;
  // The result table is a temporary one this operator made (deleted with it).
  bool FResultIsTemporary = false;

  // Column FieldNo's side is marked null (outer joins).
  bool SideReadsNull(const TQDBAO* Supplier) const;
  void CheckFieldNo(std::int32_t FieldNo, std::int32_t Code) const;
  EQDBException HiddenFieldError(std::int32_t Code, std::int32_t FieldNo) const;

private:
  // Operation on the left child, then (when that succeeded) on the right one.
  bool ForBothChildren(bool (TQDBAO::*Operation)());
  // A one-table operator's cursor while its table is open.
  TQDBCursor* OpenTableCursor() const;
  // The columns stored in the result table, in field order: the result columns in
  // select-list order, then the other visible ones.
  std::vector<std::int32_t> StoredColumns() const;
  std::vector<TQDBVariant> DistinctValues();
  void InsertCurrentRow();
  // The result table is a temporary one without BLOB fields: rows are appended
  // through its cursor rather than inserted and posted through the dataset.
  bool AppendsRowsDirectly() const;
  // The current row built in the appender's record buffer, not yet appended.
  void BuildCurrentRow(TQDBResultRowAppender& Appender);
  // DISTINCT told by the rows' stored bytes: nullptr unless every DISTINCT column is
  // stored, of a type compared that way, and stored exactly.
  std::unique_ptr<TQDBStoredRowSet> StoredDistinctRows();
  // Into Row's current record, or into the result dataset's record when Row is nil.
  void CopyFieldValueInto(std::int32_t SrcFieldNo, std::int32_t DestFieldNo, TQDBCursor* Row);
  void RebindColumn(TQDBFieldLink& Column, std::int32_t ResultFieldNo);
  // The result table shows the result columns under their aliases.
  void ShowResultColumns(const plat::TStrings& FieldNamesList, const plat::TStrings& AliasList);
  // ORDER BY may name a column by its alias while the stored field carries its name.
  void RenameIndexFieldsByAliases(const plat::TStrings& FieldNamesList, const plat::TStrings& AliasList);
  void AddExpressionColumn(TQDBSelectListItem& Item);
  void ResolveSelectItem(TQDBSelectListItem& Item);

  // Columns read from the children again (a kept operator run again), with the links
  // that FinishResultTable bound to the result table set aside in FChildLinks.
  void ReturnToChildren();
  // Where a column's value comes from (operator, table, field number, expression).
  static void MoveValueSource(TQDBFieldLink& From, TQDBFieldLink& To);
  // The stored columns read the filled result table from here on; the children go
  // unless they are kept.
  void CompleteMaterializing();
  // A kept operator's result table emptied for the rows of the next run.
  void EmptyResultTable();

  std::vector<std::int32_t> FStoredColumns;
  bool FKeepsChildren = false;
  // Per stored column, the link to the children's value while the column reads the
  // result table (a kept operator between runs); empty otherwise.
  std::vector<TQDBFieldLink> FChildLinks;
};

}  // namespace qdb
