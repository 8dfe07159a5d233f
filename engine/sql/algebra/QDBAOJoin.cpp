/*
 * Joins two child operators by merging them in key order. The constructor lines up the columns of
 * both children, pairs the key columns and orders the children by them. InternalNext alternates
 * between NextBlockOrSingleRow, which advances the side with the lower key until the keys agree,
 * and NextRowOfBlock, which combines the left and right rows sharing that key. A join without keys
 * treats both inputs as one block. FLeftAONull and FRightAONull mark the side that reads as null
 * in the current row, so they and the cursors must stay as they are until the next move.
 */
#include "engine/sql/algebra/QDBAOJoin.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "engine/components/table/QDBTable.h"
#include "engine/sql/expressions/QDBExpression.h"
#include "engine/sql/lexer/AsciiText.h"
#include "engine/sql/nodes/QDBSelectListItem.h"

namespace qdb {
namespace {

constexpr const char* DifferentLengths = "Error - different list lengths. L1 = %d, L2 = %d";
constexpr const char* InvalidJoinField =
    "Invalid field for join operation. Table name = '%s', FieldName = '%s', i = %d, FieldExists = %d";

std::int32_t ItemCountOf(const TQDBFields* List) { return List ? List->ItemCount() : 0; }

constexpr std::int32_t kSideFieldUnresolved = -2;

// Returns nullopt when a stored size does not match T, so the caller falls back to the general
// comparison. The bytes are copied out because the data pointer need not be aligned for T.
template <class T>
std::optional<TQDBCompareResult> OrderOfNumbers(const TQDBVariant& Left, const TQDBVariant& Right) {
  if (Left.DataSize() != sizeof(T) || Right.DataSize() != sizeof(T)) return std::nullopt;
  T left, right;
  std::memcpy(&left, Left.pData(), sizeof(T));
  std::memcpy(&right, Right.pData(), sizeof(T));
  return left < right ? cmprLower : (left > right ? cmprGreater : cmprEqual);
}

// The common key, an integer of one width on both sides, compares as numbers at once,
// as the general comparison would; nullopt for any other pair of values.
std::optional<TQDBCompareResult> CompareSameIntegers(const TQDBVariant& Left, const TQDBVariant& Right) {
  if (Left.IsNull() || Right.IsNull() || Left.DataType() != Right.DataType()) return std::nullopt;
  switch (Left.DataType()) {
    case bftSignedInt32: return OrderOfNumbers<std::int32_t>(Left, Right);
    case bftSignedInt64: return OrderOfNumbers<std::int64_t>(Left, Right);
    default: return std::nullopt;
  }
}

}  // namespace

TQDBAOJoin::TQDBAOJoin(std::unique_ptr<TQDBAO> LeftChild, std::unique_ptr<TQDBAO> RightChild,
                       TQDBJoinType JoinType, bool IsNatural, const TQDBFields* FieldList1,
                       const TQDBFields* FieldList2, std::unique_ptr<TQDBExpression> JoinCondition)
    : FJoinType(JoinType), FJoinCondition(std::move(JoinCondition)) {
  InitOperator(std::move(LeftChild), std::move(RightChild), "", "");
  // An inner join without keys is a cross join; a NATURAL one finds its keys by name.
  if (FJoinType == ajtInner && !IsNatural && !FJoinCondition && FieldList1 && FieldList2 &&
      FieldList1->ItemCount() == 0 && FieldList2->ItemCount() == 0)
    FJoinType = ajtCross;
  FInnerJoin = FJoinType == ajtInner;
  FDekart = FJoinType == ajtCross;
  FOuterJoin = FJoinType == ajtLeftOuter || FJoinType == ajtRightOuter || FJoinType == ajtFullOuter;
  if (!FDekart && !IsNatural && ItemCountOf(FieldList1) != ItemCountOf(FieldList2))
    throw EQDBException(10330, DifferentLengths, {ItemCountOf(FieldList1), ItemCountOf(FieldList2)});
  FFieldsLink = ItemCountOf(FieldList1) > 0;
  // Joined column numbers run through the left child and on into the right one: with three left
  // columns, the right child's column 1 is column 4 here.
  for (TQDBAO* child : {FLeftAO.get(), FRightAO.get()}) {
    for (std::int32_t i = 0; i < child->FieldCount(); ++i) FFieldLinks.push_back(LinkToChildColumn(*child, i));
  }
  if (!FDekart) {
    if (IsNatural)
      PairNaturalColumns();
    else if (FieldList1 && FieldList2)
      AddKeyPairs(*FieldList1, *FieldList2);
    SeparateMixedPairs();
    OrderChildrenByKeys();
  }
  MakeUniqueFieldNames();
  FIsMaterialized = false;
}

TQDBAOJoin::~TQDBAOJoin() = default;

// A right column pairs with each left column of the same natural name, ignoring ASCII case, so a
// repeated name gives several pairs. When nothing matches, FFieldsLink is false and the two inputs
// form a single block.
void TQDBAOJoin::PairNaturalColumns() {
  const std::int32_t leftCount = FLeftAO->FieldCount();
  for (std::int32_t j = leftCount; j < FieldCount(); ++j) {
    const std::string right = FRightAO->NameShownToNaturalJoin(j - leftCount);
    if (right.empty()) continue;
    for (std::int32_t i = 0; i < leftCount; ++i) {
      if (!AsciiSameText(FLeftAO->NameShownToNaturalJoin(i), right)) continue;
      FFields1.push_back(i);
      FFields2.push_back(j);
      FFieldLinks[i].IsHidden = false;
      FFieldLinks[j].IsHidden = false;
      FLeftAO->FieldExists(FFieldLinks[i].FieldName, "", true, nullptr, false, false);
      FRightAO->FieldExists(FFieldLinks[j].FieldName, "", true, nullptr, false, false);
    }
  }
  FFieldsLink = !FFields1.empty();
}

void TQDBAOJoin::AddKeyPairs(const TQDBFields& FieldList1, const TQDBFields& FieldList2) {
  const auto resolve = [this](const TQDBFields& List, std::vector<std::int32_t>& Fields, std::int32_t Code) {
    for (std::int32_t i = 0; i < List.ItemCount(); ++i) {
      const TQDBSelectListItem& item = List.Items[i];
      TQDBIntegerArray found(0, 4, 64);
      const std::int32_t count = FieldExists(item.FieldName, item.TableName, true, &found, false, false);
      if (count != 1) throw EQDBException(Code, InvalidJoinField, {item.TableName, item.FieldName, i, count});
      Fields.push_back(found[0]);
    }
  };
  resolve(FieldList1, FFields1, 10331);
  resolve(FieldList2, FFields2, 10332);
  if (FFields1.size() != FFields2.size())
    throw EQDBException(10332, DifferentLengths,
                        {static_cast<std::int32_t>(FFields1.size()), static_cast<std::int32_t>(FFields2.size())});
  for (std::size_t i = 0; i < FFields1.size(); ++i) {
    // After this loop FFields1 holds left columns and FFields2 right ones, whichever way the
    // condition was written: for b.id = a.id with a on the left, the pair is swapped.
    const bool firstLeft = SuppliedBy(FFields1[i], FLeftAO.get());
    if (firstLeft == SuppliedBy(FFields2[i], FLeftAO.get()))
      throw EQDBException(10334, "Both join fields are from the same table. Field1 = '%s', Field2 = '%s', No1 = %d, No2 = %d.",
                          {FFieldLinks[FFields1[i]].FieldName, FFieldLinks[FFields2[i]].FieldName, FFields1[i],
                           FFields2[i]});
    if (!firstLeft) std::swap(FFields1[i], FFields2[i]);
  }
}

// A pair in which just one column satisfies IsTextAdvancedFieldType leaves the merge keys and is
// compared by PairHolds for each candidate row pair instead. If no other pair remains, both whole
// inputs become one block.
void TQDBAOJoin::SeparateMixedPairs() {
  std::vector<std::int32_t> keys1, keys2;
  for (std::size_t i = 0; i < FFields1.size(); ++i) {
    const bool mixed = IsTextAdvancedFieldType(FFieldLinks[FFields1[i]].FieldType) != IsTextAdvancedFieldType(FFieldLinks[FFields2[i]].FieldType);
    (mixed ? FConditionFields1 : keys1).push_back(FFields1[i]);
    (mixed ? FConditionFields2 : keys2).push_back(FFields2[i]);
  }
  FFields1 = std::move(keys1);
  FFields2 = std::move(keys2);
  FFieldsLink = !FFields1.empty();
}

// Both name lists follow the order of the pairs, so position i means the same key on either side;
// the merge depends on both children being sorted by the same sequence.
void TQDBAOJoin::OrderChildrenByKeys() {
  std::string leftNames, rightNames;
  for (std::size_t i = 0; i < FFields1.size(); ++i) {
    leftNames += (i ? ";" : "") + FLeftAO->FieldLinks()[FFieldLinks[FFields1[i]].FieldNo].FieldName;
    rightNames += (i ? ";" : "") + FRightAO->FieldLinks()[FFieldLinks[FFields2[i]].FieldNo].FieldName;
  }
  if (leftNames.empty()) return;
  FLeftAO->SetIndex(leftNames, "", "");
  FRightAO->SetIndex(rightNames, "", "");
}

void TQDBAOJoin::Execute(bool IsRootAO, TQDBAO* ParentQueryAO, TQDBCursor* ParentCursor) {
  if (FJoinCondition) FJoinCondition->AssignAO(this, ParentQueryAO, ParentCursor);
  TQDBAO::Execute(IsRootAO, ParentQueryAO, ParentCursor);
}

std::vector<std::int32_t> TQDBAOJoin::ChildKeyColumns(const std::vector<std::int32_t>& Columns) const {
  std::vector<std::int32_t> childColumns;
  for (std::int32_t column : Columns) childColumns.push_back(FFieldLinks[column].FieldNo);
  return childColumns;
}

// Compares key parts from first to last and stops at the first difference, so (1, 5) is lower than
// (2, 0). Right needs at least as many parts as Left.
TQDBCompareResult TQDBAOJoin::CompareKeys(const std::vector<TQDBVariant>& Left, const std::vector<TQDBVariant>& Right) {
  for (std::size_t i = 0; i < Left.size(); ++i) {
    TQDBCompareResult result = cmprEqual;
    try {
      const std::optional<TQDBCompareResult> integers = CompareSameIntegers(Left[i], Right[i]);
      result = integers ? *integers : Left[i].Compare(Right[i], false, false, false);
    } catch (const EQDBException& e) {
      throw EQDBException(10328, "Cannot compare values for fields: %s, %s. Error: %s",
                          {FFieldLinks[FFields1[i]].FieldName, FFieldLinks[FFields2[i]].FieldName, e.Message()});
    }
    if (result != cmprEqual) return result == cmprLeftNull ? cmprLower : result;
  }
  return cmprEqual;
}

bool TQDBAOJoin::InBlock(TJoinSide& Side) {
  return !Side.Eof() && (!FFieldsLink || CompareKeys(FBlockKey, Side.Key()) == cmprEqual);
}

bool TQDBAOJoin::PairHolds() {
  FLeftAONull = FRightAONull = false;
  TQDBVariant left, right;
  for (std::size_t i = 0; i < FConditionFields1.size(); ++i) {
    GetFieldValue(left, FConditionFields1[i], true, true);
    GetFieldValue(right, FConditionFields2[i], true, true);
    if (left.Compare(right, true, false, false) != cmprEqual) return false;
  }
  return !FJoinCondition || FJoinCondition->GetResult();
}

// Finds the side and field from which a column can be read directly. On false the caller takes the
// general way; Side may already be set by then, so its value counts only on true.
bool TQDBAOJoin::WalkedField(std::int32_t ColumnNo, TJoinSide*& Side, std::int32_t& FieldNo) {
  const TQDBFieldLink& column = FFieldLinks[ColumnNo];
  if (!FLeft.Walking() || column.Dataset || column.IsExpression || SideReadsNull(column.AO)) return false;
  Side = column.AO == FLeftAO.get() ? &FLeft : column.AO == FRightAO.get() ? &FRight : nullptr;
  if (Side == nullptr) return false;
  std::int32_t& field = FSideFields[static_cast<std::size_t>(ColumnNo)];
  if (field == kSideFieldUnresolved) field = Side->FieldOf(column.FieldNo);
  FieldNo = field;
  return field >= 0;
}

void TQDBAOJoin::GetFieldValue(TQDBVariant& Value, std::int32_t FieldNo, bool bCopy, bool AccessToHidden) {
  CheckFieldNo(FieldNo, 10307);
  TJoinSide* side = nullptr;
  std::int32_t field = 0;
  if (!WalkedField(FieldNo, side, field)) return TQDBAO::GetFieldValue(Value, FieldNo, bCopy, AccessToHidden);
  if (FFieldLinks[FieldNo].IsHidden && !AccessToHidden) throw HiddenFieldError(10310, FieldNo);
  if (!bCopy) return side->ReadField(Value, field);
  // The value read may be linked to the current row, so a requested copy goes through FLinked,
  // which is cleared at once and holds no link when the cursor moves.
  side->ReadField(FLinked, field);
  Value.Assign(FLinked, true);
  FLinked.Clear();
}

void TQDBAOJoin::CopyStoredColumns(const std::vector<std::int32_t>& Columns, TQDBCursor& Row) {
  if (!FLeft.Walking()) return TQDBAO::CopyStoredColumns(Columns, Row);
  // The plan is built on the first row stored after InternalFirst and then reused without looking
  // at Columns again, so callers have to pass the same list for the whole scan.
  if (!FStoredCopiesMade) MakeStoredCopies(Columns);
  for (std::size_t k = 0; k < FStoredCopies.size(); ++k) {
    const TStoredColumnCopy& copy = FStoredCopies[k];
    const auto destFieldNo = static_cast<std::int32_t>(k);
    // A padded side's columns take the general way, which reads them as null.
    if (copy.Side == nullptr || SideReadsNull(copy.SideAO))
      CopyFieldValue(copy.Column, destFieldNo, Row);
    else
      copy.Side->CopyField(copy.Field, destFieldNo, Row);
  }
}

void TQDBAOJoin::MakeStoredCopies(const std::vector<std::int32_t>& Columns) {
  // Resolved with neither side read as null: a column's side and field do not depend
  // on the row.
  const bool leftNull = std::exchange(FLeftAONull, false);
  const bool rightNull = std::exchange(FRightAONull, false);
  FStoredCopies.clear();
  for (std::int32_t column : Columns) {
    TStoredColumnCopy& copy = FStoredCopies.emplace_back();
    copy.Column = column;
    const TQDBFieldLink& link = FFieldLinks[column];
    if (link.IsHidden || link.IsExpression || !WalkedField(column, copy.Side, copy.Field)) {
      // WalkedField can fail after it has set the side, so the null that sends this column the
      // general way is set explicitly.
      copy.Side = nullptr;
      continue;
    }
    copy.SideAO = link.AO;
  }
  // The row being stored may be a padded one, so its null flags are put back before the copying
  // starts.
  FLeftAONull = leftNull;
  FRightAONull = rightNull;
  FStoredCopiesMade = true;
}

bool TQDBAOJoin::ColumnStoredExactly(std::int32_t ColumnNo, const TQDBFieldDef& Stored) {
  const TQDBFieldLink& column = FFieldLinks[ColumnNo];
  const bool childColumn = column.AO == FLeftAO.get() || column.AO == FRightAO.get();
  if (column.IsHidden || column.IsExpression || column.Dataset || !childColumn)
    return TQDBAO::ColumnStoredExactly(ColumnNo, Stored);
  TQDBTable* table = nullptr;
  std::int32_t fieldNo = 0;
  bool directAccess = false;
  return column.AO->FindFieldSource(column.FieldNo, table, fieldNo, directAccess) &&
         table == column.AO->ResultDataset() && TableFieldStoredExactly(*table, fieldNo, directAccess, Stored);
}

void TQDBAOJoin::OnMaterialized() {
  // WalkedField tests for a running walk before it indexes FSideFields, so the sides are stopped
  // along with emptying the caches and later reads go to the base class.
  FLeft.Stop();
  FRight.Stop();
  FSideFields.clear();
  FStoredCopies.clear();
  FStoredCopiesMade = false;
}

void TQDBAOJoin::InternalFirst() {
  FLeftAONull = FRightAONull = false;
  // Filled before the sides start, because WalkedField indexes it as soon as the left side is
  // walking.
  FSideFields.assign(static_cast<std::size_t>(FieldCount()), kSideFieldUnresolved);
  FStoredCopiesMade = false;
  FLeft.First(*FLeftAO, ChildKeyColumns(FFields1));
  FRight.First(*FRightAO, ChildKeyColumns(FFields2));
  FEof = false;
  FInBlock = false;
  FAdvancePending = nullptr;
  InternalNext();
}

void TQDBAOJoin::InternalNext() {
  if (FEof) return;
  FLeftAONull = FRightAONull = false;
  while (true) {
    // A block can end without a row, for instance when the condition of an inner join rejects its
    // pairs, so the loop goes on to the next block.
    if (FInBlock) {
      if (NextRowOfBlock()) return;
      FInBlock = false;
    }
    bool produced = false;
    if (!NextBlockOrSingleRow(produced)) {
      FEof = true;
      return;
    }
    if (produced) return;
  }
}

bool TQDBAOJoin::NextBlockOrSingleRow(bool& Produced) {
  // The side of a padded row is moved here and not when the row is produced, since the row's
  // values are read from its cursor until the next call.
  if (FAdvancePending) {
    FAdvancePending->Next();
    FAdvancePending = nullptr;
  }
  // Left keys 1, 3 and right keys 2, 3 in a left outer join: 1 is lower and comes out padded, then
  // 2 is lower and is passed over, then 3 meets 3 and starts a block.
  while (true) {
    const bool leftEnd = FLeft.Eof();
    const bool rightEnd = FRight.Eof();
    if (leftEnd && rightEnd) return false;
    // Which side's current row can match nothing: the left, the right, or neither.
    TJoinSide* alone = nullptr;
    if (leftEnd) {
      alone = &FRight;
    } else if (rightEnd) {
      alone = &FLeft;
    } else if (FFieldsLink) {
      // A null key matches nothing, not even another null, so its row is treated as alone and the
      // keys are not compared.
      const bool leftNull = FLeft.KeyHasNull();
      const bool rightNull = FRight.KeyHasNull();
      const TQDBCompareResult order = leftNull || rightNull ? cmprEqual : CompareKeys(FLeft.Key(), FRight.Key());
      if (leftNull || order == cmprLower)
        alone = &FLeft;
      else if (rightNull || order == cmprGreater)
        alone = &FRight;
    }
    if (alone) {
      const bool isLeft = alone == &FLeft;
      if (isLeft ? !LeftOuter() : !RightOuter()) {
        // Passed over; once the other side has ended nothing more can be produced.
        if (isLeft ? rightEnd : leftEnd) return false;
        alone->Next();
        continue;
      }
      FLeftAONull = !isLeft;
      FRightAONull = isLeft;
      FAdvancePending = alone;
      Produced = true;
      return true;
    }
    StartBlock();
    Produced = false;
    return true;
  }
}

// Expects both sides on the first rows of their runs. The key is kept because both cursors will
// leave those rows, and the bookmark lets the right run be read again for each further left row.
void TQDBAOJoin::StartBlock() {
  if (FFieldsLink) FLeft.TakeKey(FBlockKey);
  FRightRunStart = FRight.Bookmark();
  FRightRow = 0;
  FRightRunMeasured = false;
  FRightRunLength = 0;
  FRightMatched.clear();
  FLeftRowMatched = false;
  FLeftRowPadded = false;
  FPaddingRight = false;
  FRightStepPending = false;
  FInBlock = true;
}

// The first pass over the right run finds its length by comparing keys and adds one matched flag
// per row. Later passes just count: in a run of two, rows 0 and 1 are inside and row 2 ends it
// without a key comparison.
bool TQDBAOJoin::RightRowInRun() {
  if (FRightRunMeasured) return FRightRow < FRightRunLength;
  if (InBlock(FRight)) {
    if (FRightMatched.size() == FRightRow) FRightMatched.push_back(false);
    return true;
  }
  FRightRunMeasured = true;
  FRightRunLength = FRightRow;
  return false;
}

// The cursor and FRightRow must move together, since FRightRow selects the matched flag.
void TQDBAOJoin::StepRight() {
  FRight.Next();
  ++FRightRow;
}

void TQDBAOJoin::RewindRight() {
  FRight.GoTo(FRightRunStart);
  FRightRow = 0;
}

// Left rows A, B and right rows X, Y give AX, AY, BX, BY when the pairs hold. Unmatched left rows
// are padded after their pass over the right run, unmatched right rows after the last left row. On
// false both cursors stand behind their runs, where the search for the next block resumes.
bool TQDBAOJoin::NextRowOfBlock() {
  if (FPaddingRight) return NextPaddedRightRow();
  // The right cursor stayed on the row last returned so that it could be read; the move is made up
  // for now.
  if (FRightStepPending) {
    FRightStepPending = false;
    StepRight();
  }
  while (true) {
    for (; RightRowInRun(); StepRight()) {
      if (FDekart || PairHolds()) {
        FRightMatched[FRightRow] = true;
        FLeftRowMatched = true;
        FRightStepPending = true;
        FLeftAONull = FRightAONull = false;
        return true;
      }
    }
    // FLeftRowPadded keeps the row from being padded again when the next call comes back to this
    // test with the right run still exhausted.
    if (LeftOuter() && !FLeftRowMatched && !FLeftRowPadded) {
      FLeftRowPadded = true;
      FLeftAONull = false;
      FRightAONull = true;
      return true;
    }
    // The right child stands after its run; the left one moves to its next row.
    FLeft.Next();
    if (!InBlock(FLeft)) break;
    FLeftRowMatched = false;
    FLeftRowPadded = false;
    RewindRight();
  }
  // A right row is known to be unmatched only after the last left row of the block has been tried,
  // so the flags cannot be judged earlier.
  FPaddingRight = true;
  const bool allMatched = std::find(FRightMatched.begin(), FRightMatched.end(), false) == FRightMatched.end();
  if (!RightOuter() || allMatched) return false;
  RewindRight();
  return NextPaddedRightRow();
}

bool TQDBAOJoin::NextPaddedRightRow() {
  if (FRightStepPending) {
    FRightStepPending = false;
    StepRight();
  }
  // With flags true, false just row 1 is returned. The left cursor has already left the block, so
  // its side has to read as null.
  for (; FRightRow < FRightRunLength; StepRight()) {
    if (FRightMatched[FRightRow]) continue;
    FRightStepPending = true;
    FLeftAONull = true;
    FRightAONull = false;
    return true;
  }
  return false;
}

}  // namespace qdb
