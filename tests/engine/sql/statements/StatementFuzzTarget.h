#pragma once
// The statements' fuzz target: the bytes, read as UTF-8 text, run as a script of SQL
// statements through the processor on a small database, MEMORY or a database file
// (see StatementFuzzTarget.cpp).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/StringList.h"

namespace qdb {
class TQDBCursor;
class TQDBLocalSQLProcessor;
class TQDBTable;
}  // namespace qdb

namespace qdb::test {

class TQueryDouble;

class TStatementFuzzer {
public:
  // Needs the engine started and the expression service registered. DatabaseName is
  // "MEMORY" or the name of an open database component.
  explicit TStatementFuzzer(const std::string& DatabaseName = "MEMORY");
  ~TStatementFuzzer();
  TStatementFuzzer(const TStatementFuzzer&) = delete;
  TStatementFuzzer& operator=(const TStatementFuzzer&) = delete;

  // Runs one input on the start-up tables made afresh: its statements one by one, each
  // with its own processor, so that one refused leaves the next to run on what the
  // earlier ones did. A statement written "@N statement" runs N times (1 to 9) on one
  // processor that lives to the input's end, each result read and let go as the query
  // component closes it. Engine and framework errors are expected answers; any other
  // exception passes on. Returns what the input left behind that no statement may
  // leave (an open transaction aside): temporary tables of the statements' machinery,
  // or a table whose columns cannot all be dropped but those its indexes name, or that
  // cannot be dropped, while the kept processors live. Empty when none.
  std::string Run(const std::uint8_t* Data, std::size_t Size);

private:
  void MakeStartUpTables();
  void RunStatement(const std::u16string& Statement, bool RequestLive);
  // Runs Statement Runs times on Processor.
  void RunKept(TQDBLocalSQLProcessor& Processor, const std::u16string& Statement, int Runs, bool RequestLive);
  // Reads the result Cursor gives to its end.
  void ReadResult(TQDBCursor& Cursor, bool ReadOnly);
  // Restructures each table made since the fuzzer was without the columns that no
  // index of its own names (its first column stays); what refuses is reported.
  std::string RestructureTablesMadeHere();
  // Drops every table made since the fuzzer was; what refuses is reported.
  std::string DropTablesMadeHere();
  // The tables made since the fuzzer was.
  std::vector<std::string> TablesMadeHere();
  // Runs Act on each table made since the fuzzer was; a table whose Act raises or
  // answers a reason is reported as one that cannot be Action.
  std::string OnTablesMadeHere(const std::string& Action, const std::function<std::string(TQDBTable&)>& Act);

  std::string FDatabaseName;
  std::unique_ptr<TQueryDouble> FQuery;
  // The tables others keep in the database (a test program shares MEMORY).
  plat::TStringList FTablesBefore;
};

}  // namespace qdb::test
