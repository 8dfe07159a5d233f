// The parser's fuzz target, in the form libFuzzer calls. The bytes, read as UTF-8
// text, go to the tokenizer (a three-entry parameter list, with and without
// parameters, and its listing), to ParseForFilter on a table of typed columns (case
// and partial-key flags from the first byte; a filter that parses is evaluated over
// the table's three rows), to ParseForDefaultValueExpression, and to
// ParseForBooleanExpression and ParseForValueExpression on each command. Only the
// engine's and the platform's errors may come out; the sanitizers watch memory,
// leaks and the stack.
//
// Built with -DQDB_LIBFUZZER_ENTRY (the clang build's sql_parser_fuzzer) it is the
// libFuzzer entry point itself.

#include "tests/engine/sql/expressions/ParserFuzzTarget.h"

#include <memory>
#include <string_view>

#include "engine/foundation/memory/QDBException.h"
#include "engine/sql/expressions/QDBExpression.h"
#include "engine/sql/lexer/QDBLexer.h"
#include "tests/engine/sql/lexer/Utf8Text.h"
#include "tests/engine/sql/nodes/NodeTable.h"

namespace qdb::test {
namespace {

const TQDBSQLParams& FuzzParams() {
  static const TQDBSQLParams params = [] {
    TQDBSQLParams list;
    TQDBSQLParam& number = list.AddCreated();
    number.Name = u"a";
    number.SetAsInteger(1);
    TQDBSQLParam& text = list.AddCreated();
    text.Name = u"Name";
    text.SetAsWideString(u"Борщ");
    list.AddCreated().Name = u"a b";
    return list;
  }();
  return params;
}

// The table lives as long as the process (libFuzzer never returns), under a name of its
// own so that the tests run after it in one process can make their "Items".
NodeTable& FuzzTable() {
  static NodeTable* table = [] {
    auto* made = new NodeTable(TQDBIndexDefs(), "FuzzItems");
    made->Insert({.I = 7, .B = 200, .D = 730000, .S = "pear", .W = u"Борщ", .R = 1.5, .L = true, .N = 0});
    made->Insert({});
    made->Insert({.I = -2147483647 - 1, .B = 0, .D = 1, .S = "", .R = -0.0, .L = false, .N = 2147483647});
    return made;
  }();
  return *table;
}

template <class Step>
void Guarded(Step&& Run) {
  try {
    Run();
  } catch (const plat::Exception&) {
    // Malformed text or a value the evaluation refuses: an expected outcome.
  }
}

void FilterOverRows(const std::u16string& Text, std::uint8_t Flags) {
  NodeTable& table = FuzzTable();
  auto reader = table.Engine.OpenTable(*table.Session, "FuzzItems");
  Guarded([&] {
    TQDBExpression filter;
    filter.ParseForFilter(reader.get(), Text, (Flags & 1) != 0, (Flags & 2) != 0);
    reader->InternalFirst();
    while (reader->GetRecordBuffer(grmNext) == grrOK) {
      filter.AssignCursorBuffer(reader->FCurrentRecordBuffer, false);
      Guarded([&] { (void)filter.GetResult(); });
    }
  });
  reader->CloseTable();
}

void EachCommand(const std::u16string& Text) {
  Guarded([&] {
    TQDBLexer lexer(Text, &FuzzParams(), false);
    while (lexer.GetNextCommand()) {
      const std::int32_t start = lexer.GetCurrentTokenNo();
      Guarded([&] {
        TQDBExpression condition;
        condition.ParseForBooleanExpression(nullptr, &lexer);
      });
      lexer.SetCurrentTokenNo(start);
      Guarded([&] {
        TQDBExpression value;
        value.ParseForValueExpression(nullptr, &lexer);
        Guarded([&] { (void)value.GetValue(true); });
      });
    }
  });
}

}  // namespace

int FuzzParser(const std::uint8_t* Data, std::size_t Size) {
  const std::u16string text = FromUtf8({reinterpret_cast<const char*>(Data), Size});
  for (bool noParams : {false, true}) {
    Guarded([&] {
      TQDBLexer lexer(text, &FuzzParams(), noParams);
      (void)lexer.Test(false, true);
    });
  }
  FilterOverRows(text, Size > 0 ? Data[0] : 0);
  Guarded([&] {
    TQDBExpression expression;
    if (expression.ParseForDefaultValueExpression(text)) Guarded([&] { (void)expression.GetValue(true); });
  });
  EachCommand(text);
  return 0;
}

}  // namespace qdb::test

#ifdef QDB_LIBFUZZER_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  return qdb::test::FuzzParser(Data, Size);
}
#endif
