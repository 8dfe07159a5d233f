/*
 * Resolves a column name to a cursor field or an operator column and reads its value from there.
 * CanBeAssigned comes first: it decides whether the name is an outer reference, and the Assign
 * methods and the buffer rebinding follow that decision. Each binding starts from Unbind, then
 * fills in the number, type and size. At evaluation a record buffer takes precedence; without one
 * the value is asked of the operator. Values read from the buffer are linked rather than copied,
 * so they hold only as long as the buffer keeps that record.
 */
#include "engine/sql/nodes/QDBExprNodeField.h"

#include <optional>
#include <string>

#include "engine/foundation/containers/QDBIntegerArray.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/foundation/types/SQLFieldType.h"
#include "engine/sql/lexer/AsciiText.h"
#include "engine/sql/nodes/LargeObjectBytes.h"
#include "engine/sql/nodes/QDBFieldNameList.h"
#include "engine/sql/operators/QDBAO.h"
#include "engine/storage/tables/QDBCursor.h"
#include "engine/storage/tables/QDBNullBits.h"
#include "engine/storage/tables/QDBTableData.h"

namespace qdb {

namespace {

// The field numbers an operator lists for a name: none at first, grown by 100, then 10.
class TFieldNumbers : public TQDBIntegerArray {
public:
  TFieldNumbers() : TQDBIntegerArray(0, 100, 10) {}
};

}  // namespace

TQDBExprNodeField::TQDBExprNodeField(TQDBCursor* Cursor, const std::string& FieldName, const std::string& TableName)
    : TQDBExprNode(true, false), FTableName(TableName), FFieldName(FieldName) {
  if (Cursor != nullptr) AssignCursor(Cursor, nullptr, nullptr);
}

bool TQDBExprNodeField::FindFieldInCursor(const TQDBCursor* Cursor, std::int32_t& FieldNo) const {
  if (Cursor == nullptr) return false;
  // The name as written is tried in both lists before the operator's column name gets its turn.
  // The second name helps when a reference once bound to an operator is bound to a cursor whose
  // fields carry the operator's names.
  for (const std::string* name : {&FFieldName, &FFieldNameInAO}) {
    if (name->empty()) continue;
    const std::int32_t tableFieldNo = Cursor->FFieldDefs.GetDefNumberByName(*name);
    if (tableFieldNo >= 0) {
      FieldNo = tableFieldNo;
      return true;
    }
    const std::int32_t visibleFieldNo = Cursor->FVisibleFieldDefs.GetDefNumberByName(*name);
    if (visibleFieldNo >= 0) {
      // The position among the visible fields is translated into the physical field number, since
      // null bits, offsets and definitions are all looked up by that number.
      FieldNo = Cursor->FVisibleFieldDefs.GetFieldDef(visibleFieldNo).FieldNoReference();
      return true;
    }
  }
  return false;
}

bool TQDBExprNodeField::TryAssignAO(TQDBAO* AO) {
  if (AO == nullptr) return false;
  TFieldNumbers numbers;
  AO->FieldExists(FFieldName, FTableName, !FScanOnlyVisibleFieldsInAO, &numbers, true, FScanOnlyVisibleFieldsInAO);
  if (numbers.ItemCount() == 0) return false;
  // With several matches the first is taken without complaint; CanBeAssigned is the one that
  // insists on exactly one.
  FFieldNo = numbers[0];
  // Remembered for FindFieldInCursor. Unbind leaves it in place, so it is still there when the
  // reference moves on to a cursor.
  FFieldNameInAO = AO->GetFieldNameByColumnNo(FFieldNo);
  FFieldOffsetInBuffer = 0;
  FFieldType = AO->GetFieldType(FFieldNo);
  FFieldSize = AO->GetFieldSize(FFieldNo);
  FFieldPrecision = AO->GetFieldPrecision(FFieldNo);
  FBaseFieldType = AdvancedToBaseFieldType(FFieldType);
  return true;
}

void TQDBExprNodeField::AssignAO(TQDBAO* AO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) {
  Unbind();
  // TryAssignAO fills in the column's data but not LAO, so each caller must set LAO to the
  // operator that matched.
  if (TryAssignAO(AO)) {
    LAO = AO;
  } else if (TryAssignAO(ParentQueryAO)) {
    LAO = ParentQueryAO;
  } else if (FGetFromParent) {
    // The parent cursor is passed twice: as Cursor only to satisfy the null check, and as
    // ParentCursor for the actual search. A null parent cursor therefore raises 30202.
    AssignCursor(ParentCursor, ParentQueryAO, ParentCursor);
  } else {
    throw EQDBException(30197, "Field '%s' not found", {FTableName + "." + FFieldName});
  }
}

void TQDBExprNodeField::AssignCursor(TQDBCursor* Cursor, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) {
  if (Cursor == nullptr) throw EQDBException(30202, "Value is Null");
  Unbind();
  std::int32_t fieldNo = -1;
  if (FGetFromParent) {
    // An outer reference that resolves nowhere stays unbound: it raises when evaluated.
    if (FindFieldInCursor(ParentCursor, fieldNo))
      BindToCursorField(ParentCursor, fieldNo);
    else if (TryAssignAO(ParentQueryAO))
      LAO = ParentQueryAO;
    return;
  }
  if (FindFieldInCursor(Cursor, fieldNo))
    BindToCursorField(Cursor, fieldNo);
  else if (FindFieldInCursor(ParentCursor, fieldNo))
    BindToCursorField(ParentCursor, fieldNo);
  else
    throw EQDBException(30115, "Field '%s' not found", {FFieldName});
}

void TQDBExprNodeField::AssignCursorBuffer(std::uint8_t* Buffer, bool ApplyToParentQueryFields) {
  // Only a cursor binding reads from a record buffer: the field number of an operator
  // binding is a column number, not a place in the buffer.
  if (ApplyToParentQueryFields == FGetFromParent && LCursor != nullptr) LRecordBuffer = Buffer;
}

bool TQDBExprNodeField::CanBeAssigned(TQDBAO* AO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor,
                                      bool ForHavingClause) {
  // The answer is worked out afresh, so a node tested earlier against another query does not stay
  // an outer reference.
  FGetFromParent = false;
  // An ambiguous name (more than one column) resolves to nothing.
  const auto resolvesOnce = [&](TQDBAO* Operator) {
    TFieldNumbers numbers;
    return Operator->FieldExists(FFieldName, FTableName, false, &numbers, ForHavingClause, false) == 1;
  };
  bool resolved = AO != nullptr && resolvesOnce(AO);
  // The enclosing query is asked only after the inner one has failed, so an inner column hides an
  // outer one of the same name.
  if (!resolved && ParentQueryAO != nullptr && resolvesOnce(ParentQueryAO)) {
    resolved = true;
    FGetFromParent = true;
  }
  if (!resolved && ParentCursor != nullptr) {
    std::int32_t fieldNo = -1;
    resolved = FindFieldInCursor(ParentCursor, fieldNo);
    FGetFromParent = resolved;
  }
  // Kept for TryAssignAO, so that the later binding searches the same set of columns; a failed
  // test leaves the earlier setting.
  if (resolved) FScanOnlyVisibleFieldsInAO = ForHavingClause;
  return resolved;
}

TQDBVariant* TQDBExprNodeField::GetDataValue() {
  // This is the operator path. A reference bound to a cursor that has no buffer yet also arrives
  // here, and raises because LAO is null.
  if (LRecordBuffer == nullptr) {
    Value.Clear(bftUnknown);
    if (LAO == nullptr || FFieldNo == -1) throw EQDBException(30196, "Dataset and AO not assigned");
    LAO->GetFieldValue(Value, FFieldNo, true, true);
    return &Value;
  }
  // The null bit is tested before the type is looked at, so the bytes of a null field are never
  // linked or followed to a large object.
  if (IsFieldNull(LRecordBuffer, FFieldNo)) {
    Value.Clear(bftUnknown);
    return &Value;
  }
  switch (FBaseFieldType) {
    case bftClob:
    case bftWideClob:
    case bftBlob:
      ReadLargeObject();
      break;
    default:
      // Linking replaces whatever the holder had; nothing is copied.
      Value.SetData(LRecordBuffer + FFieldOffsetInBuffer, FFieldSize, FBaseFieldType, false);
  }
  return &Value;
}

void TQDBExprNodeField::ReadLargeObject() {
  // Set to null first, so that returning without content leaves a null.
  Value.Clear(bftUnknown);
  TQDBTableData* table = LCursor->GetTableData();
  if (table == nullptr) throw EQDBException(30196, "Dataset and AO not assigned");
  const std::optional<std::string> content = ReadLargeObjectBytes(*table, *LCursor, LRecordBuffer, FFieldNo);
  if (!content) return;
  const std::string& bytes = *content;
  const auto size = static_cast<std::int32_t>(bytes.size());
  if (FBaseFieldType == bftClob) {
    Value.Clear(bftVarchar);
    Value.SetAsAnsiString(bytes);
  } else if (FBaseFieldType == bftWideClob) {
    Value.Clear(bftWideVarchar);
    // The size is halved because it counts bytes: 10 bytes give 5 units, and an odd last byte is
    // left out.
    Value.SetAsWideString(std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2));
  } else {
    Value.Clear(bftBlob);
    // The content is a local string that ends with this method, so it is copied here, unlike the
    // linked fields in GetDataValue.
    if (size > 0) Value.SetData(bytes.data(), size, bftBlob, true);
  }
}

