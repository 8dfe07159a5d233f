#pragma once
// The one pass that cuts an SQL script into commands and tokens and binds its
// parameters; TQDBLexer keeps the result.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/foundation/values/QDBVariant.h"
#include "engine/sql/lexer/QDBSQLParams.h"
#include "engine/sql/lexer/SQLCommand.h"

namespace qdb {

struct TSQLScanResult {
  std::vector<TSQLCommand> Commands;
  // The copies of the parameter values that tokens point to.
  std::vector<std::unique_ptr<TQDBVariant>> ParamValues;
};

// Semicolons end commands (empty ones are dropped); comments end a token as a blank
// does. Parameters (":Name", ":'a b'", ":\"a b\"", ":[a b]", and "?" by position over
// the whole script) bind copies of the values of Params unless NoParams. Raises 30062
// for a bad character in a number, 30358 for a parameter without a value, and at the
// end of a command 30059, 30060 or 30061 for unbalanced parentheses or open quotes.
TSQLScanResult ScanSQL(std::u16string_view Script, const TQDBSQLParams* Params, bool NoParams);

}  // namespace qdb
