/*
 * Makes a base table serve as the leaf of an operator tree. The constructor opens the table and
 * describes its fields as columns, SetResultFields narrows what the table shows, and Execute puts
 * index, DISTINCT and filter on it before the base operator's Execute runs. FResultDataset is the
 * base table itself, so these settings act directly on the table component.
 * TransferIndexToParentIfNeeded belongs before Execute, while the ORDER BY lists are still held
 * here.
 */
#include "engine/sql/algebra/QDBAOTable.h"

#include "engine/components/sessioncomponents/QDBDatabase.h"
#include "engine/components/table/QDBTable.h"
#include "engine/sql/expressions/QDBExpression.h"
#include "engine/sql/lexer/AsciiText.h"
#include "engine/sql/nodes/QDBSelectListItem.h"

namespace qdb {

TQDBAOTable::TQDBAOTable(const std::string& TableName, const std::string& TableAlias, TQDBDatabase* DB,
                         std::unique_ptr<TQDBTable> Table)
    : FDatabase(DB) {
  InitOperator(nullptr, nullptr, TableName, TableAlias);
  FResultDataset = std::move(Table);
  FDisableTempFiles = DB && DB->DisableTempFiles;
  FIsAOTable = true;
  try {
    FResultDataset->Open();
  } catch (const plat::Exception& e) {
    // The handler asks the table that failed to open for InMemory, which works because
    // FResultDataset took ownership before Open was called.
    throw EQDBException(10303, "Error on opening table \"%s\" (InMemory = %d) in SQL query: %s",
                        {TableName, FResultDataset->InMemory() ? 1 : 0, e.Message()});
  }
  const TQDBAdvFieldDefs& defs = FResultDataset->AdvFieldDefs();
  for (std::int32_t i = 0; i < defs.Count(); ++i) {
    const TQDBAdvFieldDef& def = defs.GetFieldDef(i);
    TQDBFieldLink column;
    column.FieldName = def.Name;
    column.FieldType = def.DataType;
    column.FieldSize = def.Size;
    column.BLOBCompressionAlgorithm = static_cast<std::uint8_t>(def.BLOBCompressionAlgorithm);
    column.BLOBCompressionMode = def.BLOBCompressionMode;
    column.BLOBBlockSize = def.BLOBBlockSize;
    column.Dataset = FResultDataset.get();
    // A column's number equals its field's place in the table's definitions, so column 2 reads
    // field 2 even after a projection.
    column.FieldNo = i;
    column.IsHidden = true;
    FFieldLinks.push_back(std::move(column));
  }
}

void TQDBAOTable::SetResultFields(std::vector<TQDBSelectListItem>& SelectList, bool Distinct) {
  const std::string tableName = AsciiUpperCase(TableName());
  const std::string alias = AsciiUpperCase(TableAlias());
  // A lone "*" comes as an empty list.
  bool allFields = SelectList.empty();
  // The loop checks every item, even after a "*" was found, so a wrong qualifier later in the list
  // still raises 30327. For table Orders with alias o, both orders.Id and O.Id pass, since all
  // names are upper-cased first.
  for (const TQDBSelectListItem& item : SelectList) {
    const std::string qualifier = AsciiUpperCase(item.TableName);
    if (!qualifier.empty() && qualifier != tableName && qualifier != alias)
      throw EQDBException(30327, "Invalid table name in reference. Table name = %s, table alias = %s, tname = %s",
                          {tableName, alias, qualifier});
    allFields = allFields || item.AllFields;
  }
  // "*" shows the table as it is; DISTINCT over it still compares every field.
  if (allFields && !Distinct) return;
  TQDBAO::SetResultFields(SelectList, Distinct);
  // DISTINCT over "*" needed the base call above, but the table goes on showing all its fields, so
  // no projection follows.
  if (allFields) return;
  plat::TStringList fieldNames, aliases;
  for (const TQDBSelectListItem& item : SelectList) {
    fieldNames.Add(item.FieldName);
    aliases.Add(item.Pseudonym);
  }
  FResultDataset->ApplyProjection(fieldNames, aliases);
}

void TQDBAOTable::Execute(bool IsRootAO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) {
  if (HasResultIndexFields()) SetResultIndex(!FDistinctApplied);
  if (FDistinctApplied) {
    ApplyDistinctToTable();
    FreeResultIndexLists();
  }
  // The table gets a plain pointer; FFilterExpr stays owned by this operator and has to live as
  // long as the table filters with it.
  FResultDataset->SetSQLFilter(FFilterExpr.get(), ParentQueryAO, ParentCursor);
  TQDBAO::Execute(IsRootAO, ParentQueryAO, ParentCursor);
}

bool TQDBAOTable::TransferIndexToParentIfNeeded(std::unique_ptr<plat::TStringList>& FieldNamesList,
                                                std::unique_ptr<plat::TStringList>& AscDescList,
                                                std::unique_ptr<plat::TStringList>& CaseSensitivityList) {
  if (!FResultDataset) throw EQDBException(10513, "Nil pointer occured");
  if (!HasResultIndexFields() || !FResultDataset->IndexName().empty()) return false;
  // An index that fits the three lists lets the table order its own rows, so the lists stay here
  // and the caller's are untouched.
  if (FResultDataset->IndexExists(*FResultIndexFieldsList, *FResultIndexAscDescFieldsList,
                                  *FResultIndexCaseInsFieldsList))
    return false;
  // The three lists move together because entry k of each describes the same ORDER BY column.
  // Whatever the caller's pointers held is destroyed, so a caller must ask only when it has no
  // ordering of its own.
  FieldNamesList = std::move(FResultIndexFieldsList);
  AscDescList = std::move(FResultIndexAscDescFieldsList);
  CaseSensitivityList = std::move(FResultIndexCaseInsFieldsList);
  return true;
}

}  // namespace qdb
