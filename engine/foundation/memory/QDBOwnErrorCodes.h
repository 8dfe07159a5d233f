#pragma once
// The native codes of the errors this engine adds to the ones its family of engines
// shares. Each code names one message and one kind of fault, and no shared error uses
// it, so that a caller can tell the errors apart by code alone. A new error of our own
// takes the next free number from 30601 on and gets its line here.

#include <cstdint>

namespace qdb::OwnErrorCode {

// Foundation.
// A BLOB descriptor whose block size the compressed stream cannot hold.
inline constexpr std::int32_t BlobBlockSizeNotAllowed = 10084;
// A date-time value outside the years 1 to 9999 given to the date formatter.
inline constexpr std::int32_t DateOutsideYearRange = 30135;

// Storage engine.
// A key longer than the index pages of the database can hold.
inline constexpr std::int32_t IndexKeyTooLarge = 20035;
// An index path deeper than 32 levels: the index is damaged.
inline constexpr std::int32_t IndexTreeTooDeep = 20036;
// A page index asked to subtract more than it holds: the index is damaged.
inline constexpr std::int32_t PageIndexUnderflow = 20040;
// A record number below the first one.
inline constexpr std::int32_t InvalidRecordNumber = 20041;
// A page size or extent size that leaves no room for data.
inline constexpr std::int32_t InvalidPageGeometry = 20302;
// Stored autoincrement values that do not fit their table's fields.
inline constexpr std::int32_t DamagedAutoincValues = 30417;
// A new database file asked for with a cipher the engine does not know.
inline constexpr std::int32_t UnknownCipher = 30440;
// A table-data operation that needs a search planner before the table made one.
inline constexpr std::int32_t NoSearchPlanner = 10516;
// A table walked by record numbers without a record bitmap.
inline constexpr std::int32_t NoRecordBitmap = 10517;
// A BLOB stream written into a memory table that no cursor of the table made.
inline constexpr std::int32_t BlobStreamNotCursors = 30610;
// The object ID counter at its largest value: no further table or index can be made.
inline constexpr std::int32_t ObjectIDsExhausted = 30611;
// Filters, Locate or a default value asked for before any expression layer is registered.
inline constexpr std::int32_t NoExpressionLayer = 30609;
// A new object ID asked of a database whose file is not open.
inline constexpr std::int32_t ObjectIDOfClosedDatabase = 30613;
// A failed commit whose play-back from the rollback journal failed too: whether the
// commit reached the file is unknown until the next opener plays the journal back.
inline constexpr std::int32_t CommitOutcomeUnknown = 30614;
// A file left with a cut-off commit, opened by a process that may not write it, so
// that its rollback journal cannot be played back.
inline constexpr std::int32_t HotJournalNotWritable = 30615;
// A commit asked of a session whose previous commit failed and was not cancelled.
inline constexpr std::int32_t CommitAfterFailedCommit = 30616;
// The rollback journal cannot be opened, written or synced; the file is untouched.
inline constexpr std::int32_t JournalFailed = 30617;
// A file that needs a repair (a commit cut off without a journal that can undo it),
// opened by a process that may not write it.
inline constexpr std::int32_t RepairNotWritable = 30618;

// Components.
// A dataset database-use flag outside 0 to 15.
inline constexpr std::int32_t InvalidDatabaseFlag = 20003;
// A provider call on a dataset that holds no database.
inline constexpr std::int32_t ProviderWithoutDatabase = 10327;
// A field copied into a cursor that has no table.
inline constexpr std::int32_t CopyTargetWithoutTable = 10505;
// A BLOB value copied into a field that is not a BLOB, or the other way round.
inline constexpr std::int32_t BlobCopyRefused = 30605;
// An exclusive open of a database that another connection of the process holds.
inline constexpr std::int32_t DatabaseOpenElsewhere = 20239;
// A session operation on a database that is not connected.
inline constexpr std::int32_t DatabaseNotConnected = 30606;
// Truncating a database whose file needs repair first.
inline constexpr std::int32_t TruncateNeedsRepair = 30454;
// An executable database that cannot be made, or whose target is its own stub or file.
inline constexpr std::int32_t ExecutableDatabaseFailed = 30455;
// The repair's backup copy of a database file that could not be made.
inline constexpr std::int32_t DatabaseFileCopyFailed = 30601;
// A table renamed to an empty or blank name, which could then never be opened again.
inline constexpr std::int32_t BlankNewTableName = 30607;
// A query prepared before any SQL layer is registered.
inline constexpr std::int32_t NoSQLLayer = 30608;

// SQL.
// A number literal that does not read as a number.
inline constexpr std::int32_t InvalidNumber = 30063;
// An expression nested deeper than the parser allows.
inline constexpr std::int32_t ExpressionTooDeep = 30064;
// A token left over after a whole expression.
inline constexpr std::int32_t UnexpectedExpressionToken = 30065;
// A function argument list not closed by ")".
inline constexpr std::int32_t FunctionNotClosed = 20289;
// A ROUND mode word the engine does not know.
inline constexpr std::int32_t UnknownRoundingMode = 30122;
// A RAND bound outside the 32-bit integer range.
inline constexpr std::int32_t RandBoundOutOfRange = 30139;
// A CAST size outside 1 to 2147483647.
inline constexpr std::int32_t CastSizeOutOfRange = 30143;
// A BLOB node made for an operator other than MIMETOBIN.
inline constexpr std::int32_t UnknownBlobOperator = 30157;
// A transaction statement run by a query that holds no database.
inline constexpr std::int32_t TransactionWithoutDatabase = 30360;
// An aggregate function where SQL allows none (a filter, a WHERE, a default).
inline constexpr std::int32_t AggregatesNotAvailable = 30602;
// A subquery where SQL allows none (a filter, a default).
inline constexpr std::int32_t SubqueriesNotAvailable = 30603;
// A filter handed to an operator that cannot apply one.
inline constexpr std::int32_t OperatorTakesNoFilter = 30604;
// A column's MINVALUE or MAXVALUE that is not a number or a quoted constant.
inline constexpr std::int32_t BoundNotConstant = 30612;

}  // namespace qdb::OwnErrorCode
