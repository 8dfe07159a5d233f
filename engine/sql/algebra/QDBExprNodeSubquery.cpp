/*
 * Evaluates a subquery inside an expression: as a single value, a row of values, EXISTS, IN, or a
 * comparison with ANY or ALL. Each form passes a step to WithResult, which runs the subquery,
 * checks its shape and hands over the result table. An uncorrelated subquery runs once and its
 * table is kept in FResult; a correlated one runs again on each use and is released after the
 * step. The operator, cursor and row buffer assigned beforehand tell the run which outer row to
 * read.
 */
#include "engine/sql/algebra/QDBExprNodeSubquery.h"

#include "engine/components/table/QDBTable.h"
#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/nodes/ResultHolder.h"
#include "engine/storage/tables/QDBCursor.h"

namespace qdb {
namespace {

// Whether Order (of the tested value against a column value) satisfies Operator.
bool Satisfies(TQDBDataOperator Operator, TQDBCompareResult Order) {
  // A compare result other than lower, equal or greater satisfies no operator, not even doNE,
  // which is why doNE names its two results.
  switch (Operator) {
    case doEQ: return Order == cmprEqual;
    case doNE: return Order == cmprLower || Order == cmprGreater;
    case doLT: return Order == cmprLower;
    case doLE: return Order == cmprLower || Order == cmprEqual;
    case doGT: return Order == cmprGreater;
    case doGE: return Order == cmprGreater || Order == cmprEqual;
    default: throw EQDBException(30117, "Unknown operator: '%s'", {OperatorToText(Operator)});
  }
}

// The enclosing cursor reads Buffer for as long as this lives.
class TEnclosingRow {
public:
  // A null Buffer turns the whole object into a no-op, and the cursor keeps its own buffer.
  // Otherwise the destructor puts the old buffer back, also when the run throws.
  TEnclosingRow(TQDBCursor* Cursor, std::uint8_t* Buffer) : FCursor(Buffer ? Cursor : nullptr) {
    if (!FCursor) return;
    FSaved = FCursor->FCurrentRecordBuffer;
    FCursor->FCurrentRecordBuffer = Buffer;
  }
  ~TEnclosingRow() {
    if (FCursor) FCursor->FCurrentRecordBuffer = FSaved;
  }
  TEnclosingRow(const TEnclosingRow&) = delete;
  TEnclosingRow& operator=(const TEnclosingRow&) = delete;

private:
  TQDBCursor* FCursor;
  std::uint8_t* FSaved = nullptr;
};

}  // namespace

TQDBExprNodeSubquery::TQDBExprNodeSubquery(bool MustHaveOneField, bool MustHaveOneRow,
                                           std::unique_ptr<TQDBSubqueryRunner> Runner)
    : TQDBSubqueryNode(false, false),
      FMustHaveOneField(MustHaveOneField),
      FMustHaveOneRow(MustHaveOneRow),
      FRunner(std::move(Runner)) {
  // Correlated means that some condition cannot be applied without an outer operator. This is
  // decided once here and governs all caching below.
  FCorrelated = !FRunner->AllConditionsApplied(nullptr);
}

TQDBExprNodeSubquery::~TQDBExprNodeSubquery() {
  // Only a kept result still has to be released, as WithResult releases the others itself. An
  // exception must not leave a destructor, so it is swallowed.
  if (!FResult) return;
  try {
    FRunner->Release();
  } catch (...) {
  }
}

// Step must take what it needs before it returns: for a correlated subquery the table is released
// right afterwards, and links into it would dangle.
void TQDBExprNodeSubquery::WithResult(const std::function<void(TQDBTable&)>& Step) {
  if (FResult) return Step(*FResult);
  TQDBTable* result = nullptr;
  {
    // The inner block ends the buffer swap as soon as the run is over, so the check and the step
    // already see the cursor's own buffer.
    TEnclosingRow row(LCursor, LCursorRecordBuffer);
    result = &FRunner->Run(LAO, LCursor);
  }
  try {
    CheckShape(*result);
    Step(*result);
  } catch (...) {
    // FResult is still null here, so after a failure the next call runs the subquery anew.
    FRunner->Release();
    throw;
  }
  if (FCorrelated)
    FRunner->Release();
  else
    FResult = result;
}

void TQDBExprNodeSubquery::CheckShape(TQDBTable& Result) {
  const int fieldCount = Result.Fields().Count();
  if (FMustHaveOneField && fieldCount != 1)
    throw EQDBException(20246, "Subquery must have only one result field, but subquery's FieldCount=%d", {fieldCount});
  // Without the one-row rule an empty result is allowed, and GetDataValue then gives a cleared
  // value.
  if (!FMustHaveOneRow) return;
  const std::int64_t rows = Result.RecordCount();
  if (rows == 0) throw EQDBException(20249, "Subquery must have one row, but it contains 0 rows");
  if (rows > 1) throw EQDBException(20247, "Subquery must have only one row");
}

TQDBVariant* TQDBExprNodeSubquery::GetDataValue() {
  WithResult([this](TQDBTable& Result) {
    Result.First();
    if (Result.Eof()) {
      Value.Clear();
      return;
    }
    TQDBVariant read;
    Result.GetFieldValue(read, 0, false);
    // The value is put into the holder inside the step, while the row it was read from still
    // exists.
    CopyIntoResultHolder(Value, read);
  });
  return &Value;
}

void TQDBExprNodeSubquery::ResetSubqueryFieldValues() {
  WithResult([this](TQDBTable& Result) {
    // The vector is sized by the field count even when there is no row, so GetSubqueryFieldValue
    // then returns cleared values rather than nullptr.
    FFieldValues.resize(static_cast<std::size_t>(Result.Fields().Count()));
    Result.First();
    TQDBVariant read;
    for (std::size_t i = 0; i < FFieldValues.size(); ++i) {
      if (Result.Eof()) {
        FFieldValues[i].Clear();
        continue;
      }
      Result.GetFieldValue(read, static_cast<std::int32_t>(i), false);
      FFieldValues[i].Assign(read, true);
    }
  });
}

// Reads what the last ResetSubqueryFieldValues stored and does not run the subquery; before the
// first reset every number gives nullptr.
TQDBVariant* TQDBExprNodeSubquery::GetSubqueryFieldValue(std::int32_t FieldNo) {
  if (FieldNo < 0 || FieldNo >= static_cast<std::int32_t>(FFieldValues.size())) return nullptr;
  return &FFieldValues[static_cast<std::size_t>(FieldNo)];
}

bool TQDBExprNodeSubquery::Exists() {
  bool exists = false;
  WithResult([&exists](TQDBTable& Result) { exists = Result.RecordCount() > 0; });
  return exists;
}

const TQDBRowSet& TQDBExprNodeSubquery::FirstColumnValues(TQDBTable& Result) {
  // The set outlives one call only for an uncorrelated subquery. A correlated one has a new result
  // for each outer row, so its set is built again.
  if (FFirstColumn && !FCorrelated) return *FFirstColumn;
  FFirstColumn = std::make_unique<TQDBRowSet>();
  TQDBVariant read;
  for (Result.First(); !Result.Eof(); Result.Next()) {
    Result.GetFieldValue(read, 0, false);
    // Nulls stay out of the set, so a null in the column can never be the match for a tested
    // value.
    if (read.IsNull()) continue;
    std::vector<TQDBVariant> row(1);
    row[0].Assign(read, true);
    FFirstColumn->Insert(std::move(row));
  }
  return *FFirstColumn;
}

bool TQDBExprNodeSubquery::IsValueIn(const TQDBVariant& TestedValue) {
  if (TestedValue.IsNull()) return false;
  // Outer rows often repeat a value: testing 7, 7, 9 searches twice, the second 7 being answered
  // from the prior result. A correlated subquery may not do this, as its rows can change between
  // calls.
  if (!FCorrelated && FPriorResultInitalized && TestedValue.Compare(FPriorValueToCheck, false, false, false) == cmprEqual)
    return FPriorResult;
  bool found = false;
  WithResult([&](TQDBTable& Result) {
    ++FInSearches;
    std::vector<TQDBVariant> row(1);
    row[0].Assign(TestedValue, false);
    found = FirstColumnValues(Result).Contains(row);
  });
  if (!FCorrelated) {
    FPriorValueToCheck.Assign(TestedValue, true);
    FPriorResult = found;
    FPriorResultInitalized = true;
  }
  return found;
}

bool TQDBExprNodeSubquery::QuantifiedCompare(TQDBDataOperator CompareOperator, TQDBQuantifier Quantifier,
                                             const TQDBVariant& TestedValue) {
  const bool all = Quantifier == qALL;
  // The starting answer is the one for an empty result: true for ALL, false otherwise.
  bool answer = all;
  WithResult([&](TQDBTable& Result) {
    TQDBVariant read;
    for (Result.First(); !Result.Eof(); Result.Next()) {
      Result.GetFieldValue(read, 0, false);
      // A null on either side counts as not holding, so one null row makes ALL false, while ANY
      // passes over it.
      const bool holds = !TestedValue.IsNull() && !read.IsNull() &&
                         Satisfies(CompareOperator, TestedValue.Compare(read, true, false, false));
      // The first row that decides ends the walk. For 5 > ALL over 3 and 7, row 3 holds and the
      // walk goes on, then 7 fails and the answer is false; for 5 > ANY, row 3 already gives true.
      if (holds != all) {
        answer = !all;
        return;
      }
    }
  });
  return answer;
}

TQDBAdvancedFieldType TQDBExprNodeSubquery::GetDataType() {
  if (!FTypeKnown) {
    FType = FRunner->FirstColumnType();
    FSize = FRunner->FirstColumnSize();
    FTypeKnown = true;
  }
  return FType;
}

std::int32_t TQDBExprNodeSubquery::GetDataSize() {
  // Called for its side effect: FSize is filled together with the type.
  GetDataType();
  return FSize;
}

bool TQDBExprNodeSubquery::CanBeAssigned(TQDBAO* AO, TQDBAO*, TQDBCursor*, bool) {
  // Without an operator only an uncorrelated subquery can be evaluated; with one, the runner
  // decides whether AO supplies all that the conditions need.
  return AO == nullptr ? !FCorrelated : FRunner->AllConditionsApplied(AO);
}

void TQDBExprNodeSubquery::AssignAO(TQDBAO* AO, TQDBAO*, TQDBCursor*) { LAO = AO; }

void TQDBExprNodeSubquery::AssignCursor(TQDBCursor* Cursor, TQDBAO*, TQDBCursor*) {
  LCursor = Cursor;
  // The buffer is noted as it is at this moment. If the row to read later lies in another buffer,
  // AssignCursorBuffer has to follow.
  LCursorRecordBuffer = Cursor ? Cursor->FCurrentRecordBuffer : nullptr;
}

void TQDBExprNodeSubquery::AssignCursorBuffer(std::uint8_t* Buffer, bool) { LCursorRecordBuffer = Buffer; }

}  // namespace qdb
