// TQDBAO's columns: finding them by name, the result columns of a select list, their
// names, and their values in the current row.

#include "engine/components/table/QDBTable.h"
#include "engine/foundation/formats/QDBGUIDName.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/algebra/UniqueColumnNames.h"
#include "engine/sql/expressions/QDBExpression.h"
#include "engine/sql/lexer/AsciiText.h"
#include "engine/sql/nodes/QDBSelectListItem.h"
#include "engine/sql/operators/QDBAO.h"

namespace qdb {
namespace {

constexpr const char* InvalidFieldNumber = "Invalid field number - FieldNo = %d, FieldCount = %d";
// A named object, so that FieldExistsFromOutside can bind a reference to either this or its
// argument.
const std::string kNoTable;

// An empty name matches any table. Otherwise the table's name and its alias are both accepted,
// without regard to case.
bool TableMatches(const std::string& TableName, const std::string& OwnName, const std::string& OwnAlias) {
  if (TableName.empty()) return true;
  const std::string wanted = AsciiUpperCase(TableName);
  return wanted == AsciiUpperCase(OwnName) || wanted == AsciiUpperCase(OwnAlias);
}

// Appends Number to Numbers (when given) unless it is there; whether it was appended.
bool Collect(TQDBIntegerArray* Numbers, std::int32_t Number) {
  // Without an array there is nothing to compare with, so the number counts as new.
  if (!Numbers) return true;
  if (Numbers->IsValueExists(Number)) return false;
  Numbers->Append(Number);
  return true;
}

// Names each column by the form MakeColumnNamesUnique gives its entry of Names.
void NameColumnsUniquely(std::vector<TQDBFieldLink>& Columns, std::vector<TColumnName> Names) {
  MakeColumnNamesUnique(Names);
  // Relies on Names having one entry for each column, in the same order.
  for (std::size_t i = 0; i < Columns.size(); ++i) Columns[i].FieldName = Names[i].Name;
}

}  // namespace

void TQDBAO::CheckFieldNo(std::int32_t FieldNo, std::int32_t Code) const {
  if (FieldNo < 0 || FieldNo >= FieldCount()) throw EQDBException(Code, InvalidFieldNumber, {FieldNo, FieldCount()});
}

// Builds the error for the caller to throw. FieldNo must already be valid, as it is used as an
// index here.
EQDBException TQDBAO::HiddenFieldError(std::int32_t Code, std::int32_t FieldNo) const {
  const TQDBFieldLink& column = FFieldLinks[FieldNo];
  return EQDBException(Code,
                       "Cannot access hidden field: table name = %s, field name = %s, display name = %s, FieldNo = %d",
                       {FTableName, column.FieldName, column.DisplayName, FieldNo});
}

// Two passes let a field name in any column win over a display name: if column 0 is displayed as
// Name and column 1 has the field name Name, the answer is 1. FieldNo is left alone when nothing
// matches.
bool TQDBAO::FindFieldInFieldLinks(const std::string& FieldName, std::int32_t& FieldNo) const {
  const std::string wanted = AsciiUpperCase(FieldName);
  for (std::int32_t i = 0; i < FieldCount(); ++i) {
    if (AsciiUpperCase(FFieldLinks[i].FieldName) == wanted) {
      FieldNo = i;
      return true;
    }
  }
  for (std::int32_t i = 0; i < FieldCount(); ++i) {
    if (AsciiUpperCase(FFieldLinks[i].DisplayName) == wanted) {
      FieldNo = i;
      return true;
    }
  }
  return false;
}

// Searches the children first and translates their column numbers into this operator's own, then
// looks at its own names. Returns how many columns were found and appends their numbers to
// FieldNumbers; Unhide also makes them visible on the way, so that they get stored.
std::int32_t TQDBAO::FieldExists(const std::string& FieldName, const std::string& TableName, bool Unhide,
                                 TQDBIntegerArray* FieldNumbers, bool UnhideChildrenOnly, bool ScanOnlyVisibleFields) {
  if (FIsAOTable && !TableMatches(TableName, FTableName, FTableAlias)) return 0;
  // UnhideChildrenOnly still passes Unhide down but leaves the columns here as they are.
  const bool unhideHere = Unhide && !UnhideChildrenOnly;
  TQDBIntegerArray childNumbers(0, 16, 1024);
  std::int32_t found = 0;
  // Turns the child's numbers into columns of this operator, in the child's order. If the child
  // reports 2 and 0, the columns linked to its field 2 come first. Several columns may link to one
  // child column, and each of them counts.
  const auto takeChildColumns = [&](TQDBAO* child, bool unhide) {
    for (std::int32_t n = 0; n < childNumbers.ItemCount(); ++n) {
      for (std::int32_t i = 0; i < FieldCount(); ++i) {
        TQDBFieldLink& column = FFieldLinks[i];
        if (column.AO != child || column.Dataset || column.IsExpression || column.FieldNo != childNumbers[n]) continue;
        if (ScanOnlyVisibleFields && column.IsHidden) continue;
        if (FieldNumbers) FieldNumbers->Append(i);
        ++found;
        if (unhide) column.IsHidden = false;
      }
    }
  };
  // For "*" the left child's columns and the operator's own come in the order of FFieldLinks,
  // followed by those of the right child.
  if (FieldName == "*") {
    if (FLeftAO) FLeftAO->FieldExistsFromOutside(FieldName, TableName, Unhide, &childNumbers);
    for (std::int32_t i = 0; i < FieldCount(); ++i) {
      TQDBFieldLink& column = FFieldLinks[i];
      const bool fromLeft = FLeftAO && column.AO == FLeftAO.get() && !column.IsExpression &&
                            childNumbers.IsValueExists(column.FieldNo);
      // A computed column belongs to "*" where the table name asked for equals this operator's
      // own.
      const bool ownExpression = column.IsExpression && AsciiSameText(TableName, FTableName);
      if (!(FIsAOTable || ownExpression || fromLeft)) continue;
      if (ScanOnlyVisibleFields && column.IsHidden) continue;
      if (FieldNumbers) FieldNumbers->Append(i);
      ++found;
      // A grouping operator reports its columns for "*" without making them visible.
      if (unhideHere && !FIsAOGroupBy) column.IsHidden = false;
    }
    // The left child's numbers must go, or they would be looked up among the right child's
    // columns.
    childNumbers.SetSize(0);
    if (FRightAO) {
      FRightAO->FieldExistsFromOutside(FieldName, TableName, Unhide, &childNumbers);
      takeChildColumns(FRightAO.get(), unhideHere);
    }
    return found;
  }
  // Both sides are asked, so a name that exists in each is found twice and the caller sees a count
  // above 1.
  for (TQDBAO* child : {FLeftAO.get(), FRightAO.get()}) {
    if (!child) continue;
    childNumbers.SetSize(0);
    child->FieldExistsFromOutside(FieldName, TableName, Unhide, &childNumbers);
    takeChildColumns(child, unhideHere);
  }
  const std::string wanted = AsciiUpperCase(FieldName);
  for (std::int32_t i = 0; i < FieldCount(); ++i) {
    TQDBFieldLink& column = FFieldLinks[i];
    const bool named = AsciiUpperCase(column.FieldName) == wanted || AsciiUpperCase(column.DisplayName) == wanted;
    if (!named || !TableMatches(TableName, FTableName, FTableAlias)) continue;
    if (ScanOnlyVisibleFields && column.IsHidden) continue;
    // A column already collected through a child is not counted again under its own name. Without
    // an array this cannot be told, so the result then just separates found from not found.
    if (Collect(FieldNumbers, i)) ++found;
    if (unhideHere) column.IsHidden = false;
    break;
  }
  return found;
}

// The view a parent operator has of this one. An operator that is not a derived table passes the
// search straight on; a derived table answers to its alias and hides the tables inside it.
std::int32_t TQDBAO::FieldExistsFromOutside(const std::string& FieldName, const std::string& TableName, bool Unhide,
                                            TQDBIntegerArray* FieldNumbers) {
  if (!FIsDerivedTable) return FieldExists(FieldName, TableName, Unhide, FieldNumbers, false, false);
  if (!TableName.empty() && !AsciiSameText(TableName, FTableAlias)) return 0;
  // "alias.*" names every column the derived table shows, computed ones and those of
  // the tables inside it alike: past the alias it is the unqualified "*".
  const std::string& table = FieldName == "*" ? kNoTable : TableName;
  // A derived table without a select list of its own (SELECT *) shows every column.
  if (!FHasSetResultFields) return FieldExists(FieldName, table, Unhide, FieldNumbers, false, false);
  // With a select list it shows that list only. A column its own ORDER BY made visible,
  // to store and sort on it, is not one of them.
  TQDBIntegerArray matches(0, 16, 1024);
  // Matches go to a local array first, because each has to be checked against the select list
  // before the caller sees it.
  FieldExists(FieldName, table, Unhide, &matches, false, true);
  std::int32_t shown = 0;
  for (std::int32_t k = 0; k < matches.ItemCount(); ++k) {
    if (!FResultFieldsOrder.IsValueExists(matches[k])) continue;
    if (FieldNumbers) FieldNumbers->Append(matches[k]);
    ++shown;
  }
  return shown;
}

// Follows the column down until a derived table with a select list, a table leaf or a computed
// column settles the name. An empty result means that the select list does not show the column.
std::string TQDBAO::NameShownToNaturalJoin(std::int32_t FieldNo) const {
  const TQDBFieldLink& column = FFieldLinks[FieldNo];
  if (FIsDerivedTable && FHasSetResultFields) {
    if (!FResultFieldsOrder.IsValueExists(FieldNo)) return {};
    return column.DisplayName.empty() ? column.FieldName : column.DisplayName;
  }
  const bool fromChild = !FIsAOTable && column.AO != nullptr && column.AO != this && !column.IsExpression;
  return fromChild ? column.AO->NameShownToNaturalJoin(column.FieldNo) : column.FieldName;
}

void TQDBAO::ShowAsDerivedTable(const std::string& Alias) {
  FTableAlias = Alias;
  FIsDerivedTable = true;
}

// Turns the select list into FResultFieldsOrder, the column numbers in shown order; an empty list
// stands for "*". Display names are filled in for columns without an alias.
void TQDBAO::SetResultFields(std::vector<TQDBSelectListItem>& SelectList, bool Distinct) {
  if (SelectList.empty()) {
    FieldExists("*", "", true, &FResultFieldsOrder, false, false);
  } else {
    for (TQDBSelectListItem& item : SelectList) {
      // An aggregate outside a grouping operator is not computed here but looked up by name like
      // an ordinary column.
      const bool computed = item.IsExpression && item.ValueExpr && (FIsAOGroupBy || !item.ValueExpr->IsAggregated());
      if (computed)
        AddExpressionColumn(item);
      else
        ResolveSelectItem(item);
    }
  }
  std::string distinctFields;
  for (std::int32_t i = 0; i < FResultFieldsOrder.ItemCount(); ++i) {
    TQDBFieldLink& column = FFieldLinks[FResultFieldsOrder[i]];
    // Collects the names in the form ApplyDistinct splits again: Name and City give "Name;City".
    if (Distinct) distinctFields += (distinctFields.empty() ? "" : ";") + column.FieldName;
    if (column.DisplayName.empty()) column.DisplayName = column.FieldName;
  }
  if (Distinct) ApplyDistinct(distinctFields);
  // From now on parents see this operator through its select list.
  FHasSetResultFields = true;
}

void TQDBAO::AddExpressionColumn(TQDBSelectListItem& Item) {
  TQDBFieldLink column;
  // The column takes ownership of the expression; the item's pointer is cleared so that it no
  // longer refers to it.
  column.Expr.reset(Item.ValueExpr);
  Item.ValueExpr = nullptr;
  column.Expr->AssignAO(this, nullptr, nullptr);
  column.FieldName = Item.Pseudonym.empty() ? MakeGUIDName("Expr") : Item.Pseudonym;
  column.DisplayName = column.FieldName;
  column.FieldType = column.Expr->GetDataType();
  column.FieldSize = column.Expr->GetDataSize();
  column.FieldPrecision = column.Expr->GetPrecision();
  // A column whose AO is the operator itself is computed here. Searches down the tree stop at such
  // a link instead of following it forever.
  column.AO = this;
  column.IsExpression = true;
  column.IsAggregate = column.Expr->IsAggregated();
  // Copied out because column is moved from below.
  const bool aggregate = column.IsAggregate;
  const std::string name = column.FieldName;
  FFieldLinks.push_back(std::move(column));
  FExpressionsExists = true;
  FResultFieldsOrder.Append(FieldCount() - 1);
  // The item becomes a plain field reference, so an operator given the same select list later
  // looks the column up by name instead of computing it again.
  if (!FIsAOGroupBy && !aggregate) {
    Item.IsExpression = false;
    Item.FieldName = name;
  }
}

// Several matches are cut down to the first: if FieldExists appends 4 and 7, 7 is removed and 4
// gets the display name. For "*" all matches stay, and SetResultFields gives them their display
// names.
void TQDBAO::ResolveSelectItem(TQDBSelectListItem& Item) {
  const std::string name = Item.AllFields ? std::string("*") : Item.FieldName;
  if (name.empty()) return;
  const std::int32_t found = FieldExists(name, Item.TableName, true, &FResultFieldsOrder, false, false);
  if (found == 0) throw EQDBException(10305, "Cannot find field %s", {name});
  if (name == "*") return;
  for (std::int32_t k = 1; k < found; ++k) FResultFieldsOrder.Delete(FResultFieldsOrder.ItemCount() - 1);
  FFieldLinks[FResultFieldsOrder[FResultFieldsOrder.ItemCount() - 1]].DisplayName =
      Item.Pseudonym.empty() ? name : Item.Pseudonym;
}

// Starts from the names found at the source of each column, not from the current ones, and
// collects them all before the first is changed.
void TQDBAO::MakeUniqueFieldNames() {
  std::vector<TColumnName> names;
  for (std::int32_t i = 0; i < FieldCount(); ++i) {
    std::string name = GetFieldName(i, false);
    if (name.empty()) name = MakeGUIDName("Expr");
    names.push_back({name, FFieldLinks[i].IsHidden});
  }
  NameColumnsUniquely(FFieldLinks, std::move(names));
}

// Copies the description of the child's column but not its expression or display name; the value
// is read through AO. The link holds a plain pointer, so the child must live until the column is
// rebound to a result table.
TQDBFieldLink TQDBAO::LinkToChildColumn(TQDBAO& Child, std::int32_t FieldNo) {
  const TQDBFieldLink& source = Child.FFieldLinks[FieldNo];
  TQDBFieldLink column;
  column.AO = &Child;
  column.FieldNo = FieldNo;
  column.FieldName = source.FieldName;
  column.FieldType = source.FieldType;
  column.FieldSize = source.FieldSize;
  column.FieldPrecision = source.FieldPrecision;
  column.BLOBCompressionAlgorithm = source.BLOBCompressionAlgorithm;
  column.BLOBCompressionMode = source.BLOBCompressionMode;
  column.BLOBBlockSize = source.BLOBBlockSize;
  column.IsHidden = source.IsHidden;
  return column;
}

void TQDBAO::AddFieldLinkFromChild(std::int32_t FieldNo, bool SkipHidden) {
  TQDBAO& child = *FLeftAO;
  const TQDBFieldLink& source = child.FFieldLinks[FieldNo];
  if (child.FHasSetResultFields && source.IsHidden && SkipHidden) return;
  TQDBFieldLink column = LinkToChildColumn(child, FieldNo);
  // Above a select list the shown name becomes the field name: if the child shows Price as Cost,
  // the column here is called Cost.
  if (child.FHasSetResultFields && !source.DisplayName.empty()) column.FieldName = source.DisplayName;
  FFieldLinks.push_back(std::move(column));
}

// The columns follow the child's select list order where it has one, otherwise all its columns are
// taken as they are numbered.
void TQDBAO::TakeOverChildColumns() {
  TQDBAO& child = *FLeftAO;
  if (child.FHasSetResultFields) {
    for (std::int32_t i = 0; i < child.FResultFieldsOrder.ItemCount(); ++i)
      AddFieldLinkFromChild(child.FResultFieldsOrder[i], true);
  } else {
    for (std::int32_t i = 0; i < child.FieldCount(); ++i) AddFieldLinkFromChild(i, true);
  }
  // Two result columns of the child may show one name (a.Name, b.Name); the columns
  // here name this operator's result fields, so each gets a name of its own.
  std::vector<TColumnName> names;
  for (const TQDBFieldLink& column : FFieldLinks) names.push_back({column.FieldName, column.IsHidden});
  NameColumnsUniquely(FFieldLinks, std::move(names));
}

// Looks for the name at the column's origin: a source table's definition, or the child, and so on
// down. A column rebound to the result table, a computed one, or a call with ApplyOrderBy gives
// the name held here.
std::string TQDBAO::GetFieldName(std::int32_t FieldNo, bool ApplyOrderBy) {
  CheckFieldNo(FieldNo, 10306);
  const TQDBFieldLink& column = FFieldLinks[FieldNo];
  if (column.Dataset == FResultDataset.get() && column.Dataset) return column.FieldName;
  if (column.Dataset) return column.Dataset->AdvFieldDefs().GetFieldDef(column.FieldNo).Name;
  if (ApplyOrderBy || !column.AO || column.AO == this) return column.FieldName;
  return column.AO->GetFieldName(column.FieldNo, false);
}

// Unlike FindFieldInFieldLinks this is a single pass, so the first column that matches by either
// name wins. No match gives an empty string.
std::string TQDBAO::GetFieldNameByColumnName(const std::string& ColumnName) const {
  const std::string wanted = AsciiUpperCase(ColumnName);
  for (const TQDBFieldLink& column : FFieldLinks) {
    if (AsciiUpperCase(column.FieldName) == wanted || AsciiUpperCase(column.DisplayName) == wanted)
      return column.FieldName;
  }
  return {};
}

std::string TQDBAO::GetFieldNameByColumnNo(std::int32_t ColumnNo) {
  CheckFieldNo(ColumnNo, 10306);
  return FFieldLinks[ColumnNo].FieldName;
}

// VisibleFieldNo counts from 0 while the message counts from 1: ORDER BY 5 over three columns
// arrives as 4 and is reported as 5.
std::string TQDBAO::GetFieldNameByVisibleNumber(std::int32_t VisibleFieldNo) const {
  if (VisibleFieldNo < 0 || VisibleFieldNo >= FResultFieldsOrder.ItemCount())
    throw EQDBException(20243, "Invalid field number in ORDER BY clause: %d", {VisibleFieldNo + 1});
  return FFieldLinks[FResultFieldsOrder[VisibleFieldNo]].DisplayName;
}

// Without a select list the visible numbers are the column numbers. The number is not checked
// here, so the caller must pass one in range.
std::int32_t TQDBAO::GetFieldNoByVisibleNumber(std::int32_t VisibleFieldNo) const {
  return FResultFieldsOrder.ItemCount() == 0 ? VisibleFieldNo : FResultFieldsOrder[VisibleFieldNo];
}

TQDBAdvancedFieldType TQDBAO::GetFieldType(std::int32_t FieldNo) {
  CheckFieldNo(FieldNo, 10376);
  return FFieldLinks[FieldNo].FieldType;
}

std::int32_t TQDBAO::GetFieldSize(std::int32_t FieldNo) {
  CheckFieldNo(FieldNo, 10377);
  return FFieldLinks[FieldNo].FieldSize;
}

std::int32_t TQDBAO::GetFieldPrecision(std::int32_t FieldNo) {
  CheckFieldNo(FieldNo, 10378);
  return FFieldLinks[FieldNo].FieldPrecision;
}

// True while the join side that supplies the column is marked as null, so that its columns read as
// null whatever row that child stands on.
bool TQDBAO::SideReadsNull(const TQDBAO* Supplier) const {
  return Supplier && ((FLeftAONull && Supplier == FLeftAO.get()) || (FRightAONull && Supplier == FRightAO.get()));
}

// Value is cleared first, so the paths that return without assigning leave it empty: an expression
// without a value, a side that reads as null, and an empty table.
void TQDBAO::GetFieldValue(TQDBVariant& Value, std::int32_t FieldNo, bool bCopy, bool AccessToHidden) {
  CheckFieldNo(FieldNo, 10307);
  Value.Clear();
  const TQDBFieldLink& column = FFieldLinks[FieldNo];
  if (!column.Dataset && !column.AO)
    throw EQDBException(10309, "Invalid field link: table name = %s, FieldNo = %d", {FTableName, FieldNo});
  if (column.IsHidden && !AccessToHidden) throw HiddenFieldError(10310, FieldNo);
  if (column.IsExpression) {
    if (TQDBVariant* value = column.Expr->GetValue(true)) Value.Assign(*value, false);
    return;
  }
  if (!column.Dataset) {
    if (!SideReadsNull(column.AO)) column.AO->GetFieldValue(Value, column.FieldNo, bCopy, AccessToHidden);
    return;
  }
  // Bof and Eof together mean that the table has no rows, so there is no current record to read.
  if (column.Dataset->Bof() && column.Dataset->Eof()) return;
  column.Dataset->GetFieldValue(Value, column.FieldNo, UsesDirectAccess());
}

// SrcFieldDatasetFieldNo goes in as a column number here and comes out as the table's field
// number. It is unchanged when the result is false.
bool TQDBAO::GetFieldDatsetAndFieldNo(TQDBTable*& SrcFieldDatset, std::int32_t& SrcFieldDatasetFieldNo) {
  bool directAccess = false;
  return FindFieldSource(SrcFieldDatasetFieldNo, SrcFieldDatset, SrcFieldDatasetFieldNo, directAccess);
}

// Walks down the links to the table field behind a column, so that it can be copied without
// passing through a value. False sends the caller to GetFieldValue instead. FieldNo is not
// range-checked here.
bool TQDBAO::FindFieldSource(std::int32_t FieldNo, TQDBTable*& Table, std::int32_t& TableFieldNo, bool& DirectAccess) {
  TQDBAO* ao = this;
  while (true) {
    const TQDBFieldLink& column = ao->FFieldLinks[FieldNo];
    if (column.IsExpression) return false;
    if (column.Dataset) {
      // An empty table has no current record to copy from: its value reads as null.
      if (column.Dataset->Bof() && column.Dataset->Eof()) return false;
      Table = column.Dataset;
      TableFieldNo = column.FieldNo;
      // The numbering is that of the operator holding the table link, which may lie several levels
      // below this one.
      DirectAccess = ao->UsesDirectAccess();
      return true;
    }
    // Gives up on a column without a child to follow, on a side that reads as null, and where the
    // operator's child rows do not stand in tables.
    if (!column.AO || column.AO == ao || ao->SideReadsNull(column.AO) || !ao->ChildRowsStandInTables()) return false;
    FieldNo = column.FieldNo;
    ao = column.AO;
  }
}

void TQDBAO::CopyFieldValue(std::int32_t SrcFieldNo, std::int32_t DestFieldNo) {
  CopyFieldValueInto(SrcFieldNo, DestFieldNo, nullptr);
}

void TQDBAO::CopyFieldValue(std::int32_t SrcFieldNo, std::int32_t DestFieldNo, TQDBCursor& Row) {
  CopyFieldValueInto(SrcFieldNo, DestFieldNo, &Row);
}

// Copies directly from the source table where there is one, and otherwise reads the value and sets
// it. Row selects a record being built; null selects the result dataset, which must then be in
// insert mode.
void TQDBAO::CopyFieldValueInto(std::int32_t SrcFieldNo, std::int32_t DestFieldNo, TQDBCursor* Row) {
  CheckFieldNo(SrcFieldNo, 10307);
  const TQDBFieldLink& column = FFieldLinks[SrcFieldNo];
  TQDBTable* source = nullptr;
  std::int32_t sourceFieldNo = 0;
  bool directAccess = false;
  if (!column.IsHidden && !column.IsExpression && FindFieldSource(SrcFieldNo, source, sourceFieldNo, directAccess)) {
    if (Row)
      source->CopyFieldValue(sourceFieldNo, directAccess, DestFieldNo, *Row);
    else
      source->CopyFieldValue(sourceFieldNo, directAccess, DestFieldNo, FResultDataset.get());
    return;
  }
  // Hidden columns are allowed here, because StoredColumns may keep a hidden first column when no
  // other is shown.
  GetFieldValue(FValue, SrcFieldNo, false, true);
  if (Row)
    Row->SetFieldValue(FValue, DestFieldNo, true, Row->FCurrentRecordBuffer);
  else
    FResultDataset->SetFieldValue(FValue, DestFieldNo, true);
  FValue.Clear();
}

}  // namespace qdb
