#pragma once
// Parsing from text in the tests: a condition as a filter (no cursor: fields stay
// unbound), a value over a tokenizer with optional parameters, and the error an entry
// point raises, as code and whole message.

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/expressions/QDBExpression.h"
#include "engine/sql/lexer/QDBLexer.h"
#include "tests/engine/sql/expressions/TreeText.h"
#include "tests/engine/sql/lexer/Utf8Text.h"

namespace qdb::test {

inline std::string ConditionTree(std::string_view Text, bool CaseInsensitive = false, bool PartialKey = false) {
  TQDBExpression expression;
  expression.ParseForFilter(nullptr, FromUtf8(Text), CaseInsensitive, PartialKey);
  return TreeText(expression.Root());
}

inline std::string ValueTree(std::string_view Text, const TQDBSQLParams* Params = nullptr) {
  TQDBLexer lexer(FromUtf8(Text), Params, false);
  lexer.GetNextCommand();
  TQDBExpression expression;
  expression.ParseForValueExpression(nullptr, &lexer);
  return TreeText(expression.Root());
}

struct RaisedError {
  std::int32_t Code = 0;
  std::string Message;
};

inline std::ostream& operator<<(std::ostream& Out, const RaisedError& Error) {
  return Out << Error.Code << " " << Error.Message;
}

inline bool operator==(const RaisedError& A, const RaisedError& B) {
  return A.Code == B.Code && A.Message == B.Message;
}

template <class Call>
RaisedError ErrorOf(Call call) {
  try {
    call();
  } catch (const EQDBException& e) {
    return {e.NativeError, e.Message()};
  }
  return {0, "nothing raised"};
}

}  // namespace qdb::test
