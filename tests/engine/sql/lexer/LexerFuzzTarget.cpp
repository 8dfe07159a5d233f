// The tokenizer's fuzz target, in the form libFuzzer calls: the bytes are read as UTF-8
// text and scanned with a three-entry parameter list, with and without parameters;
// every tokenizer made is listed and walked. Only engine errors may come out of a
// scan; a token without a place or a parameter without its value stops the run.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/lexer/QDBLexer.h"
#include "tests/engine/sql/lexer/Utf8Text.h"

namespace {

const qdb::TQDBSQLParams& FuzzParams() {
  static const qdb::TQDBSQLParams params = [] {
    qdb::TQDBSQLParams list;
    qdb::TQDBSQLParam& number = list.AddCreated();
    number.Name = u"a";
    number.SetAsInteger(1);
    qdb::TQDBSQLParam& text = list.AddCreated();
    text.Name = u"Name";
    text.SetAsWideString(u"Борщ");
    list.AddCreated().Name = u"a b";
    return list;
  }();
  return params;
}

void Check(bool Condition) {
  if (!Condition) std::abort();
}

void Walk(qdb::TQDBLexer& Lexer, bool NoParams) {
  (void)Lexer.Test(false, true);
  qdb::TToken token;
  while (Lexer.GetNextCommand()) {
    Check(Lexer.GetCurrentToken(token));
    do {
      Check(token.LineNum >= 1 && token.ColumnNum >= 1);
      Check((token.TokenType == qdb::tktParameter) == (token.ParamValue != nullptr));
      Check(!NoParams || token.TokenType != qdb::tktParameter);
    } while (Lexer.GetNextToken(token));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::u16string script = qdb::test::FromUtf8({reinterpret_cast<const char*>(Data), Size});
  for (bool noParams : {false, true}) {
    try {
      qdb::TQDBLexer lexer(script, &FuzzParams(), noParams);
      Walk(lexer, noParams);
    } catch (const qdb::EQDBException&) {
      // A malformed script: the error is the expected outcome.
    }
  }
  return 0;
}
