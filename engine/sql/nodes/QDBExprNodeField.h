#pragma once
// TQDBExprNodeField: a reference to one column, bound either to a cursor (the value is
// read from a record buffer that the owner rebinds per record) or to a relational
// operator's column (read from its current row). An outer reference names a column of
// the enclosing query: it binds to the parent cursor or operator and is rebound apart
// from the inner references.
//
// A binding is only ever the one found by the latest Assign call: a name that resolves
// nowhere leaves the reference unbound, never bound to an earlier (perhaps freed)
// cursor or operator.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sql/nodes/QDBExprNode.h"

namespace qdb {

class TQDBExprNodeField : public TQDBExprNode {
public:
  // A reference with the names as written; with a cursor it is bound at once
  // (AssignCursor without parent operator or cursor).
  TQDBExprNodeField(TQDBCursor* Cursor, const std::string& FieldName, const std::string& TableName);

  const std::string& TableName() const { return FTableName; }
  const std::string& FieldName() const { return FFieldName; }
  std::int32_t FieldNo() const { return FFieldNo; }
  std::int32_t FieldSize() const { return FFieldSize; }
  TQDBBaseFieldType BaseFieldType() const { return FBaseFieldType; }
  // The declared type of the bound column; aftUnknown while unbound.
  TQDBAdvancedFieldType FieldType() const { return FFieldType; }
  TQDBCursor* Cursor() const { return LCursor; }
  TQDBAO* AO() const { return LAO; }
  // An outer reference: a column of the enclosing query.
  bool IsOuterReference() const { return FGetFromParent; }

  // The physical number of the field in Cursor, found by its name (or the operator
  // column's name it was last bound to) among the fields, then the visible fields.
  bool FindFieldInCursor(const TQDBCursor* Cursor, std::int32_t& FieldNo) const;
  // Binds to the first column of AO that the name denotes.
  bool TryAssignAO(TQDBAO* AO);

  // To AO's column, else ParentQueryAO's; an outer reference goes to the parent
  // cursor. 30197 "Field '%s' not found" (table, ".", field) when nothing resolves.
  void AssignAO(TQDBAO* AO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) override;
  // To Cursor's field, else ParentCursor's; an outer reference to ParentCursor's field,
  // else ParentQueryAO's column, else it stays unbound. 30202 "Value is Null" for a nil
  // Cursor, 30115 "Field '%s' not found" when an ordinary reference resolves nowhere.
  void AssignCursor(TQDBCursor* Cursor, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) override;
  // Takes Buffer only when ApplyToParentQueryFields tells outer references and this is
  // one, or inner references and this is one.
  void AssignCursorBuffer(std::uint8_t* Buffer, bool ApplyToParentQueryFields) override;
  // Whether the name resolves (exactly one column) in AO, else in ParentQueryAO or
  // ParentCursor, which makes it an outer reference.
  bool CanBeAssigned(TQDBAO* AO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor, bool ForHavingClause) override;
  // Null (of bftUnknown) for a null field; a text or binary large object read whole
  // through the cursor's table; any other type linked to the buffer's bytes. 30196
  // "Dataset and AO not assigned" when bound to nothing.
  TQDBVariant* GetDataValue() override;
  // 30284 "Cannot determine expression type" when unbound or of unknown type.
  TQDBAdvancedFieldType GetDataType() override;
  std::int32_t GetDataSize() override { return FFieldSize; }
  // Replaces an alias of a plain select-list column by that column's names.
  void ReplacePseudonyms(const std::vector<TQDBSelectListItem>& SelectList) override;
  // Whether the ';'-separated list names this field (the table name is not compared).
  bool CanBeUsedInGroupBy(const std::string& GroupByFields) override;
  // Copies the table and field names into Item.
  void FillItem(TQDBSelectListItem& Item) const;

private:
  void Unbind();
  void BindToCursorField(TQDBCursor* Cursor, std::int32_t FieldNo);
  // A large object's content read through the bound cursor's table.
  void ReadLargeObject();

  TQDBCursor* LCursor = nullptr;
  TQDBAO* LAO = nullptr;
  std::uint8_t* LRecordBuffer = nullptr;
  std::string FTableName;
  std::string FFieldName;
  std::string FFieldNameInAO;
  std::int32_t FFieldNo = -1;
  std::int32_t FFieldOffsetInBuffer = 0;
  TQDBAdvancedFieldType FFieldType = aftUnknown;
  TQDBBaseFieldType FBaseFieldType = bftUnknown;
  std::int32_t FFieldSize = 0;
  std::int32_t FFieldPrecision = 0;
  bool FGetFromParent = false;
  // Binding to an operator looks at its visible columns only (HAVING).
  bool FScanOnlyVisibleFieldsInAO = false;
};

}  // namespace qdb