TQDBAdvancedFieldType TQDBExprNodeField::GetDataType() {
  TQDBAdvancedFieldType type = aftUnknown;
  if (LCursor != nullptr)
    type = LCursor->FFieldDefs.GetFieldDef(FFieldNo).AdvancedFieldType();
  else if (LAO != nullptr)
    type = LAO->GetFieldType(FFieldNo);
  if (type == aftUnknown) throw EQDBException(30284, "Cannot determine expression type");
  return type;
}

void TQDBExprNodeField::ReplacePseudonyms(const std::vector<TQDBSelectListItem>& SelectList) {
  for (const TQDBSelectListItem& item : SelectList) {
    if (item.IsExpression || !AsciiSameText(item.Pseudonym, FFieldName)) continue;
    // A reference without a table name matches the alias in any table; a qualified one must also
    // name the item's table.
    if (!FTableName.empty() && !AsciiSameText(item.TableName, FTableName)) continue;
    FFieldName = item.FieldName;
    FTableName = item.TableName;
  }
}

bool TQDBExprNodeField::CanBeUsedInGroupBy(const std::string& GroupByFields) {
  plat::TStringList names;
  SplitFieldNameList(names, GroupByFields);
  return names.IndexOf(AsciiUpperCase(FFieldName)) >= 0;
}

