#pragma once
// Small enumerations that many engine layers share. One byte each; the ordinals are
// fixed.

#include <cstdint>

namespace qdb {

// The outcome of comparing two values.
enum TQDBCompareResult : std::uint8_t { cmprEqual, cmprLower, cmprGreater, cmprLeftNull, cmprRightNull, cmprBothNull };

// The comparison of an index scan condition.
enum TQDBSearchCondition : std::uint8_t { scNone, scEqual, scLower, scGreater, scLowerEqual, scGreaterEqual };

// Which record a cursor fetch returns, and how the fetch ended.
enum TQDBGetRecordMode : std::uint8_t { grmCurrent, grmNext, grmPrior };
enum TQDBGetRecordResult : std::uint8_t { grrOK, grrBOF, grrEOF, grrError };

enum TQDBBLOBOpenMode : std::uint8_t { bomWrite, bomRead, bomReadWrite };

// System file kinds of the system directory.
enum TQDBDBFileType : std::uint8_t { dbftUnknown, dbftTablesList, dbftActiveSessionsList };

// Table lock kinds.
enum TQDBLockType : std::uint8_t { ltIS, ltS, ltSIRW, ltXIRW, ltRW, ltU, ltX };

// How a database file is shared and opened.
enum TQDBShareMode : std::uint8_t { smExclusive, smShareDenyNone, smShareDenyWrite };
enum TQDBAccessMode : std::uint8_t { amReadOnly, amReadWrite };

enum TQDBConstraintType : std::uint8_t { ctPK, ctFK, ctUnique, ctNotNull, ctCheck };

// The part the SQL EXTRACT function takes.
enum TQDBDateTimeExtractField : std::uint8_t { dtefYear, dtefMonth, dtefDay, dtefHour, dtefMinute, dtefSecond };

// SQL join kinds, set operations, table references and query expressions.
enum TQDBJoinType : std::uint8_t { ajtCross, ajtInner, ajtLeftOuter, ajtRightOuter, ajtFullOuter };
enum TQDBUnionType : std::uint8_t { autUnion, autIntersect, autExcept };
enum TQDBTableType : std::uint8_t { attTable, attJoinedTable, attSubQuery };
enum TQDBQueryExprType : std::uint8_t { qetSelect, qetUnion, qetExcept, qetIntersect };

// Modes of copying records between datasets.
enum TQDBBatchMoveType : std::uint8_t { bmtAppend, bmtAppendUpdate, bmtCopy, bmtDelete, bmtUpdate, bmtSynchronize };

}  // namespace qdb
