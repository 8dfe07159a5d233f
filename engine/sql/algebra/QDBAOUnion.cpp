/*
 * Combines two executed children into one stream of rows for UNION, INTERSECT and EXCEPT. The
 * constructor locks, executes both children and pairs their result fields; FFields1, FFields2 and
 * the columns grow in step, so index k means the same pair in each. For a UNION the walk shows the
 * left table and then repoints the columns to the right one. For the other two it collects the
 * right rows in FRightRows and walks only the left child, passing over rows that do not qualify.
 * InternalFirst has to come before InternalNext, as it positions both children and fills that set.
 */
#include "engine/sql/algebra/QDBAOUnion.h"

#include <algorithm>

#include "engine/components/table/QDBTable.h"
#include "engine/sql/algebra/SharedLockAttempts.h"
#include "engine/sql/lexer/AsciiText.h"
#include "engine/sql/nodes/QDBSelectListItem.h"

namespace qdb {
namespace {

// The first field of Table named Name (upper case), or -1.
std::int32_t FindField(TQDBTable& Table, const std::string& Name) {
  const TQDBAdvFieldDefs& defs = Table.AdvFieldDefs();
  for (std::int32_t i = 0; i < defs.Count(); ++i) {
    if (AsciiSameText(defs.GetFieldDef(i).Name, Name)) return i;
  }
  return -1;
}

}  // namespace

TQDBAOUnion::TQDBAOUnion(std::unique_ptr<TQDBAO> LeftChild, std::unique_ptr<TQDBAO> RightChild,
                         TQDBUnionType UnionType, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor,
                         bool IsCorresponding, bool bDistinct, const TQDBFields* FieldList)
    : FUnionType(UnionType) {
  InitOperator(std::move(LeftChild), std::move(RightChild), "", "");
  FIsMaterialized = false;
  // The children store their rows now: under the shared locks the statement takes,
  // with the same attempts.
  if (!TakeSharedLocks(*this)) throw EQDBException(20225, "Table is locked");
  // Both children have to be executed before the pairing below, which reads the field definitions
  // of their result tables.
  FLeftAO->Execute(false, ParentQueryAO, ParentCursor);
  FRightAO->Execute(false, ParentQueryAO, ParentCursor);
  // Only UNION ALL compares no rows; every other form needs columns whose values can be compared.
  const bool compared = FUnionType != autUnion || bDistinct;
  TQDBTable& left = *FLeftAO->ResultDataset();
  TQDBTable& right = *FRightAO->ResultDataset();
  const std::int32_t leftCount = left.AdvFieldDefs().Count();
  const std::int32_t rightCount = right.AdvFieldDefs().Count();
  if (!FieldList) {
    for (std::int32_t i = 0; i < leftCount; ++i) {
      // By position, a left field without a counterpart is dropped: with 3 left and 2 right
      // fields, j is 0, 1 and -1, so two pairs result.
      const std::int32_t j =
          IsCorresponding ? FindField(right, left.AdvFieldDefs().GetFieldDef(i).Name) : (i < rightCount ? i : -1);
      if (j >= 0) AddPair(i, j, compared);
    }
  } else {
    if (FieldList->ItemCount() == 0) throw EQDBException(10337, "Empty field list, item count = %d", {0});
    for (const TQDBSelectListItem& item : FieldList->Items) {
      const std::int32_t i = FindField(left, item.FieldName);
      const std::int32_t j = FindField(right, item.FieldName);
      // A listed name that either side lacks adds no pair and raises nothing by itself; the check
      // below fails only when no pair at all is left.
      if (i >= 0 && j >= 0) AddPair(i, j, compared);
    }
  }
  if (FFields1.empty()) throw EQDBException(10339, "Empty field list, item count = %d", {0});
  if (bDistinct) {
    std::string names;
    // The names come from the columns actually added, joined as "A;B;C", so pairs that AddPair
    // left out take no part in DISTINCT.
    for (const TQDBFieldLink& column : FFieldLinks) names += (names.empty() ? "" : ";") + column.FieldName;
    ApplyDistinct(names);
  }
}

void TQDBAOUnion::AddPair(std::int32_t LeftField, std::int32_t RightField, bool Compared) {
  const TQDBAdvFieldDef& left = FLeftAO->ResultDataset()->AdvFieldDefs().GetFieldDef(LeftField);
  const TQDBAdvFieldDef& right = FRightAO->ResultDataset()->AdvFieldDefs().GetFieldDef(RightField);
  if (Compared) {
    // This test precedes the text test, so a pair of a BLOB and a text column is dropped rather
    // than refused with 10335.
    if (!IsScalarAdvancedFieldType(left.DataType) || !IsScalarAdvancedFieldType(right.DataType)) return;
    if (IsTextAdvancedFieldType(left.DataType) != IsTextAdvancedFieldType(right.DataType))
      throw EQDBException(10335, "Cannot compare values for fields: %s, %s. Error: %s",
                          {left.Name, right.Name, std::string("a text and a value of another type")});
  }
  TQDBFieldLink column;
  column.FieldName = left.Name;
  column.DisplayName = left.Name;
  column.FieldType = left.DataType;
  // The column has to hold values of both sides: sizes 20 and 50 give 50. Name and type come from
  // the left field.
  column.FieldSize = std::max(left.Size, right.Size);
  column.BLOBCompressionAlgorithm = static_cast<std::uint8_t>(left.BLOBCompressionAlgorithm);
  column.BLOBCompressionMode = left.BLOBCompressionMode;
  column.BLOBBlockSize = left.BLOBBlockSize;
  column.Dataset = FLeftAO->ResultDataset();
  column.FieldNo = LeftField;
  FFieldLinks.push_back(std::move(column));
  FFields1.push_back(LeftField);
  FFields2.push_back(RightField);
}

// Values come out in pair order, so entry k of a left row is compared with entry k of a right row.
// FValue is overwritten for each field, which is why every entry needs a value of its own.
std::vector<TQDBVariant> TQDBAOUnion::PairedValues(TQDBTable& Table, const std::vector<std::int32_t>& Fields) {
  std::vector<TQDBVariant> values(Fields.size());
  for (std::size_t i = 0; i < Fields.size(); ++i) {
    Table.GetFieldValue(FValue, Fields[i], UsesDirectAccess());
    values[i].Assign(FValue, true);
  }
  FValue.Clear();
  return values;
}

// Repoints each column to its pair's field in the chosen table, so readers of the columns need not
// know which child supplies the row.
void TQDBAOUnion::ShowSide(bool Left) {
  FShowLeft = Left;
  TQDBTable* table = Left ? FLeftAO->ResultDataset() : FRightAO->ResultDataset();
  const std::vector<std::int32_t>& fields = Left ? FFields1 : FFields2;
  for (std::size_t k = 0; k < FFieldLinks.size(); ++k) {
    FFieldLinks[k].Dataset = table;
    FFieldLinks[k].FieldNo = fields[k];
  }
}

bool TQDBAOUnion::ColumnStoredExactly(std::int32_t ColumnNo, const TQDBFieldDef& Stored) {
  const auto pair = static_cast<std::size_t>(ColumnNo);
  if (pair >= FFields1.size() || FFieldLinks[pair].IsHidden || FFieldLinks[pair].IsExpression) return false;
  return TableFieldStoredExactly(*FLeftAO->ResultDataset(), FFields1[pair], UsesDirectAccess(), Stored) &&
         TableFieldStoredExactly(*FRightAO->ResultDataset(), FFields2[pair], UsesDirectAccess(), Stored);
}

void TQDBAOUnion::InternalFirst() {
  FLeftAO->First();
  FRightAO->First();
  if (FUnionType == autUnion) {
    // With an empty left child the walk starts at once on the right child's first row.
    ShowSide(!FLeftAO->GetEof());
    return;
  }
  ShowSide(true);
  TQDBTable& right = *FRightAO->ResultDataset();
  // The whole right side is read before the first left row is tested, since a partner may stand
  // anywhere in it.
  for (; !right.Eof(); right.Next()) FRightRows.Insert(PairedValues(right, FFields2));
  SkipToQualifyingLeftRow();
}

// With right rows 1 and 2 and left rows 1, 1, 3, INTERSECT keeps both 1s and EXCEPT keeps 3.
// Repeats are not removed here; that is left to the DISTINCT set up in the constructor.
bool TQDBAOUnion::LeftRowQualifies() {
  const bool hasPartner = FRightRows.Contains(PairedValues(*FLeftAO->ResultDataset(), FFields1));
  return FUnionType == autIntersect ? hasPartner : !hasPartner;
}

// The current row is tested before any step, so a caller that has already delivered it must move
// on first, as InternalNext does.
void TQDBAOUnion::SkipToQualifyingLeftRow() {
  while (!FLeftAO->GetEof() && !LeftRowQualifies()) FLeftAO->Next();
}

void TQDBAOUnion::InternalNext() {
  if (InternalGetEof()) return;
  if (FUnionType != autUnion) {
    FLeftAO->Next();
    SkipToQualifyingLeftRow();
    return;
  }
  (FShowLeft ? FLeftAO : FRightAO)->Next();
  // The right child still stands on its first row, where InternalFirst put it, so the switch needs
  // no repositioning.
  if (FShowLeft && FLeftAO->GetEof()) ShowSide(false);
}

bool TQDBAOUnion::InternalGetEof() {
  if (FUnionType != autUnion) return FLeftAO->GetEof();
  // After InternalFirst the left side is shown only while it has a row, so a UNION ends when the
  // right child does.
  return FShowLeft ? FLeftAO->GetEof() && FRightAO->GetEof() : FRightAO->GetEof();
}

}  // namespace qdb