void TQDBExprNodeField::FillItem(TQDBSelectListItem& Item) const {
  Item.TableName = FTableName;
  Item.FieldName = FFieldName;
}

// Clears only what a binding filled in. The names, the operator's column name and the two flags
// set by CanBeAssigned stay, because the next binding needs them.
void TQDBExprNodeField::Unbind() {
  LCursor = nullptr;
  LAO = nullptr;
  LRecordBuffer = nullptr;
  FFieldNo = -1;
  FFieldOffsetInBuffer = 0;
  FFieldType = aftUnknown;
  FBaseFieldType = bftUnknown;
  FFieldSize = 0;
  FFieldPrecision = 0;
}

void TQDBExprNodeField::BindToCursorField(TQDBCursor* Cursor, std::int32_t FieldNo) {
  const TQDBFieldDef& def = Cursor->FFieldDefs.GetFieldDef(FieldNo);
  LCursor = Cursor;
  FFieldNo = FieldNo;
  FFieldOffsetInBuffer = def.MemoryOffset();
  FFieldType = def.AdvancedFieldType();
  FBaseFieldType = AdvancedToBaseFieldType(FFieldType);
  FFieldSize = def.MemoryDataSize();
  // Passing the node's own flag makes the inner/outer test succeed for either kind. LCursor must
  // be set by now, or the buffer would be refused.
  AssignCursorBuffer(Cursor->FCurrentRecordBuffer, FGetFromParent);
}

}  // namespace qdb
