#pragma once
// The shared locks a statement takes on the tables of its operator tree before it
// reads them: up to 900 attempts 100 ms apart (on the replaceable clock), what one
// attempt took released before the next.

namespace qdb {

class TQDBAO;

// True once every table of Root is locked; false after the last attempt failed.
// 20226 "Cannot unlock table" when an attempt's locks cannot be released.
bool TakeSharedLocks(TQDBAO& Root);

}  // namespace qdb
