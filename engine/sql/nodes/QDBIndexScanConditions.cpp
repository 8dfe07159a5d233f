/*
 * Matches fields and sessions to an index and builds the index-scan condition, whose key fields
 * are still to be filled in after construction.
 */
#include "engine/sql/nodes/QDBIndexScanConditions.h"

#include "engine/sql/lexer/AsciiText.h"
#include "engine/sql/nodes/QDBExprNodeField.h"
#include "engine/storage/catalog/QDBIndexDef.h"
#include "engine/storage/tables/QDBCursor.h"

namespace qdb {

bool NamesIndexColumn(const TQDBExprNodeField& Field, const TQDBIndexDef& IndexDef, std::int32_t ColumnNo) {
  // The range test comes first: a column number outside the index gives false and never reaches
  // GetColumn.
  return ColumnNo >= 0 && ColumnNo < IndexDef.ColumnCount() &&
         AsciiSameText(Field.FieldName(), IndexDef.GetColumn(ColumnNo).FieldName);
}

bool IsOtherSessionsIndex(const TQDBIndexDef& IndexDef, std::int32_t SessionID) {
  return IndexDef.Temporary() && IndexDef.SessionID() != SessionID;
}

TQDBNewIndexScanCondition::TQDBNewIndexScanCondition(TQDBCursor& Cursor, const TQDBIndexDef& IndexDef,
                                                     TQDBSearchCondition SearchCondition, bool PartialKey)
    : TQDBScanSearchCondition(false) {
  Condition = SearchCondition;
  // The buffer and the size recorded beside it must come from the same cursor, or the size would
  // not describe the buffer.
  KeyRecordBuffer = Cursor.AllocateRecordBuffer();
  KeyRecordBufferSize = Cursor.FRecordBufferSize;
  KeyFieldCount = 0;
  IndexID = IndexDef.ObjectID();
  Expression = nullptr;
  CreatedFromExpression = true;
  PartialCompare = PartialKey;
}

}  // namespace qdb
