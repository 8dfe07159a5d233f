#pragma once
// The one pass that cuts an SQL script into commands and tokens and binds its
// parameters; TQDBLexer keeps the result.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/values/QDBVariant.h"
#include "engine/sql/lexer/QDBSQLParams.h"
#include "engine/sql/lexer/SQLCommand.h"

namespace qdb {

// Where a parameter token takes its value from: a name (":Name"), or for "?" the
// position among the script's question marks, from 1, with the name "ParamN".
struct TSQLParamSource {
  std::u16string Name;
  std::int32_t Position = 0;
};

struct TSQLScanResult {
  std::vector<TSQLCommand> Commands;
  // The copies of the parameter values that tokens point to, and where each came from.
  std::vector<std::unique_ptr<TQDBVariant>> ParamValues;
  std::vector<TSQLParamSource> ParamSources;
};

// The value of Params that Source names; nullptr when there is none.
const TQDBSQLParam* FindParamValue(const TQDBSQLParams* Params, const TSQLParamSource& Source);

// Semicolons end commands (empty ones are dropped); comments end a token as a blank
// does. Parameters (":Name", ":'a b'", ":\"a b\"", ":[a b]", and "?" by position over
// the whole script) bind copies of the values of Params unless NoParams. Raises 30062
// for a bad character in a number, 30358 for a parameter without a value, and at the
// end of a command 30059, 30060 or 30061 for unbalanced parentheses or open quotes.
TSQLScanResult ScanSQL(std::u16string_view Script, const TQDBSQLParams* Params, bool NoParams);

}  // namespace qdb
